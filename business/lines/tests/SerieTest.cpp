/*
 * Checks the cleared state, key access, copying and row reading of TSerie. Three tables pair each
 * column name with a pointer to the member that holds it, so the same loops can fill a series,
 * build an INSERT and compare results without naming each field. Values are derived from the
 * position in a table, which lets a test recompute what a column must hold. The plain tests work
 * on objects in memory; the fixture tests insert a row, open a query on it and pass that query to
 * LeerCampos. Fields outside the tables, such as the key, the province and the country, are set
 * and checked by hand.
 */
#include "business/lines/Serie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Pairs a column name with a pointer to member; s.*(t.campo) reaches that field in whichever
// series s is, so one table serves for writing, reading and comparing.
struct Texto {
  const char* columna;
  std::string TSerie::*campo;
};
struct Entero {
  const char* columna;
  int32_t TSerie::*campo;
};
struct Marca {
  const char* columna;
  bool TSerie::*campo;
};

// Every text column of SERIE with its field (PROVINCIA_ and PAIS_ live in
// the sub-objects, CRITERIOCAJA is a character).
const std::vector<Texto>& Textos() {
  // Built once, on the first call, and shared by every test. The order matters: entry i is stored
  // as Valor(i), and the optional groups test names positions outright, such as 2 for DESCRIPCION,
  // 20 for CTACON_RETEN_COMPRAS and 38 for PrinterFmtAlbaranVenta. An entry added before those
  // shifts the numbers that test expects; one added at the end does not.
  static const std::vector<Texto> t = {
      {"PREFIJO", &TSerie::PREFIJO},
      {"SUFIJO", &TSerie::SUFIJO},
      {"DESCRIPCION", &TSerie::DESCRIPCION},
      {"NIF", &TSerie::NIF},
      {"NOMBRE_FISCAL", &TSerie::NOMBRE_FISCAL},
      {"NOMBRE_COMERCIAL", &TSerie::NOMBRE_COMERCIAL},
      {"DIRECCION", &TSerie::DIRECCION},
      {"POBLACION", &TSerie::POBLACION},
      {"PROVINCIA", &TSerie::PROVINCIA},
      {"CPOSTAL", &TSerie::CPOSTAL},
      {"EMAIL", &TSerie::EMAIL},
      {"WWW", &TSerie::WWW},
      {"TELEFONO1", &TSerie::TELEFONO1},
      {"TELEFONO2", &TSerie::TELEFONO2},
      {"FAX", &TSerie::FAX},
      {"CTACON_VENTAS", &TSerie::CTACON_VENTAS},
      {"CTACON_IVA_REP", &TSerie::CTACON_IVA_REP},
      {"CTACON_RETENCIONES", &TSerie::CTACON_RETENCIONES},
      {"CTACON_COMPRAS", &TSerie::CTACON_COMPRAS},
      {"CTACON_IVA_SOP", &TSerie::CTACON_IVA_SOP},
      {"CTACON_RETEN_COMPRAS", &TSerie::CTACON_RETEN_COMPRAS},
      {"REG_MERCANTIL", &TSerie::REG_MERCANTIL},
      {"FmtAlbaranVenta", &TSerie::FmtAlbaranVenta},
      {"FmtAlbaranCompra", &TSerie::FmtAlbaranCompra},
      {"FmtFacturaVenta", &TSerie::FmtFacturaVenta},
      {"FmtFacturaCompra", &TSerie::FmtFacturaCompra},
      {"FmtParteInventario", &TSerie::FmtParteInventario},
      {"FmtParteSalida", &TSerie::FmtParteSalida},
      {"FmtParteEntrada", &TSerie::FmtParteEntrada},
      {"FmtPedidoProveedor", &TSerie::FmtPedidoProveedor},
      {"FmtPedidoCliente", &TSerie::FmtPedidoCliente},
      {"FmtPresupuestoVenta", &TSerie::FmtPresupuestoVenta},
      {"FmtPropuestaCompra", &TSerie::FmtPropuestaCompra},
      {"FmtParteTransferencia", &TSerie::FmtParteTransferencia},
      {"FmtFormulaFabricacion", &TSerie::FmtFormulaFabricacion},
      {"FmtParteFabricacion", &TSerie::FmtParteFabricacion},
      {"FmtOrdenReparacion", &TSerie::FmtOrdenReparacion},
      {"FmtUdsClienteArticulo", &TSerie::FmtUdsClienteArticulo},
      {"PrinterFmtAlbaranVenta", &TSerie::PrinterFmtAlbaranVenta},
      {"PrinterFmtAlbaranCompra", &TSerie::PrinterFmtAlbaranCompra},
      {"PrinterFmtFacturaVenta", &TSerie::PrinterFmtFacturaVenta},
      {"PrinterFmtFacturaCompra", &TSerie::PrinterFmtFacturaCompra},
      {"PrinterFmtParteInventario", &TSerie::PrinterFmtParteInventario},
      {"PrinterFmtParteSalida", &TSerie::PrinterFmtParteSalida},
      {"PrinterFmtParteEntrada", &TSerie::PrinterFmtParteEntrada},
      {"PrinterFmtPedidoProveedor", &TSerie::PrinterFmtPedidoProveedor},
      {"PrinterFmtParteTransferencia", &TSerie::PrinterFmtParteTransferencia},
      {"PrinterFmtFormulaFabricacion", &TSerie::PrinterFmtFormulaFabricacion},
      {"PrinterFmtParteFabricacion", &TSerie::PrinterFmtParteFabricacion},
      {"PrinterFmtPedidoCliente", &TSerie::PrinterFmtPedidoCliente},
      {"PrinterFmtPresupuestoVenta", &TSerie::PrinterFmtPresupuestoVenta},
      {"PrinterFmtPropuestaCompra", &TSerie::PrinterFmtPropuestaCompra},
      {"PrinterFmtOrdenReparacion", &TSerie::PrinterFmtOrdenReparacion},
      {"PrinterFmtUdsClienteArticulo", &TSerie::PrinterFmtUdsClienteArticulo},
      {"EAN13", &TSerie::EAN13},
      {"FmtRecibo", &TSerie::FmtRecibo},
      {"PrinterFmtRecibo", &TSerie::PrinterFmtRecibo},
      {"FmtPagare", &TSerie::FmtPagare},
      {"PrinterFmtPagare", &TSerie::PrinterFmtPagare},
      {"IDDISPOSITIVO", &TSerie::IDDISPOSITIVO},
      {"TEXTORGPD", &TSerie::TEXTORGPD},
  };
  return t;
}

