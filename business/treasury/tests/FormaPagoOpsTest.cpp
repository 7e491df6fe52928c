// Payment terms, banks and bank accounts against the stand-in database:
// every column written and read back by name, the NULL rules, the loads
// that find nothing, and a bank's accounts kept in step with its list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"

namespace qv::business::testing {
namespace {

// Gives each test one query object for the loads through Consulta and one statement object for
// Save, Update and Eliminar. Both are made from db in member initialisers, which works because db
// belongs to the base class and is built first.
class TesoreriaDbTest : public CatalogueDbTest {
 protected:
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
};

// ---- payment terms ----

TEST_F(TesoreriaDbTest, PaymentTermsInsertWritesEveryColumnAndReloadsInFull) {
  TFormaPago fp;
  // Sets the defaults first; TPV is not touched afterwards and is expected as 0 below.
  fp.Limpiar();
  fp.SetCodigo(12);
  fp.Descripcion = "Giro 30-60-90";
  fp.NVencimientos = 3;
  fp.TipoPago = "RE";
  fp.TipoImportes = 'P';
  fp.VtosAlFra = 'V';
  fp.EstadoRecibos = 'S';
  // Only three due dates are in use (33 + 33 + 34 = 100), yet the last three slots get values of
  // their own. All six days and percentages are stored whatever NVencimientos says, and different
  // numbers reveal a swapped column.
  fp.Dias = {30, 60, 90, 4, 5, 6};
  fp.Porcentajes = {33, 33, 34, 7, 8, 9};
  fp.BancoPago->Entidad = 182;
  fp.BancoPago->Sucursal = 5000;
  // Account numbers are held as double and this one is too large for 32 bits, so the column is
  // read with AsInt64 below. A double keeps a whole number of ten digits exactly.
  fp.CuentaPago->Cuenta = 9876543210.0;
  fp.BancoCobro->Entidad = 2100;
  fp.BancoCobro->Sucursal = 38;
  fp.CuentaCobro->Cuenta = 1234567890.75;  // truncated toward zero
  fp.CtaContable = " 5720001";
  ASSERT_EQ(fp.Save(sql.get()), 1);
  // After the insert the object no longer counts as new, but Actualizado stays at 0; it is 1 after
  // the Consulta further down.
  EXPECT_EQ(fp.Nuevo, 0);
  EXPECT_EQ(fp.Actualizado, 0);

  auto& r = Abrir("SELECT * FROM FORMAPAGO WHERE FORMAPAGO_ = 12");
  EXPECT_EQ(r.FieldByName("DESCRIPCION").AsString(), "Giro 30-60-90");
  EXPECT_EQ(r.FieldByName("NVENCIMIENTOS").AsInteger(), 3);
  EXPECT_EQ(r.FieldByName("TIPOPAGO").AsString(), "RE");
  EXPECT_EQ(r.FieldByName("TIPOIMPORTES").AsString(), "P");
  EXPECT_EQ(r.FieldByName("VTOS_AL_FRA").AsString(), "V");
  EXPECT_EQ(r.FieldByName("ESTADORECIBOS").AsString(), "S");
  const std::vector<int> dias = {30, 60, 90, 4, 5, 6}, por = {33, 33, 34, 7, 8, 9};
  for (int i = 0; i < 6; ++i) {
    // The columns count from 1 and the arrays from 0, so Dias[5] is stored in DIA6.
    EXPECT_EQ(r.FieldByName("DIA" + std::to_string(i + 1)).AsInteger(), dias[i]);
    EXPECT_EQ(r.FieldByName("POR" + std::to_string(i + 1)).AsInteger(), por[i]);
  }
  EXPECT_EQ(r.FieldByName("ENTIDAD_PAGO").AsInteger(), 182);
  EXPECT_EQ(r.FieldByName("SUCURSAL_PAGO").AsInteger(), 5000);
  EXPECT_EQ(r.FieldByName("CUENTA_PAGO").AsInt64(), 9876543210LL);
  EXPECT_EQ(r.FieldByName("ENTIDAD_COBRO").AsInteger(), 2100);
  EXPECT_EQ(r.FieldByName("SUCURSAL_COBRO").AsInteger(), 38);
  EXPECT_EQ(r.FieldByName("CUENTA_COBRO").AsInt64(), 1234567890LL);
  // TPV is stored as a number, 0 or 1, and not as a letter like the other options of the payment
  // terms.
  EXPECT_EQ(r.FieldByName("TPV").AsInteger(), 0);
  EXPECT_EQ(r.FieldByName("CTACONTABLE").AsString(), " 5720001");  // stored untrimmed

  // A second object with nothing but the key set shows that Consulta fills in the rest, including
  // the bank and account objects it holds.
  TFormaPago otra;
  otra.SetCodigo(12);
  ASSERT_EQ(otra.Consulta(q.get()), 1);
  EXPECT_EQ(otra.Nuevo, 0);
  EXPECT_EQ(otra.Actualizado, 1);
  EXPECT_EQ(otra.Descripcion, "Giro 30-60-90");
  EXPECT_EQ(otra.TipoImportes, 'P');
  EXPECT_EQ(otra.Dias[5], 6);
  EXPECT_EQ(otra.Porcentajes[3], 7);
  EXPECT_EQ(otra.BancoPago->Entidad, 182);
  EXPECT_EQ(otra.BancoPago->Sucursal, 5000);
  EXPECT_EQ(otra.CuentaPago->Cuenta, 9876543210.0);
  // The fraction .75 was lost when saving, so the object that was saved and the one loaded from it
  // differ in this field.
  EXPECT_EQ(otra.CuentaCobro->Cuenta, 1234567890.0);
  EXPECT_FALSE(otra.TPV);
}

TEST_F(TesoreriaDbTest, PaymentTermsNullRulesOnInsertAndUpdate) {
  struct Caso {
    const char* nombre;
    std::string cta;
    bool cuentasACero;
    bool ctaNula;
  };
  // The first two cases leave banks and accounts at zero, and the third fills some of them. A
  // ledger account made only of blanks counts as empty and is stored as NULL, although " 5720001"
  // in the test above kept its leading blank.
  const std::vector<Caso> casos = {
      {"empty ledger account", "", true, true},
      {"blank ledger account", "   ", true, true},
      {"ledger account kept", "430", false, false},
  };
  int16_t codigo = 20;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    TFormaPago fp;
    fp.Limpiar();
    // Incremented before use, so the cases are saved under codes 21, 22 and 23.
    fp.SetCodigo(++codigo);
    fp.CtaContable = c.cta;
    if (!c.cuentasACero) {
      // Only three of the six bank columns get a value. This shows that zero becomes NULL column
      // by column: ENTIDAD_PAGO is stored as 1 while SUCURSAL_PAGO beside it is NULL.
      fp.BancoPago->Entidad = 1;
      fp.BancoCobro->Sucursal = 2;
      fp.CuentaCobro->Cuenta = 3;
    }
    ASSERT_EQ(fp.Save(sql.get()), 1);
    auto& r = Abrir("SELECT * FROM FORMAPAGO WHERE FORMAPAGO_ = " + std::to_string(codigo));
    EXPECT_EQ(r.FieldByName("CTACONTABLE").IsNull(), c.ctaNula);
    EXPECT_EQ(r.FieldByName("ENTIDAD_PAGO").IsNull(), c.cuentasACero);
    // No case ever sets this branch, the payment account or the collection entity, so these three
    // columns are NULL even in the last case.
    EXPECT_TRUE(r.FieldByName("SUCURSAL_PAGO").IsNull());
    EXPECT_TRUE(r.FieldByName("CUENTA_PAGO").IsNull());
    EXPECT_TRUE(r.FieldByName("ENTIDAD_COBRO").IsNull());
    EXPECT_EQ(r.FieldByName("SUCURSAL_COBRO").IsNull(), c.cuentasACero);
    EXPECT_EQ(r.FieldByName("CUENTA_COBRO").IsNull(), c.cuentasACero);
    // Defaults of Limpiar travel as their letters.
    EXPECT_EQ(r.FieldByName("TIPOPAGO").AsString(), "CH");
    EXPECT_EQ(r.FieldByName("TIPOIMPORTES").AsString(), "I");
    EXPECT_EQ(r.FieldByName("VTOS_AL_FRA").AsString(), "F");
    EXPECT_EQ(r.FieldByName("ESTADORECIBOS").AsString(), "N");
  }
}

TEST_F(TesoreriaDbTest, PaymentTermsUpdateRewritesEveryColumnButTheCode) {
  // The row leaves the days, the percentages and the whole collection side out, so Consulta also
  // has to cope with columns that were never given a value.
  db.Exec(
      "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, TIPOPAGO, ENTIDAD_PAGO, CUENTA_PAGO, "
      "CTACONTABLE, TPV) VALUES (5, 'Contado', 'CO', 9, 99, '570', 0)");
  TFormaPago fp;
  fp.SetCodigo(5);
  ASSERT_EQ(fp.Consulta(q.get()), 1);
  fp.Descripcion = "Tarjeta";
  fp.TPV = true;
  fp.Dias[2] = 15;
  // Clearing these objects must turn the stored 9 and 99 into NULL: an update follows the same
  // zero rule as an insert and does not keep the old values.
  fp.BancoPago->Limpiar();
  fp.CuentaPago->Limpiar();
  fp.CtaContable.clear();
  EXPECT_EQ(fp.Update(sql.get()), 1);
  EXPECT_EQ(fp.Actualizado, 1);
  auto& r = Abrir("SELECT * FROM FORMAPAGO WHERE FORMAPAGO_ = 5");
  EXPECT_EQ(r.FieldByName("DESCRIPCION").AsString(), "Tarjeta");
  EXPECT_EQ(r.FieldByName("TPV").AsInteger(), 1);
  EXPECT_EQ(r.FieldByName("DIA3").AsInteger(), 15);
  EXPECT_TRUE(r.FieldByName("ENTIDAD_PAGO").IsNull());
  EXPECT_TRUE(r.FieldByName("CUENTA_PAGO").IsNull());
  EXPECT_TRUE(r.FieldByName("CTACONTABLE").IsNull());

  TFormaPago nadie;
  nadie.SetCodigo(77);
  // Updating a code that is not stored returns 0 rows and does not insert one, so the table still
  // has its single row.
  EXPECT_EQ(nadie.Update(sql.get()), 0);
  EXPECT_EQ(db.Count("FORMAPAGO"), 1);
}

TEST_F(TesoreriaDbTest, PaymentTermsConsultaOfAMissingCodeChangesNothing) {
  TFormaPago fp;
  fp.Limpiar();
  fp.SetCodigo(404);
  fp.Descripcion = "en memoria";
  // Values in the nested objects as well, to show that Consulta clears nothing before it knows
  // that the row exists.
  fp.BancoCobro->Entidad = 3;
  fp.CuentaCobro->Cuenta = 44;
  EXPECT_EQ(fp.Consulta(q.get()), 0);
  EXPECT_EQ(fp.Descripcion, "en memoria");
  EXPECT_EQ(fp.TipoPago, "CH");
  EXPECT_EQ(fp.BancoCobro->Entidad, 3);
  EXPECT_EQ(fp.CuentaCobro->Cuenta, 44);
  // Still marked as new, since a load that finds nothing leaves the object's state alone.
  EXPECT_EQ(fp.Nuevo, 1);
}

// ---- banks and accounts ----

void InsertarCuenta(qv::testing::ErpTestDb& db, int entidad, int sucursal, long long cuenta,
                    const std::string& iban) {
  // Inserts the row directly, without going through TCuentaBancaria, so that the tests start from
  // data the class did not write. DC, CTACONTABLE and PROPIA are fixed; callers tell the rows
  // apart by key and IBAN. The IBAN is pasted into the statement, so it must not contain a quote.
  db.Exec(
      "INSERT INTO CUENTABANCARIA (ENTIDAD, SUCURSAL, CUENTA_, DC, CTACONTABLE, PROPIA, IBAN) "
      "VALUES (" +
      std::to_string(entidad) + ", " + std::to_string(sucursal) + ", " + std::to_string(cuenta) +
      ", 11, '572', 'S', '" + iban + "')");
}

TEST_F(TesoreriaDbTest, BankInsertWritesEveryColumnAndItsNewAccounts) {
  TBanco b;
  b.Entidad = 2100;
  b.Sucursal = 1234;
  b.NombreEntidad = "Caixa";
  b.NombreSucursal = "Centro";
  b.Direccion = "Gran Via 1";
  b.Poblacion = "Madrid";
  b.Provincia = "Madrid";
  b.Telefono = "910000001";
  b.Fax = "910000002";
  b.Email = "centro@caixa.example";
  b.NombreContacto1 = "Ana";
  b.CargoContacto1 = "Directora";
  b.TelefonoContacto1 = "600000001";
  b.EmailContacto1 = "ana@caixa.example";
  b.NombreContacto2 = "Luis";
  b.CargoContacto2 = "Gestor";
  b.TelefonoContacto2 = "600000002";
  b.EmailContacto2 = "luis@caixa.example";
  b.IdCedenteCuaderno32 = 321;
  b.SufijoCuaderno19 = "019";
  b.SufijoCuaderno58 = "058";
  b.CtaContable = "5720002";
  b.BIC = "CAIXESBBXXX";
  b.CodigoABA = 77;
  // The province is stored twice: its name comes from Provincia and its code, in PROVINCIA_, from
  // ObjProvincia.
  b.ObjProvincia->Codigo = 28;
  b.ObjPais->Codigo = 250;
  auto* c = new TCuentaBancaria();
  // The account takes its ENTIDAD and SUCURSAL from this bank, so the link has to be set by hand
  // before saving; adding the account to the list is a separate step.
  c->Banco = &b;
  c->Cuenta = 9876543210.0;
  c->DC = 45;
  c->Propia = true;
  c->IBAN = "ES7621001234459876543210";
  b.Cuentas.Add(c);
  // This one call also inserts the accounts in the list, yet the result is 1: it counts the bank's
  // row and not the account's.
  ASSERT_EQ(b.Save(sql.get()), 1);
  EXPECT_EQ(b.Nuevo, 0);

  auto& r = Abrir("SELECT * FROM BANCO WHERE ENTIDAD = 2100 AND SUCURSAL = 1234");
  const std::vector<std::pair<const char*, std::string>> textos = {
      {"NOMBREENTIDAD", "Caixa"},
      {"NOMBRESUCURSAL", "Centro"},
      {"DIRECCION", "Gran Via 1"},
      {"POBLACION", "Madrid"},
      {"PROVINCIA", "Madrid"},
      {"TELEFONO", "910000001"},
      {"FAX", "910000002"},
      {"EMAIL", "centro@caixa.example"},
      {"NOMBRECONTACTO1", "Ana"},
      {"CARGOCONTACTO1", "Directora"},
      {"TELEFONOCONTACTO1", "600000001"},
      {"EMAILCONTACTO1", "ana@caixa.example"},
      {"NOMBRECONTACTO2", "Luis"},
      {"CARGOCONTACTO2", "Gestor"},
      {"TELEFONOCONTACTO2", "600000002"},
      {"EMAILCONTACTO2", "luis@caixa.example"},
      {"SUFIJOCUADERNO19", "019"},
      {"SUFIJOCUADERNO58", "058"},
      {"CTACONTABLE", "5720002"},
      {"BIC", "CAIXESBBXXX"}};
  // The column name is added to the message, since a failure inside a loop would not say which
  // column it was.
  for (const auto& [col, valor] : textos) EXPECT_EQ(r.FieldByName(col).AsString(), valor) << col;
  EXPECT_EQ(r.FieldByName("IDCEDENTECUADERNO32").AsInteger(), 321);
  EXPECT_EQ(r.FieldByName("CODIGO_ABA").AsInteger(), 77);
  EXPECT_EQ(r.FieldByName("PROVINCIA_").AsInteger(), 28);
  EXPECT_EQ(r.FieldByName("PAIS_").AsInteger(), 250);

  auto& a = Abrir("SELECT * FROM CUENTABANCARIA WHERE ENTIDAD = 2100");
  ASSERT_EQ(a.RecordCount(), 1);
  EXPECT_EQ(a.FieldByName("CUENTA_").AsInt64(), 9876543210LL);
  EXPECT_EQ(a.FieldByName("DC").AsInteger(), 45);
  EXPECT_EQ(a.FieldByName("PROPIA").AsString(), "S");
  EXPECT_EQ(a.FieldByName("IBAN").AsString(), "ES7621001234459876543210");
  EXPECT_EQ(a.FieldByName("CTACONTABLE").AsString(), "");  // empty, not NULL
  EXPECT_FALSE(a.FieldByName("CTACONTABLE").IsNull());
}

TEST_F(TesoreriaDbTest, BankWithoutProvinceStoresNullAndAnUntouchedCountryItsDefault) {
  TBanco b;
  b.Entidad = 1;
  b.Sucursal = 2;
  ASSERT_EQ(b.Save(sql.get()), 1);
  auto& r = Abrir("SELECT PROVINCIA_, PAIS_ FROM BANCO WHERE ENTIDAD = 1");
  EXPECT_TRUE(r.FieldByName("PROVINCIA_").IsNull());
  // Compared with a newly built TPais and not with a number, so the test follows that class if its
  // default changes. The province has no such default and is stored as NULL.
  EXPECT_EQ(r.FieldByName("PAIS_").AsInteger(), TPais().Codigo);
}

TEST_F(TesoreriaDbTest, BankUpdateMakesTheStoredAccountsMatchItsList) {
  db.Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD) VALUES (182, 5000, 'BBVA')");
  for (long long n : {1LL, 2LL, 3LL}) InsertarCuenta(db, 182, 5000, n, "IBAN" + std::to_string(n));
  // Same entity and same account number 1 as a row above, but another branch. It catches a delete
  // or update that forgets to filter by SUCURSAL.
  InsertarCuenta(db, 182, 5001, 1, "OTRA SUCURSAL");

