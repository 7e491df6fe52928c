// The wide-row round-trip fixture itself: it passes a faithful save and
// update, and names the column when a save swaps two columns, an update
// leaves one out or a NULL rule is lost.
#include "standins/erp/testing/ColumnRoundTrip.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/framework/ValueOrNull.h"
#include "business/framework/tests/TestObjects.h"

namespace qv::business::testing {
namespace {

using qv::testing::ColumnRoundTrip;
using qv::testing::ErpTestDb;
using qv::testing::RoundTripColumn;

// A small object of four columns with a writer whose faults a test picks.
struct Fila {
  int32_t entero = 0;
  double peso = 0;
  double portes = 0;
  std::string texto;
  qv::TDateTime fecha = 0;
};

// With all three false the writer is faithful; the cases below set one at a time, so each reported
// failure has a single cause.
struct Fallos {
  bool cruzarPesoPortes = false;  // the insert swaps PESO and PORTES
  bool olvidarTexto = false;      // the update leaves TEXTO out
  bool sinRegla = false;          // ENTERO 0 is written as 0, not NULL
};

class ColumnRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TEXTO is CHAR(10), so Firebird pads it: \"uno\" reads back with seven trailing blanks, as an
    // expected failure text below shows.
    CrearTabla(db,
               "CREATE TABLE T_ANCHA (ID INTEGER NOT NULL PRIMARY KEY, ENTERO INTEGER, "
               "PESO DOUBLE PRECISION, PORTES DOUBLE PRECISION, TEXTO CHAR(10), FECHA DATE)");
    sql = db.NewSQL();
  }

  void Guardar(const Fallos& f) {
    // The row's ID is fixed at 1, the key that Correr gives the fixture to find it by.
    SetSQL(sql.get(), {"INSERT INTO T_ANCHA (ID, ENTERO, PESO, PORTES, TEXTO, FECHA)",
                       "VALUES (1, :ENTERO, :PESO, :PORTES, :TEXTO, :FECHA)"});
    Enlazar(f);
    // Enlazar has already bound both columns correctly; the fault binds them again crosswise, so
    // the other columns stay right.
    if (f.cruzarPesoPortes) {
      sql->ParamByName("PESO").SetDouble(fila.portes);
      sql->ParamByName("PORTES").SetDouble(fila.peso);
    }
    sql->ExecQuery();
  }

  void Actualizar(const Fallos& f) {
    // The optional TEXTO assignment comes last and brings its own comma, so leaving it out still
    // gives valid SQL.
    SetSQL(sql.get(), {std::string("UPDATE T_ANCHA SET ENTERO = :ENTERO, PESO = :PESO, ") +
                       "PORTES = :PORTES, FECHA = :FECHA" + (f.olvidarTexto ? "" : ", TEXTO = :TEXTO") +
                       " WHERE ID = 1"});
    Enlazar(f);
    sql->ExecQuery();
  }

  // Shared by insert and update, so both follow the same NULL rules and a lost rule shows in
  // either.
  void Enlazar(const Fallos& f) {
    if (f.sinRegla) {
      sql->ParamByName("ENTERO").SetInteger(fila.entero);
    } else {
      BindNullIfNotAboveZero(sql->ParamByName("ENTERO"), fila.entero);
    }
    sql->ParamByName("PESO").SetDouble(fila.peso);
    sql->ParamByName("PORTES").SetDouble(fila.portes);
    // The update that leaves TEXTO out has no such parameter, so it is looked up and skipped when
    // absent.
    if (auto* p = sql->FindParam("TEXTO")) BindNullIfEmpty(*p, fila.texto);
    BindNullIfNoDate(sql->ParamByName("FECHA"), fila.fecha);
  }

  std::vector<RoundTripColumn> Columnas() {
    // Each entry holds the column, the value to save, the value to update to, the value that
    // should be stored as NULL ({} for a column without such a rule) and a setter into fila, which
    // Guardar and Actualizar then read. Saved and updated values differ, so a column the update
    // forgets keeps a visibly old value; PESO and PORTES differ from each other, so a swap shows.
    return {
        {"ENTERO", 11, 12, 0, [this](const qv::Variant& v) { fila.entero = v.ToInt(); }},
        {"PESO", 1.25, 2.25, {}, [this](const qv::Variant& v) { fila.peso = v.ToDouble(); }},
        {"PORTES", 3.5, 4.5, {}, [this](const qv::Variant& v) { fila.portes = v.ToDouble(); }},
        {"TEXTO", "uno", "dos", "", [this](const qv::Variant& v) { fila.texto = v.ToString(); }},
        {"FECHA", qv::Variant::FromDateTime(qv::EncodeDate(2024, 1, 2)),
         qv::Variant::FromDateTime(qv::EncodeDate(2024, 5, 6)), qv::Variant::FromDateTime(0),
         [this](const qv::Variant& v) { fila.fecha = v.ToDateTime(); }},
    };
  }

