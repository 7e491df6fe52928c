/*
 * Exercises payment terms, banks, bank accounts and the list of amounts per payment method, first
 * as plain objects and then filled from rows of a test database. Most cases share one pattern:
 * give the fields values unlike the defaults, run a reset, copy or row load, then check what
 * changed and what had to stay. The row tests insert with SQL, open a query through the fixture
 * and hand its current row to LeerCampos, so no Save takes part here. An account only points at a
 * bank held elsewhere, which is why copies, resets and loads are each checked for leaving that
 * pointer alone.
 */
#include "business/treasury/FormaPago.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/ImportesFP.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Gives the fields values that differ from what Limpiar leaves, so that a reset or copy that skips
// one shows up. The state flags are reversed too: Nuevo 0, Modificado 1 and Actualizado 1, against
// 1, 0 and 0 after Limpiar. A field added to the payment terms needs a line here, or the tests
// that start from this state can't notice it being skipped.
void Ensuciar(TFormaPago& fp) {
  fp.SetCodigo(7);
  fp.Descripcion = "Giro";
  fp.NVencimientos = 3;
  fp.TipoPago = "RE";
  fp.TipoImportes = 'X';
  fp.VtosAlFra = 'Y';
  fp.EstadoRecibos = 'Z';
  // The sixth slot holds 1 after two zeros, so a loop that stops at the first zero or at slot five
  // leaves a value behind that the tests see.
  fp.Dias = {30, 60, 90, 0, 0, 1};
  fp.Porcentajes = {33, 33, 34, 0, 0, 1};
  fp.TPV = true;
  fp.CtaContable = "5720001";
  fp.BancoCobro->Entidad = 2100;
  fp.BancoCobro->Sucursal = 1;
  fp.CuentaCobro->Cuenta = 123;
  fp.CuentaCobro->IBAN = "ES00";
  fp.BancoPago->Entidad = 182;
  fp.BancoPago->Sucursal = 5000;
  fp.CuentaPago->Cuenta = 456;
  fp.Nuevo = 0;
  fp.Modificado = 1;
  fp.Actualizado = 1;
}

TEST(FormaPagoTest, ConstructionLimpiarAndOwnedAccounts) {
  TFormaPago fp;
  // The defaults belong to Limpiar: a new object is all zero.
  EXPECT_EQ(fp.TipoPago, "");
  EXPECT_EQ(fp.TipoImportes, '\0');
  EXPECT_EQ(fp.VtosAlFra, '\0');
  EXPECT_EQ(fp.EstadoRecibos, '\0');
  EXPECT_EQ(fp.Nuevo, 1);
  EXPECT_EQ(fp.Tabla, "FORMAPAGO");
  EXPECT_EQ(fp.CamposClave, "FORMAPAGO_");
  EXPECT_EQ(fp.ClaveNumerica, 1);
  EXPECT_EQ(fp.NombreObjeto, "Forma Pago");
  EXPECT_EQ(fp.CodigoObjeto, "FRMPAG");
  ASSERT_NE(fp.GetCuentaCobro(), nullptr);
  ASSERT_NE(fp.GetCuentaPago(), nullptr);
  // Each account refers to the bank object of its own side, held by the same payment terms.
  // Replacing a bank object without redirecting the account would leave the account pointing at
  // the old one.
  EXPECT_EQ(fp.CuentaCobro->Banco, fp.BancoCobro.get());
  EXPECT_EQ(fp.CuentaPago->Banco, fp.BancoPago.get());
  // Two separate bank objects: with a shared one, setting the collection bank would also change
  // the payment bank.
  EXPECT_NE(fp.BancoCobro.get(), fp.BancoPago.get());

  // The object is filled first because a new one is already zero in many fields, and a reset that
  // did nothing would pass for those.
  Ensuciar(fp);
  fp.Limpiar();
  EXPECT_EQ(fp.GetCodigo(), 0);
  EXPECT_EQ(fp.GetDescripcion(), "");
  EXPECT_EQ(fp.NVencimientos, 0);
  // These four are the defaults that aren't zero. They appear only after Limpiar, so code that
  // builds payment terms and uses them straight away sees an empty type and zero characters
  // instead.
  EXPECT_EQ(fp.TipoPago, "CH");
  EXPECT_EQ(fp.TipoImportes, 'I');
  EXPECT_EQ(fp.VtosAlFra, 'F');
  EXPECT_EQ(fp.EstadoRecibos, 'N');
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(fp.Dias[i], 0);
    EXPECT_EQ(fp.Porcentajes[i], 0);
  }
  EXPECT_FALSE(fp.TPV);
  EXPECT_EQ(fp.GetCuentaContable(), "");
  EXPECT_EQ(fp.BancoCobro->Entidad, 0);
  EXPECT_EQ(fp.BancoCobro->Sucursal, 0);
  EXPECT_EQ(fp.BancoPago->Entidad, 0);
  EXPECT_EQ(fp.CuentaCobro->Cuenta, 0);
  EXPECT_EQ(fp.CuentaCobro->IBAN, "");
  EXPECT_EQ(fp.CuentaPago->Cuenta, 0);
  // The accounts keep their banks.
  EXPECT_EQ(fp.CuentaCobro->Banco, fp.BancoCobro.get());
  // Limpiar has to empty the banks in place. Had it created new ones, these pointers would no
  // longer match.
  EXPECT_EQ(fp.CuentaPago->Banco, fp.BancoPago.get());
  EXPECT_EQ(fp.Nuevo, 1);
  EXPECT_EQ(fp.Modificado, 0);
  EXPECT_EQ(fp.Actualizado, 0);
}

