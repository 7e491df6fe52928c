// A fresh stand-in company database for the customer tests: a query and a
// statement over it, an error sink that records what is reported, a reader
// of single rows and the places the tests refer to.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/ErrorReport.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {

// The database is declared first: the query, the statement and the rows
// read go before it.
class ClientesDbTest : public ::testing::Test {
 protected:
  // A fresh query over the test database standing on the first row.
  qv::db::TIBQuery& Leer(const std::string& texto) {
    lecturas_.push_back(db.NewQuery());
    auto& q = *lecturas_.back();
    q.SQL().Add(texto);
    q.Open();
    q.First();
    return q;
  }

  // Spain (724) and France (250); Castilla-La Mancha with Toledo (45) and
  // Cuenca (16).
  void Geografia() {
    db.Exec("INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (724, 'ESP', 'ES', 'España')");
    db.Exec("INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (250, 'FRA', 'FR', 'Francia')");
    db.Exec("INSERT INTO AUTONOMIA (AUTONOMIA_, AUTONOMIA, PAIS_) VALUES (7, 'Castilla-La Mancha', 724)");
    db.Exec("INSERT INTO PROVINCIA (PROVINCIA_, PAIS_, PROVINCIA, AUTONOMIA_, NUT_III) "
            "VALUES (45, 724, 'Toledo', 7, 'ES425')");
    db.Exec("INSERT INTO PROVINCIA (PROVINCIA_, PAIS_, PROVINCIA, AUTONOMIA_, NUT_III) "
            "VALUES (16, 724, 'Cuenca', 7, 'ES423')");
  }

  qv::testing::ErpTestDb db;
  std::unique_ptr<qv::db::TIBQuery> query = db.NewQuery();
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::shared_ptr<qv::RecordingErrorSink> errores = std::make_shared<qv::RecordingErrorSink>();
  qv::ScopedErrorSink guard{errores};

 private:
  std::vector<std::unique_ptr<qv::db::TIBQuery>> lecturas_;
};

}  // namespace qv::business::testing
