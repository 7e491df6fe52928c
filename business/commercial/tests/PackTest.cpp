/*
 * Covers the pack as an object that owns an article and a list of component articles, and the
 * reading of its header from a dataset. The in-memory tests build a pack, fill it with Llenar,
 * then reset or copy it and look at the article behind it as well as at the pack's own fields,
 * because code, name and price are kept in both. The database tests look a code up with Existe,
 * for a pack and for the derived TBono, and compare the column names that LeerCampos and
 * LeerCabecera accept.
 */
#include "business/commercial/Pack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/db/IBX.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// The pack article's defaults: no code or name, family PAC, subfamily PACK,
// both VAT types 21 and unit U.
void ExpectArticuloPorDefecto(const TPack& p) {
  const TArticulo* a = p.GetArticulo();
  // A failed ASSERT leaves only this helper; the calling test goes on. It is here to keep the
  // lines below from following a null pointer.
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Codigo, "");
  EXPECT_EQ(a->Nombre, "");
  ASSERT_NE(a->Familia, nullptr);
  EXPECT_EQ(a->Familia->Codigo, "PAC");
  ASSERT_NE(a->SubFamilia, nullptr);
  EXPECT_EQ(a->SubFamilia->Codigo, "PACK");
  ASSERT_NE(a->Iva, nullptr);
  EXPECT_EQ(a->Iva->Codigo, 21);
  EXPECT_EQ(a->IvaCompra->Codigo, 21);
  ASSERT_NE(a->Magnitud, nullptr);
  EXPECT_EQ(a->Magnitud->Codigo, "U");
}

void Llenar(TPack& p) {
  p.SetCodigo("PK1");
  p.SetNombre("Pack desayuno");
  p.SetPrecio(9.5);
  // Family and VAT move away from their defaults PAC and 21, so a reset that forgot them, or a
  // copy that fell back to them, would be noticed.
  p.GetArticulo()->Familia->SetCodigo("OTR");
  p.GetArticulo()->Iva->SetCodigo(10);
  p.GetArticulo()->SetPrecioCoste(4);
  for (const char* codigo : {"CAFE", "TOSTADA"}) {
    TArticulo* c = p.NuevoComponente();
    c->SetCodigo(codigo);
    c->SetFactor(2);
    // The subfamily code is "S" plus the first letter of the article code: SC for CAFE and ST for
    // TOSTADA. The copy test reads these back through the nested objects.
    c->SubFamilia->SetCodigo("S" + std::string(codigo).substr(0, 1));
  }
  p.SetNuevo(0);
  p.SetActualizado(1);
}

TEST(PackTest, NewPackHasItsIdentityAndTheArticleDefaults) {
  TPack p;
  EXPECT_EQ(p.NombreObjeto, "Pack de artículos");
  EXPECT_EQ(p.CodigoObjeto, "PACKAR");
  EXPECT_EQ(p.Tabla, "PACK");
  EXPECT_EQ(p.CamposClave, "PACK_");
  // 0 marks the key as text; offers, whose key is a number, have 1 here.
  EXPECT_EQ(p.ClaveNumerica, 0);
  EXPECT_EQ(p.LongitudCodigo, 14);
  EXPECT_EQ(p.Codigo, "");
  EXPECT_EQ(p.Nombre, "");
  EXPECT_EQ(p.Precio, 0);
  EXPECT_EQ(p.NumComponentes(), 0);
  EXPECT_EQ(p.Nuevo, 1);
  EXPECT_EQ(p.Modificado, 0);
  EXPECT_EQ(p.Actualizado, 0);
  ExpectArticuloPorDefecto(p);
}

TEST(PackTest, LimpiarRestoresTheDefaultsAndFreesTheComponents) {
  TPack p;
  Llenar(p);
  p.Limpiar();
  EXPECT_EQ(p.Codigo, "");
  EXPECT_EQ(p.Nombre, "");
  EXPECT_EQ(p.Precio, 0);
  EXPECT_EQ(p.NumComponentes(), 0);
  EXPECT_EQ(p.Nuevo, 1);
  EXPECT_EQ(p.Actualizado, 0);
  // The reset has to reach the objects inside the article too: OTR goes back to PAC and VAT 10
  // back to 21.
  ExpectArticuloPorDefecto(p);
  EXPECT_EQ(p.GetArticulo()->PrecioCoste, 0);
}