  TBanco b;
  b.Entidad = 182;
  b.Sucursal = 5000;
  ASSERT_EQ(b.Consulta(q.get()), 1);
  ASSERT_EQ(b.Cuentas.Count(), 3);
  // The load links each account to the bank that loaded it, and later writes of those accounts
  // depend on that link.
  for (TCuentaBancaria* c : b.Cuentas) EXPECT_EQ(c->Banco, &b);
  EXPECT_EQ(b.Cuentas[0]->Cuenta, 1);
  EXPECT_EQ(b.Cuentas[2]->Cuenta, 3);
  EXPECT_EQ(b.NombreEntidad, "BBVA");

  b.Cuentas.Delete(0);              // account 1 leaves the list
  b.Cuentas[1]->IBAN = "CAMBIADA";  // account 3 is changed
  // The mark is what makes the update write this account. Deleting the first entry has moved the
  // others down, so index 1 is now account 3 and index 0 is account 2.
  b.Cuentas[1]->SetModificado(1);
  b.Cuentas[0]->IBAN = "NO SE ESCRIBE";  // account 2 changes but is not marked
  auto* nueva = new TCuentaBancaria();
  nueva->Banco = &b;
  nueva->Cuenta = 4;
  nueva->IBAN = "NUEVA";
  b.Cuentas.Add(nueva);
  b.NombreEntidad = "BBVA Centro";
  // A single call brings the table in line with the list: rows missing from it are deleted, marked
  // accounts rewritten and new ones inserted.
  ASSERT_EQ(b.Update(sql.get()), 1);

