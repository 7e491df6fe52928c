#include "business/catalogue/Propiedad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

void ExpectPropiedadPorDefecto(const TPropiedad& p) {
  EXPECT_EQ(p.Codigo, "");
  EXPECT_EQ(p.Nombre, "");
  EXPECT_EQ(p.Descripcion, "");
  EXPECT_EQ(p.Imagen, "");
  EXPECT_FALSE(p.ValoresVariables);
  EXPECT_FALSE(p.ValoresNumericos);
  EXPECT_FALSE(p.ValoresFecha);
  EXPECT_FALSE(p.ValoresFechaCad);
  EXPECT_FALSE(p.ValoresDinamicos);
  EXPECT_EQ(p.Contador, 1);
  EXPECT_EQ(p.Mascara, "");
  EXPECT_EQ(p.NumDigitContador, 4);
  EXPECT_EQ(p.Valores.Count(), 0);
  EXPECT_EQ(p.Nuevo, 1);
  EXPECT_EQ(p.Modificado, 0);
  EXPECT_EQ(p.Actualizado, 0);
}

TValorPropiedad* NuevoValor(TPropiedad& p, const std::string& valor, const std::string& desc,
                            int16_t orden, bool combinable) {
  auto* v = new TValorPropiedad();
  v->SetValor(valor);
  v->SetDescripcion(desc);
  v->SetOrden(orden);
  v->ValCombinable = combinable;
  v->Propiedad = &p;
  p.Valores.Add(v);
  return v;
}

void LlenarPropiedad(TPropiedad& p, const std::string& codigo) {
  p.SetCodigo(codigo);
  p.SetNombre("Nombre " + codigo);
  p.SetDescripcion("Desc " + codigo);
  p.Imagen = "/img/" + codigo + ".png";
  p.SetValoresVariables(true);
  p.ValoresNumericos = true;
  p.ValoresFecha = true;
  p.ValoresFechaCad = true;
  p.ValoresDinamicos = true;
  p.Contador = 77;
  p.Mascara = "<ANO>-<CONTADOR>";
  p.NumDigitContador = 6;
  NuevoValor(p, "R", "Rojo", 1, true);
  NuevoValor(p, "V", "Verde", 2, false);
}

TEST(PropiedadTest, NewPropertyHasItsDefaultsAndLimpiarRestoresThem) {
  TPropiedad p;
  ExpectPropiedadPorDefecto(p);
  EXPECT_EQ(p.GetImagen(), "");

  LlenarPropiedad(p, "COLOR");
  p.SetNuevo(0);
  p.SetModificado(1);
  p.SetActualizado(1);
  EXPECT_EQ(p.GetClave().ToString(), "COLOR");
  EXPECT_EQ(p.GetDescripcion(), "Desc COLOR");  // the description, not the name
  EXPECT_EQ(p.GetImagen(), "/img/COLOR.png");
  p.SetClave(Variant("TALLA"));
  EXPECT_EQ(p.Codigo, "TALLA");

  p.Limpiar();
  ExpectPropiedadPorDefecto(p);
}

