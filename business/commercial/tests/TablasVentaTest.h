// The sales tables that the rebate calculation and the offer usage test read
// belong to the documents and the point of sale. The tests make sure they
// exist with the columns these reads need: a missing table is created, a
// missing column added, and the change committed before the test goes on.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {

inline bool ExisteEnEsquema(qv::testing::ErpTestDb& db, const std::string& sql) {
  auto q = db.NewQuery();
  q->SQL().Add(sql);
  q->Open();
  const bool existe = q->Fields(0).AsInteger() > 0;
  q->Close();
  return existe;
}

// Each table with the columns (name, type) the tests write and read.
inline void AsegurarTablasVenta(qv::testing::ErpTestDb& db) {
  const std::vector<std::pair<std::string, std::string>> lineas = {
      {"TIPO_", "INTEGER"},           {"SERIE_", "INTEGER"},
      {"NUMERO_", "INTEGER"},         {"NUM_LIN", "INTEGER"},
      {"TICKET_", "INTEGER"},         {"CAJA_", "INTEGER"},
      {"FACTURA_", "INTEGER"},        {"ARTICULO_", "VARCHAR(14)"},
      {"FAMILIA_", "VARCHAR(3)"},     {"SUBFAMILIA_", "VARCHAR(4)"},
      {"CANTIDAD", "DOUBLE PRECISION"}, {"BASE", "DOUBLE PRECISION"},
      {"IMPORTEIVA", "DOUBLE PRECISION"}, {"CUANTIAIVA", "DOUBLE PRECISION"},
      {"OFERTA_", "INTEGER"},
  };
  const std::vector<std::pair<std::string, std::string>> ticket = {
      {"TICKET_", "INTEGER"}, {"SERIE_", "INTEGER"}, {"CAJA_", "INTEGER"},
      {"CLIENTE_", "INTEGER"}, {"FECHA_APERTURA", "TIMESTAMP"},
  };
  std::vector<std::pair<std::string, const std::vector<std::pair<std::string, std::string>>*>>
      tablas = {{"TICKET", &ticket}};
  for (const char* t : {"LINEASALIDA", "LINEAVENTA", "LINEAFACTURA", "LINEAVENTA_APARCADO",
                        "LINEAVENTA_RESERVADO", "LINEAVENTA_TEMP", "LINEACOMANDA"}) {
    tablas.emplace_back(t, &lineas);
  }
  bool cambio = false;
  for (const auto& [tabla, columnas] : tablas) {
    if (!ExisteEnEsquema(db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" +
                                 tabla + "'")) {
      std::string ddl;
      for (const auto& [c, tipo] : *columnas) ddl += (ddl.empty() ? "" : ", ") + c + " " + tipo;
      db.Exec("CREATE TABLE " + tabla + " (" + ddl + ")");
      cambio = true;
      continue;
    }
    for (const auto& [c, tipo] : *columnas) {
      if (!ExisteEnEsquema(db,
                           "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" +
                               tabla + "' AND RDB$FIELD_NAME = '" + c + "'")) {
        db.Exec("ALTER TABLE " + tabla + " ADD " + c + " " + tipo);
        cambio = true;
      }
    }
  }
  if (cambio) db.Tr().Commit();
}

// Inserts a row into a line table with the given columns and values (SQL
// literals), giving every other NOT NULL column without a default a value of
// its type, so the test does not depend on which keys the table has.
inline void InsertarFila(qv::testing::ErpTestDb& db, const std::string& tabla,
                         std::vector<std::pair<std::string, std::string>> valores) {
  auto q = db.NewQuery();
  q->SQL().Add(
      "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF JOIN "
      "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = '" +
      tabla + "' AND RF.RDB$NULL_FLAG = 1 AND RF.RDB$DEFAULT_SOURCE IS NULL AND "
      "F.RDB$DEFAULT_SOURCE IS NULL");
  q->Open();
  for (q->First(); !q->Eof(); q->Next()) {
    const std::string columna = q->Fields(0).AsString();
    bool dado = false;
    for (const auto& v : valores) dado = dado || v.first == columna;
    if (dado) continue;
    const int tipo = q->Fields(1).AsInteger();
    // 12 DATE, 13 TIME, 35 TIMESTAMP; 14 CHAR, 37 VARCHAR; the rest numbers.
    std::string valor = "1";
    if (tipo == 12 || tipo == 35) valor = "'2026-01-01'";
    if (tipo == 13) valor = "'10:00:00'";
    if (tipo == 14 || tipo == 37) valor = "'1'";
    valores.emplace_back(columna, valor);
  }
  q->Close();
  std::string columnas;
  std::string literales;
  for (const auto& [c, v] : valores) {
    columnas += (columnas.empty() ? "" : ", ") + c;
    literales += (literales.empty() ? "" : ", ") + v;
  }
  db.Exec("INSERT INTO " + tabla + " (" + columnas + ") VALUES (" + literales + ")");
}

}  // namespace qv::business::testing