TEST(FormaPagoTest, CopyTakesTheTermsButNotThePointOfSaleFlagNorTheBanks) {
  TFormaPago origen;
  Ensuciar(origen);
  TFormaPago destino;
  // Leaves the target with TPV false, Nuevo 1 and Modificado 0, the opposite of the source, so a
  // flag copied by mistake can't go unnoticed.
  destino.Limpiar();
  // 9 and 8 differ from the 2100 and 5000 of the source, which shows whether the assignment
  // reaches into the banks.
  destino.BancoCobro->Entidad = 9;
  destino.BancoPago->Sucursal = 8;
  destino = origen;
  EXPECT_EQ(destino.Codigo, 7);
  EXPECT_EQ(destino.Descripcion, "Giro");
  EXPECT_EQ(destino.NVencimientos, 3);
  EXPECT_EQ(destino.TipoPago, "RE");
  EXPECT_EQ(destino.TipoImportes, 'X');
  EXPECT_EQ(destino.VtosAlFra, 'Y');
  EXPECT_EQ(destino.EstadoRecibos, 'Z');
  EXPECT_EQ(destino.Dias, origen.Dias);
  EXPECT_EQ(destino.Porcentajes, origen.Porcentajes);
  EXPECT_EQ(destino.CtaContable, "5720001");
  // The account values are carried over into the target's own account objects, while the bank
  // behind each account remains the target's. After a copy the account number and the bank can
  // therefore belong to different origins, and a caller that wants both must set the bank itself.
  EXPECT_EQ(destino.CuentaCobro->Cuenta, 123);
  EXPECT_EQ(destino.CuentaCobro->IBAN, "ES00");
  EXPECT_EQ(destino.CuentaPago->Cuenta, 456);
  // Not copied: the point-of-sale flag, the state flags and the banks.
  EXPECT_FALSE(destino.TPV);
  EXPECT_EQ(destino.Nuevo, 1);
  EXPECT_EQ(destino.Modificado, 0);
  EXPECT_EQ(destino.BancoCobro->Entidad, 9);
  EXPECT_EQ(destino.BancoPago->Sucursal, 8);
  // Still the 0 from Limpiar; the source has 182 here.
  EXPECT_EQ(destino.BancoPago->Entidad, 0);
  EXPECT_EQ(destino.CuentaCobro->Banco, destino.BancoCobro.get());
}

TEST(FormaPagoTest, KeyIsTheSixteenBitCode) {
  TFormaPago fp;
  // The key goes in as a 32-bit variant and comes back as a 16-bit one, so callers that compare
  // keys by variant type must expect Int16 whatever they passed in.
  fp.SetClave(Variant(int32_t{12}));
  EXPECT_EQ(fp.GetCodigo(), 12);
  Variant v = fp.GetClave();
  EXPECT_EQ(v.Type(), VarType::Int16);
  EXPECT_EQ(v.ToInt(), 12);
}

class FormaPagoDbTest : public CatalogueDbTest {};