TEST(PropiedadTest, CopyIsDeepAndPointsTheValuesAtTheReceiver) {
  TPropiedad origen;
  LlenarPropiedad(origen, "COLOR");
  origen.SetNuevo(0);
  origen.Dato1 = 5;

  TPropiedad destino;
  NuevoValor(destino, "OLD", "Viejo", 1, false);
  destino = origen;

  EXPECT_EQ(destino.Codigo, "COLOR");
  EXPECT_EQ(destino.Nombre, "Nombre COLOR");
  EXPECT_EQ(destino.Descripcion, "Desc COLOR");
  EXPECT_EQ(destino.Imagen, "/img/COLOR.png");
  EXPECT_TRUE(destino.ValoresVariables);
  EXPECT_TRUE(destino.ValoresNumericos);
  EXPECT_TRUE(destino.ValoresFecha);
  EXPECT_TRUE(destino.ValoresFechaCad);
  EXPECT_TRUE(destino.ValoresDinamicos);
  EXPECT_EQ(destino.Contador, 77);
  EXPECT_EQ(destino.Mascara, "<ANO>-<CONTADOR>");
  EXPECT_EQ(destino.NumDigitContador, 6);
  // Nothing of the base travels.
  EXPECT_EQ(destino.Nuevo, 1);
  EXPECT_EQ(destino.Dato1, 0u);

  ASSERT_EQ(destino.Valores.Count(), 2);  // the old value is gone
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TValorPropiedad* a = origen.Valores[static_cast<size_t>(i)];
    const TValorPropiedad* b = destino.Valores[static_cast<size_t>(i)];
    EXPECT_NE(a, b);
    EXPECT_EQ(b->Valor, a->Valor);
    EXPECT_EQ(b->Descripcion, a->Descripcion);
    EXPECT_EQ(b->Orden, a->Orden);
    EXPECT_EQ(b->ValCombinable, a->ValCombinable);
    EXPECT_EQ(b->Propiedad, &destino);
    EXPECT_EQ(a->Propiedad, &origen);
  }

  // The copies are independent of the source.
  origen.Valores[0]->SetValor("X");
  origen.Limpiar();
  EXPECT_EQ(destino.Valores[0]->Valor, "R");

  // Copying an empty property empties the receiver's list.
  TPropiedad vacia;
  destino = vacia;
  EXPECT_EQ(destino.Valores.Count(), 0);
  EXPECT_EQ(destino.Codigo, "");
}

TEST(ValorPropiedadTest, DefaultsAndCopyKeepTheReceiversReferences) {
  TValorPropiedad v;
  EXPECT_EQ(v.Valor, "");
  EXPECT_EQ(v.Descripcion, "");
  EXPECT_EQ(v.Orden, 1);
  EXPECT_FALSE(v.ValCombinable);
  EXPECT_EQ(v.Propiedad, nullptr);
  EXPECT_EQ(v.Desglose, nullptr);

  TPropiedad pa;
  TPropiedad pb;
  TValorPropiedad a;
  a.SetValor("XL");
  a.SetDescripcion("Extra grande");
  a.SetOrden(7);
  a.ValCombinable = true;
  a.Propiedad = &pa;
  TValorPropiedad b;
  b.Propiedad = &pb;
  b = a;
  EXPECT_EQ(b.Valor, "XL");
  EXPECT_EQ(b.Descripcion, "Extra grande");
  EXPECT_EQ(b.Orden, 7);
  EXPECT_TRUE(b.ValCombinable);
  EXPECT_EQ(b.Propiedad, &pb);
  EXPECT_EQ(b.Desglose, nullptr);

  // The order is kept as an unsigned 16-bit number.
  b.SetOrden(-1);
  EXPECT_EQ(b.Orden, 65535);
}

TEST(ConjuntoPropiedadesTest, OwnsItsPropertiesCopiesThemDeepAndChecksIndexes) {
  TConjuntoPropiedades c;
  EXPECT_EQ(c.NumElementos(), 0);
  auto* p1 = new TPropiedad();
  LlenarPropiedad(*p1, "COLOR");
  auto* p2 = new TPropiedad();
  p2->SetCodigo("TALLA");
  c.Elementos.Add(p1);
  c.Elementos.Add(p2);
  EXPECT_EQ(c.NumElementos(), 2);
  EXPECT_EQ(c.GetPropiedad(0), p1);
  EXPECT_EQ(c.GetElemento(1), static_cast<TObjetoGestion*>(p2));
  EXPECT_THROW(c.GetElemento(2), EListError);
  EXPECT_THROW(c.GetElemento(-1), EListError);
  EXPECT_THROW(c.GetPropiedad(2), EListError);

  TConjuntoPropiedades copia;
  copia.Elementos.Add(new TPropiedad());
  copia = c;
  ASSERT_EQ(copia.NumElementos(), 2);
  EXPECT_NE(copia.GetPropiedad(0), p1);
  EXPECT_EQ(copia.GetPropiedad(0)->Codigo, "COLOR");
  EXPECT_EQ(copia.GetPropiedad(1)->Codigo, "TALLA");
  ASSERT_EQ(copia.GetPropiedad(0)->Valores.Count(), 2);
  EXPECT_EQ(copia.GetPropiedad(0)->Valores[1]->Valor, "V");
  EXPECT_EQ(copia.GetPropiedad(0)->Valores[1]->Propiedad, copia.GetPropiedad(0));

  TConjuntoBaseClass& conjunto = c;
  EXPECT_EQ(conjunto.Vaciar(), 2);
  EXPECT_EQ(conjunto.NumElementos(), 0);
  EXPECT_EQ(copia.NumElementos(), 2);  // the copy keeps its own properties
}

