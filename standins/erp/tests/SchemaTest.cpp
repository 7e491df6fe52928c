// The company database's schema: its tables, its version row, and that the
// statements the business objects run against it are accepted as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "standins/erp/testing/ErpTestDb.h"

namespace {

// Cuts a column list at its commas, trims blanks at both ends and drops empty items: "a, b,, c"
// gives a, b and c. Order is kept, which the callers rely on to pair names with parameters. Only
// the blank is trimmed, so tabs or line breaks would stay in the name.
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    // An item made of blanks alone is emptied by this line, as npos erases everything. The next
    // line then works on an empty text, where npos + 1 wraps to 0, and the item is skipped.
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// Writes an insert with one named parameter per column, called like the column itself: table T
// with "a, b" gives INSERT INTO T (a, b) VALUES (:a, :b). Names and parameters are built in the
// same loop, so their number and order agree.
std::string Insert(const std::string& table, const std::string& columns) {
  std::string names, params;
  for (const std::string& c : Split(columns)) {
    names += (names.empty() ? "" : ", ") + c;
    params += (params.empty() ? ":" : ", :") + c;
  }
  return "INSERT INTO " + table + " (" + names + ") VALUES (" + params + ")";
}

// Writes an update that sets each listed column from the parameter of the same name: "a, b" gives
// SET a = :a, b = :b. The condition goes in as it is, so its parameters have to be written out by
// the caller. An empty list would leave SET without a column.
std::string Update(const std::string& table, const std::string& columns, const std::string& where) {
  std::string sets;
  for (const std::string& c : Split(columns)) sets += (sets.empty() ? "" : ", ") + c + " = :" + c;
  return "UPDATE " + table + " SET " + sets + " WHERE " + where;
}

// The key articulo_ must stay first, because the article update is made from this list by dropping
// its first name. Upper and lower case are mixed freely, as Firebird folds names without quotes to
// upper case.
const char* const kArticleColumns =
    "articulo_, magnitud_, iva_, ivacompra_, subfamilia_, familia_, nombre, ARTALIAS, fechaalta, fechabaja, "
    "tarifa1, tarifa1s, tarifa2, tarifa2s, tarifa3, tarifa3s, ptp, preciocoste, puntoverde, MARGENFIJO, MARGENT1, "
    "MARGENT2, MARGENT3, MARGENT1S, MARGENT2S, MARGENT3S, MARGENCOMT1, MARGENCOMT2, MARGENCOMT3, MARGENCOMT1S, "
    "MARGENCOMT2S, MARGENCOMT3S, factor, factorcompra, descripcion2n, tipo2n, texto, ctaconven, ctaconcom, "
    "ultproveedor, refproveedor, grupo_, posicion, imagen, proveedor_, colorboton, fontname, fontcolor, fontsize, "
    "fontstyle, tasa_, portasa, imptasa, ctacontasaven, ctacontasacom, textoampliado, peso, portes, fianza, "
    "art_asociado_, sincronizado, timeupdate, intst_cn8, dto_compra, coste_bruto, DTO_MATERIALREP, litros, "
    "pordto_maximo, ordart, extrasauto, AFECTA_STOCK, CANJEABLE, puntos_canje, marca_, formulastock, artweb";

// The pieces are joined into one text by the compiler, so each line but the last has to end with a
// comma; without it two names would run together into one. PROVINCIA and PROVINCIA_, like PAIS and
// PAIS_, are separate columns.
const char* const kCustomerColumns =
    "CLIENTE_, CONRECARGO, EXENTOIVA, FECHAALTA, NOMBRE, APELLIDO1, APELLIDO2, NIF, DIRECCION, POBLACION, "
    "PROVINCIA, CPOSTAL, PAIS, DTO, EMAIL, WWW, NOMCOMERCIAL, TARIFA, DIAPAGO1, DIAPAGO2, DIAPAGO3, FORMAPAGO_, "
    "RUTA_, ORDENRUTA, TLFFIJO, TLFMOVIL, FAX, FECHAULTFACTURA, GRUPO, ACTIVO, CEE, TIPOOPER, IMPRIESGO, "
    "OBSERVACIONES, CTACONTABLE, ENTIDAD, SUCURSAL, CUENTA_, SALDO, DEBE, HABER, RECFINANCIERO, VENDEDOR_CLI, "
    "OBS_ESTADO, TABLA_DTOS, NCOPIASDOCS, PORRETENCION, CLIVALIDADO, INCREMENTO, EAN13, CTACONANTICIPOS, "
    "ANTICIPOS, EFACTURABLE, TIPOEFACTURA, FECHA_NAC, AVISO_CUMPLE, AGRUPAR_SCTA, ROMPER_ALB, "
    "PATH_CARPETA_DOCUMENTACION, CODIGO_HEINEKEN, TIPOCLIENTE_HEINEKEN, TIPOESTABLECIMIENTO_HEINEKEN, "
    "CODIGO_ESTRELLAGALICIA, TIPOCLIENTE_ESTRELLAGALICIA, CATEGORIA_ESTRELLAGALICIA, CODIGO_CLAS, DTO_MAT, "
    "DTO_MO, DTO_MAQ, DTO_ITEMS, SINCRONIZADO, TIMEUPDATE, PROVINCIA_, PAIS_, INTST_CONDICIONES_, "
    "INTST_NATURALEZA_, INTST_TRANSPORTE_, INTST_PUERTO_, INTST_REG_, INTST_TIPO, CONTROL_RIESGO, "
    "CONTROL_RIESGO_EN, TARIFA_REP, ROMPER_POR_ORDEN, AGRUPAR_POR_MATRICULA, LONGITUD, LATITUD, OC_CODIGO, "
    "OG_CODIGO, UT_CODIGO, ENTIDAD_COBRO, SUCURSAL_COBRO, CUENTA_COBRO, ENVIO_DOCS_EMAIL, TFIDE_NUMERO_, "
    "TFIDE_TIPO_, TFIDE_SALDO, TFIDE_ACTIVA, TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL, LOPD_FECFIRMA, LOPD_FIRMADO, "
    "SEXO, ENVIO_FELICITACIONES, ENVIO_PROMOCIONES, ENVIO_RECORDCITAS, ULT_FELICITACION, IDSINQRO";

// A name listed here but not in the SERIE table makes the prepare of the series insert fail. A
// column of the table that is absent from the list goes unnoticed, so a new column has to be added
// by hand.
const char* const kSeriesColumns =
    "SERIE_, PREFIJO, SUFIJO, DESCRIPCION, NIF, NOMBRE_FISCAL, NOMBRE_COMERCIAL, DIRECCION, POBLACION, PROVINCIA, "
    "CPOSTAL, TELEFONO1, TELEFONO2, FAX, EMAIL, WWW, CTACON_VENTAS, CTACON_IVA_REP, CTACON_RETENCIONES, "
    "CTACON_COMPRAS, CTACON_IVA_SOP, CTACON_RETEN_COMPRAS, SIGUIENTETICKET, SIGUIENTEFACTURA, SIGFACTURACOMPRA, "
    "SIGALBARANVENTA, SIGALBARANCOMPRA, SIGPEDIDOVENTA, SIGPEDIDOCOMPRA, SIGPRESUPUESTOVENTA, "
    "SIGPRESUPUESTOCOMPRA, SIGPARTEENTRADA, SIGPARTESALIDA, SIGPARTETRANSFERENCIA, SIGPARTEINVENTARIO, "
    "SIGPARTEFABRICACION, INIFACTURAVENTA, INIFACTURACOMPRA, INIALBARANVENTA, INIALBARANCOMPRA, INIPEDIDOCLI, "
    "INIPEDIDOCOM, INIOFERTACLI, INIOFERTACOM, REG_MERCANTIL, SIGORDENREPARACION, SIGNUMCOMANDA, "
    "FmtAlbaranVenta, FmtAlbaranCompra, FmtFacturaVenta, FmtFacturaCompra, FmtParteInventario, FmtParteSalida, "
    "FmtParteEntrada, FmtPedidoProveedor, FmtPedidoCliente, FmtPresupuestoVenta, FmtPropuestaCompra, "
    "FmtParteTransferencia, FmtFormulaFabricacion, FmtParteFabricacion, FmtOrdenReparacion, FmtUdsClienteArticulo, "
    "PrinterFmtAlbaranVenta, PrinterFmtAlbaranCompra, PrinterFmtFacturaVenta, PrinterFmtFacturaCompra, "
    "PrinterFmtParteInventario, PrinterFmtParteSalida, PrinterFmtParteEntrada, PrinterFmtPedidoProveedor, "
    "PrinterFmtPedidoCliente, PrinterFmtPresupuestoVenta, PrinterFmtPropuestaCompra, PrinterFmtParteTransferencia, "
    "PrinterFmtFormulaFabricacion, PrinterFmtParteFabricacion, PrinterFmtOrdenReparacion, "
    "PrinterFmtUdsClienteArticulo, RECTIFICATIVA, RETENCIONES, TASAS, IMPESPECIALES, EAN13, CRITERIOCAJA, "
    "PrinterFmtRecibo, PrinterFmtPagare, FmtRecibo, FmtPagare, Provincia_, Pais_, FIELDORA, IDDISPOSITIVO, "
    "RetSobreTotal, TEXTORGPD";

// Used for the insert only. The load in VariantLoad spells out its own columns, in another order
// and with the article's margins mixed in, so a new variant column concerns both.
const char* const kVariantColumns =
    "desglose_, articulo_, tarifa1, tarifa1s, tarifa2, tarifa2s, tarifa3, tarifa3s, factor, factorcompra, imagen, "
    "preciocoste, portasa, imptasa, dto_compra, coste_bruto, MARGENT1, MARGENT2, MARGENT3, MARGENT1S, MARGENT2S, "
    "MARGENT3S, MARGENCOMT1, MARGENCOMT2, MARGENCOMT3, MARGENCOMT1S, MARGENCOMT2S, MARGENCOMT3S, FECHACAD";

// Builds the query that loads an article's variants together with their properties and stock. The
// first half of the UNION returns variants that have stock rows, the second those that have none
// in any warehouse, with NULL in the stock columns. A variant with stock rows yields one row per
// property and warehouse: two properties and two warehouses make four rows. The property joins are
// inner joins, so a variant without property values appears in neither half.
std::string VariantLoad() {
  // Shared by both halves, since a UNION needs the same number of columns in the same order. The
  // COALESCE pairs take the article's margin where the variant has none of its own. These are
  // columns 1 to 29; adding or removing one moves the numbers in the ORDER BY at the end.
  const std::string common =
      "D.DESGLOSE_, D.ARTICULO_, D.TARIFA1, D.TARIFA1S, D.TARIFA2, D.TARIFA2S, D.TARIFA3, D.TARIFA3S, D.FACTOR, "
      "D.FACTORCOMPRA, D.IMAGEN, COALESCE(D.MARGENT1, A.MARGENT1) AS MARGENT1, COALESCE(D.MARGENT2, A.MARGENT2) AS "
      "MARGENT2, COALESCE(D.MARGENT3, A.MARGENT3) AS MARGENT3, COALESCE(D.MARGENT1S, A.MARGENT1S) AS MARGENT1S, "
      "COALESCE(D.MARGENT2S, A.MARGENT2S) AS MARGENT2S, COALESCE(D.MARGENT3S, A.MARGENT3S) AS MARGENT3S, "
      "COALESCE(D.MARGENCOMT1, A.MARGENCOMT1) AS MARGENCOMT1, COALESCE(D.MARGENCOMT2, A.MARGENCOMT2) AS "
      "MARGENCOMT2, COALESCE(D.MARGENCOMT3, A.MARGENCOMT3) AS MARGENCOMT3, COALESCE(D.MARGENCOMT1S, "
      "A.MARGENCOMT1S) AS MARGENCOMT1S, COALESCE(D.MARGENCOMT2S, A.MARGENCOMT2S) AS MARGENCOMT2S, "
      "COALESCE(D.MARGENCOMT3S, A.MARGENCOMT3S) AS MARGENCOMT3S, DPV.PROPIEDAD_, DPV.VALOR_, VP.VALOR, "
      "VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE, ";
  const std::string tail = ", D.PRECIOCOSTE, D.PORTASA, D.IMPTASA, D.DTO_COMPRA, D.COSTE_BRUTO, D.FECHACAD\n";
  const std::string joins =
      "JOIN DESG_PROP_VAL DPV ON (D.DESGLOSE_=DPV.DESGLOSE_ AND D.ARTICULO_ = DPV.ARTICULO_)\n"
      "JOIN VALOR_PROP VP ON (VP.PROPIEDAD_ = DPV.PROPIEDAD_ AND VP.VALOR = DPV.VALOR_)\n";
  // Sorting is by position: 1 is DESGLOSE_, 30 is ALMACEN_, the first column after the shared
  // ones, and 24 is PROPIEDAD_. The casts around NULL in the second half give those columns the
  // types they have in the first, which is also why STOCK is cast to DOUBLE PRECISION there. The
  // parameter :articulo_ occurs three times, in both conditions and in the subquery that finds the
  // variants with stock.
  return "SELECT " + common + "DA.ALMACEN_, CAST(DA.STOCK AS DOUBLE PRECISION) AS STOCK, DA.EXMIN, DA.EXMAX" + tail +
         "FROM DESGLOSE D\n" + joins +
         "JOIN DESG_ALMACEN DA ON (D.DESGLOSE_=DA.DESGLOSE_ AND D.ARTICULO_ = DA.ARTICULO_)\n"
         "JOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_\n"
         "WHERE D.ARTICULO_ = :articulo_\n"
         "UNION\n"
         "SELECT " + common +
         "CAST(NULL AS VARCHAR(3)), CAST(NULL AS DOUBLE PRECISION), CAST(NULL AS DOUBLE PRECISION), "
         "CAST(NULL AS DOUBLE PRECISION)" + tail + "FROM DESGLOSE D\n" + joins +
         "JOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_\n"
         "WHERE D.ARTICULO_ = :articulo_ AND D.DESGLOSE_ NOT IN (SELECT DG.DESGLOSE_ FROM DESGLOSE DG JOIN "
         "DESG_ALMACEN DAL ON (DG.DESGLOSE_=DAL.DESGLOSE_ AND DG.ARTICULO_ = DAL.ARTICULO_) WHERE "
         "DG.ARTICULO_=:articulo_)\n"
         "ORDER BY 1 ASC, 30 ASC, 24;";
}

// Each test gets a fresh copy with the schema and no demo rows, so the tests insert what they need
// and may use simple keys such as 1 without clashing.
class SchemaTest : public ::testing::Test {
 protected:
  qv::testing::ErpTestDb db_;
};

TEST_F(SchemaTest, HoldsTheErpTables) {
  // Reads the names from the database itself, so the check for empty tables further down also
  // covers tables that are not in the expected list.
  std::vector<std::string> tables = db_.Db().GetTableNames();
  std::vector<std::string> expected = {
      "ALMACEN",   "APP_VERSION", "ARTALMACEN", "ARTICULO",  "ART_PERFIL", "ART_PROP",  "AUTONOMIA",
      "CLIENTE",   "CODIGOBARRAS", "CONFIG",    "DESGLOSE",  "DESG_ALMACEN", "DESG_PROP_VAL", "FAMILIA",
      "IVA",       "MAGNITUD",    "MARCA",      "PAIS",      "PROPIEDAD",  "PROVINCIA", "SERIE",
      "SUBFAMILIA", "SUBF_PROP",  "TASAS",      "VALOR_PROP"};
  // The schema grows area by area: these must be there, others may be.
  std::sort(tables.begin(), tables.end());
  for (const std::string& t : expected) {
    EXPECT_TRUE(std::binary_search(tables.begin(), tables.end(), t)) << t;
  }
  // Without demo data the only row is the schema version.
  for (const std::string& t : tables) {
    // APP_VERSION is the one table that is filled by the schema scripts; its content has a test of
    // its own.
    if (t != "APP_VERSION") {
      EXPECT_EQ(db_.Count(t), 0) << t;
    }
  }
}

TEST_F(SchemaTest, AppVersionHoldsTheSchemaVersion) {
  auto q = db_.NewQuery();
  q->SQL().Add("SELECT V_MAYOR,V_MENOR,V_RELEASE,V_COMPILACION FROM APP_VERSION");
  q->Open();
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("V_MAYOR").AsInteger(), 7);
  EXPECT_EQ(q->FieldByName("V_MENOR").AsInteger(), 6);
  EXPECT_EQ(q->FieldByName("V_RELEASE").AsInteger(), 1);
  EXPECT_EQ(q->FieldByName("V_COMPILACION").AsInteger(), 0);
}

