// The customer's insert and update column by column: each column gets a
// distinct value and is read back by name, the NULL rules included (the
// Intrastat codes and the province and country codes of 0 are stored as
// NULL).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Automovil.h"
#include "business/catalogue/Pais.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Cliente.h"
#include "business/customers/GrupoCliente.h"
#include "business/customers/tests/CustomersTestDb.h"
#include "platform/runtime/DateTime.h"
#include "standins/erp/testing/ColumnRoundTrip.h"

namespace qv::business::testing {
namespace {

using qv::Variant;
using qv::testing::ColumnRoundTrip;
using qv::testing::RoundTripColumn;

// Adds nothing to the shared customer fixture; its own name keeps the column checks in a suite
// apart from the tests of loads and writes.
class ClienteColumnasTest : public ClientesDbTest {};

// Lists the columns once, each with the value for the insert, the value for the update, an
// optional value that must end up as NULL, and a setter that puts a value into the customer. The
// same list then drives both Save and Update, so a column bound to the wrong field shows up as
// another column's value.
TEST_F(ClienteColumnasTest, InsertAndUpdateWriteEachColumnFromItsOwnField) {
  TCliente c;
  c.Limpiar();
  // Must equal the key given to ColumnRoundTrip below, which finds the row by CLIENTE_ 31.
  c.SetCliente(31);
  int n = 0;
  // Numbers its calls through n, so no two amounts share a value. The first call, DTO, gets 10.25
  // for the insert and 1010.5 for the update; the fifteenth, LATITUD, gets 150.25 and 1150.5. The
  // two series do not overlap, and the fractions .25 and .5 are exact in binary, so reading them
  // back needs no tolerance.
  auto real = [&](const char* columna, double& campo) -> RoundTripColumn {
    ++n;
    return {columna, 10.0 * n + 0.25, 1000.0 + 10 * n + 0.5, {}, [&campo](const Variant& v) { campo = v.ToDouble(); }};
  };
  // The setter keeps a reference to the customer's own member, so the customer has to outlive the
  // list built from these helpers.
  auto texto = [](const char* columna, std::string& campo, const char* a, const char* b) -> RoundTripColumn {
    return {columna, a, b, {}, [&campo](const Variant& v) { campo = v.ToString(); }};
  };
  // A flag has only two values, so neighbours in the list start with opposite ones: CONRECARGO
  // goes S then N, EXENTOIVA N then S. Two adjacent flags written into each other's column would
  // therefore be noticed.
  auto sn = [](const char* columna, bool& campo, bool primero) -> RoundTripColumn {
    return {columna, primero ? "S" : "N", primero ? "N" : "S", {},
            [&campo](const Variant& v) { campo = v.ToString() == "S"; }};
  };
  // The last argument is the value expected to be stored as NULL. TIPOEFACTURA leaves it out,
  // since it has no such rule here, while the four Intrastat codes pass 0.
  auto entero = [](const char* columna, int32_t& campo, int a, int b, Variant nulo = {}) -> RoundTripColumn {
    return {columna, a, b, nulo, [&campo](const Variant& v) { campo = v.ToInt(); }};
  };
  // The month tells the date columns apart, and the year and day tell the two writes apart:
  // FECHAALTA with month 1 is 1 January 2023 on insert and 2 January 2024 on update. The dates are
  // whole days, so dropping the time of day cannot change them.
  auto fecha = [](const char* columna, qv::TDateTime& campo, int mes) -> RoundTripColumn {
    return {columna, Variant::FromDateTime(qv::EncodeDate(2023, mes, 1)),
            Variant::FromDateTime(qv::EncodeDate(2024, mes, 2)), {},
            [&campo](const Variant& v) { campo = v.ToDateTime(); }};
  };
  // Braced entries are evaluated from left to right, which fixes the numbers that real hands out;
  // moving an amount changes its values but not the check. PROVINCIA and PAIS are set through the
  // names of the embedded objects, not through the customer's text fields of the same name.
  // TARIFA_REP is an integer in the object but is compared as text, hence "4" and "5". RUTA_,
  // GRUPO, SEXO and the three administrative centres use an empty text as their NULL case.
  const std::vector<RoundTripColumn> columnas = {
      sn("CONRECARGO", c.CONRECARGO, true),
      sn("EXENTOIVA", c.EXENTOIVA, false),
      sn("CLIVALIDADO", c.CLIVALIDADO, true),
      sn("EFACTURABLE", c.EFACTURABLE, false),
      sn("AVISO_CUMPLE", c.AVISO_CUMPLE, true),
      sn("AGRUPAR_SCTA", c.AGRUPAR_SCTA, false),
      sn("ROMPER_ALB", c.ROMPER_ALB, true),
      sn("ROMPER_POR_ORDEN", c.ROMPER_POR_ORDEN, false),
      sn("AGRUPAR_POR_MATRICULA", c.AGRUPAR_POR_MATRICULA, true),
      sn("ENVIO_DOCS_EMAIL", c.ENVIO_DOCS_EMAIL, false),
      sn("ENVIO_FELICITACIONES", c.ENVIO_FELICITACIONES, true),
      sn("ENVIO_PROMOCIONES", c.ENVIO_PROMOCIONES, false),
      sn("ENVIO_RECORDCITAS", c.ENVIO_RECORDCITAS, true),
      fecha("FECHAALTA", c.FECHAALTA, 1),
      fecha("FECHAULTFACTURA", c.FECHAULTFACTURA, 2),
      fecha("FECHA_NAC", c.FECHA_NAC, 3),
      fecha("ULT_FELICITACION", c.ULT_FELICITACION, 4),
      texto("NOMBRE", c.NOMBRE, "Ana", "Bea"),
      texto("APELLIDO1", c.APELLIDO1, "Pérez", "Gómez"),
      texto("APELLIDO2", c.APELLIDO2, "Ruiz", "Díaz"),
      texto("NIF", c.NIF, "11111111H", "22222222J"),
      texto("DIRECCION", c.DIRECCION, "Calle Uno 1", "Calle Dos 2"),
      texto("POBLACION", c.POBLACION, "Toledo", "Talavera"),
      texto("CPOSTAL", c.CPOSTAL, "45001", "45600"),
      texto("EMAIL", c.EMAIL, "ana@example.es", "bea@example.es"),
      texto("WWW", c.WWW, "www.uno.es", "www.dos.es"),
      texto("NOMCOMERCIAL", c.NOMCOMERCIAL, "Uno S.L.", "Dos S.L."),
      texto("ORDENRUTA", c.ORDENRUTA, "R1", "R2"),
      texto("TLFFIJO", c.TLFFIJO, "925000001", "925000002"),
      texto("TLFMOVIL", c.TLFMOVIL, "600000001", "600000002"),
      texto("FAX", c.FAX, "925100001", "925100002"),
      texto("OBSERVACIONES", c.OBSERVACIONES, "Obs uno", "Obs dos"),
      texto("CTACONTABLE", c.CTACONTABLE, "4300000031", "4300000032"),
      texto("EAN13", c.EAN13, "8400000000011", "8400000000028"),
      texto("CTACONANTICIPOS", c.CTACONANTICIPOS, "4380000031", "4380000032"),
      texto("PATH_CARPETA_DOCUMENTACION", c.PATH_CARPETA_DOCUMENTACION, "docs/uno", "docs/dos"),
      texto("CODIGO_HEINEKEN", c.CODIGO_HEINEKEN, "H1", "H2"),
      texto("TIPOCLIENTE_HEINEKEN", c.TIPOCLIENTE_HEINEKEN, "TH1", "TH2"),
      texto("TIPOESTABLECIMIENTO_HEINEKEN", c.TIPOESTABLECIMIENTO_HEINEKEN, "TE1", "TE2"),
      texto("CODIGO_ESTRELLAGALICIA", c.CODIGO_ESTRELLAGALICIA, "E1", "E2"),
      texto("TIPOCLIENTE_ESTRELLAGALICIA", c.TIPOCLIENTE_ESTRELLAGALICIA, "TG1", "TG2"),
      texto("CATEGORIA_ESTRELLAGALICIA", c.CATEGORIA_ESTRELLAGALICIA, "C1", "C2"),
      texto("CODIGO_CLAS", c.CODIGO_CLAS, "CL1", "CL2"),
      texto("TARIFA", c.TARIFA, "2", "3"),
      real("DTO", c.DTO),
      real("SALDO", c.SALDO),
      real("DEBE", c.DEBE),
      real("HABER", c.HABER),
      real("RECFINANCIERO", c.RECFINANCIERO),
      real("IMPRIESGO", c.IMPRIESGO),
      real("PORRETENCION", c.PORRETENCION),
      real("INCREMENTO", c.INCREMENTO),
      real("ANTICIPOS", c.ANTICIPOS),
      real("DTO_MAT", c.DTO_MAT),
      real("DTO_MO", c.DTO_MO),
      real("DTO_MAQ", c.DTO_MAQ),
      real("DTO_ITEMS", c.DTO_ITEMS),
      real("LONGITUD", c.LONGITUD),
      real("LATITUD", c.LATITUD),
      {"DIAPAGO1", 5, 6, {}, [&](const Variant& v) { c.DIAPAGO1 = static_cast<int16_t>(v.ToInt()); }},
      {"DIAPAGO2", 15, 16, {}, [&](const Variant& v) { c.DIAPAGO2 = static_cast<int16_t>(v.ToInt()); }},
      {"DIAPAGO3", 25, 26, {}, [&](const Variant& v) { c.DIAPAGO3 = static_cast<int16_t>(v.ToInt()); }},
      {"NCOPIASDOCS", 2, 3, {}, [&](const Variant& v) { c.NCOPIASDOCS = static_cast<uint16_t>(v.ToInt()); }},
      entero("TIPOEFACTURA", c.TIPOEFACTURA, 1, 2),
      {"TARIFA_REP", "4", "5", {}, [&](const Variant& v) { c.TARIFA_REP = v.ToInt(); }},
      {"RUTA_", "RT1", "RT2", "", [&](const Variant& v) { c.Ruta->Codigo = v.ToString(); }},
      {"GRUPO", "G1", "G2", "", [&](const Variant& v) { c.GrupoCliente->GRUPO_CLIENTE_ = v.ToString(); }},
      {"PROVINCIA_", 45, 16, 0, [&](const Variant& v) { c.Provincia->Codigo = v.ToInt(); }},
      {"PROVINCIA", "Toledo", "Cuenca", {}, [&](const Variant& v) { c.Provincia->Nombre = v.ToString(); }},
      {"PAIS_", 724, 250, 0, [&](const Variant& v) { c.Pais->Codigo = v.ToInt(); }},
      {"PAIS", "España", "Francia", {}, [&](const Variant& v) { c.Pais->Nombre = v.ToString(); }},
      {"INTST_CONDICIONES_", "EXW", "FOB", "", [&](const Variant& v) { c.INTST_CONDICIONES_ = v.ToString(); }},
      entero("INTST_NATURALEZA_", c.INTST_NATURALEZA_, 11, 12, 0),
      entero("INTST_TRANSPORTE_", c.INTST_TRANSPORTE_, 3, 4, 0),
      entero("INTST_PUERTO_", c.INTST_PUERTO_, 801, 802, 0),
      entero("INTST_REG_", c.INTST_REG_, 1, 2, 0),
      {"OC_CODIGO", "OC1", "OC2", "", [&](const Variant& v) { c.CentrosAdministrativos->OC_CODIGO = v.ToString(); }},
      {"OG_CODIGO", "OG1", "OG2", "", [&](const Variant& v) { c.CentrosAdministrativos->OG_CODIGO = v.ToString(); }},
      {"UT_CODIGO", "UT1", "UT2", "", [&](const Variant& v) { c.CentrosAdministrativos->UT_CODIGO = v.ToString(); }},
      {"SEXO", "M", "H", "", [&](const Variant& v) { c.SEXO = v.ToString(); }},
  };
  auto sql = db.NewSQL();
  // The key pair selects the row to read back; it is not in the list because its value must stay
  // the same through all the writes.
  ColumnRoundTrip trip(db.Db(), db.Tr(), "CLIENTE", {{"CLIENTE_", 31}});
  // The insert callback comes first and the update callback second. Both work on the same customer
  // that the setters fill, so they take no arguments.
  trip.Run(columnas, [&] { c.Save(sql.get()); }, [&] { c.Update(sql.get()); });
}

}  // namespace
}  // namespace qv::business::testing
