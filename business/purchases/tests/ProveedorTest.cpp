// The supplier record and the supplier article reference: construction,
// clearing, the row reader, the copy and the assignment from a lead.
#include "business/purchases/Proveedor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Contacto.h"
#include "business/treasury/Banco.h"
#include "business/treasury/Cartera.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/DateTime.h"

namespace qv::business::testing {
namespace {

using ProveedorDbTest = CatalogueDbTest;

// The values follow the column list position by position across the joined string pieces, so a
// column added in one place needs its value at the same place in the other. Pairs that are easy to
// mix up get different values: the text PROVINCIA is 'Sevilla' and the code PROVINCIA_ is 41, and
// the collection account is 1111111111 while the payment account is 2222222222. SALDO agrees with
// its neighbours: 949.5 - 1000 = -50.5.
constexpr const char* kProveedorCompleto =
    "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, NIF, DIRECCION, POBLACION, PROVINCIA, CPOSTAL, "
    "PAIS, PAIS_, PROVINCIA_, EMAIL, TIPOIVA, ACTIVO, OBSERVACIONES, CTACON, CEE, TIPOOPER, "
    "TLFFIJO, TLFMOVIL, FAX, DTO, FECHAALTA, WWW, DIAPAGO1, DIAPAGO2, DIAPAGO3, FORMAPAGO_, "
    "ENTIDAD, SUCURSAL, CUENTA_, SALDO, DEBE, HABER, RECFINANCIERO, VENDEDOR_PRO, ENTIDAD_PAGO, "
    "SUCURSAL_PAGO, CUENTA_PAGO, OBS_ESTADO, PORRETENCION, TIPORETENCION, LIMITECOMPRA, "
    "PORIMPESPECIAL, CTACONANTICIPOS, ANTICIPOS, PRVVALIDADO, PATH_CARPETA_DOCUMENTACION, "
    "INTST_CONDICIONES_, INTST_NATURALEZA_, INTST_TRANSPORTE_, INTST_PUERTO_, INTST_REG_, "
    "INTST_TIPO, CONTROL_RIESGO, CONTROL_RIESGO_EN, CRITERIOCAJA) VALUES ("
    "'TEXSUR', 'Textiles del Sur S.A.', 'A41000001', 'Pol. Ind. 4', 'Dos Hermanas', 'Sevilla', "
    "'41700', 'España', 724, 41, 'pedidos@texsur.example', 2, 'N', 'Entrega lunes', '400000010', "
    "'S', '03', '955000001', '655000001', '955000002', 2.5, '2019-09-01', 'www.texsur.example', "
    "10, 20, 30, 4, 2100, 38, 1111111111, -50.5, 1000, 949.5, 1.75, 'V02', 182, 11, 2222222222, "
    "'Bloqueado', 15, 2, 30000, 1.5, '407000010', 25, 'S', '/prov/texsur', 'EXW', 11, 3, 4101, "
    "1, 'E', 'S', 'P', 'S')";

// Construction and Limpiar do not leave the same state. A constructed supplier has FECHAALTA 0 and
// an empty TIPOOPER, while Limpiar stamps the date and sets "01", so these expectations must not
// be merged with those of the clearing test.
TEST(ProveedorTest, ConstructionSetsTheIdentityAndBuildsEveryOwnedObject) {
  TProveedor p;
  EXPECT_EQ(p.Tabla, "PROVEEDOR");
  EXPECT_EQ(p.CamposClave, "PROVEEDOR_");
  EXPECT_EQ(p.ClaveNumerica, 0);
  EXPECT_EQ(p.LongitudCodigo, 8);
  EXPECT_EQ(p.NombreObjeto, "Proveedor");
  EXPECT_EQ(p.CodigoObjeto, "PROV");
  EXPECT_EQ(p.Nuevo, 1);
  EXPECT_EQ(p.Modificado, 0);
  EXPECT_EQ(p.Actualizado, 0);
  EXPECT_EQ(p.FECHAALTA, 0);
  EXPECT_EQ(p.TIPOOPER, "");
  // Zero here means that no row has been read to the end yet; a completed LeerCampos turns this
  // into 'I'.
  EXPECT_EQ(p.INTST_TIPO, 0);
  EXPECT_EQ(p.CONTROL_RIESGO, 'N');
  EXPECT_EQ(p.CONTROL_RIESGO_EN, 'F');
  EXPECT_EQ(p.CRITERIOCAJA, 'N');
  EXPECT_FALSE(p.PRVVALIDADO);
  EXPECT_EQ(p.Pais->Codigo, 724);
  EXPECT_EQ(p.Pais->Nombre, "España");
  // These pointers are checked with ASSERT because the portfolio is dereferenced just below, and a
  // null there would crash the test program instead of failing one test.
  ASSERT_NE(p.FormaPago, nullptr);
  ASSERT_NE(p.Vendedor, nullptr);
  ASSERT_NE(p.CarteraPagos, nullptr);
  // The portfolio points back at the supplier that owns it, so this address has to be that of p
  // itself.
  EXPECT_EQ(p.CarteraPagos->Proveedor, &p);
  // Each account holds a plain pointer to a bank that the supplier owns. The account and its bank
  // must therefore come from the same supplier and the same role, collection or payment.
  EXPECT_EQ(p.CuentaBancaria->Banco, p.BancoCuenta.get());
  EXPECT_EQ(p.CuentaBancariaPago->Banco, p.BancoCuentaPago.get());
  // Two separate bank objects are required: with a shared one, writing the payment entity would
  // overwrite the collection entity.
  EXPECT_NE(p.BancoCuenta.get(), p.BancoCuentaPago.get());
  EXPECT_EQ(p.Contactos.Count(), 0);
}

// Fields and owned objects are first moved away from their defaults, so that a value Limpiar
// forgets to reset shows up afterwards as the one planted here.
TEST(ProveedorTest, LimpiarGivesTheDefaultsOfANewSupplier) {
  TProveedor p;
  p.SetCodigo("X");
  p.SetNombre("N");
  p.SetCuentaContable("400");
  p.SetFechaAlta(5);
  p.SetSaldo(7);
  p.SetCuentaAnticipos("407");
  p.SetIntstCondiciones("FOB");
  p.SetIntstNaturaleza(1);
  p.SetIntstTransporte(2);
  p.SetIntstPuerto(3);
  p.SetIntstReg(4);
  p.CEE = 'S';
  p.TIPOIVA = 3;
  p.ACTIVO = 'N';
  p.DTO = 4;
  p.DIAPAGO3 = 9;
  p.PRVVALIDADO = true;
  p.CONTROL_RIESGO = 'S';
  p.CRITERIOCAJA = 'S';
  // Planted to show the one exception: Limpiar does not touch this field, so 'I' has to survive
  // the call.
  p.INTST_TIPO = 'I';
  p.Provincia->SetCodigo(41);
  p.Pais->SetCodigo(250);
  p.FormaPago->SetCodigo(3);
  p.Vendedor->SetVendedor("V");
  p.CuentaBancaria->Cuenta = 1;
  p.BancoCuenta->Entidad = 2;
  p.CuentaBancariaPago->Cuenta = 3;
  p.BancoCuentaPago->Sucursal = 4;
  p.Contactos.Add(new TContactoProveedor());
  p.Contactos.Add(new TContactoProveedor());
  // Both state flags are set to the opposite of what a new record has, so the checks after Limpiar
  // prove that it restores them.
  p.SetNuevo(0);
  p.SetActualizado(1);

  // The clock is read before the call and again in the check after it, because the exact instant
  // Limpiar stamps cannot be predicted; FECHAALTA has to fall between the two readings.
  const qv::TDateTime antes = qv::Now();
  p.Limpiar();
  EXPECT_EQ(p.PROVEEDOR_, "");
  EXPECT_EQ(p.NOMBRE, "");
  EXPECT_EQ(p.CTACON, "");
  EXPECT_EQ(p.SALDO, 0);
  EXPECT_EQ(p.CTACONANTICIPOS, "");
  EXPECT_EQ(p.INTST_CONDICIONES_, "");
  // One sum covers four codes. They were set to 1, 2, 3 and 4, so a single one left uncleared
  // would make the total differ from 0.
  EXPECT_EQ(p.INTST_NATURALEZA_ + p.INTST_TRANSPORTE_ + p.INTST_PUERTO_ + p.INTST_REG_, 0);
  EXPECT_EQ(p.CEE, 'N');
  EXPECT_EQ(p.TIPOIVA, 1);
  // This default comes from Limpiar alone; the constructor leaves the field empty.
  EXPECT_EQ(p.TIPOOPER, "01");
  EXPECT_EQ(p.ACTIVO, 'S');
  EXPECT_EQ(p.DTO, 0);
  EXPECT_EQ(p.DIAPAGO3, 0);
  EXPECT_FALSE(p.PRVVALIDADO);
  EXPECT_EQ(p.CONTROL_RIESGO, 'N');
  EXPECT_EQ(p.CRITERIOCAJA, 'N');
  EXPECT_EQ(p.INTST_TIPO, 'I');  // left alone
  EXPECT_GE(p.FECHAALTA, antes);
  EXPECT_LE(p.FECHAALTA, qv::Now());
  EXPECT_EQ(p.Provincia->Codigo, 0);
  EXPECT_EQ(p.Pais->Codigo, 724);
  EXPECT_EQ(p.FormaPago->Codigo, 0);
  EXPECT_EQ(p.Vendedor->Vendedor, "");
  EXPECT_EQ(p.CuentaBancaria->Cuenta, 0);
  EXPECT_EQ(p.BancoCuenta->Entidad, 0);
  EXPECT_EQ(p.CuentaBancariaPago->Cuenta, 0);
  EXPECT_EQ(p.BancoCuentaPago->Sucursal, 0);
  EXPECT_EQ(p.Contactos.Count(), 0);
  EXPECT_EQ(p.Nuevo, 1);
  EXPECT_EQ(p.Actualizado, 0);

  // Adding again after Limpiar shows that the emptied list is still usable, and that
  // LimpiarContactos can also be called on its own without clearing the rest of the supplier.
  p.Contactos.Add(new TContactoProveedor());
  EXPECT_EQ(p.LimpiarContactos(), 1);
  EXPECT_EQ(p.Contactos.Count(), 0);
}

// The supplier is cleared first and then filled from the open query, the order the other reader
// tests use too. Limpiar leaves Nuevo at 1 and Actualizado at 0, so the two flag checks show that
// the read itself flips them.
TEST_F(ProveedorDbTest, LeerCamposReadsTheSupplierRow) {
  db.Exec(kProveedorCompleto);
  TProveedor p;
  p.Limpiar();
  p.LeerCampos(&Abrir("SELECT * FROM PROVEEDOR WHERE PROVEEDOR_ = 'TEXSUR'"));
  EXPECT_EQ(p.Actualizado, 1);
  EXPECT_EQ(p.Nuevo, 0);

  // The member valor refers to the supplier's string and does not hold a copy, so p must outlive
  // the table and stay unchanged until the loop has run. The column name is there to identify the
  // row that fails.
  struct Texto {
    const char* columna;
    const std::string& valor;
    const char* esperado;
  };
  // Most entries pair a column with the field of the same name. VENDEDOR_PRO is different: its
  // value ends up inside the owned salesperson object.
  const Texto textos[] = {
      {"PROVEEDOR_", p.PROVEEDOR_, "TEXSUR"},
      {"NOMBRE", p.NOMBRE, "Textiles del Sur S.A."},
      {"NIF", p.NIF, "A41000001"},
      {"DIRECCION", p.DIRECCION, "Pol. Ind. 4"},
      {"POBLACION", p.POBLACION, "Dos Hermanas"},
      {"PROVINCIA", p.PROVINCIA, "Sevilla"},
      {"CPOSTAL", p.CPOSTAL, "41700"},
      {"PAIS", p.PAIS, "España"},
      {"TLFFIJO", p.TLFFIJO, "955000001"},
      {"TLFMOVIL", p.TLFMOVIL, "655000001"},
      {"FAX", p.FAX, "955000002"},
      {"EMAIL", p.EMAIL, "pedidos@texsur.example"},
      {"WWW", p.WWW, "www.texsur.example"},
      {"OBSERVACIONES", p.OBSERVACIONES, "Entrega lunes"},
      {"CTACON", p.CTACON, "400000010"},
      {"TIPOOPER", p.TIPOOPER, "03"},
      {"OBS_ESTADO", p.OBS_ESTADO, "Bloqueado"},
      {"CTACONANTICIPOS", p.CTACONANTICIPOS, "407000010"},
      {"PATH_CARPETA_DOCUMENTACION", p.PATH_CARPETA_DOCUMENTACION, "/prov/texsur"},
      {"INTST_CONDICIONES_", p.INTST_CONDICIONES_, "EXW"},
      {"VENDEDOR_PRO", p.Vendedor->Vendedor, "V02"},
  };
  for (const auto& t : textos) EXPECT_EQ(t.valor, t.esperado) << t.columna;

  // Numbers of different types are widened to double so that one table and one loop can check them
  // all. Nothing is lost: 2222222222 is too large for a signed 32-bit integer, but a double holds
  // whole numbers exactly up to 2^53.
  struct Numero {
    const char* columna;
    double valor;
    double esperado;
  };
  // Several columns land in owned objects instead of plain fields: ENTIDAD and SUCURSAL go to the
  // bank, CUENTA_ to the account, and the _PAGO columns to the second pair. The country code is
  // expected in two places, on the supplier and on its province.
  const Numero numeros[] = {
      {"PROVINCIA_", static_cast<double>(p.Provincia->Codigo), 41},
      {"PAIS_", static_cast<double>(p.Pais->Codigo), 724},
      {"PAIS_ of the province", static_cast<double>(p.Provincia->Pais->Codigo), 724},
      {"TIPOIVA", static_cast<double>(p.TIPOIVA), 2},
      {"DTO", p.DTO, 2.5},
      {"RECFINANCIERO", p.RECFINANCIERO, 1.75},
      {"SALDO", p.SALDO, -50.5},
      {"DEBE", p.DEBE, 1000},
      {"HABER", p.HABER, 949.5},
      {"DIAPAGO1", static_cast<double>(p.DIAPAGO1), 10},
      {"DIAPAGO2", static_cast<double>(p.DIAPAGO2), 20},
      {"DIAPAGO3", static_cast<double>(p.DIAPAGO3), 30},
      {"PORRETENCION", p.PORRETENCION, 15},
      {"TIPORETENCION", static_cast<double>(p.TIPORETENCION), 2},
      {"LIMITECOMPRA", p.LIMITECOMPRA, 30000},
      {"PORIMPESPECIAL", p.PORIMPESPECIAL, 1.5},
      {"ANTICIPOS", p.ANTICIPOS, 25},
      {"INTST_NATURALEZA_", static_cast<double>(p.INTST_NATURALEZA_), 11},
      {"INTST_TRANSPORTE_", static_cast<double>(p.INTST_TRANSPORTE_), 3},
      {"INTST_PUERTO_", static_cast<double>(p.INTST_PUERTO_), 4101},
      {"INTST_REG_", static_cast<double>(p.INTST_REG_), 1},
      {"FORMAPAGO_", static_cast<double>(p.FormaPago->Codigo), 4},
      {"ENTIDAD", static_cast<double>(p.BancoCuenta->Entidad), 2100},
      {"SUCURSAL", static_cast<double>(p.BancoCuenta->Sucursal), 38},
      {"CUENTA_", p.CuentaBancaria->Cuenta, 1111111111},
      {"ENTIDAD_PAGO", static_cast<double>(p.BancoCuentaPago->Entidad), 182},
      {"SUCURSAL_PAGO", static_cast<double>(p.BancoCuentaPago->Sucursal), 11},
      {"CUENTA_PAGO", p.CuentaBancariaPago->Cuenta, 2222222222},
  };
  for (const auto& n : numeros) EXPECT_DOUBLE_EQ(n.valor, n.esperado) << n.columna;

  // The stored text '2019-09-01' has to arrive as the date value that EncodeDate builds from the
  // year, month and day.
  EXPECT_EQ(p.FECHAALTA, qv::EncodeDate(2019, 9, 1));
  EXPECT_EQ(p.CEE, 'S');
  EXPECT_EQ(p.ACTIVO, 'N');
  EXPECT_TRUE(p.PRVVALIDADO);
  EXPECT_EQ(p.CONTROL_RIESGO, 'S');
  EXPECT_EQ(p.CONTROL_RIESGO_EN, 'P');
  EXPECT_EQ(p.CRITERIOCAJA, 'S');
  // The inserted row holds 'E' in this column, yet the result is 'I': the reader sets a constant
  // and does not take the stored value.
  EXPECT_EQ(p.INTST_TIPO, 'I');  // whatever the row holds
  // The generic accessors draw on the fields just read: the key gives PROVEEDOR_ and the
  // description gives NOMBRE. A supplier has no image, so that text stays empty.
  EXPECT_EQ(p.GetClave().ToString(), "TEXSUR");
  EXPECT_EQ(p.GetDescripcion(), "Textiles del Sur S.A.");
  EXPECT_EQ(p.GetImagen(), "");
}

// Three situations are kept apart here: a column that is present but NULL or empty, an optional
// column absent from the query, and a required column absent from it. Each has its own effect on
// the fields.
TEST_F(ProveedorDbTest, ReaderNullRulesOptionalColumnsAndFailures) {
  struct Caso {
    const char* valores;  // PRVVALIDADO, CONTROL_RIESGO, CONTROL_RIESGO_EN, CEE, OBS_ESTADO
    bool validado;
    char control;
    char controlEn;
    char cee;
  };
  // For PRVVALIDADO, neither lower-case 's', nor 'Y', nor NULL counts as validated, while 'S' in
  // the full row does. For CONTROL_RIESGO, NULL gives 'N' but an empty string gives '\0'. CEE ends
  // as '\0' for both NULL and empty, although Limpiar had set it to 'N', so the reader does
  // overwrite it.
  const Caso casos[] = {
      {"'s', NULL, NULL, '', NULL", false, 'N', 'F', '\0'},
      {"'Y', '', 'X', 'N', 'x'", false, '\0', 'X', 'N'},
      {"NULL, 'S', NULL, NULL, ''", false, 'S', 'F', '\0'},
  };
  int n = 0;
  for (const auto& k : casos) {
    SCOPED_TRACE(k.valores);
    // The counter gives the rows the keys P1, P2 and P3, so each SELECT finds just the row of its
    // own case.
    const std::string codigo = "P" + std::to_string(++n);
    db.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, PRVVALIDADO, CONTROL_RIESGO, CONTROL_RIESGO_EN, "
            "CEE, OBS_ESTADO) VALUES ('" + codigo + "', " + k.valores + ")");
    TProveedor p;
    p.Limpiar();
    // A planted value shows that the column is really assigned: NULL, 'x' and the empty string
    // must each replace "old".
    p.OBS_ESTADO = "old";
    p.LeerCampos(&Abrir("SELECT * FROM PROVEEDOR WHERE PROVEEDOR_ = '" + codigo + "'"));
    EXPECT_EQ(p.PRVVALIDADO, k.validado);
    EXPECT_EQ(p.CONTROL_RIESGO, k.control);
    EXPECT_EQ(p.CONTROL_RIESGO_EN, k.controlEn);
    EXPECT_EQ(p.CEE, k.cee);
    EXPECT_NE(p.OBS_ESTADO, "old");
    EXPECT_EQ(p.INTST_TIPO, 'I');
  }

