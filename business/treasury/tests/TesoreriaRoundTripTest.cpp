// Wide rows of treasury written by their insert and rewritten by their
// update, column by column with the NULL rules: payment terms, banks,
// portfolio movements and due dates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/treasury/Banco.h"
#include "business/treasury/ConceptoCartera.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/VencimientoFactura.h"
#include "platform/runtime/DateTime.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

using qv::testing::ColumnRoundTrip;
using qv::testing::RoundTripColumn;
using V = qv::Variant;

// Turns a column value into a one-character field. An empty text gives the zero character, because
// s[0] would otherwise pass off the string's terminator as content.
char Letra(const V& v) {
  const std::string s = v.ToString();
  return s.empty() ? '\0' : s[0];
}

V Fecha(int y, int m, int d) { return V::FromDateTime(qv::EncodeDate(y, m, d)); }

// The statement object is created from the database, so db has to be declared first: members are
// built in this order and destroyed in reverse, which releases sql while the database still
// exists.
class TesoreriaRoundTripTest : public ::testing::Test {
 protected:
  qv::testing::ErpTestDb db;
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
};

TEST_F(TesoreriaRoundTripTest, PaymentTerms) {
  TFormaPago fp;
  fp.Limpiar();
  // The same 31 is given to the round trip below as the row's key; the two must agree, or the row
  // written isn't the row looked up.
  fp.SetCodigo(31);
  // Each entry gives the column, two different values, the value that belongs to its NULL rule
  // (left empty where there is none) and a setter that puts a value into the object. Bank codes
  // use 0 for that rule and the ledger account uses blanks. A column without an entry isn't
  // covered, so new fields need one.
  std::vector<RoundTripColumn> columnas = {
      {"DESCRIPCION", "Giro", "Recibo", {}, [&](const V& v) { fp.Descripcion = v.ToString(); }},
      {"NVENCIMIENTOS",
       2,
       3,
       {},
       [&](const V& v) { fp.NVencimientos = static_cast<int16_t>(v.ToInt()); }},
      {"TIPOPAGO", "RE", "TR", {}, [&](const V& v) { fp.TipoPago = v.ToString(); }},
      {"TIPOIMPORTES", "P", "Q", {}, [&](const V& v) { fp.TipoImportes = Letra(v); }},
      {"VTOS_AL_FRA", "V", "W", {}, [&](const V& v) { fp.VtosAlFra = Letra(v); }},
      {"ESTADORECIBOS", "S", "T", {}, [&](const V& v) { fp.EstadoRecibos = Letra(v); }},
      {"ENTIDAD_PAGO", 182, 183, 0, [&](const V& v) { fp.BancoPago->Entidad = v.ToInt(); }},
      {"SUCURSAL_PAGO", 5000, 5001, 0, [&](const V& v) { fp.BancoPago->Sucursal = v.ToInt(); }},
      {"CUENTA_PAGO", int64_t{9876543210}, int64_t{9876543211}, 0,
       [&](const V& v) { fp.CuentaPago->Cuenta = v.ToDouble(); }},
      {"ENTIDAD_COBRO", 2100, 2101, 0, [&](const V& v) { fp.BancoCobro->Entidad = v.ToInt(); }},
      {"SUCURSAL_COBRO", 38, 39, 0, [&](const V& v) { fp.BancoCobro->Sucursal = v.ToInt(); }},
      {"CUENTA_COBRO", int64_t{1234567890}, int64_t{1234567891}, 0,
       [&](const V& v) { fp.CuentaCobro->Cuenta = v.ToDouble(); }},
      {"TPV", 0, 1, {}, [&](const V& v) { fp.TPV = v.ToInt() != 0; }},
      {"CTACONTABLE", "5720001", "5720002", "   ",
       [&](const V& v) { fp.CtaContable = v.ToString(); }},
  };
  // Adds DIA1 to DIA6 and POR1 to POR6. The ranges don't overlap: days run 10 to 15 and 20 to 25,
  // percentages 30 to 35 and 40 to 45, so any two columns swapped in the SQL show up.
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i + 1);
    // The index is captured by value because the setter runs after the loop has ended; a reference
    // to i would be dangling by then.
    columnas.push_back({"DIA" + n, 10 + i, 20 + i, {}, [&fp, i](const V& v) {
                          fp.Dias[i] = static_cast<int16_t>(v.ToInt());
                        }});
    columnas.push_back({"POR" + n, 30 + i, 40 + i, {}, [&fp, i](const V& v) {
                          fp.Porcentajes[i] = static_cast<int16_t>(v.ToInt());
                        }});
  }
  ColumnRoundTrip trip(db.Db(), db.Tr(), "FORMAPAGO", {{"FORMAPAGO_", 31}});
  // The insert and the update are handed over as callbacks that use the same object, which the
  // setters above have changed by reference.
  trip.Run(
      columnas, [&] { fp.Save(sql.get()); }, [&] { fp.Update(sql.get()); });
}

