// The incoming stock document: defaults, the type accessors and its copy,
// which differs from the outgoing one in what it leaves alone.
#include "business/documents/EntradaAlmacen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/Texto.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"
#include "business/catalogue/Articulo.h"
#include "business/treasury/Comun.h"
#include "business/treasury/MovimientoCartera.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business {
namespace {

// Exercises the incoming stock document first in memory, then against a test database. The
// in-memory tests cover defaults, setters, copy assignment and ownership, with lines whose
// pointers are handed to the document's list. The fixture holds one document, receipt 40 of series
// 2, which tests store, reorder, delete and load. Results are read back mainly with plain selects
// on the same transaction, not through the document's own loading code. Those selects spell out
// type 10, series 2 and number 40, so a change to the fixture's document must be repeated in them.
TLineaAlmacen* NuevaLinea(TEntradaAlmacen& doc, const std::string& concepto, const std::string& texto) {
  auto* l = new TLineaAlmacen();
  l->EntradaAlmacen = &doc;
  l->CONCEPTO = concepto;
  auto* t = new TTexto();
  t->TEXTO = texto;
  t->Conjunto = l->Textos.get();
  l->Textos->Lista.Add(t);
  doc.Lineas.Add(l);
  return l;
}

TEST(EntradaAlmacenTest, NewDocumentHasTheDefaults) {
  // The clock is read before and after construction, so FECHA only has to fall between the two
  // readings and no fixed time is needed.
  const TDateTime antes = qv::Now();
  TEntradaAlmacen d;
  EXPECT_EQ(d.NombreClase, "TEntradaAlmacen");
  EXPECT_FALSE(d.COBRADO);
  EXPECT_TRUE(d.MueveStock);
  EXPECT_TRUE(d.EsAlbaran);
  EXPECT_TRUE(d.Nuevo);
  EXPECT_EQ(d.NUMBULTOS, 1);
  EXPECT_GE(d.FECHA, antes);
  EXPECT_LE(d.FECHA, qv::Now());
  EXPECT_TRUE(d.Almacen && d.Proveedor && d.Vendedor && d.IvaPortes && d.IvaImpEspecial && d.FormaPago &&
              d.Serie);
  EXPECT_EQ(d.IvaPortes->Codigo, -1);
  EXPECT_EQ(d.IvaImpEspecial->Codigo, -1);
  EXPECT_TRUE(d.Lineas.Empty() && d.Anticipos.Empty() && d.AnticiposAplicados.Empty());
  EXPECT_EQ(d.Factura, nullptr);
  // As the message gives only a position counted from 0, "amount #9" means FECHAFAC.
  const std::vector<double> ceros = {
      d.TOTALIVA,  d.TOTALRECARGO, d.IMPORTEDTO, d.PORDTO, d.PORTES, d.SUBTOTAL, d.TOTALBASE,
      d.IVAPORTES, d.RECPORTES, d.FECHAFAC, d.IMPRETENCION, d.TOTALTASAS, d.PORIMPESPECIAL,
      d.TOTALIMPESPECIAL, d.IMPIVAIMPESPECIAL, d.RECIMPESPECIAL, d.ANTICIPO, d.ANTICIPOTOTAL,
      d.TOTALIVA_TASAS, d.TOTALRECARGO_TASAS, d.BASE1, d.BASE2, d.BASE3, d.BASEEXENTA, d.IVA1,
      d.IVA2, d.IVA3, d.RECARGO1, d.RECARGO2, d.RECARGO3};
  for (size_t i = 0; i < ceros.size(); ++i) EXPECT_EQ(ceros[i], 0) << "amount #" << i;
  EXPECT_EQ(d.TIPO_ + d.NUMLINEAS + d.SERIEFAC_ + d.FACTURA_, 0);
  EXPECT_TRUE(d.NOMPROVEEDOR.empty() && d.REFERENCIA.empty() && d.OBSERVACIONES.empty() &&
              d.VENDEDOR_.empty());
}

TEST(EntradaAlmacenTest, TypeAccessorsSettersAndCaption) {
  TEntradaAlmacen d;
  d.SetTipo(kTipoPedido);
  // Pins the constant to 9, the number that the SQL literals further down use for an order.
  EXPECT_EQ(d.GetTipo(), 9);
  EXPECT_EQ(d.TIPO_, 9);
  // A TDateTime counts days, with the time in the fraction, so 45000 is a date at midnight.
  d.SetFecha(45000);
  d.SetNomProveedor("Proveedor S.A.");
  d.SetNumBultos(2);
  d.SetPorDto(5);
  d.SetPortes(6);
  d.SetObservaciones("Obs");
  d.SetAnticipo(7);
  d.SetAnticipoTotal(8);
  d.SetFinalizado(true);
  EXPECT_EQ(d.FECHA, 45000);
  EXPECT_EQ(d.NOMPROVEEDOR, "Proveedor S.A.");
  EXPECT_EQ(d.NUMBULTOS, 2);
  EXPECT_EQ(d.PORDTO, 5);
  EXPECT_EQ(d.PORTES, 6);
  EXPECT_EQ(d.OBSERVACIONES, "Obs");
  EXPECT_EQ(d.ANTICIPO, 7);
  EXPECT_EQ(d.ANTICIPOTOTAL, 8);
  EXPECT_TRUE(d.FINALIZADO);
  d.Serie->SERIE_ = 1;
  d.Numero = 25;
  // The series is padded to four digits and the number to seven. The type set above is an order,
  // yet the caption still names a receipt, so the text does not follow TIPO_.
  EXPECT_EQ(d.GetDescripcion(), "Albarán de Compra : 0001/0000025");
}

TEST(EntradaAlmacenTest, CopyKeepsItsOwnNotesAndSpecialTaxPercentage) {
  TEntradaAlmacen o;
  o.Almacen->Codigo = "A2";
  o.Proveedor->PROVEEDOR_ = "P1";
  o.Serie->SERIE_ = 4;
  o.IvaPortes->Codigo = 1;
  o.IvaImpEspecial->Codigo = 3;
  o.Vendedor->Nombre = "Luis";
  o.FormaPago->Codigo = 2;
  o.NOMPROVEEDOR = "Prov";
  o.TIPO_ = kTipoAlbaran;
  o.Numero = 8;
  o.FECHA = 45010;
  o.TOTAL = 121;
  o.TOTALBASE = 100;
  o.TOTALIVA = 21;
  o.IMPRETENCION = 1;
  o.TOTALTASAS = 2;
  o.TOTALIVA_TASAS = 3;
  o.TOTALRECARGO_TASAS = 4;
  o.TOTALIMPESPECIAL = 5;
  o.IMPIVAIMPESPECIAL = 6;
  o.RECIMPESPECIAL = 7;
  o.REFERENCIA = "R";
  o.FACTURADO = o.FINALIZADO = o.STOCK = o.COBRADO = true;
  // From here down to the added advance come the values that the assignment must not carry over.
  o.OBSERVACIONES = "del origen";
  o.PORIMPESPECIAL = 9;
  o.ANTICIPO = 10;
  o.ANTICIPOTOTAL = 11;
  o.SERIEFAC_ = 1;
  o.FACTURA_ = 2;
  o.FECHAFAC = 45011;
  o.Anticipos.Add(new TVtoAnticipoPago());
  NuevaLinea(o, "l1", "texto");

  // Declared before the target, so it is destroyed after it and the target's pointer to it stays
  // valid throughout.
  TFacturaEntradaAlmacen factura;
  TEntradaAlmacen d;
  // The target starts with values that are neither the source's nor the defaults. PORIMPESPECIAL,
  // for instance, is 1 here, 9 in the source and 0 in a new document, so a kept value cannot be
  // confused with a copied or a reset one.
  d.OBSERVACIONES = "del destino";
  d.PORIMPESPECIAL = 1;
  d.Factura = &factura;
  d = o;

  EXPECT_EQ(d.Almacen->Codigo, "A2");
  EXPECT_EQ(d.Proveedor->PROVEEDOR_, "P1");
  // Equal codes in different objects: the target keeps a supplier of its own and does not share
  // the source's.
  EXPECT_NE(d.Proveedor.get(), o.Proveedor.get());
  EXPECT_EQ(d.Serie->SERIE_, 4);
  EXPECT_EQ(d.IvaPortes->Codigo, 1);
  EXPECT_EQ(d.IvaImpEspecial->Codigo, 3);
  EXPECT_EQ(d.Vendedor->Nombre, "Luis");
  EXPECT_EQ(d.FormaPago->Codigo, 2);
  EXPECT_EQ(d.NOMPROVEEDOR, "Prov");
  EXPECT_EQ(d.GetTipo(), 10);
  EXPECT_EQ(d.Numero, 8);
  EXPECT_EQ(d.FECHA, 45010);
  EXPECT_EQ(d.TOTAL, 121);
  EXPECT_EQ(d.TOTALBASE, 100);
  EXPECT_EQ(d.TOTALIVA, 21);
  EXPECT_EQ(d.IMPRETENCION, 1);
  EXPECT_EQ(d.TOTALTASAS, 2);
  EXPECT_EQ(d.TOTALIVA_TASAS, 3);
  EXPECT_EQ(d.TOTALRECARGO_TASAS, 4);
  EXPECT_EQ(d.TOTALIMPESPECIAL, 5);
  EXPECT_EQ(d.IMPIVAIMPESPECIAL, 6);
  EXPECT_EQ(d.RECIMPESPECIAL, 7);
  EXPECT_EQ(d.REFERENCIA, "R");
  EXPECT_TRUE(d.FACTURADO && d.FINALIZADO && d.STOCK && d.COBRADO);
  // Kept from before the copy.
  EXPECT_EQ(d.OBSERVACIONES, "del destino");
  EXPECT_EQ(d.PORIMPESPECIAL, 1);
  // The source holds 10 and 11 here. The amounts stay at 0, in step with the list of advances,
  // which is not copied either.
  EXPECT_EQ(d.ANTICIPO, 0);
  EXPECT_EQ(d.ANTICIPOTOTAL, 0);
  EXPECT_EQ(d.SERIEFAC_ + d.FACTURA_, 0);
  EXPECT_EQ(d.FECHAFAC, 0);
  EXPECT_EQ(d.Factura, &factura);
  EXPECT_TRUE(d.Anticipos.Empty());
  // Lines: new objects that belong to the target on the purchase side.
  ASSERT_EQ(d.Lineas.Count(), 1);
  EXPECT_NE(d.Lineas[0], o.Lineas[0]);
  EXPECT_EQ(d.Lineas[0]->EntradaAlmacen, &d);
  EXPECT_EQ(d.Lineas[0]->SalidaAlmacen, nullptr);
  o.LimpiarLineas();
  // The source's lines are gone by now, so the text can only be read if the copied line has a text
  // object of its own.
  EXPECT_EQ(d.Lineas[0]->Textos->Lista[0]->TEXTO, "texto");
  // Clears the link so that the target's destructor finds no invoice attached.
  d.Factura = nullptr;
}

// The rest of the header that the copy takes, each member with its own
// value so that a member left out or crossed with another shows.
TEST(EntradaAlmacenTest, CopyTakesEveryListedHeaderField) {
  const std::vector<std::pair<const char*, double TEntradaAlmacen::*>> importes = {
      {"BASE1", &TEntradaAlmacen::BASE1},         {"BASE2", &TEntradaAlmacen::BASE2},
      {"BASE3", &TEntradaAlmacen::BASE3},         {"BASEEXENTA", &TEntradaAlmacen::BASEEXENTA},
      {"TOTALRECARGO", &TEntradaAlmacen::TOTALRECARGO}, {"IMPORTEDTO", &TEntradaAlmacen::IMPORTEDTO},
      {"IVA1", &TEntradaAlmacen::IVA1},           {"IVA2", &TEntradaAlmacen::IVA2},
      {"IVA3", &TEntradaAlmacen::IVA3},           {"PORDTO", &TEntradaAlmacen::PORDTO},
      {"PORTES", &TEntradaAlmacen::PORTES},       {"IVAPORTES", &TEntradaAlmacen::IVAPORTES},
      {"RECPORTES", &TEntradaAlmacen::RECPORTES}, {"RECARGO1", &TEntradaAlmacen::RECARGO1},
      {"RECARGO2", &TEntradaAlmacen::RECARGO2},   {"RECARGO3", &TEntradaAlmacen::RECARGO3},
      {"SUBTOTAL", &TEntradaAlmacen::SUBTOTAL},
  };
  TEntradaAlmacen o;
  double valor = 1;
  // Numbers the 17 rows from 1 in table order, so PORTES gets 11. The 31 and 32 given below lie
  // outside that range, so a mix-up with those two shows as well.
  for (const auto& [nombre, campo] : importes) o.*campo = valor++;
  o.IMPORTERECFINANCIERO = 31;
  o.PORRECFINANCIERO = 32;
  o.VENDEDOR_ = "V9";
  o.NUMBULTOS = 5;
  o.NUMLINEAS = 6;
  // The handlers add different amounts, 1 and 10. One call through each copied handler gives 11,
  // while the same handler copied into both places would give 2 or 20.
  int avisos = 0;
  o.OnCambio = [&avisos](void*) { ++avisos; };
  o.OnAntesCalcular = [&avisos](void*) { avisos += 10; };
  // Left alone by the copy.
  o.ENVIADO_EMAIL = true;
  o.Nuevo = false;
  o.Modificado = true;
  o.Firma = std::make_unique<std::vector<uint8_t>>(2, uint8_t{5});

  TEntradaAlmacen d;
  d = o;
  valor = 1;
  for (const auto& [nombre, campo] : importes) EXPECT_EQ(d.*campo, valor++) << nombre;
  EXPECT_EQ(d.IMPORTERECFINANCIERO, 31);
  EXPECT_EQ(d.PORRECFINANCIERO, 32);
  EXPECT_EQ(d.VENDEDOR_, "V9");
  EXPECT_EQ(d.NUMBULTOS, 5);
  EXPECT_EQ(d.NUMLINEAS, 6);
  // Stops the test here if a handler was not copied, before the next lines call them.
  ASSERT_TRUE(d.OnCambio && d.OnAntesCalcular);
  d.OnCambio(nullptr);
  d.OnAntesCalcular(nullptr);
  EXPECT_EQ(avisos, 11);
  // The source holds the opposite of each of these values, so a match means the target kept its
  // own. In particular, the copy of a stored document still counts as new.
  EXPECT_FALSE(d.ENVIADO_EMAIL);
  EXPECT_TRUE(d.Nuevo);
  EXPECT_FALSE(d.Modificado);
  EXPECT_EQ(d.Firma, nullptr);
}

TEST(EntradaAlmacenTest, LinkedEntriesOfCopiedLinesGetShellsOfTheirOwn) {
  // Held by pointer so that it can be destroyed before the copy; as a plain local declared first,
  // it would be destroyed last.
  auto o = std::make_unique<TEntradaAlmacen>();
  TLineaAlmacen* linea = NuevaLinea(*o, "l1", "t");
  // The entry stands for a line of another document, order 11 of series 3, of which only type,
  // series and number are filled in.
  auto* entrada = new TLineaAlmacen();
  auto* cascaron = new TEntradaAlmacen();
  cascaron->SetTipo(kTipoPedido);
  cascaron->Serie->SERIE_ = 3;
  cascaron->Numero = 11;
  // An own line points back to the document that holds it, but this entry points to a document
  // allocated just for it. The test deletes neither, so it relies on the line to release them.
  entrada->EntradaAlmacen = cascaron;
  linea->Referencias.Add(entrada);

  TEntradaAlmacen d;
  d = *o;
  ASSERT_EQ(d.Lineas[0]->Referencias.Count(), 1);
  TEntradaAlmacen* copia = d.Lineas[0]->Referencias[0]->EntradaAlmacen;
  ASSERT_NE(copia, nullptr);
  EXPECT_NE(copia, cascaron);
  EXPECT_EQ(copia->GetTipo(), kTipoPedido);
  EXPECT_EQ(copia->Serie->SERIE_, 3);
  EXPECT_EQ(copia->Numero, 11);
  // The source goes first; the copy keeps its own shell.
  o.reset();
  EXPECT_EQ(d.Lineas[0]->Referencias[0]->EntradaAlmacen->Numero, 11);
}

TEST(EntradaAlmacenTest, DestroyingThroughTheBaseFreesLinesAndAdvances) {
  std::unique_ptr<TDocumento> doc = std::make_unique<TEntradaAlmacen>();
  // The list members belong to the derived class, so they are reached through this reference; it
  // must not be used after the reset below.
  auto& e = static_cast<TEntradaAlmacen&>(*doc);
  NuevaLinea(e, "a", "1");
  NuevaLinea(e, "b", "2");
  e.Anticipos.Add(new TVtoAnticipoPago());
  e.AnticiposAplicados.Add(new TVtoAnticipoPago());
  // Clears only the document's own advances. The applied ones stay in their list until the
  // destructor runs.
  e.LimpiarAnticipos();
  EXPECT_TRUE(e.Anticipos.Empty());
  EXPECT_EQ(e.AnticiposAplicados.Count(), 1);
  // An own advance points back to the document that holds it, unowned.
  auto* anticipo = new TVtoAnticipoPago();
  anticipo->Documento = &e;
  e.Anticipos.Add(anticipo);
  // Destroying the document destroys an advance that points back to it. If the advance also freed
  // its Documento, the same document would be deleted a second time.
  doc.reset();
}


// ---- stored lines, numbers and advances, against the stand-in database ----

class EntradaAlmacenDbTest : public ::testing::Test {
 protected:
  // Sets up the document by hand, number included, without asking NuevoNumero. The selects in
  // Lineas and Textos are written for exactly this type, series and number.
  EntradaAlmacenDbTest() : db(true), q(db.NewQuery()), sql(db.NewSQL()) {
    doc.SetTipo(kTipoAlbaran);
    doc.Serie->SetSerie(2);
    doc.Serie->Consulta(q.get());
    doc.Numero = 40;
    doc.Almacen->Codigo = "001";
  }