  // The optional columns may be missing; the rest of the row still loads.
  db.Exec(kProveedorCompleto);
  TProveedor p;
  p.Limpiar();
  // The planted values differ from what Limpiar sets, so finding them after the read proves that
  // an absent column leaves its field alone instead of resetting it.
  p.Vendedor->SetVendedor("kept");
  p.PATH_CARPETA_DOCUMENTACION = "kept";
  p.INTST_REG_ = 7;
  p.CRITERIOCAJA = 'K';
  // The list leaves out VENDEDOR_PRO, PATH_CARPETA_DOCUMENTACION, CRITERIOCAJA and the INTST_
  // columns. The columns it does name load as usual.
  p.LeerCampos(&Abrir(
      "SELECT PROVEEDOR_, NOMBRE, NIF, DIRECCION, POBLACION, CPOSTAL, PROVINCIA, PAIS, "
      "PROVINCIA_, PAIS_, TLFFIJO, TLFMOVIL, FAX, EMAIL, WWW, CEE, OBSERVACIONES, TIPOIVA, DTO, "
      "RECFINANCIERO, CTACON, SALDO, DEBE, HABER, TIPOOPER, FECHAALTA, ACTIVO, PRVVALIDADO, "
      "FORMAPAGO_, DIAPAGO1, DIAPAGO2, DIAPAGO3, OBS_ESTADO, PORRETENCION, TIPORETENCION, "
      "LIMITECOMPRA, CONTROL_RIESGO, CONTROL_RIESGO_EN, PORIMPESPECIAL, CTACONANTICIPOS, "
      "ANTICIPOS, ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO, ENTIDAD, SUCURSAL, CUENTA_ "
      "FROM PROVEEDOR WHERE PROVEEDOR_ = 'TEXSUR'"));
  EXPECT_EQ(p.NOMBRE, "Textiles del Sur S.A.");
  EXPECT_EQ(p.ANTICIPOS, 25);
  EXPECT_EQ(p.CuentaBancariaPago->Cuenta, 2222222222);
  // Absent is not the same as NULL: a missing optional column keeps the earlier value, whereas a
  // NULL in CEE replaced it in the cases above.
  EXPECT_EQ(p.Vendedor->Vendedor, "kept");
  EXPECT_EQ(p.PATH_CARPETA_DOCUMENTACION, "kept");
  EXPECT_EQ(p.INTST_REG_, 7);
  EXPECT_EQ(p.CRITERIOCAJA, 'K');
  // The constant is set even though INTST_TIPO is not in the query, so it does not depend on that
  // column.
  EXPECT_EQ(p.INTST_TIPO, 'I');