TEST_F(FormaPagoDbTest, LeerCamposFollowsTheRowRules) {
  // The percentages add up to 101 (30 + 30 + 40 + 1) and are expected back unchanged, so loading
  // doesn't enforce a total of 100. The values in DIA6 and POR6 prove that the last column of each
  // group is read. The account 9876543210 doesn't fit in 32 bits.
  db.Exec(
      "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, TIPOIMPORTES, "
      "VTOS_AL_FRA, ESTADORECIBOS, DIA1, DIA2, DIA3, DIA4, DIA5, DIA6, POR1, POR2, POR3, POR4, "
      "POR5, POR6, ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO, ENTIDAD_COBRO, SUCURSAL_COBRO, "
      "CUENTA_COBRO, TPV, CTACONTABLE) VALUES (3, 'Tres plazos', 3, 'RE', 'T', 'V', 'E', 30, 60, "
      "90, 0, 0, 5, 30, 30, 40, 0, 0, 1, 2100, 1234, 9876543210, 182, 5000, 1111111111, 0, "
      "'5700')");
  // NVENCIMIENTOS is 3 although TPV is 1, so the stored count and the count the object ends up
  // with must differ. The collection columns aren't named and stay NULL.
  db.Exec(
      "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, TIPOIMPORTES, "
      "VTOS_AL_FRA, ESTADORECIBOS, DIA1, POR1, ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO, TPV) "
      "VALUES (4, 'Tarjeta', 3, 'TA', '', '', '', 15, 100, 2100, NULL, 42, 1)");

  {
    TFormaPago fp;
    fp.Limpiar();
    fp.LeerCampos(&Abrir("SELECT * FROM FORMAPAGO WHERE FORMAPAGO_ = 3"));
    EXPECT_EQ(fp.Codigo, 3);
    EXPECT_EQ(fp.Descripcion, "Tres plazos");
    EXPECT_EQ(fp.NVencimientos, 3);
    EXPECT_EQ(fp.TipoPago, "RE");
    EXPECT_EQ(fp.TipoImportes, 'T');
    EXPECT_EQ(fp.VtosAlFra, 'V');
    EXPECT_EQ(fp.EstadoRecibos, 'E');
    EXPECT_EQ(fp.Dias, (std::array<int16_t, 6>{30, 60, 90, 0, 0, 5}));
    EXPECT_EQ(fp.Porcentajes, (std::array<int16_t, 6>{30, 30, 40, 0, 0, 1}));
    EXPECT_EQ(fp.BancoPago->Entidad, 2100);
    EXPECT_EQ(fp.BancoPago->Sucursal, 1234);
    EXPECT_EQ(fp.CuentaPago->Cuenta, 9876543210.0);
    EXPECT_EQ(fp.BancoCobro->Entidad, 182);
    EXPECT_EQ(fp.BancoCobro->Sucursal, 5000);
    EXPECT_EQ(fp.CuentaCobro->Cuenta, 1111111111.0);
    EXPECT_FALSE(fp.TPV);
    EXPECT_EQ(fp.CtaContable, "5700");
    // A load marks the object as read from the database: up to date, not new and not modified.
    EXPECT_EQ(fp.Actualizado, 1);
    EXPECT_EQ(fp.Nuevo, 0);
    EXPECT_EQ(fp.Modificado, 0);
  }
  {
    // Point of sale: no due dates; empty flags read as the zero character;
    // a NULL branch keeps the branch; NULL collection columns clear the
    // collection bank and account.
    TFormaPago fp;
    // The values set below exist to tell "kept" from "cleared": the payment branch 77 has to
    // survive the load, while the collection values 5, 6, 99 and X have to disappear.
    fp.Limpiar();
    fp.BancoPago->Sucursal = 77;
    fp.BancoCobro->Entidad = 5;
    fp.BancoCobro->Sucursal = 6;
    fp.CuentaCobro->Cuenta = 99;
    fp.CuentaCobro->IBAN = "X";
    fp.LeerCampos(&Abrir("SELECT * FROM FORMAPAGO WHERE FORMAPAGO_ = 4"));
    EXPECT_TRUE(fp.TPV);
    EXPECT_EQ(fp.NVencimientos, 0);
    // Only the count is forced to 0 at a point of sale; the day and the percentage are still taken
    // from the row.
    EXPECT_EQ(fp.Dias[0], 15);
    EXPECT_EQ(fp.Porcentajes[0], 100);
    EXPECT_EQ(fp.TipoImportes, '\0');
    EXPECT_EQ(fp.VtosAlFra, '\0');
    EXPECT_EQ(fp.EstadoRecibos, '\0');
    EXPECT_EQ(fp.BancoPago->Entidad, 2100);
    EXPECT_EQ(fp.BancoPago->Sucursal, 77);
    EXPECT_EQ(fp.CuentaPago->Cuenta, 42);
    EXPECT_EQ(fp.BancoCobro->Entidad, 0);
    EXPECT_EQ(fp.BancoCobro->Sucursal, 0);
    EXPECT_EQ(fp.CuentaCobro->Cuenta, 0);
    EXPECT_EQ(fp.CuentaCobro->IBAN, "");
    EXPECT_EQ(fp.CtaContable, "");
  }
  {
    // A partial select fills what it has and leaves everything else.
    TFormaPago fp;
    // Starts from a filled object, so every field the short select doesn't name has a visible
    // earlier value. TPV is true in that state, which matters for the due-date count checked at
    // the end.
    Ensuciar(fp);
    fp.LeerCampos(&Abrir(
        "SELECT FORMAPAGO_, DESCRIPCION AS descripcion, CTACONTABLE FROM FORMAPAGO "
        "WHERE FORMAPAGO_ = 3"));
    EXPECT_EQ(fp.Codigo, 3);
    EXPECT_EQ(fp.Descripcion, "Tres plazos");
    EXPECT_EQ(fp.CtaContable, "5700");
    EXPECT_EQ(fp.TipoPago, "RE");
    EXPECT_EQ(fp.TipoImportes, 'X');
    EXPECT_EQ(fp.Dias[0], 30);
    EXPECT_TRUE(fp.TPV);
    // Absent account columns clear the banks and the accounts.
    EXPECT_EQ(fp.BancoPago->Entidad, 0);
    EXPECT_EQ(fp.CuentaPago->Cuenta, 0);
    EXPECT_EQ(fp.BancoCobro->Entidad, 0);
    // TPV is true (not read): the due-date count goes to 0.
    EXPECT_EQ(fp.NVencimientos, 0);
  }
}