  // The document's list takes the line over, so callers use the returned pointer only to adjust
  // it. An empty text adds no text object, and such a line therefore has nothing to show in
  // Textos.
  TLineaAlmacen* Linea(const std::string& articulo, double cantidad, const std::string& texto = "") {
    auto* l = new TLineaAlmacen();
    l->EntradaAlmacen = &doc;
    l->Articulo->SetCodigo(articulo);
    l->Articulo->Consulta(q.get());
    l->CONCEPTO = articulo;
    l->CANTIDAD = cantidad;
    l->PRECIO = 2;
    if (!texto.empty()) {
      auto* t = new TTexto();
      t->TEXTO = texto;
      t->Conjunto = l->Textos.get();
      l->Textos->Lista.Add(t);
    }
    doc.Lineas.Add(l);
    return l;
  }

  // "NUM_LIN:ARTICULO_" of every stored line, in line order.
  std::string Lineas() {
    // The query runs on the test's own transaction, so it sees rows that have not been committed.
    qv::db::TIBQuery c(&db.Db(), &db.Tr());
    c.SQL().Add("SELECT NUM_LIN, ARTICULO_ FROM LINEAENTRADA WHERE TIPO_=10 AND SERIE_=2 AND NUMERO_=40 "
                "ORDER BY NUM_LIN");
    c.Open();
    std::string r;
    for (c.First(); !c.Eof(); c.Next()) {
      // Two lines come out as "0:MOC001 1:BAR001", and no lines as an empty string, which is what
      // the deletion tests compare with.
      r += (r.empty() ? "" : " ") + std::to_string(c.Fields(0).AsInteger()) + ":" + c.Fields(1).AsString();
    }
    return r;
  }
  // "NUM_LIN:TEXTO" of the stored line texts.
  std::string Textos() {
    qv::db::TIBQuery c(&db.Db(), &db.Tr());
    // A line can have several texts, so LIN keeps them in order within their line.
    c.SQL().Add("SELECT NUM_LIN, TEXTO FROM TEXTOS_ENTRADA WHERE TIPO_=10 AND SERIE_=2 AND NUMERO_=40 "
                "ORDER BY NUM_LIN, LIN");
    c.Open();
    std::string r;
    for (c.First(); !c.Eof(); c.Next()) {
      r += (r.empty() ? "" : " ") + std::to_string(c.Fields(0).AsInteger()) + ":" + c.Fields(1).AsString();
    }
    return r;
  }
  // An advance of supplier TEXSUR paid on this document.
  TVtoAnticipoPago* AnticipoPropio(double importe) {
    // The supplier is inserted on every call, so a test calls this once.
    db.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('TEXSUR', 'Textiles')");
    doc.Proveedor->SetCodigo("TEXSUR");
    // Codigo is not set here: storing the advance assigns it, and tests read it from the returned
    // pointer afterwards.
    auto* a = new TVtoAnticipoPago();
    a->Fecha = 45000;
    a->Importe = importe;
    a->Documento = &doc;
    doc.Anticipos.Add(a);
    return a;
  }
  // Reads the first column of the first row without checking that there is one. It therefore suits
  // COUNT and MAX, or a row the test knows to be stored.
  int Cuenta(const std::string& select) {
    qv::db::TIBQuery c(&db.Db(), &db.Tr());
    c.SQL().Add(select);
    c.Open();
    return c.Fields(0).AsInteger();
  }