  auto& r = Abrir(
      "SELECT CUENTA_, IBAN FROM CUENTABANCARIA WHERE ENTIDAD = 182 AND SUCURSAL = 5000 "
      "ORDER BY CUENTA_");
  std::vector<std::pair<long long, std::string>> guardadas;
  for (; !r.Eof(); r.Next()) guardadas.emplace_back(r.Fields(0).AsInt64(), r.Fields(1).AsString());
  // Account 1 is gone, 2 keeps its stored IBAN because it was not marked, 3 has the new text and 4
  // was added.
  const std::vector<std::pair<long long, std::string>> esperadas = {
      {2, "IBAN2"}, {3, "CAMBIADA"}, {4, "NUEVA"}};
  EXPECT_EQ(guardadas, esperadas);
  EXPECT_EQ(db.Count("CUENTABANCARIA"), 4);  // the other branch's account stays

  // An empty list deletes every stored account of the bank.
  b.LimpiarCuentas();
  // The list is taken as the full truth, so a bank must be loaded with Consulta before it is
  // updated; otherwise its stored accounts would be deleted. Here 2, 3 and 4 go and only the row
  // of branch 5001 is left.
  ASSERT_EQ(b.Update(sql.get()), 1);
  EXPECT_EQ(db.Count("CUENTABANCARIA"), 1);
  auto& n = Abrir("SELECT NOMBREENTIDAD FROM BANCO WHERE ENTIDAD = 182");
  EXPECT_EQ(n.Fields(0).AsString(), "BBVA Centro");
}