// The counters and first numbers that LeerCampos reads (INIOFERTACLI and
// INIOFERTACOM are never read and are checked apart).
const std::vector<Entero>& Contadores() {
  // Entry i is given the number 100 + i both in memory and in the inserted row, so
  // SIGALBARANVENTA, at position 3, holds 103. All of these differ from 1, the cleared value.
  static const std::vector<Entero> t = {
      {"SIGUIENTETICKET", &TSerie::SIGUIENTETICKET},
      {"SIGUIENTEFACTURA", &TSerie::SIGUIENTEFACTURA},
      {"SIGFACTURACOMPRA", &TSerie::SIGFACTURACOMPRA},
      {"SIGALBARANVENTA", &TSerie::SIGALBARANVENTA},
      {"SIGALBARANCOMPRA", &TSerie::SIGALBARANCOMPRA},
      {"SIGPEDIDOVENTA", &TSerie::SIGPEDIDOVENTA},
      {"SIGPEDIDOCOMPRA", &TSerie::SIGPEDIDOCOMPRA},
      {"SIGPRESUPUESTOVENTA", &TSerie::SIGPRESUPUESTOVENTA},
      {"SIGPRESUPUESTOCOMPRA", &TSerie::SIGPRESUPUESTOCOMPRA},
      {"SIGPARTEENTRADA", &TSerie::SIGPARTEENTRADA},
      {"SIGPARTESALIDA", &TSerie::SIGPARTESALIDA},
      {"SIGPARTETRANSFERENCIA", &TSerie::SIGPARTETRANSFERENCIA},
      {"SIGPARTEINVENTARIO", &TSerie::SIGPARTEINVENTARIO},
      {"SIGPARTEFABRICACION", &TSerie::SIGPARTEFABRICACION},
      {"INIFACTURAVENTA", &TSerie::INIFACTURAVENTA},
      {"INIFACTURACOMPRA", &TSerie::INIFACTURACOMPRA},
      {"INIALBARANVENTA", &TSerie::INIALBARANVENTA},
      {"INIALBARANCOMPRA", &TSerie::INIALBARANCOMPRA},
      {"SIGMOVIMIENTOCAJA", &TSerie::SIGMOVIMIENTOCAJA},
      {"SIGNUMCOMANDA", &TSerie::SIGNUMCOMANDA},
      {"SIGORDENREPARACION", &TSerie::SIGORDENREPARACION},
      {"INIPEDIDOCLI", &TSerie::INIPEDIDOCLI},
      {"INIPEDIDOCOM", &TSerie::INIPEDIDOCOM},
  };
  return t;
}