  // Declared first because the query and the statement are made from it; members are destroyed in
  // reverse order, so those go before the database.
  qv::testing::ErpTestDb db;
  std::unique_ptr<qv::db::TIBQuery> q;
  std::unique_ptr<qv::db::TIBSQL> sql;
  TEntradaAlmacen doc;
};

TEST_F(EntradaAlmacenDbTest, NewNumberIsTheFirstFreeAtOrAboveTheTypesCounter) {
  struct Caso {
    int32_t tipo;
    // Each type must start from its own counter. Rows for other types set the receipt counter to
    // 50, so reading the wrong one would give 50 or more. For receipts the higher of the counter
    // and the initial number counts: 10 and 100 give 100.
    int32_t sigAlbaran, iniAlbaran, sigPedido, sigPresupuesto;
    std::vector<int32_t> guardados;  // of the case's type in series 2
    int32_t esperado;
  };
  // The search goes upwards from the start and takes the first gap. With 1, 2, 3 and 5 stored, a
  // counter of 1 gives 4, while a counter of 6 gives 6 although 4 is free, because nothing below
  // the counter is considered.
  const std::vector<Caso> casos = {
      {kTipoAlbaran, 7, 1, 1, 1, {7, 8}, 9},
      {kTipoAlbaran, 1, 1, 1, 1, {1, 2, 3, 5}, 4},
      {kTipoAlbaran, 6, 1, 1, 1, {1, 2, 3, 5}, 6},
      {kTipoAlbaran, 10, 100, 1, 1, {}, 100},
      {kTipoPedido, 50, 1, 12, 1, {12, 13}, 14},
      {kTipoPresupuesto, 50, 1, 12, 3, {}, 3},
      {20, 50, 1, 12, 3, {}, 1},  // the stand-in series leaves the transfer counter at 1
      {11, 50, 1, 12, 3, {1}, 2},
  };
  for (const Caso& c : casos) {
    // Every case starts from an empty table, so the numbers stored by one cannot occupy those of
    // the next.
    db.Exec("DELETE FROM ENTRADAALMACEN");
    for (int32_t n : c.guardados) {
      db.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (" + std::to_string(c.tipo) +
              ", 2, " + std::to_string(n) + ")");
    }
    // Another series and another type with the wanted number do not count.
    db.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (" + std::to_string(c.tipo) + ", 3, " +
            std::to_string(c.esperado) + ")");
    // Adding 100 gives a type that no case uses, such as 110 for a receipt, so the row blocks
    // nothing if the type is part of the search.
    db.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (" + std::to_string(c.tipo + 100) +
            ", 2, " + std::to_string(c.esperado) + ")");
    TEntradaAlmacen d;
    d.SetTipo(c.tipo);
    // Series and counters are filled in by hand, without loading the series, so the starting point
    // comes from the case and not from the database.
    d.Serie->SERIE_ = 2;
    d.Serie->SIGALBARANCOMPRA = c.sigAlbaran;
    d.Serie->INIALBARANCOMPRA = c.iniAlbaran;
    d.Serie->SIGPEDIDOCOMPRA = c.sigPedido;
    d.Serie->SIGPRESUPUESTOCOMPRA = c.sigPresupuesto;
    EXPECT_EQ(d.NuevoNumero(q.get()), c.esperado) << "type " << c.tipo;
    // The number is both returned and left in the document.
    EXPECT_EQ(d.Numero, c.esperado);
  }
}

TEST_F(EntradaAlmacenDbTest, NoFreeNumberLeftIsRefusedInsteadOfAnsweringANumberInUse) {
  // These are the two highest values of a 32-bit integer. With the counter on the first of them,
  // the search runs out of numbers and must throw, not wrap round to a negative one.
  db.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (10, 2, 2147483646)");
  db.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (10, 2, 2147483647)");
  doc.Serie->SIGALBARANCOMPRA = 2147483646;
  EXPECT_THROW(doc.NuevoNumero(q.get()), ESinNumeroLibre);
  // With the last number free it is the answer.
  db.Exec("DELETE FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=2147483647");
  // The search has to include the very last value: 2147483646 is still taken, so the answer is the
  // one above it.
  EXPECT_EQ(doc.NuevoNumero(q.get()), 2147483647);
}

TEST_F(EntradaAlmacenDbTest, InsertNumbersLinesFromZeroWithTheDocumentsWarehouse) {
  // The numbers 7 and 3, and the one left unset, must be ignored: a line's stored number is its
  // position in the list.
  Linea("MOC001", 1)->NUM_LIN = 7;
  Linea("BAR001", 2)->NUM_LIN = 3;
  Linea("GOR001", 3);
  doc.Lineas[1]->Almacen->Codigo = "002";
  EXPECT_EQ(doc.InsertarLineas(sql.get()), 3);
  EXPECT_EQ(Lineas(), "0:MOC001 1:BAR001 2:GOR001");
  // The second line was given warehouse 002, yet all three rows carry 001, the document's own.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM LINEAENTRADA WHERE NUMERO_=40 AND ALMACEN_='001'"), 3);
}

TEST_F(EntradaAlmacenDbTest, StoringLinesAgainKeepsEachLinesOwnRows) {
  Linea("MOC001", 1, "texto moc");
  Linea("BAR001", 2, "texto bar");
  Linea("GOR001", 3, "texto gor");
  doc.InsertarLineas(sql.get());
  // A link from another document's line to the second line, and the
  // Intrastat rows of the lines.
  db.Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
          "NUM_LIN_REF, ES, ES_REF) VALUES (9, 2, 5, 0, 10, 2, 40, 1, 'E', 'E')");
  // The same link seen from the other side. Renumbering the second line has to change NUM_LIN in
  // this row and NUM_LIN_REF in the one above.
  db.Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
          "NUM_LIN_REF, ES, ES_REF) VALUES (10, 2, 40, 1, 9, 2, 5, 0, 'E', 'E')");
  // One row for each of the three line numbers, so that one is left over at number 2 once a line
  // has been removed.
  for (int n : {0, 1, 2}) {
    db.Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES ('E', 10, 2, 40, " +
            std::to_string(n) + ")");
  }

  // The first line goes: the others move up, each with its own rows.
  delete doc.Lineas.Extract(0);
  // BAR001 moves from 1 to 0 and GOR001 from 2 to 1. Their texts and links have to move with them,
  // or BAR001 would end up with the text of the deleted MOC001.
  EXPECT_EQ(doc.GuardarLineas(sql.get()), 2);
  EXPECT_EQ(Lineas(), "0:BAR001 1:GOR001");
  EXPECT_EQ(Textos(), "0:texto bar 1:texto gor");
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_=10 AND NUMERO_=40 AND NUM_LIN=0"), 1);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_REF=10 AND NUMERO_REF=40 AND "
                   "NUM_LIN_REF=0"),
            1);
  // (The kept lines rewrite their own Intrastat rows as their supplier asks.)
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM INTST_DECLARACION WHERE ES='E' AND NUMERO_=40 AND NUM_LIN=2"), 0);

  // The two swap places and a new line comes last.
  doc.Lineas.Add(doc.Lineas.Extract(0));
  // The new line uses the article of the deleted one, so its quantity of 9 and its own text tell
  // it apart from the old row.
  Linea("MOC001", 9, "nueva");
  // The two kept lines exchange numbers 0 and 1. Renumbering one before the other would put both
  // on the same number for a moment and could mix their rows, so this is the hardest case for
  // moving them.
  EXPECT_EQ(doc.GuardarLineas(sql.get()), 3);
  EXPECT_EQ(Lineas(), "0:GOR001 1:BAR001 2:MOC001");
  EXPECT_EQ(Textos(), "0:texto gor 1:texto bar 2:nueva");
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_=10 AND NUMERO_=40 AND NUM_LIN=1"), 1);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_REF=10 AND NUMERO_REF=40 AND "
                   "NUM_LIN_REF=1"),
            1);
  EXPECT_EQ(Cuenta("SELECT CAST(CANTIDAD AS INTEGER) FROM LINEAENTRADA WHERE NUMERO_=40 AND NUM_LIN=2"), 9);

  // Without lines every stored line goes, with its rows.
  doc.LimpiarLineas();
  // The result counts the lines now stored, so an emptied document gives 0.
  EXPECT_EQ(doc.GuardarLineas(sql.get()), 0);
  EXPECT_EQ(Lineas(), "");
  EXPECT_EQ(Textos(), "");
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM INTST_DECLARACION WHERE ES='E' AND NUMERO_=40"), 0);
  // Counts the whole table, so the link held by the other document, which pointed at a line that
  // no longer exists, must be gone too.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM REFERENCIASENTRADA"), 0);
}

