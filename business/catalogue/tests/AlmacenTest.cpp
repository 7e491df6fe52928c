/*
 * Checks what a warehouse holds after construction, after Limpiar, after assignment from another
 * warehouse and after LeerCampos reads a database row, and makes shorter checks on a stock entry.
 * Two helpers work as a pair: one fills a warehouse with non-default values and the other asserts
 * the empty state, so a reset that skipped a field would show. The copy tests turn on ownership,
 * that is, which articles the target merely points at and which are new objects. Only the
 * LeerCampos test needs a database.
 */
#include "business/catalogue/Almacen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ArticuloPropio.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/tests/CatalogueTestDb.h"

namespace qv::business::testing {
namespace {

// Empty does not mean blank for the country: ObjPais starts at 724 and "España" while the plain
// text Pais is "". The two article pointers are left out because Limpiar keeps them, so the caller
// checks them itself.
void ExpectAlmacenVacio(const TAlmacen& a) {
  for (const std::string* s : {&a.Codigo, &a.Nombre, &a.Direccion, &a.Poblacion, &a.CPostal,
                               &a.Provincia, &a.Pais, &a.Telefono1, &a.Telefono2, &a.Fax, &a.Email,
                               &a.IdDispositivo}) {
    EXPECT_EQ(*s, "");
  }
  EXPECT_EQ(a.Stock, 0);
  EXPECT_EQ(a.ExMin, 0);
  EXPECT_EQ(a.ExMax, 0);
  EXPECT_FALSE(a.Sincronizado);
  EXPECT_FALSE(a.VentaMovil);
  EXPECT_EQ(a.ObjProvincia.Codigo, 0);
  EXPECT_EQ(a.ObjProvincia.Nombre, "");
  EXPECT_EQ(a.ObjPais.Codigo, 724);
  EXPECT_EQ(a.ObjPais.Nombre, "España");
  EXPECT_EQ(a.Nuevo, 1);
  EXPECT_EQ(a.Modificado, 0);
  EXPECT_EQ(a.Actualizado, 0);
}

// Gives each data field tested by ExpectAlmacenVacio a value other than its default. A field added
// there needs a line here too, or the Limpiar check on it proves nothing.
void Rellenar(TAlmacen& a) {
  a.SetCodigo("001");
  a.SetNombre("Central");
  a.SetDireccion("Calle 1");
  a.SetPoblacion("Madrid");
  a.SetCPostal("28001");
  a.SetProvincia("Madrid");
  a.SetPais("España");
  a.SetTelefono1("911");
  a.SetTelefono2("912");
  a.SetFax("913");
  a.SetEmail("a@b.example");
  a.SetStock(5);
  a.SetExMin(1);
  a.SetExMax(9);
  a.SetSincronizado(true);
  a.ObjProvincia.SetCodigo(28);
  a.ObjProvincia.Nombre = "Madrid";
  a.ObjPais.SetCodigo(250);
  a.ObjPais.SetNombre("Francia");
  a.VentaMovil = true;
  a.IdDispositivo = "PDA1";
}

TEST(AlmacenTest, NewWarehouseDefaultsAndLimpiar) {
  TAlmacen a;
  EXPECT_EQ(a.Tabla, "ALMACEN");
  EXPECT_EQ(a.CamposClave, "ALMACEN_");
  EXPECT_EQ(a.ClaveNumerica, 0);
  EXPECT_EQ(a.LongitudCodigo, 3);
  EXPECT_EQ(a.NombreObjeto, "Álmacén");
  EXPECT_EQ(a.CodigoObjeto, "ALMA");
  EXPECT_EQ(a.Articulo, nullptr);
  EXPECT_EQ(a.Articulos, nullptr);
  ExpectAlmacenVacio(a);

  TArticulo articulo;
  std::vector<TArticulo*> lista;
  a.Articulo = &articulo;
  a.Articulos = &lista;
  Rellenar(a);
  // Rellenar does not set these flags directly, so they are moved off their defaults of 1 and 0
  // here to make their reset visible.
  a.SetNuevo(0);
  a.SetActualizado(1);
  a.Limpiar();
  ExpectAlmacenVacio(a);
  // Limpiar empties the data but keeps both links. They point at stack objects of this test, so
  // the warehouse must not free them either.
  EXPECT_EQ(a.Articulo, &articulo);
  EXPECT_EQ(a.Articulos, &lista);

  a.SetClave(Variant("002"));
  a.SetNombre("Tienda");
  EXPECT_EQ(a.GetCodigo(), "002");
  EXPECT_EQ(a.GetClave().ToString(), "002");
  EXPECT_EQ(a.GetDescripcion(), "Tienda");
  EXPECT_EQ(a.GetImagen(), "");
}

TEST(AlmacenTest, CopyTakesFieldsAndTheArticleOnlyIntoAnArticleOfItsOwn) {
  TAlmacen src;
  Rellenar(src);
  src.SetNuevo(0);
  // Dato1 = 3 and Nuevo = 0 differ from what a new warehouse holds, so the last checks can tell
  // that assignment leaves both alone in the target.
  src.Dato1 = 3;
  TArticulo artSrc;
  artSrc.SetCodigo("ART");
  src.Articulo = &artSrc;

  // Without an article of its own the target copies none.
  TAlmacen sinArticulo;
  sinArticulo = src;
  EXPECT_EQ(sinArticulo.Codigo, "001");
  EXPECT_EQ(sinArticulo.Articulo, nullptr);

  TAlmacen dst;
  TArticuloPropio propio;
  // With an article already attached, assignment fills that article with the source's content and
  // keeps the pointer; compare sinArticulo, which had none and stays null.
  dst.Articulo = propio.Articulo();
  dst = src;
  EXPECT_EQ(dst.Codigo, "001");
  EXPECT_EQ(dst.Email, "a@b.example");
  EXPECT_EQ(dst.Stock, 5);
  EXPECT_EQ(dst.ExMin, 1);
  EXPECT_EQ(dst.ExMax, 9);
  EXPECT_TRUE(dst.Sincronizado);
  EXPECT_EQ(dst.ObjProvincia.Codigo, 28);
  EXPECT_EQ(dst.ObjPais.Codigo, 250);
  EXPECT_EQ(dst.ObjPais.Nombre, "Francia");
  EXPECT_TRUE(dst.VentaMovil);
  EXPECT_EQ(dst.IdDispositivo, "PDA1");
  // The reference stays; its article took the source's content.
  EXPECT_EQ(dst.Articulo, propio.Articulo());
  EXPECT_EQ(propio.Articulo()->Codigo, "ART");
  // The base is not copied.
  EXPECT_EQ(dst.Nuevo, 1);
  EXPECT_EQ(dst.Dato1, 0u);
}

TEST(AlmacenTest, CopyRefillsTheArticleListWithArticlesItFreesItself) {
  TArticuloPropio a1, a2;
  a1.Articulo()->SetCodigo("A1");
  a2.Articulo()->SetCodigo("A2");
  std::vector<TArticulo*> origen = {a1.Articulo(), a2.Articulo()};
  TAlmacen src;
  src.Articulos = &origen;

  TArticulo ajeno;
  std::vector<TArticulo*> destino = {&ajeno};
  {
    // dst keeps the address of destino, so the vector is declared outside this block and outlives
    // it. After the block only ajeno is read, not the pointers left in destino.
    TAlmacen dst;
    dst.Articulos = &destino;
    dst = src;
    ASSERT_EQ(destino.size(), 2u);
    EXPECT_EQ(destino[0]->Codigo, "A1");
    EXPECT_EQ(destino[1]->Codigo, "A2");
    // A different address with the same code shows that the list received new articles, not the
    // source's own pointers.
    EXPECT_NE(destino[0], a1.Articulo());
    // A second copy replaces (and frees) what the first one made.
    origen.pop_back();
    dst = src;
    ASSERT_EQ(destino.size(), 1u);
    EXPECT_EQ(destino[0]->Codigo, "A1");
  }
  // The article that was in the list before was dropped, not freed.
  EXPECT_EQ(ajeno.Codigo, "");
}

class AlmacenDbTest : public CatalogueDbTest {};

TEST_F(AlmacenDbTest, LeerCamposReadsTheWarehouseRowOnly) {
  struct Caso {
    std::string codigo;
    std::string fieldora;  // SQL literal
    bool ventaMovil;
  };
  // Only the capital 'S' in FIELDORA turns VentaMovil on; a small 's', another letter and NULL all
  // read as false.
  const std::vector<Caso> casos = {
      {"A1", "'S'", true}, {"A2", "'s'", false}, {"A3", "'X'", false}, {"A4", "NULL", false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE, DIRECCION, POBLACION, CPOSTAL, PROVINCIA, "
            "PAIS, TELEFONO1, TELEFONO2, FAX, EMAIL, PROVINCIA_, PAIS_, FIELDORA, IDDISPOSITIVO) "
            "VALUES ('" + c.codigo + "', 'Central', 'Calle 1', 'Alcobendas', '28108', 'Madrid', "
            "'España', '911', '912', '913', 'a@b.example', 28, 620, " + c.fieldora + ", 'PDA')");
    TAlmacen a;
    // These values are not in the row, so they must come through LeerCampos unchanged.
    a.SetStock(4);
    a.SetExMax(8);
    a.SetSincronizado(true);
    a.ObjProvincia.Nombre = "sin tocar";
    a.LeerCampos(&Abrir("SELECT * FROM ALMACEN WHERE ALMACEN_ = '" + c.codigo + "'"));
    EXPECT_EQ(a.Codigo, c.codigo);
    EXPECT_EQ(a.Nombre, "Central");
    EXPECT_EQ(a.Direccion, "Calle 1");
    EXPECT_EQ(a.Poblacion, "Alcobendas");
    EXPECT_EQ(a.CPostal, "28108");
    EXPECT_EQ(a.Provincia, "Madrid");
    EXPECT_EQ(a.Pais, "España");
    EXPECT_EQ(a.Telefono1, "911");
    EXPECT_EQ(a.Telefono2, "912");
    EXPECT_EQ(a.Fax, "913");
    EXPECT_EQ(a.Email, "a@b.example");
    EXPECT_EQ(a.ObjProvincia.Codigo, 28);
    // PAIS_ = 620 is stored once but lands in two places: the warehouse's own country and the
    // country of its province.
    EXPECT_EQ(a.ObjProvincia.Pais->Codigo, 620);
    EXPECT_EQ(a.ObjPais.Codigo, 620);
    EXPECT_EQ(a.ObjProvincia.Nombre, "sin tocar");
    // The reset name is Spain's, not country 620's: the code alone is read.
    EXPECT_EQ(a.ObjPais.Nombre, "");
    EXPECT_EQ(a.VentaMovil, c.ventaMovil);
    EXPECT_EQ(a.IdDispositivo, "PDA");
    // The stock row is not part of the warehouse row.
    EXPECT_EQ(a.Stock, 4);
    EXPECT_EQ(a.ExMax, 8);
    EXPECT_TRUE(a.Sincronizado);
    EXPECT_EQ(a.Actualizado, 1);
    EXPECT_EQ(a.Nuevo, 0);
  }
}

// A stock entry has a warehouse from construction on. The source of the copy lives in an inner
// block and is gone before the checks, so reading "002" from copia needs a warehouse of its own.
// Desglose is copied as a plain pointer, and its target outlives both entries.
TEST(StockTest, NewEntryAndCopyOwnTheirWarehouse) {
  TStock s;
  ASSERT_NE(s.Almacen, nullptr);
  EXPECT_EQ(s.Almacen->Codigo, "");
  EXPECT_EQ(s.Stock, 0);
  EXPECT_EQ(s.ExMin, 0);
  EXPECT_EQ(s.ExMax, 0);
  EXPECT_EQ(s.FechaAlta, 0);
  EXPECT_EQ(s.Desglose, nullptr);

  TDesglose desglose;
  TStock copia;
  {
    TStock origen;
    origen.Almacen->SetCodigo("002");
    origen.SetStock(10);
    origen.SetExMin(1);
    origen.SetExMax(20);
    origen.SetFechaAlta(45000.5);
    origen.Desglose = &desglose;
    copia = origen;
  }
  EXPECT_EQ(copia.Almacen->Codigo, "002");
  EXPECT_EQ(copia.Stock, 10);
  EXPECT_EQ(copia.ExMin, 1);
  EXPECT_EQ(copia.ExMax, 20);
  EXPECT_EQ(copia.FechaAlta, 45000.5);
  EXPECT_EQ(copia.Desglose, &desglose);
}

}  // namespace
}  // namespace qv::business::testing