// The yes/no columns: bool in the object, a one-letter text in the table, where only S reads as
// true.
const std::vector<Marca>& Marcas() {
  static const std::vector<Marca> t = {
      {"RECTIFICATIVA", &TSerie::RECTIFICATIVA}, {"RETENCIONES", &TSerie::RETENCIONES},
      {"TASAS", &TSerie::TASAS},                 {"IMPESPECIALES", &TSerie::IMPESPECIALES},
      {"FIELDORA", &TSerie::FIELDORA},           {"RetSobreTotal", &TSerie::RetSobreTotal},
  };
  return t;
}

// A short distinct text for column number i (fits the narrowest columns).
std::string Valor(size_t i) { return "v" + std::to_string(i); }

// Gives every field a value unlike its cleared one.
void Llenar(TSerie& s) {
  // The state flags Nuevo, Modificado and Actualizado are left alone here; a test that needs them
  // changed sets them itself.
  s.SERIE_ = 42;
  // A different text in each field makes two swapped fields show up as a mismatch, which one
  // shared text would hide.
  for (size_t i = 0; i < Textos().size(); ++i) s.*(Textos()[i].campo) = Valor(i);
  for (size_t i = 0; i < Contadores().size(); ++i)
    s.*(Contadores()[i].campo) = 100 + static_cast<int32_t>(i);
  // These two are not in Contadores, so the loop above does not reach them.
  s.INIOFERTACLI = 77;
  s.INIOFERTACOM = 78;
  for (const auto& m : Marcas()) s.*(m.campo) = true;
  s.CRITERIOCAJA = 'S';
  s.Provincia->Codigo = 28;
  s.Provincia->Nombre = "Madrid";
  // The province carries a country object of its own, separate from the country of the series, so
  // both are set.
  s.Provincia->Pais->Codigo = 250;
  s.Pais->Codigo = 250;
  s.Pais->Nombre = "Francia";
}

// Expects the state of a new series, which is not all zeros: counters and first numbers start at
// 1, the cash criterion is 'N', and the country is 724, España. The state flags must say new,
// unmodified and not yet read. Each loop check prints its column name, since a failure would
// otherwise give only the line of the loop.
void ExpectLimpia(const TSerie& s) {
  EXPECT_EQ(s.SERIE_, 0);
  for (const auto& t : Textos()) EXPECT_EQ(s.*(t.campo), "") << t.columna;
  for (const auto& c : Contadores()) EXPECT_EQ(s.*(c.campo), 1) << c.columna;
  EXPECT_EQ(s.INIOFERTACLI, 1);
  EXPECT_EQ(s.INIOFERTACOM, 1);
  for (const auto& m : Marcas()) EXPECT_FALSE(s.*(m.campo)) << m.columna;
  EXPECT_EQ(s.CRITERIOCAJA, 'N');
  EXPECT_EQ(s.Provincia->Codigo, 0);
  EXPECT_EQ(s.Provincia->Nombre, "");
  EXPECT_EQ(s.Pais->Codigo, 724);
  EXPECT_EQ(s.Pais->Nombre, "España");
  EXPECT_EQ(s.Nuevo, 1);
  EXPECT_EQ(s.Modificado, 0);
  EXPECT_EQ(s.Actualizado, 0);
}