// Statements of the business objects, as they are written there: each must
// prepare against the schema (names, column counts and parameter types).
TEST_F(SchemaTest, BusinessStatementsPrepare) {
  struct Case {
    const char* name;
    std::string sql;
  };
  // The article update sets the same columns as the insert, except for the key, which moves to the
  // condition. It is derived from the same list, so a column added there is checked in both
  // statements.
  std::string articleUpdate;
  {
    std::vector<std::string> cols = Split(kArticleColumns);
    // Drops articulo_, the first name in the list. If another column stood first, that one would
    // go untested and the key would be set as well as compared.
    cols.erase(cols.begin());
    std::string list;
    // Joined into one text again, because Update takes a list and splits it itself.
    for (const auto& c : cols) list += (list.empty() ? "" : ",") + c;
    articleUpdate = Update("ARTICULO", list, "articulo_ = :articulo_");
  }
  // Each entry pairs a label for the failure message with a statement. Inserts without a column
  // list must supply as many values as the table has columns: four for magnitud and FAMILIA, three
  // for iva, eight for CODIGOBARRAS. A column added to one of these tables therefore breaks its
  // statement. Parameter names may differ from the column names there, such as :ctacon_ventas for
  // CTACON, as only the position counts.
  const std::vector<Case> cases = {
      {"article insert", Insert("ARTICULO", kArticleColumns)},
      {"article update", articleUpdate},
      {"article full load",
       "SELECT COALESCE(AP.GRUPO_,A.GRUPO_) AS GRUPO_,COALESCE(AP.POSICION,A.POSICION) AS POSICION, "
       "A.*,I.*,IC.*,M.*,T.*,ICT.*,IVT.*\nFROM ARTICULO A\nLEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_\n"
       "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_\nLEFT OUTER JOIN magnitud m on a.magnitud_ = m. magnitud_\n"
       "LEFT OUTER JOIN TASAS T ON T.TASA_=A.TASA_\nLEFT OUTER JOIN IVA ICT ON ICT.IVA_=T.IVACOMPRA_TASA_\n"
       "LEFT OUTER JOIN IVA IVT ON IVT.IVA_=T.IVAVENTA_TASA_\n"
       "LEFT OUTER JOIN ART_PERFIL AP ON A.ARTICULO_=AP.ARTICULO_ AND AP.PERFIL_=:PERFIL_\n"
       "WHERE A.articulo_ = :articulo_"},
      {"article profile",
       "UPDATE OR INSERT INTO ART_PERFIL (PERFIL_,ARTICULO_,GRUPO_,POSICION) VALUES "
       "(:PERFIL_,:ARTICULO_,:GRUPO_,:POSICION) MATCHING (PERFIL_,ARTICULO_);"},
      {"article warehouses",
       "SELECT * FROM ALMACEN A, ARTALMACEN AA WHERE AA.ARTICULO_ = :articulo_ AND A.ALMACEN_ = AA.ALMACEN_ "
       "ORDER BY A.ALMACEN_ ASC;"},
      {"article properties",
       "SELECT P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, P.VALORESVARIABLES, P.VALORESDINAMICOS, P.VALORESNUMERICOS, "
       "P.VALORESFECHA, P.VALORESFECHACAD, P.IMAGEN, P.CONTADOR_GA, P.MASCARA_GA, P.NUMDIGITCONTADOR\n"
       "FROM ARTICULO A JOIN ART_PROP AP ON A.ARTICULO_=AP.ARTICULO_ JOIN PROPIEDAD P ON "
       "AP.PROPIEDAD_=P.PROPIEDAD_\nWHERE AP.ARTICULO_ = :ARTICULO_\nORDER BY P.PROPIEDAD_ ASC;"},
      {"warehouse insert",
       Insert("ALMACEN", "almacen_, nombre, direccion, poblacion, cpostal, provincia, pais, telefono1, telefono2, "
                         "fax, email, provincia_, pais_, FIELDORA, IDDISPOSITIVO")},
      {"stock row insert",
       Insert("ARTALMACEN", "articulo_, almacen_, subfamilia_, familia_, iva_, stock, exmax, exmin, magnitud_, "
                            "SINCRONIZADO_ARTALM")},
      {"stock subtraction",
       "UPDATE ARTALMACEN SET stock = stock - :cantidad, sincronizado_artalm=:sincronizado WHERE (almacen_ = "
       ":almacen_ AND articulo_ = :articulo_);"},
      {"unit insert", "INSERT INTO magnitud VALUES (UPPER(:magnitud_), :descripcion, :sexagesimal, :porcajas)"},
      {"brand insert", "INSERT INTO MARCA (MARCA_,MARCA, DESCRIPCION) VALUES (:MARCA_,:MARCA,:DESCRIPCION)"},
      {"family insert", "INSERT INTO FAMILIA VALUES (UPPER(:familia_), :nombre, :ctacon_ventas, :ctacon_compras)"},
      {"subfamily load",
       "SELECT SF.SUBFAMILIA_, SF.NOMBRE AS NOMSF, SF.CTACON AS CTACONSF_VENTAS, SF.CTACON_COMPRAS AS "
       "CTACONSF_COMPRAS, SF.FAMILIA_, F.NOMBRE AS NOMFAM, F.CTACON AS CTACONF_VENTAS, F.CTACON_COMPRAS AS "
       "CTACONF_COMPRAS, SF.FORMULASTOCK\nFROM SUBFAMILIA SF JOIN FAMILIA F ON SF.FAMILIA_=F.FAMILIA_\n"
       "WHERE SF.subfamilia_ = :subfamilia_"},
      {"subfamily insert",
       "INSERT INTO SUBFAMILIA (subfamilia_, familia_, nombre, ctacon, formulastock, ctacon_compras) VALUES "
       "(:subfamilia_, :familia_, :nombre, :ctacon_ventas, :formulastock, :ctacon_compras)"},
      {"subfamily properties", "INSERT INTO SUBF_PROP (subfamilia_, propiedad_) VALUES (:subfamilia_, :propiedad_)"},
      {"VAT insert", "INSERT INTO iva VALUES (:iva_, :iva, :rec)"},
      {"tax insert", Insert("TASAS", "TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, PORCENTAJE_TASA, "
                                     "IMPORTE_TASA, TASA_INCLUIDA, CCVENTA_TASA, CCCOMPRA_TASA")},
      {"property insert",
       Insert("PROPIEDAD", "propiedad_, nombre, descripcion, valoresvariables, valoresnumericos, VALORESDINAMICOS, "
                           "VALORESFECHA, VALORESFECHACAD, imagen, CONTADOR_GA, MASCARA_GA, NUMDIGITCONTADOR")},
      {"dynamic values load",
       "SELECT VP.PROPIEDAD_, VP.VALOR, VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE\n"
       "FROM VALOR_PROP VP JOIN DESG_PROP_VAL DPV ON VP.PROPIEDAD_=DPV.PROPIEDAD_ AND VP.VALOR=DPV.VALOR_\n"
       "WHERE VP.PROPIEDAD_=:PROPIEDAD_ AND DPV.ARTICULO_=:ARTICULO_\nORDER BY ORDEN ASC;"},
      {"value insert",
       "INSERT INTO VALOR_PROP (propiedad_, valor, descripcion, orden, valcombinable) VALUES (:propiedad_, :valor, "
       ":descripcion, :orden, :valcombinable)"},
      {"variant insert", Insert("DESGLOSE", kVariantColumns)},
      {"variant load", VariantLoad()},
      {"variant values insert",
       "INSERT INTO DESG_PROP_VAL (propiedad_, valor_, desglose_, articulo_) VALUES (:propiedad_, :valor_, "
       ":desglose_, :articulo_)"},
      {"variant stock insert",
       "INSERT INTO DESG_ALMACEN (almacen_, desglose_, articulo_, stock, exmin, exmax, desgfechaalta) VALUES "
       "(:almacen_, :desglose_, :articulo_, :stock, :exmin, :exmax, :desgfechaalta)"},
      {"variant barcodes",
       "SELECT D.DESGLOSE_,D.ARTICULO_,CB.CODIGO_, CB.TIPO\nFROM DESGLOSE D LEFT JOIN CODIGOBARRAS CB ON "
       "(D.DESGLOSE_=CB.DESGLOSE_ AND D.ARTICULO_ = CB.ARTICULO_)\nWHERE D.ARTICULO_ = :articulo_\n"
       "ORDER BY D.DESGLOSE_ ASC;"},
      {"barcode insert",
       "INSERT INTO CODIGOBARRAS VALUES (:codigo_, :tipo, :articulo_, :subfamilia_, :familia_, :iva_, :magnitud_, "
       ":desglose_)"},
      {"country load",
       "SELECT P.PAIS_, P.ISO3166_3, P.ISO3166_2, PAIS, R.PROVINCIA_, R.PROVINCIA, R.AUTONOMIA_, R.NUT_III\n"
       "FROM PAIS P \nLEFT OUTER JOIN PROVINCIA R ON P.PAIS_=R.PAIS_\nWHERE P.PAIS_=:PAIS_\n"
       "ORDER BY P.PAIS ASC, R.PROVINCIA_ ASC;"},
      {"province load",
       "SELECT PR.PROVINCIA_, PR.PROVINCIA, A.AUTONOMIA_, A.AUTONOMIA, P.PAIS_, P.PAIS, PR.NUT_III\n"
       "FROM PROVINCIA PR LEFT OUTER JOIN AUTONOMIA A ON PR.AUTONOMIA_=A.AUTONOMIA_ LEFT OUTER JOIN PAIS P ON "
       "P.PAIS_=A.PAIS_\nWHERE PR.PROVINCIA_=:PROVINCIA_ AND PR.PAIS_=:PAIS_\nORDER BY PR.PROVINCIA_ ASC"},
      {"customer insert", Insert("CLIENTE", kCustomerColumns)},
      {"series insert", Insert("SERIE", kSeriesColumns)},
      {"series counter", "UPDATE SERIE SET SIGPEDIDOVENTA = :SIGPEDIDOVENTA WHERE SERIE_ = :SERIE_"},
      {"settings", "SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = :SECTION AND OPTIONNAME = :OPTIONNAME"},
  };
  // One statement object serves all the cases in turn. Preparing has the server parse the text and
  // resolve its tables and columns without running it, so no parameter needs a value and no row is
  // written.
  auto s = db_.NewSQL();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lets go of the previous case's prepared statement before the text is replaced.
    s->Unprepare();
    s->SQL().SetText(c.sql);
    // A rejected statement is reported under its label from the trace, and the loop goes on to the
    // next one.
    EXPECT_NO_THROW(s->Prepare());
  }
}