TEST_F(TesoreriaRoundTripTest, Bank) {
  TBanco b;
  b.Entidad = 2100;
  b.Sucursal = 1;
  // The province and country codes live in catalogue objects, and 0 stands for "none" in both. The
  // remaining columns are plain texts and are appended from the list below.
  std::vector<RoundTripColumn> columnas = {
      {"IDCEDENTECUADERNO32", 321, 322, {}, [&](const V& v) { b.IdCedenteCuaderno32 = v.ToInt(); }},
      {"CODIGO_ABA", 77, 78, {}, [&](const V& v) { b.CodigoABA = v.ToInt(); }},
      {"PROVINCIA_", 28, 29, 0, [&](const V& v) { b.ObjProvincia->Codigo = v.ToInt(); }},
      {"PAIS_", 250, 251, 0, [&](const V& v) { b.ObjPais->Codigo = v.ToInt(); }},
  };
  // Ties each text column to the address of its field in b, so b must not be moved or replaced
  // while the setters are in use.
  const std::vector<std::pair<const char*, std::string*>> textos = {
      {"NOMBREENTIDAD", &b.NombreEntidad},
      {"NOMBRESUCURSAL", &b.NombreSucursal},
      {"DIRECCION", &b.Direccion},
      {"POBLACION", &b.Poblacion},
      {"PROVINCIA", &b.Provincia},
      {"TELEFONO", &b.Telefono},
      {"FAX", &b.Fax},
      {"EMAIL", &b.Email},
      {"NOMBRECONTACTO1", &b.NombreContacto1},
      {"CARGOCONTACTO1", &b.CargoContacto1},
      {"TELEFONOCONTACTO1", &b.TelefonoContacto1},
      {"EMAILCONTACTO1", &b.EmailContacto1},
      {"NOMBRECONTACTO2", &b.NombreContacto2},
      {"CARGOCONTACTO2", &b.CargoContacto2},
      {"TELEFONOCONTACTO2", &b.TelefonoContacto2},
      {"EMAILCONTACTO2", &b.EmailContacto2},
      {"SUFIJOCUADERNO19", &b.SufijoCuaderno19},
      {"SUFIJOCUADERNO58", &b.SufijoCuaderno58},
      {"CTACONTABLE", &b.CtaContable},
      {"BIC", &b.BIC}};
  int n = 0;
  // The running number makes each text unique: NOMBREENTIDAD gets a1 and b1, NOMBRESUCURSAL a2 and
  // b2, and BIC, the last, a20 and b20.
  for (const auto& [col, campo] : textos) {
    ++n;
    // A structured binding can't be captured by a lambda before C++20, so the pointer goes through
    // an ordinary variable and is captured by value.
    std::string* destino = campo;
    columnas.push_back(
        {col, "a" + std::to_string(n), "b" + std::to_string(n), {}, [destino](const V& v) {
           *destino = v.ToString();
         }});
  }
  ColumnRoundTrip trip(db.Db(), db.Tr(), "BANCO", {{"ENTIDAD", 2100}, {"SUCURSAL", 1}});
  trip.Run(
      columnas, [&] { b.Save(sql.get()); }, [&] { b.Update(sql.get()); });
}