// The same expectations run twice, after construction and after Limpiar on a filled series, so the
// two ways of reaching the cleared state cannot drift apart.
TEST(SerieTest, NewSeriesIsClearedAndLimpiarRestoresEveryField) {
  TSerie s;
  EXPECT_EQ(s.Tabla, "SERIE");
  EXPECT_EQ(s.CamposClave, "SERIE_");
  EXPECT_EQ(s.ClaveNumerica, 1);
  EXPECT_EQ(s.NombreObjeto, "Serie");
  EXPECT_EQ(s.CodigoObjeto, "SERIE");
  ExpectLimpia(s);

  Llenar(s);
  // Each flag is set opposite to its cleared value, so Limpiar has to change all three for the
  // second check to pass.
  s.SetNuevo(0);
  s.SetModificado(1);
  s.SetActualizado(1);
  s.Limpiar();
  ExpectLimpia(s);
}

TEST(SerieTest, KeyDescriptionImageAndSetSerie) {
  TSerie s;
  s.DESCRIPCION = "Tienda online";
  s.SetSerie(7);
  EXPECT_EQ(s.SERIE_, 7);
  EXPECT_EQ(s.GetClave().ToInt(), 7);
  // The key arrives as text here and must end up as the integer 12, replacing the 7 set before.
  s.SetClave(Variant("12"));
  EXPECT_EQ(s.SERIE_, 12);
  EXPECT_EQ(s.GetDescripcion(), "Tienda online");
  EXPECT_EQ(s.GetImagen(), "");
  EXPECT_EQ(s.Nuevo, 1);  // SetSerie touches nothing else
}

TEST(SerieTest, CopyTakesEveryFieldButCashMovementsAndCustomerUnitsFormats) {
  TSerie a;
  Llenar(a);
  TSerie b;
  // These three get values that are neither the source's nor the cleared ones. After the
  // assignment, 5 can only mean that the receiver kept its own number: a copy would give 118 and a
  // reset would give 1.
  b.SIGMOVIMIENTOCAJA = 5;
  b.FmtUdsClienteArticulo = "mine";
  b.PrinterFmtUdsClienteArticulo = "my printer";
  b = a;

  EXPECT_EQ(b.SERIE_, 42);
  for (const auto& t : Textos()) {
    const std::string col = t.columna;
    // The excluded fields are skipped here and checked by name further down, where they must still
    // hold the receiver's values.
    if (col == "FmtUdsClienteArticulo" || col == "PrinterFmtUdsClienteArticulo") continue;
    EXPECT_EQ(b.*(t.campo), a.*(t.campo)) << col;
  }
  for (const auto& c : Contadores()) {
    if (std::string(c.columna) == "SIGMOVIMIENTOCAJA") continue;
    EXPECT_EQ(b.*(c.campo), a.*(c.campo)) << c.columna;
  }
  EXPECT_EQ(b.INIOFERTACLI, 77);
  EXPECT_EQ(b.INIOFERTACOM, 78);
  for (const auto& m : Marcas()) EXPECT_TRUE(b.*(m.campo)) << m.columna;
  EXPECT_EQ(b.CRITERIOCAJA, 'S');
  EXPECT_EQ(b.SIGMOVIMIENTOCAJA, 5);
  EXPECT_EQ(b.FmtUdsClienteArticulo, "mine");
  EXPECT_EQ(b.PrinterFmtUdsClienteArticulo, "my printer");

  // Province and country are copied into the receiver's own objects.
  EXPECT_NE(b.Provincia.get(), a.Provincia.get());
  EXPECT_NE(b.Pais.get(), a.Pais.get());
  EXPECT_EQ(b.Provincia->Codigo, 28);
  EXPECT_EQ(b.Provincia->Nombre, "Madrid");
  EXPECT_EQ(b.Pais->Codigo, 250);
  EXPECT_EQ(b.Pais->Nombre, "Francia");
  // Changing the source after the copy shows that the receiver does not share its country object.
  a.Pais->Nombre = "changed";
  EXPECT_EQ(b.Pais->Nombre, "Francia");
}