using PropiedadDbTest = CatalogueDbTest;

TEST_F(PropiedadDbTest, PropertyReadsItsRowWithFlagsTrueOnlyForOne) {
  db.Exec("INSERT INTO PROPIEDAD VALUES ('COLOR', 'Color', 'Color del articulo', 1, 1, 1, 1, 1, "
          "'/img/c.png', 42, '<CONTADOR>', 6)");
  db.Exec("INSERT INTO PROPIEDAD VALUES ('DOS', 'Dos', 'Flags a 2', 2, 2, 2, 2, 2, NULL, 0, NULL, 0)");
  db.Exec("INSERT INTO PROPIEDAD VALUES ('NULOS', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
          "NULL, NULL)");
  struct Caso {
    const char* codigo;
    const char* nombre;
    const char* descripcion;
    bool flags;
    const char* imagen;
    int32_t contador;
    const char* mascara;
    int16_t digitos;
  };
  const std::vector<Caso> casos = {
      {"COLOR", "Color", "Color del articulo", true, "/img/c.png", 42, "<CONTADOR>", 6},
      {"DOS", "Dos", "Flags a 2", false, "", 0, "", 0},
      {"NULOS", "", "", false, "", 0, "", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    TPropiedad p;
    LlenarPropiedad(p, "old");
    // Flags the opposite of what the row holds, so that each read shows.
    p.ValoresVariables = p.ValoresNumericos = p.ValoresFecha = p.ValoresFechaCad =
        p.ValoresDinamicos = !c.flags;
    p.LeerCampos(&Abrir(std::string("SELECT * FROM PROPIEDAD WHERE PROPIEDAD_ = '") + c.codigo + "'"));
    EXPECT_EQ(p.Codigo, c.codigo);
    EXPECT_EQ(p.Nombre, c.nombre);
    EXPECT_EQ(p.Descripcion, c.descripcion);
    EXPECT_EQ(p.ValoresVariables, c.flags);
    EXPECT_EQ(p.ValoresNumericos, c.flags);
    EXPECT_EQ(p.ValoresDinamicos, c.flags);
    EXPECT_EQ(p.ValoresFecha, c.flags);
    EXPECT_EQ(p.ValoresFechaCad, c.flags);
    EXPECT_EQ(p.Imagen, c.imagen);
    EXPECT_EQ(p.Contador, c.contador);
    EXPECT_EQ(p.Mascara, c.mascara);
    EXPECT_EQ(p.NumDigitContador, c.digitos);
    EXPECT_EQ(p.Valores.Count(), 2);  // the values are not touched
    EXPECT_EQ(p.Nuevo, 0);
    EXPECT_EQ(p.Modificado, 0);
    EXPECT_EQ(p.Actualizado, 1);
  }
}

TEST_F(PropiedadDbTest, PropertyReadsOnlyTheColumnsTheRowHasInAnyCase) {
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('T', 'Talla', 1)");
  TPropiedad p;
  LlenarPropiedad(p, "old");
  p.ValoresDinamicos = false;
  p.LeerCampos(&Abrir("SELECT propiedad_ AS propiedad_, nombre AS nombre, valoresdinamicos AS "
                      "\"valoresdinamicos\" FROM PROPIEDAD"));
  EXPECT_EQ(p.Codigo, "T");
  EXPECT_EQ(p.Nombre, "Talla");
  EXPECT_TRUE(p.ValoresDinamicos);
  // Everything else stays as it was.
  EXPECT_EQ(p.Descripcion, "Desc old");
  EXPECT_EQ(p.Imagen, "/img/old.png");
  EXPECT_TRUE(p.ValoresVariables);
  EXPECT_EQ(p.Contador, 77);
  EXPECT_EQ(p.Mascara, "<ANO>-<CONTADOR>");
  EXPECT_EQ(p.NumDigitContador, 6);
  EXPECT_EQ(p.Actualizado, 1);
}

TEST_F(PropiedadDbTest, ValueReadsPropertyRowsAndVariantRows) {
  db.Exec("INSERT INTO VALOR_PROP VALUES ('COLOR', 'R', 'Rojo', 3, 1)");
  db.Exec("INSERT INTO VALOR_PROP VALUES ('COLOR', 'V', NULL, NULL, 2)");
  db.Exec("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'R', 1, 'A1')");
  struct Caso {
    const char* sql;
    const char* valor;
    const char* descripcion;
    uint16_t orden;
    bool combinable;
  };
  const std::vector<Caso> casos = {
      {"SELECT * FROM VALOR_PROP WHERE VALOR = 'R'", "R", "Rojo", 3, true},
      // NULL order reads as 0; a combinable flag of 2 is false.
      {"SELECT * FROM VALOR_PROP WHERE VALOR = 'V'", "V", "", 0, false},
      // A variant's row: only VALOR_ is there, the rest stays.
      {"SELECT * FROM DESG_PROP_VAL", "R", "previa", 9, true},
      // Both value columns: VALOR_ wins.
      {"SELECT 'plain' AS valor, 'variant' AS valor_ FROM RDB$DATABASE", "variant", "previa", 9, true},
      // Neither: the value text stays.
      {"SELECT 'x' AS descripcion, 5 AS orden, 0 AS valcombinable FROM RDB$DATABASE", "previo", "x", 5,
       false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    TValorPropiedad v;
    v.SetValor("previo");
    v.SetDescripcion("previa");
    v.SetOrden(9);
    v.ValCombinable = true;
    v.LeerCampos(&Abrir(c.sql));
    EXPECT_EQ(v.Valor, c.valor);
    EXPECT_EQ(v.Descripcion, c.descripcion);
    EXPECT_EQ(v.Orden, c.orden);
    EXPECT_EQ(v.ValCombinable, c.combinable);
    EXPECT_EQ(v.Propiedad, nullptr);
  }
}

TEST_F(PropiedadDbTest, CargarReplacesTheCollectionByEveryPropertyInCodeOrder) {
  TConjuntoPropiedades c;
  c.Elementos.Add(new TPropiedad());
  auto query = db.NewQuery();
  EXPECT_EQ(c.Cargar(query.get()), 0);  // empty table
  EXPECT_EQ(c.NumElementos(), 0);

  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES) VALUES ('TALLA', 'Talla', 1)");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('ANCHO', 'Ancho')");
  db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR) VALUES ('COLOR', 'R')");
  c.Elementos.Add(new TPropiedad());
  EXPECT_EQ(c.Cargar(query.get()), 3);
  ASSERT_EQ(c.NumElementos(), 3);
  const std::vector<std::string> codigos = {"ANCHO", "COLOR", "TALLA"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TPropiedad* p = c.GetPropiedad(i);
    EXPECT_EQ(p->Codigo, codigos[static_cast<size_t>(i)]);
    EXPECT_EQ(p->Valores.Count(), 0);  // values are not loaded
    EXPECT_EQ(p->Actualizado, 1);
  }
  EXPECT_EQ(c.GetPropiedad(1)->Nombre, "Color");
  EXPECT_TRUE(c.GetPropiedad(2)->ValoresVariables);
  EXPECT_EQ(c.GetPropiedad(2)->NumDigitContador, 4);  // the column's default
  EXPECT_FALSE(query->Active());
}

}  // namespace
}  // namespace qv::business::testing