// Inserts that name no columns rely on the tables' column order.
TEST_F(SchemaTest, InsertsWithoutColumnListFillTheRightColumns) {
  // The values differ from column to column, so that two swapped columns show up in the text read
  // back. The lower-case 'kg' and 'abc' also check that UPPER is applied: they are expected as KG
  // and ABC.
  db_.Exec("INSERT INTO magnitud VALUES (UPPER('kg'), 'Kilos', 'N', 'S')");
  db_.Exec("INSERT INTO FAMILIA VALUES (UPPER('abc'), 'Nombre', '700', '600')");
  db_.Exec("INSERT INTO iva VALUES (7, 21.0, 5.2)");
  db_.Exec("INSERT INTO CODIGOBARRAS VALUES ('8412345678905', 'EAN13', 'A1', 'SF', 'F', 1, 'UD', 3)");
  struct Check {
    std::string sql;
    std::string expected;
  };
  // Each query names its columns and joins them into a single text, to be compared in one go. A
  // NULL in any of them makes the whole text NULL, so a column left unfilled fails as well. Rates
  // are cast to whole numbers to keep decimals out of the comparison: 21.0 reads 21, and 5.2 * 10
  // reads 52.
  const std::vector<Check> checks = {
      {"SELECT MAGNITUD_ || '|' || DESCRIPCION || '|' || SEXAGESIMAL || '|' || PORCAJAS FROM MAGNITUD",
       "KG|Kilos|N|S"},
      {"SELECT FAMILIA_ || '|' || NOMBRE || '|' || CTACON || '|' || CTACON_COMPRAS FROM FAMILIA", "ABC|Nombre|700|600"},
      {"SELECT IVA_ || '|' || CAST(IVA AS INTEGER) || '|' || CAST(REC * 10 AS INTEGER) FROM IVA", "7|21|52"},
      {"SELECT CODIGO_ || '|' || TIPO || '|' || ARTICULO_ || '|' || SUBFAMILIA_ || '|' || FAMILIA_ || '|' || IVA_ "
       "|| '|' || MAGNITUD_ || '|' || DESGLOSE_ FROM CODIGOBARRAS",
       "8412345678905|EAN13|A1|SF|F|1|UD|3"},
  };
  auto q = db_.NewQuery();
  for (const Check& c : checks) {
    // The query object is used again for each check, so the previous result is closed before its
    // text is changed.
    q->Close();
    q->SQL().SetText(c.sql);
    q->Open();
    // The tables start out empty and got one row each above. With another number the comparison of
    // the first row would say little, so the test ends here.
    ASSERT_EQ(q->RecordCount(), 1) << c.sql;
    EXPECT_EQ(q->Fields(0).AsString(), c.expected) << c.sql;
  }
}