class SerieDbTest : public CatalogueDbTest {
 protected:
  // Inserts series 9 with a distinct value in every column.
  void InsertarCompleta(const std::string& criterio, const std::string& marca) {
    // Column names and values grow in step, because SQL matches the two lists by position. The
    // criterion goes in as a raw SQL literal, so the caller supplies the quotes or NULL; the flag
    // text is quoted here.
    std::string cols = "SERIE_, PROVINCIA_, PAIS_, CRITERIOCAJA";
    std::string vals = "9, 8, 250, " + criterio;
    for (size_t i = 0; i < Textos().size(); ++i) {
      cols += std::string(", ") + Textos()[i].columna;
      vals += ", '" + Valor(i) + "'";
    }
    for (size_t i = 0; i < Contadores().size(); ++i) {
      cols += std::string(", ") + Contadores()[i].columna;
      vals += ", " + std::to_string(100 + i);
    }
    cols += ", INIOFERTACLI, INIOFERTACOM";
    // Unlike the 77 and 78 of Llenar and the 1 of a cleared series, so these can only come from
    // the row.
    vals += ", 55, 56";
    for (const auto& m : Marcas()) {
      cols += std::string(", ") + m.columna;
      vals += ", '" + marca + "'";
    }
    db.Exec("INSERT INTO SERIE (" + cols + ") VALUES (" + vals + ")");
  }
};

TEST_F(SerieDbTest, LeerCamposReadsEveryColumnAndSetsTheStateFlags) {
  InsertarCompleta("'S'", "S");
  TSerie s;
  // Both presets must be overwritten: the name by the text of PROVINCIA, "v8", and the province's
  // country by PAIS_, 250.
  s.Provincia->Nombre = "kept";
  s.Provincia->Pais->Codigo = 1;
  s.LeerCampos(&Abrir("SELECT * FROM SERIE WHERE SERIE_ = 9"));

  EXPECT_EQ(s.SERIE_, 9);
  for (size_t i = 0; i < Textos().size(); ++i)
    EXPECT_EQ(s.*(Textos()[i].campo), Valor(i)) << Textos()[i].columna;
  for (size_t i = 0; i < Contadores().size(); ++i)
    EXPECT_EQ(s.*(Contadores()[i].campo), 100 + static_cast<int32_t>(i))
        << Contadores()[i].columna;
  // The offers' first numbers and the province's name are read too, since
  // the writes store them.
  EXPECT_EQ(s.INIOFERTACLI, 55);
  EXPECT_EQ(s.INIOFERTACOM, 56);
  for (const auto& m : Marcas()) EXPECT_TRUE(s.*(m.campo)) << m.columna;
  EXPECT_EQ(s.CRITERIOCAJA, 'S');
  EXPECT_EQ(s.Provincia->Codigo, 8);
  EXPECT_EQ(s.Provincia->Nombre, s.PROVINCIA);
  EXPECT_NE(s.PROVINCIA, "");
  EXPECT_EQ(s.Provincia->Pais->Codigo, 250);
  EXPECT_EQ(s.Pais->Codigo, 250);
  EXPECT_EQ(s.Nuevo, 0);
  EXPECT_EQ(s.Modificado, 0);
  EXPECT_EQ(s.Actualizado, 1);
}