// ---- TBanco ----

void EnsuciarBanco(TBanco& b) {
  // Fills a sample of fields of each kind: codes, texts, the two catalogue objects and the list of
  // accounts. The country gets 250 because its cleared state is 724, not 0.
  b.Entidad = 2100;
  b.Sucursal = 1;
  b.NombreEntidad = "Caixa";
  b.BIC = "CAIXESBB";
  b.IdCedenteCuaderno32 = 5;
  b.CodigoABA = 7;
  b.SufijoCuaderno19 = "001";
  b.EmailContacto2 = "x@y";
  b.ObjProvincia->Codigo = 8;
  b.ObjPais->Codigo = 250;
  // The accounts are passed as bare pointers and no test deletes them, so after Add they are the
  // list's business.
  b.Cuentas.Add(new TCuentaBancaria());
  b.Cuentas.Add(new TCuentaBancaria());
}

TEST(BancoTest, ConstructionLimpiarAndKey) {
  TBanco b;
  EXPECT_EQ(b.Tabla, "BANCO");
  EXPECT_EQ(b.CamposClave, "ENTIDAD;SUCURSAL");
  EXPECT_EQ(b.ClaveNumerica, 1);
  EXPECT_EQ(b.NombreObjeto, "Banco");
  EXPECT_EQ(b.CodigoObjeto, "BANCO");
  EXPECT_EQ(b.Entidad, 0);
  EXPECT_EQ(b.Cuentas.Count(), 0);
  EXPECT_EQ(b.ObjPais->Codigo, 724);  // the country's cleared default
  EXPECT_EQ(b.ObjProvincia->Codigo, 0);

  EnsuciarBanco(b);
  b.Nuevo = 0;
  b.Limpiar();
  EXPECT_EQ(b.Entidad, 0);
  EXPECT_EQ(b.Sucursal, 0);
  EXPECT_EQ(b.GetDescripcion(), "");
  EXPECT_EQ(b.BIC, "");
  EXPECT_EQ(b.IdCedenteCuaderno32, 0);
  EXPECT_EQ(b.CodigoABA, 0);
  EXPECT_EQ(b.SufijoCuaderno19, "");
  EXPECT_EQ(b.EmailContacto2, "");
  EXPECT_EQ(b.ObjProvincia->Codigo, 0);
  EXPECT_EQ(b.ObjPais->Codigo, 724);
  EXPECT_EQ(b.Cuentas.Count(), 0);
  EXPECT_EQ(b.Nuevo, 1);

  // The key is an array in the order of CamposClave, entity first and branch second. A single
  // number can't fill both parts and raises EVariantError, as checked below.
  b.SetClave(Variant(std::vector<Variant>{Variant(int32_t{2100}), Variant(int32_t{1234})}));
  EXPECT_EQ(b.Entidad, 2100);
  EXPECT_EQ(b.Sucursal, 1234);
  Variant clave = b.GetClave();
  ASSERT_TRUE(clave.IsArray());
  ASSERT_EQ(clave.Count(), 2u);
  EXPECT_EQ(clave[0].ToInt(), 2100);
  EXPECT_EQ(clave[1].ToInt(), 1234);
  EXPECT_THROW(b.SetClave(Variant(int32_t{1})), EVariantError);

  b.Cuentas.Add(new TCuentaBancaria());
  b.LimpiarCuentas();
  EXPECT_EQ(b.Cuentas.Count(), 0);
}

