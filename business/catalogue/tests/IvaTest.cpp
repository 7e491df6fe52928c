/*
 * Checks the VAT types and the taxes built on them: defaults, reset, copying, reading from rows,
 * saving, loading, deleting and browsing. A tax owns two VAT objects, one for sales and one for
 * purchases, so its tests also follow what happens to those inner objects. Reading a row behaves
 * differently depending on which columns it has, and much of the checking is about what stays
 * untouched when one is missing. Small helpers set and compare the three state flags that both
 * classes inherit.
 */
#include "business/catalogue/Iva.h"

#include <gtest/gtest.h>

#include <functional>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/testing/ScopedLocale.h"

namespace qv::business::testing {
namespace {

// A new object and a reset one are not the same: the code starts at -1 but Limpiar leaves 0. Both
// count as having no VAT type when a tax is saved.
TEST(IvaTest, NewVatTypeHasCodeMinusOneAndLimpiarGivesZero) {
  TIva iva;
  EXPECT_EQ(iva.Codigo, -1);
  EXPECT_EQ(iva.Iva, 0);
  EXPECT_EQ(iva.Recargo, 0);
  iva.SetCodigo(3);
  iva.SetIva(21);
  iva.SetRecargo(5.2);
  iva.SetNuevo(0);
  iva.SetActualizado(1);
  iva.Limpiar();
  EXPECT_EQ(iva.Codigo, 0);
  EXPECT_EQ(iva.Iva, 0);
  EXPECT_EQ(iva.Recargo, 0);
  EXPECT_EQ(iva.Nuevo, 1);
  EXPECT_EQ(iva.Actualizado, 0);
}

TEST(IvaTest, KeyAndCopy) {
  TIva a;
  a.SetCodigo(4);
  a.SetIva(10);
  a.SetRecargo(1.4);
  a.SetNuevo(0);
  EXPECT_TRUE(a.GetClave().IsInteger());
  EXPECT_EQ(a.GetClave().ToInt(), 4);
  a.SetClave(Variant(9));  // the base's: ignored
  EXPECT_EQ(a.Codigo, 4);

  TIva b;
  b = a;
  EXPECT_EQ(b.Codigo, 4);
  EXPECT_EQ(b.Iva, 10);
  EXPECT_EQ(b.Recargo, 1.4);
  // The source had this flag at 0, so the 1 shows that assignment does not carry it over.
  EXPECT_EQ(b.Nuevo, 1);
}

// Two decimals at most, rounded, with trailing zeros and a bare point removed: 7.999 rounds to
// 8.00 and becomes 8%, and 5.201 becomes 5.2%. The value 0.125 is exact in binary and therefore a
// true tie, which must go up to 0.13; formatting that rounds ties to even would give 0.12. Two
// tests share the table so that the results are the same in both locales.
void ExpectDescriptions() {
  const std::vector<std::pair<double, const char*>> casos = {
      {21, "21%"}, {10.5, "10.5%"}, {0, "0%"}, {4.25, "4.25%"},
      {7.999, "8%"}, {0.1, "0.1%"}, {100, "100%"}, {5.201, "5.2%"}, {0.125, "0.13%"},
  };
  for (const auto& [tipo, texto] : casos) {
    TIva iva;
    iva.SetIva(tipo);
    EXPECT_EQ(iva.GetDescripcion(), texto) << tipo;
  }
}

TEST(IvaTest, DescriptionIsTheRateWithAtMostTwoDecimals) { ExpectDescriptions(); }

TEST(IvaTest, DescriptionKeepsThePointUnderASpanishLocale) {
  // Spanish formatting uses a decimal comma, so a description built with locale-dependent
  // formatting would give 10,5% here.
  QV_UNDER_SPANISH_LOCALE();
  ExpectDescriptions();
}

using IvaDbTest = CatalogueDbTest;

// The four readers on an article-like row that selects IVA four times: the
// data layer numbers the repeated IVA/REC columns IVA1..IVA3, REC1..REC3.
TEST_F(IvaDbTest, EachReaderTakesItsOwnCopyOfTheRateColumns) {
  db.Exec("INSERT INTO IVA VALUES (1, 21, 5.2)");
  db.Exec("INSERT INTO IVA VALUES (2, 10, 1.4)");
  db.Exec("INSERT INTO IVA VALUES (3, 4, 0.5)");
  db.Exec("INSERT INTO IVA VALUES (4, 0, 0)");
  // Each joined VAT type has its own rate and surcharge, so a reader that took the wrong numbered
  // column would be noticed: the purchase reader must give 10, not the 21 of the first type.
  auto& fila = Abrir(
      "SELECT A.IVA_, A.IVA, A.REC, B.IVA_ AS IVACOMPRA_, B.IVA, B.REC, "
      "C.IVA_ AS IVACOMPRA_TASA_, C.IVA, C.REC, D.IVA_ AS IVAVENTA_TASA_, D.IVA, D.REC "
      "FROM IVA A, IVA B, IVA C, IVA D "
      "WHERE A.IVA_ = 1 AND B.IVA_ = 2 AND C.IVA_ = 3 AND D.IVA_ = 4");
  // The readers are separate methods, so each case wraps its call in a function, and the name
  // identifies the case in a failure message.
  struct Caso {
    const char* lector;
    std::function<void(TIva&)> leer;
    int32_t codigo;
    double iva;
    double rec;
  };
  const std::vector<Caso> casos = {
      {"LeerCampos", [&](TIva& i) { i.LeerCampos(&fila); }, 1, 21, 5.2},
      {"LeerCamposCompra", [&](TIva& i) { i.LeerCamposCompra(&fila); }, 2, 10, 1.4},
      {"LeerCamposCompraTasa", [&](TIva& i) { i.LeerCamposCompraTasa(&fila); }, 3, 4, 0.5},
      {"LeerCamposVentaTasa", [&](TIva& i) { i.LeerCamposVentaTasa(&fila); }, 4, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lector);
    TIva iva;
    // Needed for the last case, whose rates are 0. A new object already has 0 there, so a reader
    // that skipped the columns would otherwise pass.
    iva.SetIva(99);
    iva.SetRecargo(99);
    c.leer(iva);
    EXPECT_EQ(iva.Codigo, c.codigo);
    EXPECT_DOUBLE_EQ(iva.Iva, c.iva);
    EXPECT_DOUBLE_EQ(iva.Recargo, c.rec);
    EXPECT_EQ(iva.Nuevo, 0);
    EXPECT_EQ(iva.Modificado, 0);
    EXPECT_EQ(iva.Actualizado, 1);
  }
}

TEST_F(IvaDbTest, MissingColumnsAndNullCodes) {
  db.Exec("INSERT INTO IVA VALUES (7, 21, 5.2)");
  // Without rate and surcharge only the code changes.
  TIva soloCodigo;
  soloCodigo.SetIva(3);
  soloCodigo.SetRecargo(1);
  // The column is requested in lower case and must still be recognised as the code.
  soloCodigo.LeerCampos(&Abrir("SELECT iva_ FROM IVA"));
  EXPECT_EQ(soloCodigo.Codigo, 7);
  EXPECT_EQ(soloCodigo.Iva, 3);
  EXPECT_EQ(soloCodigo.Recargo, 1);

  // The tax readers' code is optional; the other two need theirs.
  auto& sinCodigos = Abrir("SELECT IVA, REC, IVA AS IVA1, IVA AS IVA2, IVA AS IVA3 FROM IVA");
  TIva ventaTasa;
  ventaTasa.SetCodigo(5);
  ventaTasa.LeerCamposVentaTasa(&sinCodigos);
  EXPECT_EQ(ventaTasa.Codigo, 5);
  EXPECT_EQ(ventaTasa.Iva, 21);
  TIva compraTasa;
  compraTasa.LeerCamposCompraTasa(&sinCodigos);
  // The code stays at its starting value, yet the object is still marked as read.
  EXPECT_EQ(compraTasa.Codigo, -1);
  EXPECT_EQ(compraTasa.Actualizado, 1);
  TIva venta;
  EXPECT_THROW(venta.LeerCampos(&sinCodigos), qv::Exception);
  TIva compra;
  EXPECT_THROW(compra.LeerCamposCompra(&sinCodigos), qv::Exception);

  // A NULL code (no VAT type) reads as 0.
  auto& nulos = Abrir(
      "SELECT CAST(NULL AS INTEGER) AS IVACOMPRA_, CAST(NULL AS INTEGER) AS IVAVENTA_TASA_ "
      "FROM RDB$DATABASE");
  // A new object has code -1, so the 0 below shows that the NULL was read and not ignored.
  TIva nulo;
  nulo.LeerCamposCompra(&nulos);
  EXPECT_EQ(nulo.Codigo, 0);
  TIva nuloTasa;
  nuloTasa.LeerCamposVentaTasa(&nulos);
  EXPECT_EQ(nuloTasa.Codigo, 0);
}

// Takes the common base class so that it serves VAT types and taxes alike. The order is new,
// modified, up to date, the same in every call.
void ExpectFlags(const TObjetoGestion& o, int nuevo, int modificado, int actualizado) {
  EXPECT_EQ(o.Nuevo, nuevo);
  EXPECT_EQ(o.Modificado, modificado);
  EXPECT_EQ(o.Actualizado, actualizado);
}

// Raises all three flags, so that an operation which forgets to clear one of them is caught.
void Ensuciar(TObjetoGestion& o) {
  o.SetNuevo(1);
  o.SetModificado(1);
  o.SetActualizado(1);
}

// The rates are 0 because only the codes matter to the search for a free one.
void InsertarIvas(qv::testing::ErpTestDb& db, const std::vector<int>& codigos) {
  for (int c : codigos) {
    db.Exec("INSERT INTO IVA VALUES (" + std::to_string(c) + ", 0, 0)");
  }
}

// Both ends are included, so 1 to 98 gives 98 codes. If the end is below the start the result is
// empty.
std::vector<int> Rango(int desde, int hasta) {
  std::vector<int> v;
  for (int i = desde; i <= hasta; ++i) v.push_back(i);
  return v;
}

// VAT codes run from 1 to 99; a full range is an error, never a code that
// is taken.
TEST_F(IvaDbTest, NewVatCodeIsTheFirstGapFromOneUpTo99) {
  // One set of stored codes and the first free one expected.
  struct Caso {
    const char* nombre;
    std::vector<int> codigos;
    int esperado;  // 0: no free code
  };
  // The code 100 lies outside the range and must not hide the gap at 99. Taking the highest code
  // plus one would give 101.
  std::vector<int> hasta98ycien = Rango(1, 98);
  hasta98ycien.push_back(100);
  // Codes below 1 are ignored, so -2, 0, 1, 2 leads to 3, and a gap at the start counts, so 2, 3
  // leads to 1.
  const std::vector<Caso> casos = {
      {"vacia", {}, 1},
      {"solo cero", {0}, 1},
      {"negativos y cero", {-2, 0, 1, 2}, 3},
      {"hueco", {1, 2, 4}, 3},
      {"sin el uno", {2, 3}, 1},
      {"1 a 98", Rango(1, 98), 99},
      {"1 a 98 y 100", hasta98ycien, 99},
      {"1 a 99", Rango(1, 99), 0},
      {"1 a 120", Rango(1, 120), 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The cases share one database, so each must begin with an empty table.
    db.Exec("DELETE FROM IVA");
    InsertarIvas(db, c.codigos);
    auto q = db.NewQuery();
    TIva iva;
    // A value that no case expects, used to show that NuevoCodigo returns the code without storing
    // it in the object.
    iva.SetCodigo(42);
    if (c.esperado == 0) {
      // Caught by hand because the message is checked too, not just the exception type.
      try {
        iva.NuevoCodigo(q.get());
        ADD_FAILURE() << "a code was given on a full range";
      } catch (const qv::Exception& e) {
        EXPECT_EQ(e.Message(), "No hay ningún código libre en IVA");
      }
    } else {
      const Variant v = iva.NuevoCodigo(q.get());
      ASSERT_TRUE(v.IsInteger());
      EXPECT_EQ(v.ToInt(), c.esperado);
    }
    // Holds on both paths: even after the exception, the object keeps its code and the query has
    // been closed.
    EXPECT_EQ(iva.Codigo, 42);
    EXPECT_FALSE(q->Active());
  }
}

// Follows one VAT type through its whole life. The code is the only link between objects and row,
// so each fresh object sets just that before loading.
TEST_F(IvaDbTest, VatTypeSavesLoadsUpdatesAndDeletesByItsCode) {
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  TIva iva;
  iva.SetCodigo(3);
  iva.SetIva(10.5);
  iva.SetRecargo(1.4);
  Ensuciar(iva);
  EXPECT_EQ(iva.Save(sql.get()), 1);
  ExpectFlags(iva, 0, 0, 0);
  EXPECT_THROW(iva.Save(sql.get()), qv::Exception);  // code taken

  TIva leida;
  leida.SetCodigo(3);
  leida.SetNuevo(1);
  leida.SetModificado(1);
  EXPECT_EQ(leida.Consulta(q.get()), 1);
  EXPECT_DOUBLE_EQ(leida.Iva, 10.5);
  EXPECT_DOUBLE_EQ(leida.Recargo, 1.4);
  ExpectFlags(leida, 0, 0, 1);
  EXPECT_FALSE(q->Active());

  leida.SetIva(21);
  leida.SetRecargo(5.2);
  EXPECT_EQ(leida.Update(sql.get()), 1);
  // The load had set the last flag to 1 and Update clears it, unlike the extras group, whose
  // Update leaves it at 1.
  ExpectFlags(leida, 0, 0, 0);
  TIva otra;
  otra.SetCodigo(3);
  ASSERT_EQ(otra.Consulta(q.get()), 1);
  EXPECT_DOUBLE_EQ(otra.Iva, 21);
  EXPECT_DOUBLE_EQ(otra.Recargo, 5.2);

  // No row has this code. Loading returns 0 and leaves the rate and the flags as they were, and
  // updating or deleting also returns 0 without throwing.
  TIva ausente;
  ausente.SetCodigo(9);
  ausente.SetIva(7);
  ausente.SetNuevo(1);
  ausente.SetModificado(1);
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(ausente.Iva, 7);
  ExpectFlags(ausente, 1, 1, 0);
  EXPECT_EQ(ausente.Update(sql.get()), 0);
  EXPECT_EQ(ausente.Eliminar(sql.get()), 0);

  EXPECT_TRUE(otra.Existe(q.get()));
  EXPECT_EQ(otra.Eliminar(sql.get()), 1);
  ExpectFlags(otra, 0, 0, 1);
  EXPECT_EQ(db.Count("IVA"), 0);
}

TEST_F(IvaDbTest, VatWritesLetDatabaseFailuresThrough) {
  // Dropping the table makes every operation below fail in the database, which shows that none of
  // them turns an error into a 0 result.
  db.Exec("DROP TABLE IVA");
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  TIva iva;
  iva.SetCodigo(1);
  EXPECT_THROW(iva.Save(sql.get()), qv::Exception);
  EXPECT_THROW(iva.Update(sql.get()), qv::Exception);
  EXPECT_THROW(iva.Eliminar(sql.get()), qv::Exception);
  EXPECT_THROW(iva.Consulta(q.get()), qv::Exception);
  EXPECT_THROW(iva.NuevoCodigo(q.get()), qv::Exception);
}

// The moves over a browse dataset take only the code; BuscarPrimero reads
// the whole row.
TEST_F(IvaDbTest, BrowseMovesTakeTheCodeOnly) {
  db.Exec("INSERT INTO IVA VALUES (2, 4, 0.5)");
  db.Exec("INSERT INTO IVA VALUES (5, 10, 1.4)");
  db.Exec("INSERT INTO IVA VALUES (8, 21, 5.2)");
  auto& lista = Abrir("SELECT * FROM IVA ORDER BY IVA_");
  TIva iva;
  iva.DataSetNavegacion = &lista;
  EXPECT_TRUE(iva.Primero());
  EXPECT_EQ(iva.Codigo, 2);
  // The row's rate is 4, so the 0 confirms that the move took nothing but the code.
  EXPECT_EQ(iva.Iva, 0);
  EXPECT_TRUE(iva.Siguiente());
  EXPECT_EQ(iva.Codigo, 5);
  EXPECT_TRUE(iva.Siguiente());
  EXPECT_EQ(iva.Codigo, 8);
  EXPECT_TRUE(iva.Siguiente());  // at the last row the code stays
  EXPECT_EQ(iva.Codigo, 8);
  // The failed step forward did not go beyond the end as far as the caller can tell: stepping back
  // from 8 gives 5.
  EXPECT_TRUE(iva.Anterior());
  EXPECT_EQ(iva.Codigo, 5);
  EXPECT_TRUE(iva.Ultimo());
  EXPECT_EQ(iva.Codigo, 8);
  EXPECT_EQ(iva.Iva, 0);
  // A move does not count as a load, so the object is not marked as up to date until BuscarPrimero
  // reads the row.
  EXPECT_EQ(iva.Actualizado, 0);
  EXPECT_TRUE(iva.BuscarPrimero());
  EXPECT_EQ(iva.Codigo, 2);
  EXPECT_DOUBLE_EQ(iva.Iva, 4);
  EXPECT_EQ(iva.Actualizado, 1);

  // On an empty dataset the moves report failure and the code stays at -1.
  auto& vacia = Abrir("SELECT * FROM IVA WHERE IVA_ < 0");
  TIva sinFilas;
  sinFilas.DataSetNavegacion = &vacia;
  EXPECT_FALSE(sinFilas.Primero());
  EXPECT_FALSE(sinFilas.Ultimo());
  EXPECT_FALSE(sinFilas.BuscarPrimero());
  EXPECT_EQ(sinFilas.Codigo, -1);
}

TEST(TasaTest, NewTaxOwnsTwoNewVatTypesAndLimpiarResetsThem) {
  TTasa t;
  EXPECT_EQ(t.Codigo, 0);
  EXPECT_EQ(t.Nombre, "");
  EXPECT_EQ(t.Porcentaje, 0);
  EXPECT_EQ(t.Importe, 0);
  EXPECT_FALSE(t.Incluida);
  EXPECT_EQ(t.CtaConVenta, "");
  EXPECT_EQ(t.CtaConCompra, "");
  ASSERT_NE(t.IvaVenta, nullptr);
  ASSERT_NE(t.IvaCompra, nullptr);
  EXPECT_NE(t.IvaVenta.get(), t.IvaCompra.get());
  EXPECT_EQ(t.IvaVenta->Codigo, -1);
  EXPECT_EQ(t.IvaCompra->Codigo, -1);

  t.SetCodigo(2);
  t.SetNombre("Ecotasa");
  t.Porcentaje = 3;
  t.SetImporte(0.5);
  t.SetIncluida(true);
  t.CtaConVenta = "475";
  t.CtaConCompra = "472";
  t.IvaVenta->SetCodigo(1);
  t.IvaVenta->SetIva(21);
  t.IvaCompra->SetCodigo(2);
  t.SetNuevo(0);
  t.SetActualizado(1);
  // Remembered to show that the reset works on the existing VAT object and does not replace it, so
  // pointers to it remain valid.
  TIva* venta = t.IvaVenta.get();
  t.Limpiar();
  EXPECT_EQ(t.Codigo, 0);
  EXPECT_EQ(t.Nombre, "");
  EXPECT_EQ(t.Porcentaje, 0);
  EXPECT_EQ(t.Importe, 0);
  EXPECT_FALSE(t.Incluida);
  EXPECT_EQ(t.CtaConVenta, "");
  EXPECT_EQ(t.CtaConCompra, "");
  EXPECT_EQ(t.IvaVenta.get(), venta);
  // The inner VAT types are reset in the same way as separate ones, so they end at 0 and not at
  // the initial -1.
  EXPECT_EQ(t.IvaVenta->Codigo, 0);
  EXPECT_EQ(t.IvaVenta->Iva, 0);
  EXPECT_EQ(t.IvaCompra->Codigo, 0);
  EXPECT_EQ(t.Nuevo, 1);
  EXPECT_EQ(t.Actualizado, 0);
}

TEST(TasaTest, KeyDescriptionAndDeepCopy) {
  TTasa a;
  // The key may arrive as text and is converted to a number. A VAT type, by contrast, ignores
  // SetClave.
  a.SetClave(Variant("12"));
  EXPECT_EQ(a.Codigo, 12);
  EXPECT_TRUE(a.GetClave().IsInteger());
  EXPECT_EQ(a.GetClave().ToInt(), 12);
  a.SetNombre("Ecotasa");
  EXPECT_EQ(a.GetDescripcion(), "Ecotasa");
  a.Porcentaje = 2;
  a.SetImporte(0.3);
  a.SetIncluida(true);
  a.CtaConVenta = "475";
  a.CtaConCompra = "472";
  a.IvaVenta->SetCodigo(1);
  a.IvaVenta->SetIva(21);
  a.IvaCompra->SetCodigo(3);
  a.IvaCompra->SetRecargo(0.5);
  a.SetNuevo(0);

  TTasa b;
  // Assignment must copy values into the target's own VAT objects, so this pointer has to be the
  // same afterwards.
  TIva* propio = b.IvaVenta.get();
  b = a;
  EXPECT_EQ(b.Codigo, 12);
  EXPECT_EQ(b.Nombre, "Ecotasa");
  EXPECT_EQ(b.Porcentaje, 2);
  EXPECT_EQ(b.Importe, 0.3);
  EXPECT_TRUE(b.Incluida);
  EXPECT_EQ(b.CtaConVenta, "475");
  EXPECT_EQ(b.CtaConCompra, "472");
  EXPECT_EQ(b.IvaVenta.get(), propio);
  EXPECT_EQ(b.IvaVenta->Codigo, 1);
  EXPECT_EQ(b.IvaVenta->Iva, 21);
  EXPECT_EQ(b.IvaCompra->Codigo, 3);
  EXPECT_EQ(b.IvaCompra->Recargo, 0.5);
  EXPECT_EQ(b.Nuevo, 1);
  // Changing the source after the copy shows that the two taxes share no VAT object.
  a.IvaVenta->SetIva(4);
  EXPECT_EQ(b.IvaVenta->Iva, 21);
}

using TasaDbTest = CatalogueDbTest;

TEST_F(TasaDbTest, PlainRowSetsTheVatCodesButNotTheirRates) {
  // The values go in by column position: code, name, sales VAT, purchase VAT, percentage, amount,
  // included mark, sales account and purchase account.
  db.Exec("INSERT INTO TASAS VALUES (1, 'Ecotasa', 2, NULL, 1.5, 0.25, 'S', '475', '472')");
  TTasa t;
  // These rates have no column in the plain row, so they must survive even though the VAT codes
  // beside them change.
  t.IvaVenta->SetIva(21);
  t.IvaCompra->SetIva(10);
  t.LeerCampos(&Abrir("SELECT * FROM TASAS T WHERE T.TASA_=1"));
  EXPECT_EQ(t.Codigo, 1);
  EXPECT_EQ(t.Nombre, "Ecotasa");
  EXPECT_EQ(t.IvaVenta->Codigo, 2);
  EXPECT_EQ(t.IvaVenta->Iva, 21);
  EXPECT_EQ(t.IvaCompra->Codigo, 0);  // NULL: no VAT type
  EXPECT_EQ(t.IvaCompra->Iva, 10);
  EXPECT_EQ(t.Porcentaje, 1.5);
  EXPECT_EQ(t.Importe, 0.25);
  EXPECT_TRUE(t.Incluida);
  EXPECT_EQ(t.CtaConVenta, "475");
  EXPECT_EQ(t.CtaConCompra, "472");
  EXPECT_EQ(t.Nuevo, 0);
  EXPECT_EQ(t.Modificado, 0);
  EXPECT_EQ(t.Actualizado, 1);
}

TEST_F(TasaDbTest, IncludedIsTrueExactlyForS) {
  const std::vector<std::pair<const char*, bool>> casos = {
      {"'S'", true}, {"'N'", false}, {"'s'", false}, {"''", false}, {"NULL", false}};
  int codigo = 0;
  for (const auto& [valor, incluida] : casos) {
    ++codigo;
    db.Exec("INSERT INTO TASAS (TASA_, TASA_INCLUIDA) VALUES (" + std::to_string(codigo) + ", " +
            valor + ")");
    TTasa t;
    // Starts from the opposite of the expected result, so a reader that left the field alone would
    // fail in each case.
    t.SetIncluida(!incluida);
    t.LeerCampos(&Abrir("SELECT * FROM TASAS WHERE TASA_ = " + std::to_string(codigo)));
    EXPECT_EQ(t.Incluida, incluida) << valor;
  }
}

TEST_F(TasaDbTest, JoinedRowGivesTheTaxVatRatesAndMissingColumnsStay) {
  db.Exec("INSERT INTO IVA VALUES (1, 21, 5.2)");
  db.Exec("INSERT INTO IVA VALUES (2, 10, 1.4)");
  db.Exec("INSERT INTO IVA VALUES (3, 4, 0.5)");
  db.Exec("INSERT INTO TASAS VALUES (8, 'Eco', 3, 2, 0, 1.1, 'N', NULL, NULL)");
  // As an article's full row: its sales VAT, its purchase VAT, the tax's
  // purchase VAT, the tax's sales VAT.
  TTasa t;
  // The four rate pairs arrive in the order article sales, article purchase, tax purchase, tax
  // sales, so the tax has to use the third and fourth. Both article types are code 1 with rate 21,
  // which would reveal a wrong choice: the expected rates are 4 for sales and 10 for purchases.
  t.LeerCampos(&Abrir(
      "SELECT T.*, AV.IVA, AV.REC, AC.IVA, AC.REC, TC.IVA, TC.REC, TV.IVA, TV.REC "
      "FROM TASAS T, IVA AV, IVA AC, IVA TC, IVA TV "
      "WHERE AV.IVA_ = 1 AND AC.IVA_ = 1 AND TC.IVA_ = T.IVACOMPRA_TASA_ "
      "AND TV.IVA_ = T.IVAVENTA_TASA_"));
  EXPECT_EQ(t.Codigo, 8);
  EXPECT_EQ(t.IvaVenta->Codigo, 3);
  EXPECT_EQ(t.IvaVenta->Iva, 4);
  EXPECT_EQ(t.IvaVenta->Recargo, 0.5);
  EXPECT_EQ(t.IvaCompra->Codigo, 2);
  EXPECT_EQ(t.IvaCompra->Iva, 10);
  EXPECT_EQ(t.IvaCompra->Recargo, 1.4);
  EXPECT_EQ(t.CtaConVenta, "");

  TTasa parcial;
  parcial.SetNombre("antes");
  parcial.SetImporte(9);
  parcial.SetIncluida(true);
  parcial.CtaConCompra = "x";
  parcial.LeerCampos(&Abrir("SELECT TASA_ FROM TASAS"));
  EXPECT_EQ(parcial.Codigo, 8);
  EXPECT_EQ(parcial.Nombre, "antes");
  EXPECT_EQ(parcial.Importe, 9);
  EXPECT_TRUE(parcial.Incluida);
  EXPECT_EQ(parcial.CtaConCompra, "x");
  // Without its code column the inner VAT type is not touched at all, so it is not marked as read
  // either.
  EXPECT_EQ(parcial.IvaVenta->Codigo, -1);
  EXPECT_EQ(parcial.IvaVenta->Actualizado, 0);

  // The code is the one column that a tax row cannot do without, as the partial read above
  // succeeded with nothing else.
  TTasa sinCodigo;
  EXPECT_THROW(sinCodigo.LeerCampos(&Abrir("SELECT NOMBRE_TASA FROM TASAS")), qv::Exception);
}

// A stored tax row in plain values. The null flags are kept apart from the codes because the test
// is about NULL being written.
struct FilaTasa {
  bool ventaNula, compraNula;
  int venta, compra;
  std::string nombre, incluida, ccventa, cccompra;
  double porcentaje, importe;
};

// Copies the row out of the query, so that the checks work on values and not on an open dataset.
FilaTasa LeerFilaTasa(qv::db::TIBQuery& q) {
  FilaTasa f;
  f.ventaNula = q.FieldByName("IVAVENTA_TASA_").IsNull();
  f.compraNula = q.FieldByName("IVACOMPRA_TASA_").IsNull();
  f.venta = q.FieldByName("IVAVENTA_TASA_").AsInteger();
  f.compra = q.FieldByName("IVACOMPRA_TASA_").AsInteger();
  f.nombre = q.FieldByName("NOMBRE_TASA").AsString();
  f.incluida = q.FieldByName("TASA_INCLUIDA").AsString();
  f.ccventa = q.FieldByName("CCVENTA_TASA").AsString();
  f.cccompra = q.FieldByName("CCCOMPRA_TASA").AsString();
  f.porcentaje = q.FieldByName("PORCENTAJE_TASA").AsFloat();
  f.importe = q.FieldByName("IMPORTE_TASA").AsFloat();
  return f;
}

// A VAT code of 0 or below (never set: -1; reset: 0) is written as NULL.
TEST_F(TasaDbTest, SaveAndUpdateWriteNullForMissingVatTypes) {
  auto sql = db.NewSQL();
  TTasa nueva;
  nueva.SetCodigo(1);
  nueva.SetNombre("Ecotasa");
  nueva.SetImporte(0.25);
  Ensuciar(nueva);
  EXPECT_EQ(nueva.Save(sql.get()), 1);
  ExpectFlags(nueva, 0, 0, 0);
  // The VAT types were never set here, so both codes are -1; the reset case, with code 0, is
  // covered by the update below.
  FilaTasa f = LeerFilaTasa(Abrir("SELECT * FROM TASAS WHERE TASA_ = 1"));
  EXPECT_TRUE(f.ventaNula);
  EXPECT_TRUE(f.compraNula);
  EXPECT_EQ(f.nombre, "Ecotasa");
  EXPECT_EQ(f.incluida, "N");
  EXPECT_DOUBLE_EQ(f.importe, 0.25);
  EXPECT_EQ(f.ccventa, "");  // plain texts go in as they are
  EXPECT_THROW(nueva.Save(sql.get()), qv::Exception);

  nueva.IvaVenta->SetCodigo(3);
  // Gives the purchase type code 0, the second value that has to be written as NULL, while the
  // sales type gets a real code.
  nueva.IvaCompra->Limpiar();
  nueva.Porcentaje = 2.5;
  nueva.SetIncluida(true);
  nueva.CtaConVenta = "475";
  nueva.CtaConCompra = "472";
  nueva.SetNombre("Eco");
  Ensuciar(nueva);
  EXPECT_EQ(nueva.Update(sql.get()), 1);
  ExpectFlags(nueva, 0, 0, 0);
  f = LeerFilaTasa(Abrir("SELECT * FROM TASAS WHERE TASA_ = 1"));
  EXPECT_FALSE(f.ventaNula);
  EXPECT_EQ(f.venta, 3);
  EXPECT_TRUE(f.compraNula);
  EXPECT_EQ(f.nombre, "Eco");
  EXPECT_EQ(f.incluida, "S");
  EXPECT_DOUBLE_EQ(f.porcentaje, 2.5);
  EXPECT_EQ(f.ccventa, "475");
  EXPECT_EQ(f.cccompra, "472");

  TTasa ausente;
  ausente.SetCodigo(2);
  // Updating a tax that is not stored returns 0 and does not insert it, so the table still has one
  // row.
  EXPECT_EQ(ausente.Update(sql.get()), 0);
  EXPECT_EQ(db.Count("TASAS"), 1);
}

TEST_F(TasaDbTest, LoadTakesTheVatCodesNotTheRatesAndDeleteSetsActualizado) {
  db.Exec("INSERT INTO TASAS VALUES (4, 'Eco', 2, NULL, 1.5, 0.25, 'S', '475', '472')");
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TTasa t;
  t.SetCodigo(4);
  t.IvaVenta->SetIva(21);
  // The stored purchase VAT is NULL, so this 7 has to become 0, while the rate set on the next
  // line stays because the load brings no rates.
  t.IvaCompra->SetCodigo(7);
  t.IvaCompra->SetIva(10);
  t.SetNuevo(1);
  t.SetModificado(1);
  EXPECT_EQ(t.Consulta(q.get()), 1);
  EXPECT_FALSE(q->Active());
  ExpectFlags(t, 0, 0, 1);
  EXPECT_EQ(t.Nombre, "Eco");
  EXPECT_EQ(t.IvaVenta->Codigo, 2);
  EXPECT_EQ(t.IvaVenta->Iva, 21);
  EXPECT_EQ(t.IvaCompra->Codigo, 0);
  EXPECT_EQ(t.IvaCompra->Iva, 10);
  EXPECT_TRUE(t.Incluida);
  EXPECT_EQ(t.CtaConCompra, "472");

  TTasa ausente;
  ausente.SetCodigo(5);
  ausente.SetNombre("sin tocar");
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(ausente.Nombre, "sin tocar");
  // The flags are those of a new object, since a load that finds nothing changes none of them.
  ExpectFlags(ausente, 1, 0, 0);
  EXPECT_EQ(ausente.Eliminar(sql.get()), 0);

  // The next free tax code comes from the base scan: the first gap, 1.
  TTasa nueva;
  EXPECT_EQ(nueva.NuevoCodigo(q.get()).ToInt(), 1);

  EXPECT_EQ(t.Eliminar(sql.get()), 1);
  ExpectFlags(t, 0, 0, 1);
  EXPECT_EQ(db.Count("TASAS"), 0);
}

}  // namespace
}  // namespace qv::business::testing