TEST_F(TesoreriaDbTest, BankConsultaOfAMissingBankKeepsItsListAndEliminarLeavesAccounts) {
  TBanco b;
  b.Entidad = 9;
  b.Sucursal = 9;
  auto* c = new TCuentaBancaria();
  c->Banco = &b;
  b.Cuentas.Add(c);
  // The list is not emptied in advance: a bank that isn't found keeps the accounts it had in
  // memory.
  EXPECT_EQ(b.Consulta(q.get()), 0);
  EXPECT_EQ(b.Cuentas.Count(), 1);

  db.Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL) VALUES (9, 9)");
  InsertarCuenta(db, 9, 9, 77, "X");
  // Only the bank's row is deleted. Its stored account remains, so a caller who wants both gone
  // has to delete the accounts too.
  EXPECT_EQ(b.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("BANCO"), 0);
  EXPECT_EQ(db.Count("CUENTABANCARIA"), 1);
  // Deleting it again finds no row and returns 0 without an error.
  EXPECT_EQ(b.Eliminar(sql.get()), 0);
}

TEST_F(TesoreriaDbTest, AccountWritesFindsAndDeletesItsRowUnderItsBank) {
  TBanco banco;
  banco.Entidad = 2100;
  banco.Sucursal = 1;
  TCuentaBancaria c;
  // An account has no entity or branch of its own; both parts of its key come from the bank it
  // points to. Both accounts below borrow this same local object.
  c.Banco = &banco;
  c.Cuenta = 9876543210.0;
  c.DC = 12;
  c.CtaContable = "572";
  c.Propia = false;
  c.IBAN = "";
  ASSERT_EQ(c.Save(sql.get()), 1);
  auto& r = Abrir("SELECT * FROM CUENTABANCARIA");
  EXPECT_EQ(r.FieldByName("ENTIDAD").AsInteger(), 2100);
  EXPECT_EQ(r.FieldByName("SUCURSAL").AsInteger(), 1);
  EXPECT_EQ(r.FieldByName("CUENTA_").AsInt64(), 9876543210LL);
  EXPECT_EQ(r.FieldByName("PROPIA").AsString(), "N");
  EXPECT_FALSE(r.FieldByName("IBAN").IsNull());

  TCuentaBancaria otra;
  otra.Banco = &banco;
  otra.Cuenta = 9876543210.0;
  // The row is found by entity, branch and account number together, and the other fields are
  // filled from it.
  ASSERT_EQ(otra.Consulta(q.get()), 1);
  EXPECT_EQ(otra.DC, 12);
  EXPECT_EQ(otra.CtaContable, "572");

  // ActualizarIBAN writes IBAN and DC alone; Update the four data columns.
  otra.IBAN = "ES00";
  otra.DC = 99;
  otra.CtaContable = "no se escribe";
  otra.Propia = true;
  // All four data fields were changed in memory, so finding "572" and "N" in the row proves that
  // this call left those two columns out.
  EXPECT_EQ(otra.ActualizarIBAN(sql.get()), 1);
  auto& i = Abrir("SELECT IBAN, DC, CTACONTABLE, PROPIA FROM CUENTABANCARIA");
  EXPECT_EQ(i.FieldByName("IBAN").AsString(), "ES00");
  EXPECT_EQ(i.FieldByName("DC").AsInteger(), 99);
  EXPECT_EQ(i.FieldByName("CTACONTABLE").AsString(), "572");
  EXPECT_EQ(i.FieldByName("PROPIA").AsString(), "N");
  // The same object, not reloaded, still holds the two pending values, and the full update now
  // writes them.
  EXPECT_EQ(otra.Update(sql.get()), 1);
  auto& u = Abrir("SELECT CTACONTABLE, PROPIA FROM CUENTABANCARIA");
  EXPECT_EQ(u.FieldByName("CTACONTABLE").AsString(), "no se escribe");
  EXPECT_EQ(u.FieldByName("PROPIA").AsString(), "S");

  TCuentaBancaria ausente;
  ausente.Banco = &banco;
  ausente.Cuenta = 5;
  // Same bank but an unknown account number: neither the update nor the load touches a row, and no
  // row is created.
  EXPECT_EQ(ausente.Update(sql.get()), 0);
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(otra.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("CUENTABANCARIA"), 0);
}