TEST_F(SerieDbTest, FlagsAreTrueOnlyForCapitalSAndEmptyCriterionIsTheZeroCharacter) {
  // The flag text is bare and the criterion is a complete SQL literal, as InsertarCompleta takes
  // them.
  struct Caso {
    const char* marca;
    const char* criterio;
    bool esperado;
    char criterioEsperado;
  };
  const std::vector<Caso> casos = {
      {"s", "''", false, '\0'},
      {" ", "NULL", false, '\0'},
      {"N", "'X'", false, 'X'},
  };
  for (const auto& c : casos) {
    // Each case inserts series 9 again, so the former row goes first and the query finds just the
    // one under test.
    db.Exec("DELETE FROM SERIE");
    InsertarCompleta(c.criterio, c.marca);
    TSerie s;
    s.LeerCampos(&Abrir("SELECT * FROM SERIE WHERE SERIE_ = 9"));
    for (const auto& m : Marcas()) EXPECT_EQ(s.*(m.campo), c.esperado) << c.marca << m.columna;
    EXPECT_EQ(s.CRITERIOCAJA, c.criterioEsperado) << c.criterio;
  }
  // NULL flags read false, NULL counters 0, NULL texts empty.
  db.Exec("INSERT INTO SERIE (SERIE_, CRITERIOCAJA, RECTIFICATIVA, TASAS, SIGUIENTEFACTURA, "
          "SIGPEDIDOVENTA) VALUES (10, NULL, NULL, NULL, NULL, NULL)");
  // The fields are preset so that a column skipped on NULL would show. The counters would likewise
  // stay at 1, and the country at 724, if NULL left them alone; both must become 0.
  TSerie s;
  s.RECTIFICATIVA = true;
  s.TASAS = true;
  s.NIF = "x";
  s.LeerCampos(&Abrir("SELECT * FROM SERIE WHERE SERIE_ = 10"));
  EXPECT_FALSE(s.RECTIFICATIVA);
  EXPECT_FALSE(s.TASAS);
  EXPECT_EQ(s.SIGUIENTEFACTURA, 0);
  EXPECT_EQ(s.SIGPEDIDOVENTA, 0);
  EXPECT_EQ(s.NIF, "");
  EXPECT_EQ(s.Provincia->Codigo, 0);
  EXPECT_EQ(s.Pais->Codigo, 0);
}

TEST_F(SerieDbTest, OptionalColumnGroupsStopAtTheirFirstMissingColumn) {
  InsertarCompleta("'S'", "S");
  // The columns LeerCampos requires in every row; the test after this one drops some of them in
  // turn and expects an exception.
  const std::string fijas =
      "SERIE_, RECTIFICATIVA, DESCRIPCION, NIF, NOMBRE_FISCAL, NOMBRE_COMERCIAL, DIRECCION, "
      "POBLACION, PROVINCIA, CPOSTAL, TELEFONO1, TELEFONO2, FAX, EMAIL, WWW, CTACON_VENTAS, "
      "CTACON_IVA_REP, CTACON_RETENCIONES, SIGUIENTETICKET, SIGUIENTEFACTURA, CRITERIOCAJA";

  // The first group has its first three columns and then lacks
  // SIGFACTURACOMPRA: everything after it, present or not, keeps its value.
  // The second group is whole; PREFIJO, SUFIJO and TEXTORGPD are absent.
  TSerie s;
  // Markers that differ from the cleared empty text: they survive only if an absent column leaves
  // its field untouched.
  s.PREFIJO = "keep";
  s.TEXTORGPD = "keep too";
  s.LeerCampos(&Abrir("SELECT " + fijas +
                      ", CTACON_COMPRAS, CTACON_IVA_SOP, CTACON_RETEN_COMPRAS, SIGALBARANVENTA, "
                      "REG_MERCANTIL, TASAS, PAIS_, FmtAlbaranVenta, FmtPagare, "
                      "PrinterFmtRecibo, FmtAlbaranCompra, FmtFacturaVenta, FmtFacturaCompra, "
                      "FmtParteInventario, FmtParteSalida, FmtParteEntrada, "
                      "FmtPedidoProveedor, FmtPedidoCliente, FmtPresupuestoVenta, "
                      "FmtPropuestaCompra, FmtParteTransferencia, FmtFormulaFabricacion, "
                      "FmtParteFabricacion, FmtOrdenReparacion, FmtUdsClienteArticulo, "
                      "PrinterFmtAlbaranVenta FROM SERIE WHERE SERIE_ = 9"));
  EXPECT_EQ(s.DESCRIPCION, Valor(2));
  EXPECT_EQ(s.CTACON_RETEN_COMPRAS, Valor(20));
  // The row holds 103 here, S in TASAS and 250 in PAIS_, and the query selects all three. The
  // cleared values 1, false and 724 therefore show that reading of the group had stopped before
  // them.
  EXPECT_EQ(s.SIGALBARANVENTA, 1);
  EXPECT_EQ(s.REG_MERCANTIL, "");
  EXPECT_FALSE(s.TASAS);
  EXPECT_EQ(s.Pais->Codigo, 724);
  EXPECT_EQ(s.Provincia->Pais->Codigo, 724);
  EXPECT_EQ(s.PREFIJO, "keep");
  EXPECT_EQ(s.TEXTORGPD, "keep too");
  // Second group: read up to PrinterFmtAlbaranVenta, stopped at the next
  // printer; FmtPagare comes after the printers and stays empty.
  EXPECT_EQ(s.FmtAlbaranVenta, Valor(22));
  EXPECT_EQ(s.FmtUdsClienteArticulo, Valor(37));
  EXPECT_EQ(s.PrinterFmtAlbaranVenta, Valor(38));
  EXPECT_EQ(s.PrinterFmtAlbaranCompra, "");
  // FmtPagare stands early in the select list and still stays empty: what counts is the order in
  // which LeerCampos reads, not the order of the columns in the query.
  EXPECT_EQ(s.FmtPagare, "");
  EXPECT_EQ(s.CRITERIOCAJA, 'S');
  // A group cut short is no failure: the read completes and the series counts as read.
  EXPECT_EQ(s.Actualizado, 1);
}