TEST_F(EntradaAlmacenDbTest, DeletingTheLinesLeavesOtherDocumentsAndTheSalesSideAlone) {
  Linea("MOC001", 1, "a");
  Linea("BAR001", 2);
  doc.InsertarLineas(sql.get());
  db.Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES ('E', 10, 2, 40, 0)");
  // This row differs from the one above only in its side, 'S' in place of 'E', and the next only
  // in its number, 41. They catch a delete that leaves either column out of its condition.
  db.Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES ('S', 10, 2, 40, 0)");
  db.Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES ('E', 10, 2, 41, 0)");
  db.Exec("INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES (10, 2, 41, 0)");
  // The result is the number of lines removed. The rows that hang on them are not counted.
  EXPECT_EQ(doc.EliminarLineas(sql.get()), 2);
  EXPECT_EQ(Lineas(), "");
  EXPECT_EQ(Textos(), "");
  // The sales-side row and the row of document 41 are the two left.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM INTST_DECLARACION"), 2);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM LINEAENTRADA"), 1);
  // Stored again afterwards, the lines are inserted anew.
  EXPECT_EQ(doc.GuardarLineas(sql.get()), 2);
  // Deleting must also make the document forget that its lines were stored; otherwise storing
  // would try to update rows that are gone.
  EXPECT_EQ(Lineas(), "0:MOC001 1:BAR001");
}

