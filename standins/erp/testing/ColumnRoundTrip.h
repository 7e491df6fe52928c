// Wide-row round trip for insert and update statements: each column gets a
// distinct value, the object is saved, every column is read back by name;
// then each column gets another distinct value, the object is updated and
// read back again; last, the columns with a NULL rule get the value that must
// be stored as NULL, the object is updated once more and those columns must
// read NULL (the others keeping their second value). A swapped pair of
// columns, a column left out or a lost NULL rule fails with the column's name.
//
//   TArticulo art;  // key ART1, already attached to its references
//   std::vector<qv::testing::RoundTripColumn> columns = {
//     {"PESO", 1.25, 2.5, {}, [&](const qv::Variant& v) { art.Peso = v.ToDouble(); }},
//     {"MARCA_", "M1", "M2", "", [&](const qv::Variant& v) { art.Marca->Codigo = v.ToString(); }},
//   };
//   qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "ARTICULO", {{"ARTICULO_", "ART1"}});
//   trip.Run(columns, [&] { art.Save(sql.get()); }, [&] { art.Update(sql.get()); });
//
// Values compare by kind: a number (integer, real, bool) with the column read
// as a number (reals to 1e-9 of their size), a date-time variant
// (Variant::FromDateTime) with the column read as a date-time (to the
// millisecond), a text with the column read as text, trailing blanks of a
// CHAR column dropped. The "NULL value" is what the object holds when the
// column must be stored as NULL (0, "", a zero date); leave it unassigned
// ({}) for a column without a NULL rule.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/IBX.h"
#include "platform/runtime/Variant.h"

namespace qv::testing {

struct RoundTripColumn {
  std::string column;   // the column's name in the table
  qv::Variant a;        // held when the object is saved
  qv::Variant b;        // held when the object is updated
  qv::Variant nullWhen; // held for the last update; the column must read NULL
  std::function<void(const qv::Variant&)> set;  // puts a value into the object
};

class ColumnRoundTrip {
 public:
  // The row is found in table by the key columns' values (every read goes
  // through tr, which the saves and updates use too).
  ColumnRoundTrip(qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr, std::string table,
                  std::vector<std::pair<std::string, qv::Variant>> key);

  // Sets every column's a, calls save, checks; sets every b, calls update,
  // checks; sets nullWhen where given, calls update, checks (skipped when no
  // column has a NULL rule). Failures are reported as test failures naming
  // the column and the step; a missing row or column fails the step at once.
  void Run(const std::vector<RoundTripColumn>& columns, const std::function<void()>& save,
           const std::function<void()>& update);

  // One check on its own: each column of the row must hold its value
  // (an unassigned or Null value: must be NULL). Returns false after
  // reporting the failures.
  bool Expect(const std::vector<std::pair<std::string, qv::Variant>>& values,
              const std::string& step);

 private:
  qv::db::TIBDatabase& db_;
  qv::db::TIBTransaction& tr_;
  std::string table_;
  std::vector<std::pair<std::string, qv::Variant>> key_;
};

}  // namespace qv::testing