class BancoDbTest : public CatalogueDbTest {};

TEST_F(BancoDbTest, LeerCamposReadsTheRowAndLeavesMissingColumns) {
  db.Exec(
      "INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD, NOMBRESUCURSAL, DIRECCION, POBLACION, "
      "PROVINCIA, TELEFONO, FAX, EMAIL, NOMBRECONTACTO1, CARGOCONTACTO1, TELEFONOCONTACTO1, "
      "EMAILCONTACTO1, NOMBRECONTACTO2, CARGOCONTACTO2, TELEFONOCONTACTO2, EMAILCONTACTO2, "
      "IDCEDENTECUADERNO32, SUFIJOCUADERNO19, SUFIJOCUADERNO58, CTACONTABLE, BIC, CODIGO_ABA, "
      "PAIS, PROVINCIA_, PAIS_) VALUES (2100, 1234, 'Caixa', 'Centro', 'Calle 1', 'Vigo', "
      "'Pontevedra', '986', '987', 'b@c', 'Ana', 'Directora', '600', 'ana@c', 'Luis', 'Cajero', "
      "'601', 'luis@c', 32, '019', '058', '5720', 'CAIXESBB', 26009593, 'Francia', 36, 250)");
  TBanco b;
  // One account is put in beforehand: a load that emptied or refilled the list would change the
  // count of 1.
  b.Cuentas.Add(new TCuentaBancaria());
  b.LeerCampos(&Abrir("SELECT * FROM BANCO"));
  EXPECT_EQ(b.Entidad, 2100);
  EXPECT_EQ(b.Sucursal, 1234);
  // Pairs the text that was read with the text inserted. Each inserted value is different, so two
  // columns swapped in LeerCampos would fail here.
  const std::vector<std::pair<std::string, std::string>> textos = {
      {b.NombreEntidad, "Caixa"},     {b.NombreSucursal, "Centro"},   {b.Direccion, "Calle 1"},
      {b.Poblacion, "Vigo"},          {b.Provincia, "Pontevedra"},    {b.Telefono, "986"},
      {b.Fax, "987"},                 {b.Email, "b@c"},               {b.NombreContacto1, "Ana"},
      {b.CargoContacto1, "Directora"}, {b.TelefonoContacto1, "600"},  {b.EmailContacto1, "ana@c"},
      {b.NombreContacto2, "Luis"},    {b.CargoContacto2, "Cajero"},   {b.TelefonoContacto2, "601"},
      {b.EmailContacto2, "luis@c"},   {b.SufijoCuaderno19, "019"},    {b.SufijoCuaderno58, "058"},
      {b.CtaContable, "5720"},        {b.BIC, "CAIXESBB"}};
  for (const auto& [leido, esperado] : textos) EXPECT_EQ(leido, esperado);
  EXPECT_EQ(b.IdCedenteCuaderno32, 32);
  EXPECT_EQ(b.CodigoABA, 26009593);
  EXPECT_EQ(b.ObjProvincia->Codigo, 36);
  // The single column PAIS_ feeds two places, the bank's country and the country of its province.
  // PROVINCIA and PROVINCIA_ are separate columns, a text and a code.
  EXPECT_EQ(b.ObjProvincia->Pais->Codigo, 250);
  EXPECT_EQ(b.ObjPais->Codigo, 250);
  EXPECT_EQ(b.Cuentas.Count(), 1);  // the accounts are not read here
  EXPECT_EQ(b.Actualizado, 1);
  EXPECT_EQ(b.Nuevo, 0);

  // For a bank, columns absent from the select leave their fields alone, the country code
  // included. Payment terms differ: there the absent account columns clear the banks and accounts.
  TBanco parcial;
  parcial.BIC = "KEEP";
  parcial.ObjPais->Codigo = 1;
  parcial.LeerCampos(&Abrir("SELECT ENTIDAD, NOMBREENTIDAD FROM BANCO"));
  EXPECT_EQ(parcial.Entidad, 2100);
  EXPECT_EQ(parcial.NombreEntidad, "Caixa");
  EXPECT_EQ(parcial.BIC, "KEEP");
  EXPECT_EQ(parcial.ObjPais->Codigo, 1);
}