TEST(EntradaAlmacenEstadosTest, ServedAndOrderedStatesFromTheLines) {
  struct Caso {
    std::vector<int32_t> estados;
    int32_t esperado;
  };
  // The state is 0 when no line has been started or there are no lines, 1 when every line is
  // complete, and 2 for anything in between. A single line in state 2 is enough for that, as is a
  // mix of 1 and 0.
  const std::vector<Caso> casos = {{{}, 0}, {{0, 0}, 0}, {{1, 1}, 1}, {{1, 0}, 2}, {{2}, 2}, {{0, 2}, 2}};
  for (const Caso& c : casos) {
    TEntradaAlmacen d;
    for (int32_t e : c.estados) {
      auto* l = new TLineaAlmacen();
      l->EntradaAlmacen = &d;
      // Both fields get the same value, so one expected column serves for the served state and the
      // ordered state.
      l->SERVIDO = e;
      l->PEDIDO = e;
      d.Lineas.Add(l);
    }
    EXPECT_EQ(d.CalcularServido(), c.esperado) << c.estados.size();
    EXPECT_EQ(d.CalcularPedido(), c.esperado) << c.estados.size();
  }
}

TEST(EntradaAlmacenEstadosTest, AdvanceTexts) {
  EXPECT_EQ(TextoAnticipo(kTipoPedido, 3, 25), "Anticipo Pedido 0003/0000025");
  EXPECT_EQ(TextoAnticipo(kTipoAlbaran, 3, 125), "Anticipo Albarán 0003/0000125");
  // The widths of four and seven digits are minimums: longer numbers are written in full and never
  // cut.
  EXPECT_EQ(TextoAnticipo(kTipoAlbaran, 12345, 123456789), "Anticipo Albarán 12345/123456789");
  // A quote has no word of its own in the text, which goes straight from "Anticipo" to the number.
  EXPECT_EQ(TextoAnticipo(kTipoPresupuesto, 1, 2), "Anticipo 0001/0000002");
}