TEST_F(TesoreriaDbTest, BrowseMovesTakeTheKeyOfTheRowTheyLandOn) {
  db.Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD) VALUES (182, 5000, 'BBVA')");
  db.Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD) VALUES (2100, 1, 'Caixa')");
  db.Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD) VALUES (2100, 2, 'Caixa 2')");
  TBanco b;
  // The moves walk the dataset assigned here, in the order of its ORDER BY: 182/5000, then 2100/1,
  // then 2100/2. The query must stay open while the object is browsed.
  b.DataSetNavegacion = &Abrir("SELECT * FROM BANCO ORDER BY ENTIDAD, SUCURSAL");
  ASSERT_TRUE(b.Primero());
  EXPECT_EQ(b.Entidad, 182);
  EXPECT_EQ(b.NombreEntidad, "");  // the key alone
  // Both parts of the key are taken again at each move. From 2100/1 to 2100/2 the entity is the
  // same and only the branch tells the rows apart.
  ASSERT_TRUE(b.Siguiente());
  EXPECT_EQ(b.Entidad, 2100);
  EXPECT_EQ(b.Sucursal, 1);
  ASSERT_TRUE(b.Ultimo());
  EXPECT_EQ(b.Sucursal, 2);
  ASSERT_TRUE(b.Anterior());
  EXPECT_EQ(b.Sucursal, 1);

  InsertarCuenta(db, 2100, 1, 1234567890LL, "A");
  InsertarCuenta(db, 2100, 1, 9876543210LL, "B");
  TBanco banco;
  banco.Entidad = 2100;
  banco.Sucursal = 1;
  TCuentaBancaria c;
  c.Banco = &banco;
  c.DataSetNavegacion = &Abrir("SELECT * FROM CUENTABANCARIA ORDER BY CUENTA_");
  // Going straight to the last row works without a call to Primero before it.
  ASSERT_TRUE(c.Ultimo());
  EXPECT_EQ(c.Cuenta, 9876543210.0);
  ASSERT_TRUE(c.Anterior());
  EXPECT_EQ(c.Cuenta, 1234567890.0);
  ASSERT_TRUE(c.Siguiente());
  EXPECT_EQ(c.Cuenta, 9876543210.0);
  // The moves changed only the account number. The bank link is still the one set by the caller,
  // so the browsed query should hold accounts of that bank.
  EXPECT_EQ(c.Banco, &banco);

  TCuentaBancaria vacia;
  vacia.DataSetNavegacion = &Abrir("SELECT * FROM CUENTABANCARIA WHERE ENTIDAD = 0");
  // On a query with no rows the moves return false, which is how a caller learns that there is no
  // key to use.
  EXPECT_FALSE(vacia.Primero());
  EXPECT_FALSE(vacia.Ultimo());
}

}  // namespace
}  // namespace qv::business::testing