  void Correr(const Fallos& f) {
    ColumnRoundTrip trip(db.Db(), db.Tr(), "T_ANCHA", {{"ID", 1}});
    trip.Run(Columnas(), [&] { Guardar(f); }, [&] { Actualizar(f); });
  }

  // The failure texts a run with these faults reports.
  std::vector<std::string> Fallan(const Fallos& f) {
    // Each run inserts ID 1 again; a row remaining from an earlier case would break the primary
    // key.
    db.Exec("DELETE FROM T_ANCHA");
    ::testing::TestPartResultArray resultados;
    {
      ::testing::ScopedFakeTestPartResultReporter captura(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &resultados);
      // While captura lives, failures on this thread go to resultados and don't fail the test. The
      // block ends before the texts are read, so later assertions report normally again.
      Correr(f);
    }
    std::vector<std::string> textos;
    for (int i = 0; i < resultados.size(); ++i) textos.push_back(resultados.GetTestPartResult(i).message());
    return textos;
  }

  // Declared before sql, so the statement is destroyed before the database it came from.
  ErpTestDb db;
  std::unique_ptr<qv::db::TIBSQL> sql;
  Fila fila;
};

TEST_F(ColumnRoundTripTest, AFaithfulSaveAndUpdatePass) { EXPECT_EQ(Fallan(Fallos{}).size(), 0u); }

// The swap gives two failures, one for each column: PESO reads 3.5 and PORTES 1.25. The other two
// faults touch one column and give one failure each.
TEST_F(ColumnRoundTripTest, EachFaultIsReportedByTheColumnsItTouches) {
  struct Caso {
    const char* fallo;
    Fallos fallos;
    std::vector<std::string> textos;
  };
  const std::vector<Caso> casos = {
      {"swapped pair", {.cruzarPesoPortes = true},
       {"T_ANCHA.PESO after save: expected Double 1.25, read '3.5'",
        "T_ANCHA.PORTES after save: expected Double 3.5, read '1.25'"}},
      {"column left out", {.olvidarTexto = true},
       {"T_ANCHA.TEXTO after update: expected String dos, read 'uno       '"}},
      {"lost NULL rule", {.sinRegla = true},
       {"T_ANCHA.ENTERO after update with the NULL values: expected NULL, read '0'"}},
  };
  for (const Caso& c : casos) {
    const std::vector<std::string> textos = Fallan(c.fallos);
    // Fatal on purpose: the loop indexes both lists with one counter and would read past the
    // shorter one.
    ASSERT_EQ(textos.size(), c.textos.size()) << c.fallo;
    for (size_t i = 0; i < textos.size(); ++i) {
      // Searched as a part of the message, so other text around it doesn't matter.
      EXPECT_NE(textos[i].find(c.textos[i]), std::string::npos) << c.fallo << ": " << textos[i];
    }
  }
}

TEST_F(ColumnRoundTripTest, AMissingRowFailsTheStep) {
  // Guardar writes ID 1 while the fixture looks for ID 2, so the save succeeds and still no row
  // holds the key.
  ColumnRoundTrip trip(db.Db(), db.Tr(), "T_ANCHA", {{"ID", 2}});
  // The macro demands exactly one non-fatal failure containing this text, so the run must not go
  // on to report each column as well.
  EXPECT_NONFATAL_FAILURE(trip.Run(Columnas(), [&] { Guardar(Fallos{}); }, [] {}),
                          "0 rows hold the key");
}

TEST_F(ColumnRoundTripTest, NamesThatAreNoPlainIdentifiersAreRefused) {
  // The constructor itself must throw, before any Run: first for the table name, then for the name
  // of a key column.
  EXPECT_THROW(ColumnRoundTrip(db.Db(), db.Tr(), "T_ANCHA; DROP", {{"ID", 1}}), qv::Exception);
  EXPECT_THROW(ColumnRoundTrip(db.Db(), db.Tr(), "T_ANCHA", {{"ID = 1 OR 1", 1}}), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