TEST_F(TesoreriaRoundTripTest, PortfolioMovement) {
  TVencimientoCobro vto;
  // The movement has no due-date number of its own: the 5 of its key comes from the due date it
  // points to. That due date has no salesperson, which matters because an insert falls back on it
  // when the movement has none, and VENDEDOR_ could then not be NULL.
  vto.Codigo = 5;
  TMvtoCarteraCobro m;
  m.Vencimiento = &vto;
  m.Numero = 1;
  const std::vector<RoundTripColumn> columnas = {
      {"FECHA",
       Fecha(2024, 1, 2),
       Fecha(2024, 3, 4),
       {},
       [&](const V& v) { m.Fecha = v.ToDateTime(); }},
      {"CONCEPTO_", 7, 8, 0, [&](const V& v) { m.ConceptoCartera->SetCodigo(v.ToInt()); }},
      {"CONCEPTO", "Cobro", "Pago", {}, [&](const V& v) { m.Concepto = v.ToString(); }},
      {"DEBE", 1.25, 2.5, {}, [&](const V& v) { m.Debe = v.ToDouble(); }},
      {"HABER", 3.75, 4.5, {}, [&](const V& v) { m.Haber = v.ToDouble(); }},
      {"CONTABILIZADO", "S", "N", {}, [&](const V& v) { m.Contabilizado = v.ToString() == "S"; }},
      {"CONTRAPARTIDA", "430", "431", "", [&](const V& v) { m.Contrapartida = v.ToString(); }},
      {"USADO", 5.5, 6.5, {}, [&](const V& v) { m.Usado = v.ToDouble(); }},
      {"VTO_REF", 11, 12, 0, [&](const V& v) { m.VtoRef = v.ToInt(); }},
      {"NUM_REF", 2, 3, 0, [&](const V& v) { m.NumRef = v.ToInt(); }},
      {"VENDEDOR_", "V1", "V2", "", [&](const V& v) { m.Vendedor->SetVendedor(v.ToString()); }},
      {"REMESA_", 17, 18, 0, [&](const V& v) { m.Remesa = v.ToInt(); }},
  };
  ColumnRoundTrip trip(db.Db(), db.Tr(), "MOVIMIENTOCARTERA", {{"VENCIMIENTO_", 5}, {"NUMERO", 1}});
  trip.Run(
      columnas, [&] { m.Save(sql.get()); }, [&] { m.Update(sql.get()); });
}

TEST_F(TesoreriaRoundTripTest, DueDate) {
  TVencimientoCobro v;
  v.Codigo = 5;
  // Saving a receivable also writes its customer link row and its first movement; the round trip
  // below compares only the VENCIMIENTO row.
  v.Cliente->SetCliente(430);
  // REMESADO isn't listed because an update leaves that column as it was inserted, so a second
  // value would not reach the row. The setters name their argument x, since v is the due date
  // here.
  const std::vector<RoundTripColumn> columnas = {
      {"FECHA",
       Fecha(2024, 6, 30),
       Fecha(2024, 7, 31),
       {},
       [&](const V& x) { v.Fecha = x.ToDateTime(); }},
      {"CONCEPTO", "Factura 1", "Factura 2", {}, [&](const V& x) { v.Concepto = x.ToString(); }},
      {"IMPORTE", 121.5, 80.25, {}, [&](const V& x) { v.Importe = x.ToDouble(); }},
      {"ESTADO", "N", "P", {}, [&](const V& x) { v.Estado = Letra(x); }},
      {"TIPOPAGO", "RE", "TR", {}, [&](const V& x) { v.TipoPago = x.ToString(); }},
      {"CONTABILIZADO", "S", "N", {}, [&](const V& x) { v.Contabilizado = x.ToString() == "S"; }},
      {"REFERENCIA", "R1", "R2", {}, [&](const V& x) { v.Referencia = x.ToString(); }},
      {"DEVUELTO", "N", "S", {}, [&](const V& x) { v.Devuelto = x.ToString() == "S"; }},
      {"VENDEDOR_", "V1", "V2", "", [&](const V& x) { v.Vendedor->SetVendedor(x.ToString()); }},
  };
  ColumnRoundTrip trip(db.Db(), db.Tr(), "VENCIMIENTO", {{"VENCIMIENTO_", 5}});
  trip.Run(
      columnas, [&] { v.Save(sql.get()); }, [&] { v.Update(sql.get()); });
}

}  // namespace
}  // namespace qv::business::testing