TEST(PackTest, CopiesOwnTheirArticleAndComponents) {
  auto origen = std::make_unique<TPack>();
  Llenar(*origen);

  TPack asignado;
  // This component must be gone after Copiar: the count of 2 checked below would be 3 if the
  // source's components were appended.
  asignado.NuevoComponente()->SetCodigo("VIEJO");
  EXPECT_EQ(&asignado.Copiar(*origen), &asignado);
  TPack construido(*origen);

  // Assignment and copy construction must give the same depth of copy. Different addresses for the
  // article, its family, a component and its subfamily show that nothing is shared at these
  // levels.
  for (TPack* copia : {&asignado, &construido}) {
    ASSERT_EQ(copia->NumComponentes(), 2);
    EXPECT_NE(copia->GetArticulo(), origen->GetArticulo());
    EXPECT_NE(copia->GetComponente(0), origen->GetComponente(0));
    EXPECT_NE(copia->GetComponente(0)->SubFamilia, origen->GetComponente(0)->SubFamilia);
    EXPECT_NE(copia->GetArticulo()->Familia, origen->GetArticulo()->Familia);
  }
  EXPECT_EQ(construido.Nuevo, 1);  // a copy is a new pack
  // The source is destroyed before any value is read, so a pointer still shared with it would
  // dangle in the checks that follow.
  origen.reset();  // the copies keep everything they hold

  for (TPack* copia : {&asignado, &construido}) {
    EXPECT_EQ(copia->Codigo, "PK1");
    EXPECT_EQ(copia->Nombre, "Pack desayuno");
    EXPECT_EQ(copia->Precio, 9.5);
    EXPECT_EQ(copia->GetPrecio(), 9.5);
    TArticulo* a = copia->GetArticulo();
    EXPECT_EQ(a->Codigo, "PK1");
    EXPECT_EQ(a->Nombre, "Pack desayuno");
    EXPECT_EQ(a->Familia->Codigo, "OTR");
    EXPECT_EQ(a->Iva->Codigo, 10);
    EXPECT_EQ(a->PrecioCoste, 4);
    EXPECT_EQ(copia->GetComponente(0)->Codigo, "CAFE");
    EXPECT_EQ(copia->GetComponente(0)->Factor, 2);
    EXPECT_EQ(copia->GetComponente(0)->SubFamilia->Codigo, "SC");
    EXPECT_EQ(copia->GetComponente(1)->Codigo, "TOSTADA");
    EXPECT_EQ(copia->GetComponente(1)->SubFamilia->Codigo, "ST");
  }
}

TEST(PackTest, CopiarTakesThePriceFromTheOtherArticle) {
  // The article's tarifa1 is the pack's price, also after it changed alone.
  TPack o;
  // The pack is given 9.5 and then only its article is changed to 11. The copy has to come out
  // with 11 in both the field and the getter.
  o.SetPrecio(9.5);
  o.GetArticulo()->SetTarifa1(11);
  TPack copia;
  copia.Copiar(o);
  EXPECT_EQ(copia.Precio, 11);
  EXPECT_EQ(copia.GetPrecio(), 11);
}

using PackDbTest = CatalogueDbTest;