  // A required column missing ends the read there; the flags still say read.
  TProveedor corto;
  // The date 3 is a marker for how far the read gets. PROVINCIA and PAIS are missing, but TLFFIJO
  // is still read after them; the read then stops before it reaches FECHAALTA.
  corto.Limpiar();
  corto.SetFechaAlta(3);
  corto.LeerCampos(&Abrir("SELECT PROVEEDOR_, NOMBRE, NIF, DIRECCION, POBLACION, CPOSTAL, "
                          "TLFFIJO FROM PROVEEDOR WHERE PROVEEDOR_ = 'TEXSUR'"));
  EXPECT_EQ(corto.PROVEEDOR_, "TEXSUR");
  EXPECT_EQ(corto.TLFFIJO, "955000001");
  EXPECT_EQ(corto.PROVINCIA, "");  // the province part's failure is ignored
  EXPECT_EQ(corto.FECHAALTA, 3);
  // Still the constructor's 0, so the assignment of 'I' comes after the point where the read broke
  // off. With Actualizado at 1 and Nuevo at 0 as after a full read, the flags cannot tell a caller
  // that the row was cut short.
  EXPECT_EQ(corto.INTST_TIPO, 0);
  EXPECT_EQ(corto.Actualizado, 1);
  EXPECT_EQ(corto.Nuevo, 0);
}

TEST(ProveedorTest, CopyTakesFieldsAndOwnedValuesButNotContactsOrState) {
  TProveedor a;
  a.Limpiar();
  a.SetCodigo("A1");
  a.SetNombre("Uno");
  a.TIPOIVA = 3;
  a.CEE = 'S';
  a.DIAPAGO2 = 12;
  a.PRVVALIDADO = true;
  a.INTST_TIPO = 'I';
  a.CRITERIOCAJA = 'S';
  a.Provincia->SetCodigo(8);
  a.Provincia->Nombre = "Barcelona";
  a.Pais->SetCodigo(250);
  a.Pais->SetNombre("Francia");
  a.Vendedor->SetVendedor("V7");
  a.FormaPago->SetCodigo(5);
  a.CuentaBancaria->Cuenta = 10;
  a.CuentaBancariaPago->Cuenta = 20;
  a.BancoCuenta->Entidad = 2100;
  a.BancoCuenta->Sucursal = 38;
  a.BancoCuentaPago->Entidad = 182;
  a.BancoCuentaPago->Sucursal = 5;
  a.Contactos.Add(new TContactoProveedor());
  // The source is marked as not new while the target stays new, so the last check can tell whether
  // the assignment carried the state flag over.
  a.SetNuevo(0);

  TProveedor b;
  b.Limpiar();
  // The pointer is remembered so that the test can later check for this very object, not merely
  // for a list of the right length; the source also holds one contact, and a count alone would not
  // tell them apart.
  auto* propio = new TContactoProveedor();
  b.Contactos.Add(propio);
  b = a;
  EXPECT_EQ(b.PROVEEDOR_, "A1");
  EXPECT_EQ(b.NOMBRE, "Uno");
  EXPECT_EQ(b.TIPOIVA, 3);
  EXPECT_EQ(b.CEE, 'S');
  EXPECT_EQ(b.DIAPAGO2, 12);
  EXPECT_TRUE(b.PRVVALIDADO);
  EXPECT_EQ(b.INTST_TIPO, 'I');
  EXPECT_EQ(b.CRITERIOCAJA, 'S');
  EXPECT_EQ(b.Provincia->Nombre, "Barcelona");
  EXPECT_EQ(b.Pais->Nombre, "Francia");
  EXPECT_EQ(b.Vendedor->Vendedor, "V7");
  EXPECT_EQ(b.FormaPago->Codigo, 5);
  EXPECT_EQ(b.CuentaBancaria->Cuenta, 10);
  EXPECT_EQ(b.CuentaBancariaPago->Cuenta, 20);
  // The account's bank pointer must lead to the target's own bank. Had the pointer been copied as
  // it stands, b would refer to a bank owned by a and be left dangling once a is destroyed.
  EXPECT_EQ(b.CuentaBancaria->Banco, b.BancoCuenta.get());
  EXPECT_EQ(b.CuentaBancariaPago->Banco, b.BancoCuentaPago.get());
  // The copied account numbers keep their bank's entity and branch.
  EXPECT_EQ(b.BancoCuenta->Entidad, 2100);
  EXPECT_EQ(b.BancoCuenta->Sucursal, 38);
  EXPECT_EQ(b.BancoCuentaPago->Entidad, 182);
  EXPECT_EQ(b.BancoCuentaPago->Sucursal, 5);
  // ASSERT guards the indexing on the next line, which needs at least one element.
  ASSERT_EQ(b.Contactos.Count(), 1);
  EXPECT_EQ(b.Contactos[0], propio);
  // The back pointer is tied to the owner and must not follow the assignment, or b's portfolio
  // would work for supplier a.
  EXPECT_EQ(b.CarteraPagos->Proveedor, &b);
  EXPECT_EQ(b.Nuevo, 1);
}

// The owned objects are made on first use; each must read as the object a
// supplier built them all with at once would hold: new ones as new, cleared
// ones as cleared (payment terms and portfolio differ between the two), the
// salesperson with the registration date of the supplier's construction or
// clearing, not of its first use.
TEST(ProveedorTest, OwnedObjectsReadAsNewAfterConstructionAndAsClearedAfterLimpiar) {
  // The 30 ms pauses put clear gaps between construction, clearing and first use, so a date taken
  // at the wrong one of these moments falls outside the expected window.
  const auto pausa = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  const qv::TDateTime antes = qv::Now();
  TProveedor nuevo;
  // This closes the construction window of nuevo before the other supplier is made and before the
  // first pause.
  const qv::TDateTime hecho = qv::Now();
  TProveedor limpio;
  pausa();
  const qv::TDateTime antesLimpiar = qv::Now();
  limpio.Limpiar();
  const qv::TDateTime despuesLimpiar = qv::Now();
  pausa();

  EXPECT_EQ(nuevo.FormaPago->TipoPago, "");
  EXPECT_EQ(nuevo.FormaPago->TipoImportes, '\0');
  EXPECT_EQ(nuevo.CarteraPagos->Nuevo, 1);
  // The salesperson is first touched here, after two pauses, yet its date must lie between antes
  // and hecho. The supplier therefore has to remember its construction time and pass it on when
  // the object is made.
  EXPECT_GE(nuevo.Vendedor->FechaAlta, antes);
  EXPECT_LE(nuevo.Vendedor->FechaAlta, hecho);
  EXPECT_EQ(nuevo.Provincia->Codigo, 0);
  EXPECT_EQ(nuevo.Provincia->Pais->Codigo, 724);
  EXPECT_EQ(nuevo.Pais->Iso3166_2, "ES");
  EXPECT_EQ(nuevo.BancoCuenta->Entidad, 0);

  // The same first access gives "CH" and 'I' here, against "" and '\0' on the supplier that was
  // never cleared. An object made late must know which of the two states it stands for.
  EXPECT_EQ(limpio.FormaPago->TipoPago, "CH");
  EXPECT_EQ(limpio.FormaPago->TipoImportes, 'I');
  EXPECT_EQ(limpio.FormaPago->VtosAlFra, 'F');
  EXPECT_EQ(limpio.FormaPago->Codigo, 0);
  EXPECT_EQ(limpio.CarteraPagos->Nuevo, 0);
  EXPECT_EQ(limpio.CarteraPagos->Proveedor, &limpio);
  // The window now surrounds the Limpiar call, so the earlier construction time of limpio would
  // fail the lower bound.
  EXPECT_GE(limpio.Vendedor->FechaAlta, antesLimpiar);
  EXPECT_LE(limpio.Vendedor->FechaAlta, despuesLimpiar);
  EXPECT_EQ(limpio.CuentaBancaria->Banco, limpio.BancoCuenta.get());
  EXPECT_EQ(limpio.CuentaBancariaPago->Banco, limpio.BancoCuentaPago.get());
  EXPECT_EQ(limpio.Pais->Codigo, 724);

  // Objects that exist are cleared at once, whatever they held.
  limpio.FormaPago->TipoPago = "EF";
  // From here on the objects exist, so Limpiar has to reset them directly; remembering the cleared
  // state for a later first use would leave 9 and 2100 in place.
  limpio.FormaPago->SetCodigo(9);
  limpio.BancoCuenta->Entidad = 2100;
  limpio.Vendedor->FechaAlta = 1;
  limpio.Limpiar();
  EXPECT_EQ(limpio.FormaPago->TipoPago, "CH");
  EXPECT_EQ(limpio.FormaPago->Codigo, 0);
  EXPECT_EQ(limpio.BancoCuenta->Entidad, 0);
  // The second Limpiar runs after the last pause, so its date must be later than the end of the
  // first clearing window. Neither the planted 1 nor the first clearing's date would pass.
  EXPECT_GT(limpio.Vendedor->FechaAlta, despuesLimpiar);
}

// Copies between suppliers whose owned objects exist on one side, on the
// other or on neither give what copies between whole objects gave.
TEST(ProveedorTest, CopyOfOwnedObjectsNotMadeYetOnEitherSide) {
  // A new source over a cleared target: the target takes the new values.
  TProveedor nuevo;
  TProveedor limpio;
  limpio.Limpiar();
  // No owned object has been used on either side yet, so what must travel is the pending state:
  // limpio has to drop its cleared defaults, and its payment terms then read "" instead of "CH".
  limpio = nuevo;
  EXPECT_EQ(limpio.FormaPago->TipoPago, "");
  EXPECT_EQ(limpio.FormaPago->TipoImportes, '\0');
  EXPECT_EQ(limpio.Vendedor->FechaAlta, nuevo.Vendedor->FechaAlta);

  // Two new ones: the target's salesperson takes the source's date.
  TProveedor primero;
  // The pause makes the two construction times differ; without it the dates could match even if
  // the assignment copied nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  TProveedor segundo;
  segundo = primero;
  EXPECT_EQ(segundo.Vendedor->FechaAlta, primero.Vendedor->FechaAlta);

  // A source whose banks exist but whose accounts do not.
  TProveedor bancos;
  // Only the banks are touched, so the accounts of this source have not been made when the
  // assignment runs. The copied entity must still be reachable through the target's account, which
  // is first used after the copy.
  bancos.BancoCuenta->Entidad = 2100;
  bancos.BancoCuenta->Sucursal = 38;
  bancos.BancoCuentaPago->Entidad = 182;
  TProveedor destino;
  destino = bancos;
  EXPECT_EQ(destino.CuentaBancaria->Banco->Entidad, 2100);
  EXPECT_EQ(destino.CuentaBancaria->Banco->Sucursal, 38);
  EXPECT_EQ(destino.CuentaBancariaPago->Banco->Entidad, 182);

  // A new source over a target whose objects hold values: back to new.
  TProveedor lleno;
  lleno.FormaPago->SetCodigo(5);
  lleno.Provincia->SetCodigo(8);
  lleno.Provincia->Nombre = "Barcelona";
  lleno.Pais->SetCodigo(250);
  lleno.Pais->SetNombre("Francia");
  lleno.Vendedor->SetVendedor("V7");
  lleno.CuentaBancaria->Cuenta = 10;
  lleno.BancoCuenta->Entidad = 2100;
  lleno.BancoCuentaPago->Sucursal = 5;
  TProveedor vacio;
  // The source has made none of its objects, and that must not be taken as nothing to copy.
  // Skipping them would leave the payment terms at 5 and the province at 8, where the values of a
  // new supplier, 0 and 0, are expected.
  lleno = vacio;
  EXPECT_EQ(lleno.FormaPago->Codigo, 0);
  EXPECT_EQ(lleno.Provincia->Codigo, 0);
  EXPECT_EQ(lleno.Provincia->Nombre, "");
  EXPECT_EQ(lleno.Pais->Codigo, 724);
  EXPECT_EQ(lleno.Pais->Nombre, "España");
  EXPECT_EQ(lleno.Vendedor->Vendedor, "");
  EXPECT_EQ(lleno.CuentaBancaria->Cuenta, 0);
  EXPECT_EQ(lleno.BancoCuenta->Entidad, 0);
  EXPECT_EQ(lleno.BancoCuentaPago->Sucursal, 0);
}

// Each text gets its own value, so two swapped assignments would show. The lead holds its province
// and country as direct members, while the supplier reaches its own through pointers, so codes are
// what the test compares.
TEST(ProveedorTest, AsignarPosibleProveedorAndTheArticleReference) {
  TPosibleProveedor pp;
  pp.Limpiar();
  pp.SetCodigo("PP1");
  pp.Nombre = "Posible";
  pp.Nif = "N";
  pp.Direccion = "D";
  pp.Poblacion = "P";
  pp.NomProvincia = "Prov";
  pp.CPostal = "CP";
  pp.NomPais = "Pais";
  pp.TlfFijo = "F";
  pp.TlfMovil = "M";
  pp.Fax = "X";
  pp.Email = "E";
  pp.Observaciones = "O";
  pp.Vendedor->SetVendedor("V5");
  pp.Provincia.SetCodigo(3);
  pp.Pais.SetCodigo(620);

  TProveedor p;
  p.Limpiar();
  // A lead supplies no ledger account, so the assignment must leave a value already on the
  // supplier as it was.
  p.CTACON = "kept";
  p.AsignarPosibleProveedor(pp);
  EXPECT_EQ(p.PROVEEDOR_, "PP1");
  EXPECT_EQ(p.NOMBRE, "Posible");
  EXPECT_EQ(p.NIF, "N");
  EXPECT_EQ(p.DIRECCION, "D");
  EXPECT_EQ(p.POBLACION, "P");
  EXPECT_EQ(p.PROVINCIA, "Prov");
  EXPECT_EQ(p.CPOSTAL, "CP");
  EXPECT_EQ(p.PAIS, "Pais");
  EXPECT_EQ(p.TLFFIJO, "F");
  EXPECT_EQ(p.TLFMOVIL, "M");
  EXPECT_EQ(p.FAX, "X");
  EXPECT_EQ(p.EMAIL, "E");
  EXPECT_EQ(p.OBSERVACIONES, "O");
  EXPECT_EQ(p.Vendedor->Vendedor, "V5");
  EXPECT_EQ(p.Provincia->Codigo, 3);
  EXPECT_EQ(p.Pais->Codigo, 620);
  // The registration date is compared with qv::Date() here, whereas after Limpiar it is checked
  // against qv::Now().
  EXPECT_EQ(p.FECHAALTA, qv::Date());
  EXPECT_EQ(p.CTACON, "kept");
  // Taking over a lead's data does not count as reading a row, so the supplier remains a new
  // record.
  EXPECT_EQ(p.Nuevo, 1);

  TRefProveedor ref;
  EXPECT_EQ(ref.Articulo, nullptr);
  EXPECT_EQ(ref.ARTICULO_ + ref.PROVEEDOR_ + ref.REFARTICULO_, "");
  TArticulo articulo;
  // The reference stores the address it is given. The article is a local declared after ref and is
  // destroyed before it, so TRefProveedor must not delete it or use it in its destructor.
  ref.SetArticulo(&articulo);
  EXPECT_EQ(ref.Articulo, &articulo);
}

}  // namespace
}  // namespace qv::business::testing
