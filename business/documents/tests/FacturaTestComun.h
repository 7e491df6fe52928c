// The checks both invoice tests share: a stored header row comes back column
// by column into the invoice's fields, and validating writes the flag of the
// invoice's own row.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Iva.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business {

// Inserts a row of `tabla` with the key and party columns given (as SQL
// text), the texts and flags both sides keep (`cobrado` names the collected
// or paid flag, stored 'N') and each amount column, those both sides name
// alike and the side's own `propios`, with its own value (1.25, 2.25, ...);
// reads it into `f` (series and number already set) with LeerCabecera and
// checks every field.
template <typename F>
void ComprobarCabeceraLeida(qv::testing::ErpTestDb& db, qv::db::TIBQuery* q, F& f, const std::string& tabla,
                            std::string columnas, std::string valores, const char* cobrado,
                            const std::vector<std::pair<const char*, double F::*>>& propios) {
  std::vector<std::pair<const char*, double F::*>> importes = {
      {"PORDTO", &F::PORDTO},
      {"IMPORTEDTO", &F::IMPORTEDTO},
      {"PORRECFINANCIERO", &F::PORRECFINANCIERO},
      {"IMPORTERECFINANCIERO", &F::IMPORTERECFINANCIERO},
      {"BASE1", &F::BASE1},
      {"BASE2", &F::BASE2},
      {"BASE3", &F::BASE3},
      {"BASEEXENTA", &F::BASEEXENTA},
      {"RECARGO1", &F::RECARGO1},
      {"RECARGO2", &F::RECARGO2},
      {"RECARGO3", &F::RECARGO3},
      {"SUBTOTAL", &F::SUBTOTAL},
      {"PORTES", &F::PORTES},
      {"PORRETENCION", &F::PORRETENCION},
      {"IMPRETENCION", &F::IMPRETENCION},
      {"TOTALTASAS", &F::TOTALTASAS},
      {"TOTALIVA_TASAS", &F::TOTALIVA_TASAS},
      {"TOTALRECARGO_TASAS", &F::TOTALRECARGO_TASAS},
      {"ANTICIPOTOTAL", &F::ANTICIPOTOTAL},
      {"ANTICIPOFAC", &F::ANTICIPOFAC},
  };
  importes.insert(importes.end(), propios.begin(), propios.end());
  columnas += std::string(", REFERENCIA, VALIDADO, ") + cobrado +
              ", OBSERVACIONES, CRITERIOCAJA, CODIVAPORTES, CCARTANTICIPO";
  valores += ", 'R-1', 'S', 'N', 'Nota 1', 'S', 7, '33'";
  for (size_t i = 0; i < importes.size(); ++i) {
    columnas += std::string(", ") + importes[i].first;
    valores += ", " + std::to_string(i + 1) + ".25";
  }
  db.Exec("INSERT INTO " + tabla + " (" + columnas + ") VALUES (" + valores + ")");
  f.COBRADO = true;
  ASSERT_EQ(f.LeerCabecera(q), 1);
  q->Close();
  for (size_t i = 0; i < importes.size(); ++i) {
    EXPECT_EQ(f.*importes[i].second, static_cast<double>(i + 1) + 0.25) << importes[i].first;
  }
  EXPECT_EQ(f.REFERENCIA, "R-1");
  EXPECT_TRUE(f.VALIDADO);
  EXPECT_FALSE(f.COBRADO);
  EXPECT_EQ(f.OBSERVACIONES, "Nota 1");
  EXPECT_EQ(f.CRITERIOCAJA, 'S');
  EXPECT_EQ(f.IvaPortes->Codigo, 7);
  EXPECT_EQ(f.CCARTANTICIPO, 33);
}

// Validating writes the stored flag of the invoice's row (`tabla`, series
// column `serie`, number `numero`) and of no other row of the same number.
template <typename F>
void ComprobarValidacion(qv::testing::ErpTestDb& db, qv::db::TIBSQL* sql, const std::string& tabla,
                         const std::string& serie, int32_t numero) {
  const std::string n = std::to_string(numero);
  db.Exec("INSERT INTO " + tabla + " (" + serie + ", FACTURA_, VALIDADO) VALUES (1, " + n + ", 'N')");
  db.Exec("INSERT INTO " + tabla + " (" + serie + ", FACTURA_, VALIDADO) VALUES (2, " + n + ", 'N')");
  auto validado = [&](int32_t s) {
    qv::db::TIBQuery q(&db.Db(), &db.Tr());
    q.SQL().Add("SELECT VALIDADO FROM " + tabla + " WHERE FACTURA_=" + n + " AND " + serie + "=" + std::to_string(s));
    q.Open();
    const std::string v = q.Fields(0).AsString();
    q.Close();
    return v;
  };
  F f;
  f.Serie->SERIE_ = 1;
  f.Numero = numero;
  f.VALIDADO = true;
  EXPECT_EQ(f.Validar(sql), 1);
  EXPECT_EQ(validado(1), "S");
  EXPECT_EQ(validado(2), "N");
  f.VALIDADO = false;
  EXPECT_EQ(f.Validar(sql), 1);
  EXPECT_EQ(validado(1), "N");
}

}  // namespace qv::business