TEST_F(SerieDbTest, AMissingFixedColumnRaises) {
  InsertarCompleta("'S'", "S");
  // One text, one counter and the criterion character, so a required column of each of these kinds
  // is left out once.
  for (const char* falta : {"NIF", "SIGUIENTEFACTURA", "CRITERIOCAJA"}) {
    std::string cols;
    for (const char* c : {"SERIE_", "RECTIFICATIVA", "DESCRIPCION", "NIF", "NOMBRE_FISCAL",
                          "NOMBRE_COMERCIAL", "DIRECCION", "POBLACION", "PROVINCIA", "CPOSTAL",
                          "TELEFONO1", "TELEFONO2", "FAX", "EMAIL", "WWW", "CTACON_VENTAS",
                          "CTACON_IVA_REP", "CTACON_RETENCIONES", "SIGUIENTETICKET",
                          "SIGUIENTEFACTURA", "CRITERIOCAJA"}) {
      // Converting to std::string compares the letters; comparing the two pointers would compare
      // addresses.
      if (std::string(c) == falta) continue;
      cols += (cols.empty() ? "" : ", ") + std::string(c);
    }
    TSerie s;
    EXPECT_THROW(s.LeerCampos(&Abrir("SELECT " + cols + " FROM SERIE WHERE SERIE_ = 9")),
                 qv::Exception)
        << falta;
  }
}

TEST_F(SerieDbTest, DemoSeriesReadsThroughLowerCaseColumnLookup) {
  // Declared before the query, so the query is destroyed first, while its database still exists.
  qv::testing::ErpTestDb demo(true);
  auto q = demo.NewQuery();
  q->SQL().Add("select * from serie where serie_ = 3");
  q->Open();
  // LeerCampos reads the row the query stands on, so the query is placed on the first one
  // beforehand.
  q->First();
  TSerie s;
  s.LeerCampos(q.get());
  EXPECT_EQ(s.SERIE_, 3);
  EXPECT_EQ(s.PREFIJO, "R");
  EXPECT_TRUE(s.RECTIFICATIVA);
  EXPECT_FALSE(s.RETENCIONES);
  EXPECT_EQ(s.DESCRIPCION, "Rectificativas");
  EXPECT_EQ(s.Provincia->Codigo, 28);
  EXPECT_EQ(s.Pais->Codigo, 724);
  // Counter and criterion here equal the cleared values, so the checks that show the row was read
  // are the key, the prefix, the description, the corrective flag and the province code.
  EXPECT_EQ(s.SIGALBARANVENTA, 1);
  EXPECT_EQ(s.CRITERIOCAJA, 'N');
}

}  // namespace
}  // namespace qv::business::testing