// ---- TCuentaBancaria ----

TEST(CuentaBancariaTest, LimpiarAndCopyKeepTheBank) {
  TBanco b1;
  b1.Entidad = 2100;
  b1.Sucursal = 1;
  TBanco b2;
  b2.Entidad = 182;
  b2.Sucursal = 5000;
  TCuentaBancaria origen;
  origen.Banco = &b1;
  origen.Cuenta = 9876543210.0;
  origen.DC = 45;
  origen.CtaContable = "572";
  origen.Propia = true;
  origen.IBAN = "ES12";
  TCuentaBancaria destino;
  // The two accounts point at different banks before the assignment, so the copy must move the
  // values and leave the target's pointer on b2.
  destino.Banco = &b2;
  destino = origen;
  EXPECT_EQ(destino.GetCuenta(), 9876543210.0);
  EXPECT_EQ(destino.DC, 45);
  EXPECT_EQ(destino.CtaContable, "572");
  EXPECT_TRUE(destino.Propia);
  EXPECT_EQ(destino.IBAN, "ES12");
  EXPECT_EQ(destino.Banco, &b2);
  EXPECT_EQ(destino.Banco->Entidad, 182);

  // Set to 0 so that the 1 expected after Limpiar can only come from the reset.
  destino.Nuevo = 0;
  destino.Limpiar();
  EXPECT_EQ(destino.GetCuenta(), 0);
  EXPECT_EQ(destino.DC, 0);
  EXPECT_EQ(destino.CtaContable, "");
  EXPECT_FALSE(destino.Propia);
  EXPECT_EQ(destino.IBAN, "");
  EXPECT_EQ(destino.Banco, &b2);
  EXPECT_EQ(destino.Nuevo, 1);
  EXPECT_EQ(destino.NombreObjeto, "Cuenta Bancaria");
  EXPECT_EQ(destino.CodigoObjeto, "CTABAN");
  EXPECT_EQ(destino.Tabla, "");
}

class CuentaBancariaDbTest : public CatalogueDbTest {};