// One-character codes keep an empty text empty (a fixed-width column would
// turn it into a blank).
TEST_F(SchemaTest, OneCharacterCodesKeepAnEmptyText) {
  db_.Exec("INSERT INTO CLIENTE (CLIENTE_, ACTIVO, CEE, CONTROL_RIESGO) VALUES (1, '', '', '')");
  // Names only the key and CRITERIOCAJA; the counters read further down therefore show the
  // defaults of the schema.
  db_.Exec("INSERT INTO SERIE (SERIE_, CRITERIOCAJA) VALUES (1, '')");
  auto q = db_.NewQuery();
  // The three lengths are added up, and the sum is 0 only when each text is empty. A column padded
  // to one blank would add 1, so three of them would give 3.
  q->SQL().SetText("SELECT CHAR_LENGTH(ACTIVO) + CHAR_LENGTH(CEE) + CHAR_LENGTH(CONTROL_RIESGO) FROM CLIENTE");
  q->Open();
  EXPECT_EQ(q->Fields(0).AsInteger(), 0);
  // Closed first, since the same query object gets a new text for the SERIE table.
  q->Close();
  q->SQL().SetText("SELECT CHAR_LENGTH(CRITERIOCAJA), SIGPEDIDOVENTA, INIOFERTACLI FROM SERIE");
  q->Open();
  EXPECT_EQ(q->Fields(0).AsInteger(), 0);
  EXPECT_EQ(q->Fields(1).AsInteger(), 1);  // counters start at 1
  EXPECT_EQ(q->Fields(2).AsInteger(), 1);
}

}  // namespace
