/*
 * Drives an object through its save and update callbacks and compares the stored row with the
 * values put into it. Run calls the setters, then the callback, then Expect, which selects the row
 * by its key and hands each column to Comparar; an empty text from there means a match. Reads go
 * through the caller's transaction, so changes saved in it but not yet committed are seen too.
 * Database and transaction are held by reference and must outlive the object.
 */
#include "standins/erp/testing/ColumnRoundTrip.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <sstream>

#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::testing {

namespace {

// Table and column names go into the SQL text: plain identifiers only.
const std::string& Identificador(const std::string& name) {
  // The empty test comes first, so name[0] is looked at only when there is a character. ART_1
  // passes; 1ART and "A B" do not.
  bool ok = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) != 0);
  for (char c : name) {
    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$');
  }
  if (!ok) throw qv::Exception("ColumnRoundTrip: not a plain identifier: " + name);
  return name;
}

std::string Describir(const qv::Variant& v) {
  if (v.IsEmptyOrNull()) return "NULL";
  std::ostringstream out;
  out << qv::Variant::TypeName(v.Type()) << " " << v.ToString();
  return out.str();
}

std::string Leido(const qv::db::TField& f) {
  if (f.IsNull()) return "NULL";
  return "'" + f.AsString() + "'";
}

// Empty when the field holds the value; otherwise what differs.
std::string Comparar(const qv::db::TField& f, const qv::Variant& expected) {
  if (expected.IsEmptyOrNull()) {
    return f.IsNull() ? std::string() : "expected NULL, read " + Leido(f);
  }
  if (f.IsNull()) return "expected " + Describir(expected) + ", read NULL";
  bool same = false;
  if (expected.Type() == qv::VarType::DateTime) {
    // Date-times count in days and a day has 86400000 ms, so the two values must lie less than
    // half a millisecond apart.
    same = std::fabs(f.AsDateTime() - expected.ToDateTime()) < 0.5 / 86400000.0;
  } else if (expected.IsNumeric()) {
    const double e = expected.ToDouble();
    const double r = f.AsDouble();
    // The tolerance grows with the expected value but has a floor of 1e-9: 2000 allows 2e-6, while
    // 0.001 still allows 1e-9.
    same = std::fabs(r - e) <= 1e-9 * std::max(1.0, std::fabs(e));
  } else {
    same = qv::TrimRight(f.AsString()) == qv::TrimRight(expected.ToString());
  }
  return same ? std::string() : "expected " + Describir(expected) + ", read " + Leido(f);
}

}  // namespace

ColumnRoundTrip::ColumnRoundTrip(qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr,
                                 std::string table,
                                 std::vector<std::pair<std::string, qv::Variant>> key)
    : db_(db), tr_(tr), table_(std::move(table)), key_(std::move(key)) {
  // Checks the member, because the parameter was moved from in the initializer list.
  Identificador(table_);
  if (key_.empty()) throw qv::Exception("ColumnRoundTrip: no key columns for " + table_);
  for (const auto& k : key_) Identificador(k.first);
}

bool ColumnRoundTrip::Expect(const std::vector<std::pair<std::string, qv::Variant>>& values,
                             const std::string& step) {
  // The callback may have committed, and the SELECT needs an active transaction.
  if (!tr_.InTransaction()) tr_.StartTransaction();
  qv::db::TIBQuery query(&db_, &tr_);
  std::string where;
  // Two key columns A and B give "A = :K0 AND B = :K1"; the loop after it fills the parameters by
  // the same numbers.
  for (size_t i = 0; i < key_.size(); ++i) {
    if (i > 0) where += " AND ";
    where += key_[i].first + " = :K" + std::to_string(i);
  }
  query.SQL().Add("SELECT * FROM " + table_ + " WHERE " + where);
  for (size_t i = 0; i < key_.size(); ++i) {
    query.ParamByName("K" + std::to_string(i)).SetVariant(key_[i].second);
  }
  query.Open();
  if (query.RecordCount() != 1) {
    ADD_FAILURE() << table_ << " after " << step << ": " << query.RecordCount()
                  << " rows hold the key, not 1";
    return false;
  }
  bool ok = true;
  for (const auto& [column, expected] : values) {
    qv::db::TField* f = query.FindField(Identificador(column));
    if (f == nullptr) {
      ADD_FAILURE() << table_ << "." << column << " after " << step << ": no such column";
      // The loop goes on after a failure, so one check reports all the wrong columns of the row.
      ok = false;
      continue;
    }
    const std::string diff = Comparar(*f, expected);
    if (!diff.empty()) {
      ADD_FAILURE() << table_ << "." << column << " after " << step << ": " << diff;
      ok = false;
    }
  }
  query.Close();
  return ok;
}

void ColumnRoundTrip::Run(const std::vector<RoundTripColumn>& columns,
                          const std::function<void()>& save, const std::function<void()>& update) {
  std::vector<std::pair<std::string, qv::Variant>> expected;

  for (const RoundTripColumn& c : columns) c.set(c.a);
  save();
  for (const RoundTripColumn& c : columns) expected.emplace_back(c.column, c.a);
  if (!Expect(expected, "save")) return;

  expected.clear();
  for (const RoundTripColumn& c : columns) c.set(c.b);
  update();
  for (const RoundTripColumn& c : columns) expected.emplace_back(c.column, c.b);
  if (!Expect(expected, "update")) return;

  bool anyRule = false;
  expected.clear();
  for (const RoundTripColumn& c : columns) {
    // Unassigned means no rule: the object still holds b from the second step, so b is expected
    // again. An assigned "" or 0 is a rule.
    if (c.nullWhen.IsEmpty()) {
      expected.emplace_back(c.column, c.b);
    } else {
      anyRule = true;
      c.set(c.nullWhen);
      expected.emplace_back(c.column, qv::Variant::Null());
    }
  }
  if (!anyRule) return;
  update();
  Expect(expected, "update with the NULL values");
}

}  // namespace qv::testing