TEST_F(CuentaBancariaDbTest, LeerCamposOwnFlagAndJoinedLedgerAccount) {
  // The bank has a ledger account of its own, so the join at the end of the test returns two
  // columns called CTACONTABLE with different contents.
  db.Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL, CTACONTABLE) VALUES (2100, 1, 'BANCO')");
  struct Caso {
    int64_t cuenta;
    const char* propia;
    bool esperado;
  };
  // Only a capital S makes the account an own one; N, a small s and an empty text all read as
  // false.
  const std::vector<Caso> casos = {
      {9876543210, "S", true}, {2, "N", false}, {3, "s", false}, {4, "", false}};
  for (const auto& c : casos) {
    db.Exec("INSERT INTO CUENTABANCARIA (ENTIDAD, SUCURSAL, CUENTA_, DC, CTACONTABLE, PROPIA, "
            "IBAN) VALUES (2100, 1, " + std::to_string(c.cuenta) + ", 12, 'CTA" +
            std::to_string(c.cuenta) + "', '" + c.propia + "', 'ES" + std::to_string(c.cuenta) +
            "')");
  }
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cuenta);
    TCuentaBancaria cta;
    TBanco banco;
    cta.Banco = &banco;
    cta.LeerCampos(&Abrir("SELECT * FROM CUENTABANCARIA WHERE CUENTA_ = " +
                          std::to_string(c.cuenta)));
    EXPECT_EQ(cta.Cuenta, static_cast<double>(c.cuenta));
    EXPECT_EQ(cta.DC, 12);
    EXPECT_EQ(cta.Propia, c.esperado);
    EXPECT_EQ(cta.IBAN, "ES" + std::to_string(c.cuenta));
    EXPECT_EQ(cta.CtaContable, "CTA" + std::to_string(c.cuenta));
    EXPECT_EQ(cta.Banco, &banco);
    // The row carries entity 2100, yet the bank stays at 0: loading an account doesn't fill the
    // bank it points to.
    EXPECT_EQ(banco.Entidad, 0);
    EXPECT_EQ(cta.Actualizado, 1);
    EXPECT_EQ(cta.Nuevo, 0);
  }
  // Joined with its bank, the account's ledger account is the second one.
  TCuentaBancaria cta;
  // The bank's CTACONTABLE comes first in the select list, so a lookup that took the first match
  // by name would give BANCO instead of CTA2.
  cta.LeerCampos(&Abrir(
      "SELECT B.CTACONTABLE, C.* FROM BANCO B JOIN CUENTABANCARIA C ON C.ENTIDAD = B.ENTIDAD "
      "AND C.SUCURSAL = B.SUCURSAL WHERE C.CUENTA_ = 2"));
  EXPECT_EQ(cta.CtaContable, "CTA2");
}

// ---- TConjuntoImportesFP ----

class ImportesFPDbTest : public CatalogueDbTest {};

TEST_F(ImportesFPDbTest, AnadirSetTotalItemAndLimpiar) {
  db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (1, 'Contado', '570')");
  db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (2, 'Tarjeta', '572')");
  TConjuntoImportesFP set;
  EXPECT_EQ(set.Items.Count(), 0);
  EXPECT_EQ(set.Total, 0);
  auto& q = Abrir("SELECT * FROM FORMAPAGO ORDER BY FORMAPAGO_");
  // Anadir builds the payment method from the row the query stands on and adds the amount to
  // Total: 10.5 and then 4.5 make 15. Moving to the next row is left to the caller.
  set.Anadir(&q, 10.5);
  EXPECT_FALSE(q.Eof());  // the query is not moved
  EXPECT_EQ(q.FieldByName("FORMAPAGO_").AsInteger(), 1);
  q.Next();
  set.Anadir(&q, 4.5);
  ASSERT_EQ(set.Items.Count(), 2);
  EXPECT_EQ(set.Total, 15);
  EXPECT_EQ(set.Item(0)->FormaPago->GetCodigo(), 1);
  EXPECT_EQ(set.Item(0)->FormaPago->GetDescripcion(), "Contado");
  EXPECT_EQ(set.Item(0)->Importe, 10.5);
  EXPECT_EQ(set.Item(1)->FormaPago->GetCuentaContable(), "572");
  EXPECT_EQ(set.Item(1)->Importe, 4.5);
  // With two items the valid positions are 0 and 1; either side of that range raises an error
  // instead of returning null.
  EXPECT_THROW(set.Item(2), EListError);
  EXPECT_THROW(set.Item(-1), EListError);

  // SetTotal overrides the sum without touching the items, and later additions build on the new
  // figure: 20 + 5 = 25, then 25 - 2 = 23. From here on Total no longer equals the sum of the
  // items.
  set.SetTotal(20);
  EXPECT_EQ(set.Items.Count(), 2);
  EXPECT_EQ(set.Total, 20);
  set.Anadir(&q, 5);
  EXPECT_EQ(set.Total, 25);
  set.Anadir(&q, -2);
  EXPECT_EQ(set.Total, 23);
  // Returns how many items it removed, here the two first ones and the two added after SetTotal.
  EXPECT_EQ(set.Limpiar(), 4);
  EXPECT_EQ(set.Items.Count(), 0);
  EXPECT_EQ(set.Total, 0);
  set.Anadir(&q, 1);  // freed by the destructor
}

}  // namespace
}  // namespace qv::business::testing