TEST_F(EntradaAlmacenDbTest, AdvancesAreStoredOnceAndLoadedBack) {
  TVtoAnticipoPago* a = AnticipoPropio(30);
  // An advance of order 5 applied to this receipt, and one with no amount.
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (900, 'B', 50)");
  // Advance 900 belongs to order 5 of series 2, for the supplier that AnticipoPropio inserted.
  db.Exec("INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) VALUES "
          "(900, 'TEXSUR', 2, 5, 9, 1)");
  // Both entries are uses of advance 900 by this receipt, one of 20 and one of 0. Only the first
  // may become a reference row.
  for (double importe : {20.0, 0.0}) {
    auto* r = new TVtoAnticipoPago();
    r->Codigo = 900;
    // The Ref fields name the document that uses the advance, here the receipt, not the order that
    // the advance was paid on.
    r->TipoRef = kTipoAlbaran;
    r->SerieRef = 2;
    r->NumDocRef = 40;
    r->ImporteRef = importe;
    r->FacturaRef = 0;
    doc.AnticiposAplicados.Add(r);
  }
  // An invoice already used 4 of the advance (the reference row that names
  // an invoice).
  for (int vez = 0; vez < 2; ++vez) {
    // Deleting and storing twice in a row must give the same rows as doing it once; the counts of
    // 1 and 2 below would grow if anything were left behind.
    doc.EliminarAnticipos(sql.get());
    doc.GuardarAnticipos(sql.get());
  }
  EXPECT_EQ(a->Concepto, "Anticipo Albarán 0002/0000040");
  // The code was assigned by storing, and everything below looks the advance up by it.
  const int32_t vto = a->Codigo;
  ASSERT_GT(vto, 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VTOANTIPAGO WHERE TIPO_=10 AND SERIE_=2 AND NUMEROENTRADA_=40"), 1);
  // One is the due date's initial movement; the other, with number 2, is the advance's.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=" + std::to_string(vto)), 2);
  EXPECT_EQ(Cuenta("SELECT MAX(NUMERO) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=" + std::to_string(vto)), 2);
  // One reference row, without an invoice (FACTURA_REF NULL), side 'E'.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM REFERENCIASVTO WHERE VENCIMIENTO_=900 AND ES='E' AND FACTURA_REF IS NULL "
                   "AND TIPO_REF=10 AND NUMDOC_REF=40 AND TIPODOC_=9 AND NUMERODOC_=5"),
            0);
  // The row is found once order 5 is left out of the condition. The applied advances above were
  // given no Documento, so there was no order for the row to name.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM REFERENCIASVTO WHERE VENCIMIENTO_=900 AND ES='E' AND FACTURA_REF IS NULL "
                   "AND TIPO_REF=10 AND NUMDOC_REF=40"),
            1);

  // A separate document that knows just its type, series and number, so all it shows comes from
  // the stored rows.
  TEntradaAlmacen cargado;
  cargado.SetTipo(kTipoAlbaran);
  cargado.Serie->SetSerie(2);
  cargado.Numero = 40;
  cargado.CargarAnticipos(q.get());
  ASSERT_EQ(cargado.Anticipos.Count(), 1);
  EXPECT_EQ(cargado.Anticipos[0]->Codigo, vto);
  EXPECT_EQ(cargado.Anticipos[0]->Importe, 30);
  // An own advance points to the document that loaded it, not to the one that stored it.
  EXPECT_EQ(cargado.Anticipos[0]->Documento, &cargado);
  ASSERT_EQ(cargado.AnticiposAplicados.Count(), 1);
  const TVtoAnticipoPago* ap = cargado.AnticiposAplicados[0];
  EXPECT_EQ(ap->Codigo, 900);
  // This is the part that the receipt used, 20 of the advance's 50.
  EXPECT_EQ(ap->ImporteRef, 20);
  // An applied advance comes with a document of its own that stands for order 5. Its type, number,
  // series and supplier match the VTOANTIPAGO row inserted above.
  ASSERT_NE(ap->Documento, nullptr);
  EXPECT_EQ(ap->Documento->GetTipo(), kTipoPedido);
  EXPECT_EQ(ap->Documento->Numero, 5);
  EXPECT_EQ(ap->Documento->Proveedor->PROVEEDOR_, "TEXSUR");
  EXPECT_EQ(ap->Documento->Serie->SERIE_, 2);

  // A quote loads none.
  TEntradaAlmacen presupuesto;
  presupuesto.SetTipo(kTipoPresupuesto);
  presupuesto.Serie->SetSerie(2);
  presupuesto.Numero = 40;
  // Put in beforehand to show that loading still empties the list for a quote, instead of leaving
  // it untouched.
  presupuesto.Anticipos.Add(new TVtoAnticipoPago());
  presupuesto.CargarAnticipos(q.get());
  EXPECT_TRUE(presupuesto.Anticipos.Empty());
}

