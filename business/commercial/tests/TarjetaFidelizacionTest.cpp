/*
 * Checks the loyalty card TTarjetaFidelizacion and its type TTipoTarjetaFidelizacion, which holds
 * the rules for points and a list of details. The in-memory tests fill both with unusual values,
 * then check what copying and Limpiar do to the fields, the owned objects and the flags. The
 * database test stores types and customers and reads the card from the customer row, with and
 * without the joined type row. It pins down how NULL, an absent column and a value that cannot be
 * converted each lead to a different result.
 */
#include "business/commercial/TarjetaFidelizacion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/customers/Cliente.h"
#include "business/customers/DetalleTjtaFidelizacion.h"

namespace qv::business::testing {
namespace {

// Gives each field a value different from the one Limpiar sets, switches included, so a field
// forgotten by the reset is caught. A field added to the type belongs both here and in
// ExpectTipoLimpio.
void EnsuciarTipo(TTipoTarjetaFidelizacion& t) {
  t.Codigo = 3;
  t.Descripcion = "Oro";
  t.CtaContable = "438";
  t.Observaciones = "obs";
  t.PuntosAcum = 1;
  t.ImporteAcum = 10;
  t.ImpMinVenta = 5;
  t.TodosArt = false;
  t.PuntosMeta = 100;
  t.CanjeDto = false;
  t.PuntosDto = 50;
  t.ImpDto = 2;
  t.CanjeArt = true;
  t.SupSaldoCanje = false;
  t.EquivPuntos = 10;
  t.EquivImporte = 1;
  t.TodosArtCanj = true;
  t.AplicarCosteArt = false;
  t.EquivCostePtos = 20;
  t.EquivCosteImp = 3;
  t.Sincronizado = true;
}

// Describes an empty type. The one value that varies is CanjeArt, which is true in a new object
// and false after Limpiar, so the caller states which one it expects.
void ExpectTipoLimpio(const TTipoTarjetaFidelizacion& t, bool canjeArt) {
  EXPECT_EQ(t.Codigo, 0);
  EXPECT_EQ(t.Descripcion, "");
  EXPECT_EQ(t.CtaContable, "");
  EXPECT_EQ(t.Observaciones, "");
  // The whole numbers and the doubles go through separate loops because a braced list needs a
  // single element type. A failure here does not say which field was wrong.
  for (int32_t n : {t.PuntosAcum, t.PuntosMeta, t.PuntosDto, t.EquivPuntos, t.EquivCostePtos}) {
    EXPECT_EQ(n, 0);
  }
  for (double d : {t.ImporteAcum, t.ImpMinVenta, t.ImpDto, t.EquivImporte, t.EquivCosteImp}) {
    EXPECT_EQ(d, 0);
  }
  EXPECT_TRUE(t.TodosArt);
  EXPECT_TRUE(t.CanjeDto);
  EXPECT_EQ(t.CanjeArt, canjeArt);
  EXPECT_TRUE(t.SupSaldoCanje);
  EXPECT_FALSE(t.TodosArtCanj);
  EXPECT_TRUE(t.AplicarCosteArt);
  EXPECT_FALSE(t.Sincronizado);
  EXPECT_EQ(t.Detalles.Count(), 0);
  EXPECT_EQ(t.Nuevo, 1);
  EXPECT_EQ(t.Modificado, 0);
  EXPECT_EQ(t.Actualizado, 0);
}

TEST(TipoTarjetaFidelizacionTest, DefaultsLimpiarAndDeepCopy) {
  TTipoTarjetaFidelizacion t;
  EXPECT_EQ(t.Tabla, "FIDE_TIPO_TARJETA");
  EXPECT_EQ(t.CamposClave, "FIDE_TT_TIPO_");
  EXPECT_EQ(t.ClaveNumerica, 1);
  EXPECT_EQ(t.NombreObjeto, "Tipo tarjeta fidelización");
  EXPECT_EQ(t.CodigoObjeto, "TTFID");
  ExpectTipoLimpio(t, true);  // redemption as articles on until Limpiar

  EnsuciarTipo(t);
  // Builds two levels below the type, a detail and its brand, so the copy can be checked for
  // depth. The detail is handed to Detalles, while its TipoTarjeta is a plain pointer back to the
  // type.
  auto* d = new TDetalleTjtaFidelizacion();
  d->SetPuntos(5);
  d->Marca = std::make_unique<TMarca>();
  d->Marca->SetCodigo("M1");
  d->TipoTarjeta = &t;
  t.Detalles.Add(d);
  EXPECT_EQ(t.GetClave().ToInt(), 3);
  EXPECT_EQ(t.GetDescripcion(), "Oro");

  TTipoTarjetaFidelizacion copia;
  // The receiver starts with a detail of its own and with Nuevo at 0. The copy must drop the first
  // and leave the second alone.
  copia.Detalles.Add(new TDetalleTjtaFidelizacion());
  copia.Nuevo = 0;
  copia = t;
  EXPECT_EQ(copia.Codigo, 3);
  EXPECT_EQ(copia.Descripcion, "Oro");
  EXPECT_EQ(copia.Observaciones, "obs");
  EXPECT_EQ(copia.ImpMinVenta, 5);
  EXPECT_FALSE(copia.TodosArt);
  EXPECT_EQ(copia.PuntosMeta, 100);
  EXPECT_FALSE(copia.SupSaldoCanje);
  EXPECT_TRUE(copia.TodosArtCanj);
  EXPECT_FALSE(copia.AplicarCosteArt);
  EXPECT_EQ(copia.EquivCosteImp, 3);
  EXPECT_TRUE(copia.Sincronizado);
  EXPECT_EQ(copia.Nuevo, 0);
  ASSERT_EQ(copia.Detalles.Count(), 1);
  // Different addresses with equal contents show a deep copy, for the detail here and for its
  // brand below.
  EXPECT_NE(copia.Detalles[0], d);
  // The back pointer is moved to the receiver; keeping the source's would tie the copy to another
  // object's lifetime.
  EXPECT_EQ(copia.Detalles[0]->TipoTarjeta, &copia);
  EXPECT_EQ(copia.Detalles[0]->FIDE_TT_PTOS_ACUM, 5);
  ASSERT_NE(copia.Detalles[0]->Marca, nullptr);
  EXPECT_NE(copia.Detalles[0]->Marca.get(), d->Marca.get());
  EXPECT_EQ(copia.Detalles[0]->Marca->Codigo, "M1");

  t.Limpiar();
  // CanjeArt is expected to be false here, although the same type had it true when it was new.
  ExpectTipoLimpio(t, false);
  t.SetClave(Variant(int32_t{8}));
  EXPECT_EQ(t.Codigo, 8);
  copia.LimpiarDetalles();
  EXPECT_EQ(copia.Detalles.Count(), 0);
}

TEST(TarjetaFidelizacionTest, DefaultsLimpiarAndCopy) {
  TTarjetaFidelizacion c;
  // The card has no table of its own: it lives in the customer's row and is found by its number, a
  // text key.
  EXPECT_EQ(c.Tabla, "CLIENTE");
  EXPECT_EQ(c.CamposClave, "TFIDE_NUMERO_");
  EXPECT_EQ(c.ClaveNumerica, 0);
  EXPECT_EQ(c.LongitudCodigo, 15);
  EXPECT_EQ(c.NombreObjeto, "Tarjeta fidelización");
  EXPECT_EQ(c.CodigoObjeto, "TARFID");
  EXPECT_EQ(c.Numero, "");
  EXPECT_EQ(c.Saldo, 0);
  EXPECT_EQ(c.SaldoConsol, 0);
  EXPECT_EQ(c.FechaConsol, 0);
  EXPECT_TRUE(c.Activa);
  EXPECT_EQ(c.CodigoCliente, 0);
  EXPECT_EQ(c.Cliente, nullptr);
  // The card creates its type object itself, so the code below uses TipoTarjeta without setting it
  // first.
  ASSERT_NE(c.TipoTarjeta, nullptr);
  EXPECT_TRUE(c.TipoTarjeta->CanjeArt);

  TCliente cliente;
  // The customer is a local variable held by a plain pointer: the card refers to it and must not
  // free it.
  c.Cliente = &cliente;
  c.SetClave(Variant("T-1"));
  EXPECT_EQ(c.GetClave().ToString(), "T-1");
  c.Saldo = 10;
  c.SaldoConsol = 8;
  c.FechaConsol = 45000.25;
  c.Activa = false;
  c.CodigoCliente = 430;
  EnsuciarTipo(*c.TipoTarjeta);
  c.TipoTarjeta->Detalles.Add(new TDetalleTjtaFidelizacion());

  TTarjetaFidelizacion copia;
  TCliente otro;
  copia.Cliente = &otro;
  // Remembers the address of the receiver's type object, to show that assignment fills that object
  // instead of swapping it for another. Pointers to it stay valid after a copy.
  auto* tipoAntes = copia.TipoTarjeta.get();
  copia = c;
  EXPECT_EQ(copia.Numero, "T-1");
  EXPECT_EQ(copia.Saldo, 10);
  EXPECT_EQ(copia.SaldoConsol, 8);
  EXPECT_EQ(copia.FechaConsol, 45000.25);
  EXPECT_FALSE(copia.Activa);
  EXPECT_EQ(copia.CodigoCliente, 430);
  // The code 430 is copied but the customer pointer is not. After an assignment the two can refer
  // to different customers, so code that needs the object has to set it again.
  EXPECT_EQ(copia.Cliente, &otro);
  EXPECT_EQ(copia.TipoTarjeta.get(), tipoAntes);
  EXPECT_EQ(copia.TipoTarjeta->Codigo, 3);
  EXPECT_EQ(copia.TipoTarjeta->Detalles.Count(), 1);
  EXPECT_EQ(copia.Nuevo, 1);

  // Set to 0 so that the 1 expected after Limpiar can only come from the reset.
  c.Nuevo = 0;
  c.Limpiar();
  EXPECT_EQ(c.Numero, "");
  EXPECT_EQ(c.Saldo, 0);
  EXPECT_EQ(c.FechaConsol, 0);
  EXPECT_TRUE(c.Activa);
  EXPECT_EQ(c.CodigoCliente, 0);
  EXPECT_EQ(c.Cliente, &cliente);  // kept
  // The reset reaches the card's type too: its details are freed and CanjeArt becomes false, as
  // when the type is reset directly.
  ExpectTipoLimpio(*c.TipoTarjeta, false);
  EXPECT_EQ(c.Nuevo, 1);
}

class TarjetaDbTest : public CatalogueDbTest {};

TEST_F(TarjetaDbTest, CardAndTypeReadTheirColumns) {
  // The switches are given as 'N', 's', 'S', NULL and an empty text, to cover each way a flag can
  // be stored. Only the capital 'S' is read as true.
  db.Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_DESCRIPCION, "
          "FIDE_TT_CTA_CONTABLE, FIDE_TT_OBSERVACIONES, FIDE_TT_PUNTOS_ACUM, "
          "FIDE_TT_IMPORTE_ACUM, FIDE_TT_IMP_MIN_VENTA, FIDE_TT_TODOS_ART, FIDE_TT_PUNTOS_META, "
          "FIDE_TT_CANJE_DTO, FIDE_TT_PUNTOS_DTO, FIDE_TT_IMP_DTO, FIDE_TT_CANJE_ART, "
          "FIDE_TT_SUP_SALDO_CANJE, FIDE_TT_EQUIV_PUNTOS, FIDE_TT_EQUIV_IMPORTE, "
          "FIDE_TT_TODOS_ART_CANJ, FIDE_TT_APLI_COSTE_ART, FIDE_TT_EQUIV_COSTE_PTOS, "
          "FIDE_TT_EQUIV_COSTE_IMP, FIDE_TT_SINCRONIZADO) VALUES (3, 'Oro', '438', 'obs', 2, "
          "10.5, 20, 'N', 500, 's', 100, 5.5, 'S', NULL, 10, 1.5, 'S', '', 30, 2.5, 'S')");
  // Only the key is given, so this row shows how a type with no other data loads.
  db.Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_) VALUES (4)");
  struct Cli {
    int cliente;
    const char* numero;
    const char* tipo;
    const char* activa;
    bool esperada;
  };
  // Four combinations of type and active mark: a type that exists with 'S', code 99 without a type
  // row and NULL, a type that exists with 'N', and no type with a small 's'. Only the first card
  // is active. The texts carry their own quotes because they are pasted into the INSERT.
  const std::vector<Cli> clientes = {{1, "'C1'", "3", "'S'", true},
                                     {2, "'C2'", "99", "NULL", false},
                                     {3, "'C3'", "4", "'N'", false},
                                     {4, "'C4'", "NULL", "'s'", false}};
  for (const auto& c : clientes) {
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, "
            "TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL, TFIDE_ACTIVA) VALUES (" +
            std::to_string(c.cliente) + ", " + c.numero + ", " + c.tipo +
            ", 120, 100, '2024-05-06 07:08:09', " + c.activa + ")");
  }
  for (const auto& c : clientes) {
    SCOPED_TRACE(c.cliente);
    TTarjetaFidelizacion t;
    t.TipoTarjeta->Codigo = 77;
    t.LeerCampos(&Abrir(
        "SELECT * FROM CLIENTE C LEFT OUTER JOIN FIDE_TIPO_TARJETA TT ON TT.FIDE_TT_TIPO_ = "
        "C.TFIDE_TIPO_ WHERE C.CLIENTE_ = " + std::to_string(c.cliente)));
    EXPECT_EQ(t.Numero, std::string("C") + std::to_string(c.cliente));
    EXPECT_EQ(t.Saldo, 120);
    EXPECT_EQ(t.SaldoConsol, 100);
    // The stored timestamp keeps its time of day, and the comparison is exact, with no tolerance.
    EXPECT_EQ(t.FechaConsol, qv::EncodeDateTime(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(t.Activa, c.esperada);
    EXPECT_EQ(t.CodigoCliente, c.cliente);
    EXPECT_EQ(t.Actualizado, 1);
    EXPECT_EQ(t.Nuevo, 0);
  }
  {
    // The joined type: its columns, flags true only on "S", NULL numbers 0.
    TTarjetaFidelizacion t;
    t.LeerCampos(&Abrir(
        "SELECT * FROM CLIENTE C LEFT OUTER JOIN FIDE_TIPO_TARJETA TT ON TT.FIDE_TT_TIPO_ = "
        "C.TFIDE_TIPO_ WHERE C.CLIENTE_ = 1"));
    const TTipoTarjetaFidelizacion& tt = *t.TipoTarjeta;
    EXPECT_EQ(tt.Codigo, 3);
    EXPECT_EQ(tt.Descripcion, "Oro");
    EXPECT_EQ(tt.CtaContable, "438");
    EXPECT_EQ(tt.Observaciones, "obs");
    EXPECT_EQ(tt.PuntosAcum, 2);
    EXPECT_EQ(tt.ImporteAcum, 10.5);
    EXPECT_EQ(tt.ImpMinVenta, 20);
    EXPECT_FALSE(tt.TodosArt);
    EXPECT_EQ(tt.PuntosMeta, 500);
    EXPECT_FALSE(tt.CanjeDto);  // 's'
    EXPECT_EQ(tt.PuntosDto, 100);
    EXPECT_EQ(tt.ImpDto, 5.5);
    EXPECT_TRUE(tt.CanjeArt);
    EXPECT_FALSE(tt.SupSaldoCanje);  // NULL
    EXPECT_EQ(tt.EquivPuntos, 10);
    EXPECT_EQ(tt.EquivImporte, 1.5);
    EXPECT_TRUE(tt.TodosArtCanj);
    EXPECT_FALSE(tt.AplicarCosteArt);  // ''
    EXPECT_EQ(tt.EquivCostePtos, 30);
    EXPECT_EQ(tt.EquivCosteImp, 2.5);
    EXPECT_TRUE(tt.Sincronizado);
    EXPECT_EQ(tt.Actualizado, 1);
  }
  {
    // A type code naming no type row gives code 0 from the joined NULL.
    TTarjetaFidelizacion t;
    t.LeerCampos(&Abrir(
        "SELECT * FROM CLIENTE C LEFT OUTER JOIN FIDE_TIPO_TARJETA TT ON TT.FIDE_TT_TIPO_ = "
        "C.TFIDE_TIPO_ WHERE C.CLIENTE_ = 2"));
    // The customer row does hold 99, but the joined type column is present and NULL, and it has
    // the last word.
    EXPECT_EQ(t.TipoTarjeta->Codigo, 0);
    // Without the join the type keeps the customer row's code.
    TTarjetaFidelizacion s;
    s.LeerCampos(&Abrir("SELECT CLIENTE_, TFIDE_NUMERO_, TFIDE_TIPO_ FROM CLIENTE WHERE "
                        "CLIENTE_ = 2"));
    EXPECT_EQ(s.TipoTarjeta->Codigo, 99);
    EXPECT_EQ(s.Saldo, 0);
    // The active column is absent from this query, so the default true stays. The same customer
    // read with the column, where it is NULL, came out inactive in the loop above.
    EXPECT_TRUE(s.Activa);
  }
  {
    // Nulls of the type load as 0 and false; absent columns stay.
    TTipoTarjetaFidelizacion tt;
    tt.LeerCampos(&Abrir("SELECT * FROM FIDE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 4"));
    EXPECT_EQ(tt.Codigo, 4);
    EXPECT_EQ(tt.PuntosAcum, 0);
    EXPECT_EQ(tt.ImporteAcum, 0);
    EXPECT_FALSE(tt.TodosArt);
    EXPECT_FALSE(tt.CanjeArt);
    TTipoTarjetaFidelizacion parcial;
    parcial.LeerCampos(&Abrir("SELECT FIDE_TT_TIPO_ FROM FIDE_TIPO_TARJETA WHERE "
                              "FIDE_TT_TIPO_ = 3"));
    EXPECT_EQ(parcial.Codigo, 3);
    // Here the columns are not in the query at all, so both switches keep the true they had from
    // the start, even though the stored row holds 'N' for the first.
    EXPECT_TRUE(parcial.TodosArt);
    EXPECT_TRUE(parcial.CanjeArt);
  }
  {
    // A column the data layer cannot convert: what was read stays, the
    // flags stay.
    TTarjetaFidelizacion t;
    // RDB$DATABASE is Firebird's one-row system table, used here to make up a row. The number is
    // read before the balance, so C9 is kept when 'xx' fails to convert, and no exception reaches
    // the caller.
    t.LeerCampos(&Abrir("SELECT 'C9' AS TFIDE_NUMERO_, 'xx' AS TFIDE_SALDO FROM RDB$DATABASE"));
    EXPECT_EQ(t.Numero, "C9");
    EXPECT_EQ(t.Saldo, 0);
    // The flags are the only sign of the broken read: the card still counts as new and not up to
    // date.
    EXPECT_EQ(t.Nuevo, 1);
    EXPECT_EQ(t.Actualizado, 0);
  }
}

}  // namespace
}  // namespace qv::business::testing
