// The loads of an article with variants send the statements their
// algorithms send and no more: the article row, its properties, the
// variants' union and, unless only stored variants are wanted, each
// property reloaded with its values (two statements) and the barcodes.
#include <gtest/gtest.h>

#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/purchases/Proveedor.h"

namespace qv::business::testing {
namespace {

using qv::db::ResetStatementCounters;
using qv::db::StatementCounters;

class ArticuloSentenciasTest : public CatalogueDbTest {
 protected:
  // Article "CAM" with properties T (3 values) and C (2 values), its six
  // variants and stock in two warehouses; variant 4 is missing, so a full
  // load completes it.
  void SetUp() override {
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, ARTWEB) VALUES ('CAM', 'Camiseta', 1)");
    db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A1', 'Uno')");
    db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A2', 'Dos')");
    db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('C', 'Color')");
    db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('T', 'Talla')");
    db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'C')");
    db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'T')");
    const char* tallas[] = {"S", "M", "L"};
    const char* colores[] = {"R", "V"};
    for (int i = 0; i < 3; ++i)
      db.Exec(std::string("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('T', '") + tallas[i] + "', " +
              std::to_string(i + 1) + ")");
    for (int i = 0; i < 2; ++i)
      db.Exec(std::string("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('C', '") + colores[i] + "', " +
              std::to_string(i + 1) + ")");
    int numero = 0;
    for (const char* c : colores) {
      for (const char* t : tallas) {
        ++numero;
        if (numero == 4) continue;
        const std::string n = std::to_string(numero);
        db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (" + n + ", 'CAM')");
        db.Exec("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('C', '" +
                std::string(c) + "', " + n + ", 'CAM')");
        db.Exec("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('T', '" +
                std::string(t) + "', " + n + ", 'CAM')");
        db.Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A1', " + n + ", 'CAM', 1)");
        db.Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A2', " + n + ", 'CAM', 2)");
      }
    }
    articulo.Magnitud = &magnitud;
    articulo.Iva = &iva;
    articulo.Familia = &familia;
    articulo.SubFamilia = &subfamilia;
    articulo.Proveedor = &proveedor;
    articulo.SetCodigo("CAM");
  }

  TMagnitud magnitud;
  TIva iva;
  TFamilia familia;
  TSubFamilia subfamilia;
  TProveedor proveedor;
  TArticulo articulo;
};

TEST_F(ArticuloSentenciasTest, FullLoadSendsTheStatementsOfItsAlgorithm) {
  struct Caso {
    bool soloGuardados;
    uint64_t sentencias;
    int variantes;
  };
  // 2 properties: article + properties + union (+ each property's values,
  // its row being the one just read, + barcodes).
  const Caso casos[] = {{true, 3, 5}, {false, 6, 6}};
  auto query = db.NewQuery();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.soloGuardados);
    ResetStatementCounters();
    ASSERT_EQ(articulo.ConsultaCompleta(query.get(), c.soloGuardados), 1);
    EXPECT_EQ(StatementCounters().Executed, c.sentencias);
    EXPECT_EQ(articulo.Desgloses->NumDesgloses(), c.variantes);
    EXPECT_EQ(articulo.Propiedades->NumElementos(), 2);
  }
}

TEST_F(ArticuloSentenciasTest, VariantLoadSendsTheStatementsOfItsAlgorithm) {
  auto query = db.NewQuery();
  articulo.CargarPropiedades(query.get());
  struct Caso {
    bool soloGuardados;
    uint64_t sentencias;
  };
  const Caso casos[] = {{true, 1}, {false, 6}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.soloGuardados);
    ResetStatementCounters();
    articulo.Desgloses->Cargar(query.get(), c.soloGuardados);
    EXPECT_EQ(StatementCounters().Executed, c.sentencias);
  }
  // Without properties the load sends nothing.
  articulo.Propiedades->Vaciar();
  ResetStatementCounters();
  articulo.Desgloses->Cargar(query.get(), false);
  EXPECT_EQ(StatementCounters().Executed, 0u);
  EXPECT_EQ(articulo.Desgloses->NumDesgloses(), 0);
}

}  // namespace
}  // namespace qv::business::testing