TEST_F(EntradaAlmacenDbTest, AdvanceMovementCountsOnlyUsesThatNameAnInvoice) {
  TVtoAnticipoPago* a = AnticipoPropio(30);
  // The first store is needed to get a code, since the reference rows below must name it.
  doc.GuardarAnticipos(sql.get());
  const std::string vto = std::to_string(a->Codigo);
  ASSERT_GT(a->Codigo, 0);
  // Uses of this advance by other documents: one by invoice 7, one whose
  // invoice reference is 0 (no invoice) and one without any.
  for (const char* fila : {"7, 4", "0, 6", "NULL, 3"}) {
    // Each fila supplies the last two values before the side: "7, 4" is a use of 4 by invoice 7.
    db.Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, "
            "NUMDOC_REF, FACTURA_REF, IMPORTE_REF, ES) VALUES (" +
            vto + ", 3, 70, 10, 10, 3, 70, " + fila + ", 'E')");
  }
  // The used amount is worked out when the movement is written, so the advance has to be stored
  // again after the rows were added.
  doc.EliminarAnticipos(sql.get());
  doc.GuardarAnticipos(sql.get());
  // The code must survive deleting and storing; with a new one, the reference rows would belong to
  // an advance that no longer exists.
  ASSERT_EQ(std::to_string(a->Codigo), vto);
  qv::db::TIBQuery c(&db.Db(), &db.Tr());
  c.SQL().Add("SELECT USADO FROM MOVIMIENTOCARTERA WHERE NUMERO = 2 AND VENCIMIENTO_=" + vto);
  c.Open();
  ASSERT_FALSE(c.Eof());
  // Only the use by invoice 7 counts. Adding the 0 reference would give 10, and adding all three
  // rows would give 13.
  EXPECT_EQ(c.Fields(0).AsDouble(), 4);
}

TEST_F(EntradaAlmacenDbTest, LinesFilledByOtherMeansAreUpdatedInPlace) {
  Linea("MOC001", 1, "a");
  Linea("BAR001", 2, "b");
  doc.InsertarLineas(sql.get());
  db.Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
          "NUM_LIN_REF, ES, ES_REF) VALUES (10, 2, 40, 1, 9, 2, 5, 0, 'E', 'E')");
  // A copy of the document knows nothing of what was stored: its lines are
  // taken as stored under their numbers, and their links stay.
  TEntradaAlmacen copia;
  copia = doc;
  // Changing one line shows that the stored row is really updated and not merely left as it was.
  copia.Lineas[1]->CANTIDAD = 7;
  EXPECT_EQ(copia.GuardarLineas(sql.get()), 2);
  EXPECT_EQ(Lineas(), "0:MOC001 1:BAR001");
  EXPECT_EQ(Cuenta("SELECT CAST(CANTIDAD AS INTEGER) FROM LINEAENTRADA WHERE NUMERO_=40 AND NUM_LIN=1"), 7);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_=10 AND NUMERO_=40 AND NUM_LIN=1"), 1);
}

}  // namespace
}  // namespace qv::business