TEST_F(PackDbTest, ExisteLooksForTheCodeInTheObjectsOwnTable) {
  db.Exec("INSERT INTO PACK VALUES ('PK1', 'Pack desayuno')");
  db.Exec("INSERT INTO BONO (BONO_, NOMBRE) VALUES ('B1', 'Bono sol')");
  auto query = db.NewQuery();
  struct Caso {
    bool bono;
    const char* codigo;
    bool existe;
  };
  // The lookup respects case, so pk1 does not find PK1. A pack does not find the voucher's code B1
  // nor a TBono the pack's code, and an empty code finds nothing.
  const Caso casos[] = {
      {false, "PK1", true},  {false, "pk1", false}, {false, "B1", false},
      {true, "B1", true},    {true, "PK1", false},  {true, "", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.bono ? "bono " : "pack ") + c.codigo);
    // Existe is called through a TPack pointer for both types, so the table it searches has to
    // follow the object and not the pointer's type.
    std::unique_ptr<TPack> p = c.bono ? std::make_unique<TBono>() : std::make_unique<TPack>();
    p->SetCodigo(c.codigo);
    EXPECT_EQ(p->Existe(query.get()), c.existe);
    // Existe has to close the query it was lent, so the next case can use it again.
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(p->Codigo, c.codigo);
    EXPECT_EQ(p->Nuevo, 1);  // the flags stay
    EXPECT_EQ(p->Actualizado, 0);
  }

  // A database error is not swallowed into "does not exist".
  TBono roto;
  // Existe searches the table named in this field, so a name that is not in the database makes the
  // statement itself fail.
  roto.Tabla = "NO_HAY_TABLA";
  roto.SetCodigo("B1");
  EXPECT_THROW(roto.Existe(query.get()), qv::db::EIBError);
}

TEST_F(PackDbTest, LeerCamposTakesTheAliasesOrThePlainColumnsLeerCabeceraOnlyThePlainOnes) {
  db.Exec("INSERT INTO PACK VALUES ('PK1', 'Pack desayuno')");
  db.Exec("INSERT INTO PACK VALUES ('PK2', NULL)");
  struct Caso {
    const char* sql;
    const char* codigo;
    const char* nombre;
  };
  // The third query returns both sets of names, and the aliases PPACK_ and PNOMBRE win over the
  // plain 'X' and 'plain'. The last one checks that a NULL name becomes an empty text.
  const Caso casos[] = {
      {"SELECT * FROM PACK WHERE PACK_ = 'PK1'", "PK1", "Pack desayuno"},
      {"SELECT P.PACK_ AS PPACK_, P.NOMBRE AS PNOMBRE FROM PACK P WHERE P.PACK_ = 'PK1'", "PK1",
       "Pack desayuno"},
      {"SELECT 'X' AS PACK_, 'plain' AS NOMBRE, P.PACK_ AS PPACK_, P.NOMBRE AS PNOMBRE "
       "FROM PACK P WHERE P.PACK_ = 'PK1'",
       "PK1", "Pack desayuno"},
      {"SELECT * FROM PACK WHERE PACK_ = 'PK2'", "PK2", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    TPack p;
    // The old name would survive if a NULL were skipped instead of read as empty.
    p.SetNombre("antes");
    p.LeerCampos(&Abrir(c.sql));
    EXPECT_EQ(p.Codigo, c.codigo);
    EXPECT_EQ(p.Nombre, c.nombre);
    // Code and name are written to the pack and to its article, so the two agree after a read.
    EXPECT_EQ(p.GetArticulo()->Codigo, c.codigo);
    EXPECT_EQ(p.GetArticulo()->Nombre, c.nombre);
    EXPECT_EQ(p.Nuevo, 0);
    EXPECT_EQ(p.Modificado, 0);
    EXPECT_EQ(p.Actualizado, 1);
  }
  TPack sinCodigo;
  // The code column is required under one of its two names; a name alone is not enough.
  EXPECT_THROW(sinCodigo.LeerCampos(&Abrir("SELECT NOMBRE FROM PACK")), qv::Exception);

  TPack cabecera;
  cabecera.GetArticulo()->SetCodigo("ART");
  cabecera.LeerCabecera(&Abrir("SELECT * FROM PACK WHERE PACK_ = 'PK1'"));
  EXPECT_EQ(cabecera.Codigo, "PK1");
  EXPECT_EQ(cabecera.Nombre, "Pack desayuno");
  EXPECT_EQ(cabecera.GetArticulo()->Codigo, "ART");  // the article keeps its own
  EXPECT_EQ(cabecera.Nuevo, 1);                      // and the flags stay
  // The same aliases that LeerCampos accepts are unknown to LeerCabecera, which therefore misses
  // the code and throws.
  EXPECT_THROW(cabecera.LeerCabecera(&Abrir(
                   "SELECT P.PACK_ AS PPACK_, P.NOMBRE AS PNOMBRE FROM PACK P")),
               qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
