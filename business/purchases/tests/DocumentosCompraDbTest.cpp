// The purchase documents against the stand-in database: the delivery note's
// header stored, reloaded and renumbered, its totals and stock, the order and
// the quote with their own columns, orders served into notes and built from
// quotes, and the failures that must reach the caller.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/Texto.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PeticionCodigoProveedor.h"
#include "business/purchases/PropuestaCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Variant.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// GoogleTest builds a new fixture object for each test, so the database handle, the shared query
// and statement and the error sink are made anew and the two suppliers inserted again. Tests write
// through objects or plain SQL and then read the rows back with Valor and Numero, mostly without a
// commit, inside the one transaction of db.
class DocumentosCompraDbTest : public ::testing::Test {
 protected:
  // TEXSUR is the party Nuevo picks by default. OTRO is there as a second existing code: one test
  // has its order refused by a note of TEXSUR, another offers it as an answer that is already
  // taken. Both have VAT type 1 and CEE 'N', the combination for which the totals test expects VAT
  // to be charged.
  DocumentosCompraDbTest()
      : db(true), q(db.NewQuery()), sql(db.NewSQL()), informes(std::make_shared<qv::RecordingErrorSink>()),
        sink(informes) {
    db.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, TIPOOPER) VALUES ('TEXSUR', 'Textiles del "
            "Sur', 1, 'N', '01')");
    db.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, TIPOOPER) VALUES ('OTRO', 'Otro', 1, 'N', "
            "'01')");
  }

  // Builds a document with the least a store asks for: series 2, a supplier and warehouse 001. The
  // result of the supplier's Consulta is ignored, so an empty code gives a document without a
  // supplier, as the prospect tests need. Numero is left alone: a test sets it, or lets Guardar or
  // the serving take one from the series counter.
  template <typename Doc>
  std::unique_ptr<Doc> Nuevo(const std::string& proveedor = "TEXSUR") {
    auto d = std::make_unique<Doc>();
    d->Serie->SetSerie(2);
    d->Proveedor->SetCodigo(proveedor);
    d->Proveedor->Consulta(q.get());
    d->Almacen->Codigo = "001";
    return d;
  }

  // Adds a line in memory only; it reaches LINEAENTRADA when the document is stored. The article
  // is read from the database first, so the line carries its VAT and other data into the totals.
  // The pointer returned is the object inside d.Lineas, which lets a test change quantities
  // afterwards and watch what serving or ordering does to the line.
  TLineaAlmacen* Linea(TEntradaAlmacen& d, const std::string& articulo, double cantidad, double precio) {
    auto* l = new TLineaAlmacen();
    l->EntradaAlmacen = &d;
    l->Articulo->SetCodigo(articulo);
    l->Articulo->Consulta(q.get());
    l->CONCEPTO = articulo;
    l->CANTIDAD = cantidad;
    l->PRECIO = precio;
    d.Lineas.Add(l);
    return l;
  }

  // Reads the first column of the first row through a query of its own, so the shared q keeps its
  // state. It runs in the fixture's transaction and therefore sees writes that are not committed
  // yet. Without a row it returns an empty Variant, which IsEmptyOrNull treats like a NULL column.
  qv::Variant Valor(const std::string& select) {
    qv::db::TIBQuery c(&db.Db(), &db.Tr());
    c.SQL().Add(select);
    c.Open();
    qv::Variant v = c.IsEmpty() ? qv::Variant() : c.Fields(0).AsVariant();
    c.Close();
    return v;
  }
  // A comparison with 0 holds alike for a stored 0, a NULL and an absent row. The stock test
  // relies on this after deleting a stock row.
  double Numero(const std::string& select) {
    const qv::Variant v = Valor(select);
    return v.IsEmptyOrNull() ? 0 : v.ToDouble();
  }

  // The order of these members matters: q and sql are made from db, and sink is made from
  // informes, so each source must be declared first. Destruction runs backwards, which ends the
  // query and the statement before the database they came from.
  qv::testing::ErpTestDb db;
  std::unique_ptr<qv::db::TIBQuery> q;
  std::unique_ptr<qv::db::TIBSQL> sql;
  std::shared_ptr<qv::RecordingErrorSink> informes;
  qv::ScopedErrorSink sink;
};

// Stores a note with one set of values, updates it with a second set and then loads it into a new
// object. The reload must therefore show the second values, such as warehouse 002 and total 336.5.
TEST_F(DocumentosCompraDbTest, DeliveryNoteHeaderEveryColumnStoredAndUpdated) {
  // Codes 3 and 4 are the two values the FORMAPAGO_ entry below stores, so both payment terms
  // exist before the first write.
  db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (3, 'Contado')");
  db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (4, 'Giro')");
  auto d = Nuevo<TAlbaranCompra>();
  d->Numero = 70;
  using qv::Variant;
  // Each entry names a column, a value for the insert, another for the update and the lambda that
  // puts a value into the document. The amounts ending in .5 are exact in binary and no two
  // columns share one, so mixing up two columns changes what is stored. The total advance, 0 and
  // then 0.5, stays below the totals 335.5 and 336.5: an advance above the total is refused, and
  // one equal to it would mark the note paid.
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"ALMACEN_", "001", "002", {}, [&](const Variant& v) { d->Almacen->Codigo = v.ToString(); }},
      {"NOMVENDEDOR", "Ana", "Luis", {}, [&](const Variant& v) { d->Vendedor->Nombre = v.ToString(); }},
      {"FECHA", Variant::FromDateTime(45000.25), Variant::FromDateTime(45001.5), {},
       [&](const Variant& v) { d->FECHA = v.ToDateTime(); }},
      {"PORDTO", 1.5, 2.5, {}, [&](const Variant& v) { d->PORDTO = v.ToDouble(); }},
      {"IMPORTEDTO", 3.5, 4.5, {}, [&](const Variant& v) { d->IMPORTEDTO = v.ToDouble(); }},
      {"PORRECFINANCIERO", 5.5, 6.5, {}, [&](const Variant& v) { d->PORRECFINANCIERO = v.ToDouble(); }},
      {"IMPORTERECFINANCIERO", 7.5, 8.5, {}, [&](const Variant& v) { d->IMPORTERECFINANCIERO = v.ToDouble(); }},
      {"BASE1", 9.5, 10.5, {}, [&](const Variant& v) { d->BASE1 = v.ToDouble(); }},
      {"BASE2", 11.5, 12.5, {}, [&](const Variant& v) { d->BASE2 = v.ToDouble(); }},
      {"BASE3", 13.5, 14.5, {}, [&](const Variant& v) { d->BASE3 = v.ToDouble(); }},
      {"BASEEXENTA", 15.5, 16.5, {}, [&](const Variant& v) { d->BASEEXENTA = v.ToDouble(); }},
      {"IVA1", 17.5, 18.5, {}, [&](const Variant& v) { d->IVA1 = v.ToDouble(); }},
      {"IVA2", 19.5, 20.5, {}, [&](const Variant& v) { d->IVA2 = v.ToDouble(); }},
      {"IVA3", 21.5, 22.5, {}, [&](const Variant& v) { d->IVA3 = v.ToDouble(); }},
      {"RECARGO1", 23.5, 24.5, {}, [&](const Variant& v) { d->RECARGO1 = v.ToDouble(); }},
      {"RECARGO2", 25.5, 26.5, {}, [&](const Variant& v) { d->RECARGO2 = v.ToDouble(); }},
      {"RECARGO3", 27.5, 28.5, {}, [&](const Variant& v) { d->RECARGO3 = v.ToDouble(); }},
      {"TOTALBASE", 29.5, 30.5, {}, [&](const Variant& v) { d->TOTALBASE = v.ToDouble(); }},
      {"TOTALIVA", 31.5, 32.5, {}, [&](const Variant& v) { d->TOTALIVA = v.ToDouble(); }},
      {"TOTALRECARGO", 33.5, 34.5, {}, [&](const Variant& v) { d->TOTALRECARGO = v.ToDouble(); }},
      {"TOTAL", 335.5, 336.5, {}, [&](const Variant& v) { d->TOTAL = v.ToDouble(); }},
      {"STOCK", "S", "N", {}, [&](const Variant& v) { d->STOCK = v.ToString() == "S"; }},
      {"REFERENCIA", "R1", "R2", {}, [&](const Variant& v) { d->REFERENCIA = v.ToString(); }},
      {"NUMBULTOS", 3, 4, {}, [&](const Variant& v) { d->NUMBULTOS = v.ToInt(); }},
      {"SUBTOTAL", 37.5, 38.5, {}, [&](const Variant& v) { d->SUBTOTAL = v.ToDouble(); }},
      {"PORTES", 39.5, 40.5, {}, [&](const Variant& v) { d->PORTES = v.ToDouble(); }},
      {"CODIVAPORTES", 1, 2, {}, [&](const Variant& v) { d->IvaPortes->Codigo = v.ToInt(); }},
      {"PAGADO", "N", "S", {}, [&](const Variant& v) { d->COBRADO = v.ToString() == "S"; }},
      {"IVAPORTES", 41.5, 42.5, {}, [&](const Variant& v) { d->IVAPORTES = v.ToDouble(); }},
      {"RECPORTES", 43.5, 44.5, {}, [&](const Variant& v) { d->RECPORTES = v.ToDouble(); }},
      {"IMPIVAIMPESPECIAL", 45.5, 46.5, {}, [&](const Variant& v) { d->IMPIVAIMPESPECIAL = v.ToDouble(); }},
      {"PORIVAIMPESPECIAL", 3, 4, {}, [&](const Variant& v) { d->IvaImpEspecial->Codigo = v.ToInt(); }},
      {"RECIMPESPECIAL", 47.5, 48.5, {}, [&](const Variant& v) { d->RECIMPESPECIAL = v.ToDouble(); }},
      {"PORIMPESPECIAL", 49.5, 50.5, {}, [&](const Variant& v) { d->PORIMPESPECIAL = v.ToDouble(); }},
      {"TOTALIMPESPECIAL", 51.5, 52.5, {}, [&](const Variant& v) { d->TOTALIMPESPECIAL = v.ToDouble(); }},
      {"OBSERVACIONES", "Obs 1", "Obs 2", {}, [&](const Variant& v) { d->OBSERVACIONES = v.ToString(); }},
      {"IMPRETENCION", 53.5, 54.5, {}, [&](const Variant& v) { d->IMPRETENCION = v.ToDouble(); }},
      {"TOTALTASAS", 55.5, 56.5, {}, [&](const Variant& v) { d->TOTALTASAS = v.ToDouble(); }},
      {"ANTICIPO", 57.5, 58.5, {}, [&](const Variant& v) { d->ANTICIPO = v.ToDouble(); }},
      {"ANTICIPOTOTAL", 0, 0.5, {}, [&](const Variant& v) { d->ANTICIPOTOTAL = v.ToDouble(); }},
      {"FINALIZADO", "S", "N", {}, [&](const Variant& v) { d->FINALIZADO = v.ToString() == "S"; }},
      {"TOTALIVA_TASAS", 59.5, 60.5, {}, [&](const Variant& v) { d->TOTALIVA_TASAS = v.ToDouble(); }},
      {"TOTALRECARGO_TASAS", 61.5, 62.5, {}, [&](const Variant& v) { d->TOTALRECARGO_TASAS = v.ToDouble(); }},
      {"VENDEDOR_", "V1", "V2", "", [&](const Variant& v) { d->Vendedor->Vendedor = v.ToString(); }},
      {"FORMAPAGO_", 3, 4, 0, [&](const Variant& v) { d->FormaPago->Codigo = static_cast<int16_t>(v.ToInt()); }},
  };
  // The columns the insert writes on its own.
  qv::testing::ColumnRoundTrip viaje(db.Db(), db.Tr(), "ENTRADAALMACEN",
                                     {{"TIPO_", 10}, {"SERIE_", 2}, {"NUMEROENTRADA_", 70}});
  viaje.Run(columnas, [&] { d->Save(sql.get()); }, [&] { d->Update(sql.get()); });
  // These columns have no entry in the list above. NUMLINEAS is 0 because the note has no lines,
  // and the empty Variant stands for a NULL in CCARTANTICIPO.
  EXPECT_TRUE(viaje.Expect({{"PROVEEDOR_", "TEXSUR"},
                            {"NOMPROVEEDOR", "Textiles del Sur"},
                            {"FACTURADO", "N"},
                            {"SERVIDO", 0},
                            {"PEDIDO", 0},
                            {"PORRETENCION", 0},
                            {"NUMLINEAS", 0},
                            {"CCARTANTICIPO", qv::Variant()}},
                           "written by the insert"));

  // Reloaded, the header reads back what the update wrote.
  TAlbaranCompra r;
  // Series and number are enough to find the row, as the document type comes from the class. A new
  // object is used so that no value left in d can pass for one that was read.
  r.Serie->SetSerie(2);
  r.Numero = 70;
  ASSERT_EQ(r.Consulta(q.get()), 1);
  EXPECT_EQ(r.Almacen->Codigo, "002");
  EXPECT_EQ(r.Proveedor->NOMBRE, "Textiles del Sur");
  EXPECT_EQ(r.NOMPROVEEDOR, "Textiles del Sur");
  EXPECT_DOUBLE_EQ(r.TOTAL, 336.5);
  EXPECT_DOUBLE_EQ(r.TOTALIMPESPECIAL, 52.5);
  EXPECT_EQ(r.OBSERVACIONES, "Obs 2");
  EXPECT_EQ(r.NUMBULTOS, 4);
  EXPECT_TRUE(r.COBRADO);
  EXPECT_FALSE(r.Nuevo);
  // No INTST_DECLARACION row exists for this note, so the supplier's Intrastat fields stay at
  // their defaults. The last test stores such a row and finds them filled.
  EXPECT_EQ(r.Proveedor->INTST_CONDICIONES_, "");
  EXPECT_EQ(r.Proveedor->INTST_NATURALEZA_, 0);
}

// A document stored without a number takes the next free one of its own type and moves that type's
// counter past it. The three types have separate counters in the same SERIE row and separate TIPO_
// values in the same document table.
TEST_F(DocumentosCompraDbTest, NumberingMovesTheCounterOfTheDocumentsOwnType) {
  struct Caso {
    const char* clase;
    std::unique_ptr<TAlbaranCompra> doc;
    const char* contador;
    int32_t tipo;
  };
  std::vector<Caso> casos;
  casos.push_back({"nota", Nuevo<TAlbaranCompra>(), "SIGALBARANCOMPRA", 10});
  casos.push_back({"pedido", Nuevo<TPedidoCompra>(), "SIGPEDIDOCOMPRA", 9});
  casos.push_back({"propuesta", Nuevo<TPropuestaCompra>(), "SIGPRESUPUESTOCOMPRA", 8});
  for (Caso& c : casos) {
    // The counter is set to 15 and a document 15 of this type is inserted as well, so the proposed
    // number is already taken. Guardar must step over it: the document becomes 16 and the counter
    // ends at 17. The documents were built before the counter was set, so the number has to be
    // fetched while storing.
    db.Exec(std::string("UPDATE SERIE SET ") + c.contador + " = 15 WHERE SERIE_ = 2");
    db.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (" + std::to_string(c.tipo) +
            ", 2, 15)");
    Linea(*c.doc, "MOC001", 1, 10);
    c.doc->Guardar(sql.get());
    EXPECT_EQ(c.doc->Numero, 16) << c.clase;
    EXPECT_EQ(Numero(std::string("SELECT ") + c.contador + " FROM SERIE WHERE SERIE_=2"), 17) << c.clase;
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM LINEAENTRADA WHERE TIPO_=" + std::to_string(c.tipo) +
                     " AND SERIE_=2 AND NUMERO_=16"),
              1)
        << c.clase;
  }
  // A number given by the caller stays and moves no counter.
  auto d = Nuevo<TAlbaranCompra>();
  d->Numero = 40;
  d->Guardar(sql.get());
  EXPECT_EQ(Numero("SELECT SIGALBARANCOMPRA FROM SERIE WHERE SERIE_=2"), 17);
}

// Each case spoils a single prerequisite of an otherwise valid note and expects the exact message.
// The count of 0 afterwards shows that these checks come before the header insert, because Numero
// would also see an uncommitted row.
TEST_F(DocumentosCompraDbTest, InsertFailuresReachTheCaller) {
  struct Caso {
    const char* nombre;
    std::function<void(TAlbaranCompra&)> preparar;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {"no supplier", [](TAlbaranCompra& d) { d.Proveedor->SetCodigo("NADIE"); }, "¡El proveedor indicado no existe!"},
      {"no series", [](TAlbaranCompra& d) { d.Serie->SetSerie(77); }, "¡La serie indicada no existe!"},
      {"no warehouse", [](TAlbaranCompra& d) { d.Almacen->Codigo = "ZZ"; }, "¡El almacén indicado no existe!"},
      {"advance over total",
       [](TAlbaranCompra& d) {
         // One cent over is enough for a refusal. The test of paid notes below shows the other
         // side: 100.004 against 100 passes and counts as equal.
         d.ANTICIPOTOTAL = 100;
         d.TOTAL = 99.99;
       },
       "El anticipo no puede superar el total del documento"},
  };
  for (const Caso& c : casos) {
    auto d = Nuevo<TAlbaranCompra>();
    d->Numero = 50;
    c.preparar(*d);
    try {
      d->Save(sql.get());
      ADD_FAILURE() << c.nombre << ": stored without an error";
    } catch (const qv::Exception& e) {
      EXPECT_EQ(e.Message(), c.mensaje) << c.nombre;
    }
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM ENTRADAALMACEN"), 0) << c.nombre;
  }
  // A failure after the header insert (a line of an article that does not
  // exist) reaches the caller too, with the header already written in the
  // transaction for the caller to roll back.
  auto d = Nuevo<TAlbaranCompra>();
  d->Numero = 51;
  Linea(*d, "MOC001", 1, 1);
  db.Exec("INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES (10, 2, 51, 0)");
  EXPECT_THROW(d->Save(sql.get()), qv::Exception);
  EXPECT_GT(informes->Count(), 0u);
}

TEST_F(DocumentosCompraDbTest, AdvanceEqualToTheTotalMarksTheNotePaid) {
  struct Caso {
    double anticipo, total;
    bool pagado;
  };
  // An advance of 100.004 against a total of 100 differs by less than a cent, so it is neither
  // refused as too high nor left unpaid. No advance, or one of 50, leaves PAGADO at 'N'.
  const std::vector<Caso> casos = {{100, 100, true}, {100.004, 100, true}, {0, 100, false}, {50, 100, false}};
  int32_t numero = 60;
  for (const Caso& c : casos) {
    auto d = Nuevo<TAlbaranCompra>();
    d->Numero = ++numero;
    d->ANTICIPOTOTAL = c.anticipo;
    d->TOTAL = c.total;
    d->Save(sql.get());
    EXPECT_EQ(Valor("SELECT PAGADO FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=" + std::to_string(numero)).ToString(),
              c.pagado ? "S" : "N")
        << c.anticipo;
  }
}

// The order and the delivery note deliberately share series 2 and number 5, so TIPO_ alone tells
// their rows apart. An update that left the type out would move the note's header and line too.
TEST_F(DocumentosCompraDbTest, RenumberingMovesOnlyDocumentsOfItsOwnType) {
  auto pedido = Nuevo<TPedidoCompra>();
  pedido->Numero = 5;
  Linea(*pedido, "MOC001", 2, 10);
  pedido->Guardar(sql.get());
  auto nota = Nuevo<TAlbaranCompra>();
  nota->Numero = 5;
  Linea(*nota, "BAR001", 3, 1);
  nota->Guardar(sql.get());

  // The object must hold the new number before the call, while the arguments name the old series
  // and number under which the rows are still stored.
  pedido->Numero = 8;
  pedido->UpdateNumeracion(sql.get(), 2, 5);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=8"), 1);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM LINEAENTRADA WHERE TIPO_=9 AND NUMERO_=8"), 1);
  // The delivery note of the same series and number stays where it was.
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM ENTRADAALMACEN WHERE TIPO_=10 AND NUMEROENTRADA_=5"), 1);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM LINEAENTRADA WHERE TIPO_=10 AND NUMERO_=5"), 1);
}

// A document whose caller vouches for its party is stored and updated
// without the supplier check; the other checks still hold.
TEST_F(DocumentosCompraDbTest, TheSkipPartyFlagStoresWithoutTheSupplierCheck) {
  auto d = Nuevo<TAlbaranCompra>();
  d->Numero = 60;
  d->Proveedor->SetCodigo("NADIE");
  d->SetSinComprobarTercero(true);
  EXPECT_EQ(d->Save(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT PROVEEDOR_ FROM ENTRADAALMACEN WHERE TIPO_=10 AND NUMEROENTRADA_=60").ToString(), "NADIE");
  d->REFERENCIA = "otra";
  EXPECT_EQ(d->Update(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT REFERENCIA FROM ENTRADAALMACEN WHERE TIPO_=10 AND NUMEROENTRADA_=60").ToString(), "otra");
  d->Almacen->Codigo = "ZZ";
  EXPECT_THROW(d->Update(sql.get()), qv::Exception);
  auto pedido = Nuevo<TPedidoCompra>();
  pedido->Numero = 61;
  // Here the order has neither a supplier code nor a prospect. Without the flag a quote in that
  // state is refused with a message, as the test of quotes with a prospect shows.
  pedido->Proveedor->SetCodigo("");
  pedido->SetSinComprobarTercero(true);
  EXPECT_EQ(pedido->Save(sql.get()), 1);
}

// The first Guardar inserts the order and the later ones go through its update. FINALIZADO is the
// probe: it is true in memory from then on, so an 'N' in the row proves that the refused update
// wrote nothing. The check reads in the same transaction, so a partial write would be visible
// without any commit.
TEST_F(DocumentosCompraDbTest, OrderUpdateValidatesBeforeItWrites) {
  auto pedido = Nuevo<TPedidoCompra>();
  pedido->Numero = 5;
  pedido->FINALIZADO = false;
  Linea(*pedido, "MOC001", 2, 10);
  pedido->Guardar(sql.get());
  pedido->FINALIZADO = true;
  pedido->Almacen->Codigo = "ZZ";
  EXPECT_THROW(pedido->Guardar(sql.get()), qv::Exception);
  // Nothing of the refused update reached the row.
  EXPECT_EQ(Valor("SELECT FINALIZADO FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=5").ToString(), "N");
  pedido->Almacen->Codigo = "001";
  // The warehouse is valid again, which leaves the advance as the only reason to refuse. 500 is
  // far above what one line of 2 x 10 can come to.
  pedido->ANTICIPOTOTAL = 500;
  EXPECT_THROW(pedido->Guardar(sql.get()), qv::Exception);
  EXPECT_EQ(Valor("SELECT FINALIZADO FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=5").ToString(), "N");
}

// The three types keep different amounts in the same line row, and loading picks the one that
// fits: a quote shows the quoted 10, an order the ordered 4 and a note the received 3.
TEST_F(DocumentosCompraDbTest, LinesLoadWithTheirQuantityByDocumentType) {
  struct Caso {
    std::unique_ptr<TAlbaranCompra> doc;
    double esperada;
  };
  std::vector<Caso> casos;
  casos.push_back({Nuevo<TPropuestaCompra>(), 10});
  casos.push_back({Nuevo<TPedidoCompra>(), 4});
  casos.push_back({Nuevo<TAlbaranCompra>(), 3});
  for (Caso& c : casos) {
    c.doc->Numero = 30;
    TLineaAlmacen* l = Linea(*c.doc, "MOC001", 10, 2);
    l->CANT_PEDIDA = 4;
    l->CANT_SERVIDA = 3;
    auto* t = new TTexto();
    t->TEXTO = "texto";
    t->Conjunto = l->Textos.get();
    l->Textos->Lista.Add(t);
    Linea(*c.doc, "BAR001", 1, 1);
    c.doc->Guardar(sql.get());
    // The three amounts are fixed by SQL so the result does not depend on what the store wrote.
    // The line's warehouse is changed to 002 as well, yet 001 is expected below: a loaded line
    // takes the warehouse of its document, not the one in its row.
    db.Exec("UPDATE LINEAENTRADA SET ALMACEN_='002', CANT_PEDIDA=4, CANT_SERVIDA=3 WHERE NUMERO_=30 AND "
            "NUM_LIN=0");
    c.doc->LimpiarLineas();
    EXPECT_EQ(c.doc->CargarLineas(q.get()), 2);
    ASSERT_EQ(c.doc->Lineas.Count(), 2);
    const TLineaAlmacen* r = c.doc->Lineas[0];
    EXPECT_DOUBLE_EQ(r->CANTIDAD, c.esperada) << c.doc->GetTipo();
    EXPECT_EQ(r->Almacen->Codigo, "001");
    EXPECT_EQ(r->Articulo->Codigo, "MOC001");
    ASSERT_EQ(r->Textos->Lista.Count(), 1);
    EXPECT_EQ(r->Textos->Lista[0]->TEXTO, "texto");
    EXPECT_EQ(c.doc->Lineas[1]->NUM_LIN, 1);
    EXPECT_EQ(r->EntradaAlmacen, c.doc.get());
    // The next case reads its articles through the same q, so the query is closed before it is
    // used again.
    q->Close();
  }
}

TEST_F(DocumentosCompraDbTest, TotalsAndTheRoundingDirection) {
  struct Caso {
    const char* nombre;
    double portes, pordto;
    int32_t tipoIva;
    char cee;
    double base, iva, total;
  };
  // Two lines: 10 x 10.00 (VAT 21 %) and 100 x 0.55 of the 10 % article.
  const std::vector<Caso> casos = {
      {"plain", 0, 0, 1, 'N', 155, 26.5, 181.5},
      {"discount", 0, 10, 1, 'N', 139.5, 23.85, 163.35},
      {"carriage", 10, 0, 1, 'N', 165, 28.6, 193.6},
      {"exempt supplier", 10, 0, 2, 'N', 165, 0, 165},
      {"intra-community", 0, 0, 1, 'S', 155, 0, 155},
  };
  // Worked through for the plain case: 10 x 10.00 is 100 and 100 x 0.55 is 55, so the base is 155;
  // VAT is 21 + 5.5 = 26.5 and the total 181.5. A 10 % discount lowers the bases to 90 and 49.5,
  // with VAT 18.9 + 4.95 = 23.85. Carriage of 10 adds 10 to the base and 2.10 to the VAT. VAT type
  // 2 or CEE 'S' brings the VAT to 0.
  for (const Caso& c : casos) {
    auto d = Nuevo<TAlbaranCompra>();
    d->Proveedor->TIPOIVA = c.tipoIva;
    d->Proveedor->CEE = c.cee;
    d->PORTES = c.portes;
    d->PORDTO = c.pordto;
    d->IvaPortes->Codigo = 1;
    d->IvaPortes->Consulta(q.get());
    Linea(*d, "MOC001", 10, 10);
    Linea(*d, "BAR001", 100, 0.55);
    // The totals are calculated twice, under two rounding directions, and each time the caller's
    // direction must be back afterwards. The amounts checked below come from the second run, so
    // they also show that a downward setting does not shift them and that a repeated calculation
    // does not add up.
    std::fesetround(FE_TONEAREST);
    d->CalcularTotales(q.get());
    EXPECT_EQ(std::fegetround(), FE_TONEAREST) << c.nombre;
    std::fesetround(FE_DOWNWARD);
    d->CalcularTotales(q.get());
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD) << c.nombre;
    // The rounding direction belongs to the thread and outlives this test, so it is set back
    // before the amounts are compared and the next case starts.
    std::fesetround(FE_TONEAREST);
    EXPECT_NEAR(d->TOTALBASE, c.base, 1e-9) << c.nombre;
    EXPECT_NEAR(d->TOTALIVA, c.iva, 1e-9) << c.nombre;
    EXPECT_NEAR(d->TOTAL, c.total, 1e-9) << c.nombre;
  }
  // Each discount applies to what the previous ones left. From 10 x 10 = 100, the first 10 % takes
  // 10, the second 10 % of 90 takes 9, the unset third takes 0, and 50 % of the remaining 81 takes
  // 40.5.
  TLineaAlmacen l;
  l.PRECIO = 10;
  l.CANTIDAD = 10;
  l.DTO = 10;
  l.DTO2 = 10;
  l.DTO4 = 50;
  TAlbaranCompra().CalcularDescuentosLinea(&l);
  EXPECT_DOUBLE_EQ(l.IMPDTO, 10);
  EXPECT_DOUBLE_EQ(l.IMPDTO2, 9);
  EXPECT_DOUBLE_EQ(l.IMPDTO3, 0);
  EXPECT_DOUBLE_EQ(l.IMPDTO4, 40.5);
}

TEST_F(DocumentosCompraDbTest, ReceiptStockGoesInOnceAndBackOut) {
  auto stock = [&](const char* articulo) {
    return Numero(std::string("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_='001' AND ARTICULO_='") + articulo + "'");
  };
  // BAR001 loses its stock row in this warehouse, so the receipt has to create one. MOC001 keeps
  // its row and is measured against the amount read before the receipt.
  db.Exec("DELETE FROM ARTALMACEN WHERE ARTICULO_='BAR001' AND ALMACEN_='001'");
  const double moc = stock("MOC001");
  auto d = Nuevo<TAlbaranCompra>();
  d->Numero = 12;
  Linea(*d, "MOC001", 4, 10);
  Linea(*d, "BAR001", 6, 1);
  // Not stored yet: nothing moves.
  EXPECT_EQ(d->ActualizarStock(sql.get()), 0);
  d->Guardar(sql.get());
  // Called twice on purpose. Both calls answer 1, but the stock rises by 4 only once, as the note
  // is already marked 'S'. Undoing is different: the first call answers 1 and the second 0, since
  // nothing is left to take back.
  EXPECT_EQ(d->ActualizarStock(sql.get()), 1);
  EXPECT_EQ(d->ActualizarStock(sql.get()), 1);
  EXPECT_DOUBLE_EQ(stock("MOC001"), moc + 4);
  EXPECT_DOUBLE_EQ(stock("BAR001"), 6);
  EXPECT_EQ(Valor("SELECT STOCK FROM ENTRADAALMACEN WHERE TIPO_=10 AND NUMEROENTRADA_=12").ToString(), "S");
  EXPECT_EQ(d->DeshacerStock(sql.get()), 1);
  EXPECT_EQ(d->DeshacerStock(sql.get()), 0);
  EXPECT_DOUBLE_EQ(stock("MOC001"), moc);
  EXPECT_DOUBLE_EQ(stock("BAR001"), 0);
  EXPECT_EQ(Valor("SELECT STOCK FROM ENTRADAALMACEN WHERE TIPO_=10 AND NUMEROENTRADA_=12").ToString(), "N");
  // An order moves no stock.
  auto pedido = Nuevo<TPedidoCompra>();
  pedido->Numero = 12;
  Linea(*pedido, "MOC001", 4, 10);
  pedido->Guardar(sql.get());
  EXPECT_EQ(pedido->ActualizarStock(sql.get()), 0);
  EXPECT_DOUBLE_EQ(stock("MOC001"), moc);

  // Deleting the note takes its lines, links and header.
  db.Exec("INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
          "NUM_LIN_REF, ES, ES_REF) VALUES (10, 2, 12, 0, 9, 2, 12, 0, 'E', 'E')");
  EXPECT_EQ(d->Eliminar(sql.get()), 1);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM LINEAENTRADA WHERE TIPO_=10"), 0);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM REFERENCIASENTRADA"), 0);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM ENTRADAALMACEN WHERE TIPO_=10"), 0);
}

// The three lines cover the three outcomes of ServirPedido. The first has 10 - 4 = 6 left and is
// copied with that amount, the second is skipped because its remainder is 0, and the third is
// skipped by its SERVIDO mark before any subtraction.
TEST_F(DocumentosCompraDbTest, ServingAnOrderCopiesWhatIsLeftAndLinksBothWays) {
  auto pedido = Nuevo<TPedidoCompra>();
  pedido->Numero = 7;
  TLineaAlmacen* a = Linea(*pedido, "MOC001", 10, 10);
  a->CANT_SERVIDA = 4;
  TLineaAlmacen* b = Linea(*pedido, "BAR001", 5, 1);
  b->CANT_SERVIDA = 5;  // nothing left, though not marked served
  TLineaAlmacen* c = Linea(*pedido, "GOR001", 3, 1);
  c->SERVIDO = 1;
  c->CANT_SERVIDA = 3;
  pedido->Guardar(sql.get());
  // The stored rows get the amounts served earlier. ServirPedido hands ActualizarCantServida only
  // the 6 it has just served, and the row is expected to end at 10, so the update has to add to
  // the 4 already there.
  db.Exec("UPDATE LINEAENTRADA SET CANT_SERVIDA=4 WHERE TIPO_=9 AND NUM_LIN=0");
  db.Exec("UPDATE LINEAENTRADA SET CANT_SERVIDA=5 WHERE TIPO_=9 AND NUM_LIN=1");

  // The note starts empty, which makes ServirPedido take the header from the order: series,
  // supplier, warehouse and a fresh number. The number is needed before the note is stored,
  // because the links written while serving refer to it.
  TAlbaranCompra nota;
  ASSERT_EQ(nota.ServirPedido(pedido.get(), q.get(), sql.get()), 1);
  ASSERT_EQ(nota.Lineas.Count(), 1);
  EXPECT_DOUBLE_EQ(nota.Lineas[0]->CANTIDAD, 6);
  EXPECT_DOUBLE_EQ(nota.Lineas[0]->CANT_SERVIDA, 6);
  EXPECT_EQ(nota.Proveedor->PROVEEDOR_, "TEXSUR");
  EXPECT_EQ(nota.Serie->SERIE_, 2);
  EXPECT_DOUBLE_EQ(a->CANT_SERVIDA, 10);
  EXPECT_EQ(a->SERVIDO, 1);
  EXPECT_DOUBLE_EQ(Numero("SELECT CANT_SERVIDA FROM LINEAENTRADA WHERE TIPO_=9 AND NUM_LIN=0"), 10);
  EXPECT_DOUBLE_EQ(Numero("SELECT CANT_SERVIDA FROM LINEAENTRADA WHERE TIPO_=9 AND NUM_LIN=1"), 5);
  const int32_t n = nota.Numero;
  EXPECT_GT(n, 0);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_=10 AND NUMERO_=" + std::to_string(n) +
                   " AND TIPO_REF=9 AND NUMERO_REF=7"),
            1);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_=9 AND NUMERO_=7 AND TIPO_REF=10 AND "
                   "NUMERO_REF=" +
                   std::to_string(n)),
            1);
  nota.Guardar(sql.get());
  pedido->Guardar(sql.get());
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM LINEAENTRADA WHERE TIPO_=10 AND NUMERO_=" + std::to_string(n)), 1);

  // Another supplier's order is refused by a note that has lines.
  auto otro = Nuevo<TPedidoCompra>("OTRO");
  // The note now has a line, so its header is fixed and the order must match it in series and
  // supplier. The series is 2 in both; the supplier code differs, and the call returns 0 before it
  // touches a line or a row.
  otro->Numero = 8;
  Linea(*otro, "MOC001", 1, 1);
  EXPECT_EQ(nota.ServirPedido(otro.get(), q.get(), sql.get()), 0);
  EXPECT_EQ(nota.Lineas.Count(), 1);

  // The order's served state follows from its lines.
  TObjectList<TEntradaAlmacen> pedidos;
  // The list is filled from the stored links and then handed to UpdateServido. The refused order 8
  // is not in it, since it was turned away before any link was written.
  nota.ConsultaReferencias(sql.get(), &pedidos);
  ASSERT_EQ(pedidos.Count(), 1);
  EXPECT_EQ(pedidos[0]->Numero, 7);
  nota.UpdateServido(sql.get(), &pedidos);
  EXPECT_EQ(Numero("SELECT SERVIDO FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=7"), 1);
}

TEST_F(DocumentosCompraDbTest, AFailedNoteStoreRollsTheServingBack) {
  auto pedido = Nuevo<TPedidoCompra>();
  pedido->Numero = 7;
  Linea(*pedido, "MOC001", 10, 10);
  pedido->Guardar(sql.get());
  // The order is committed first, so the rollback further down undoes the serving and not the
  // order itself.
  db.Tr().Commit();
  db.Tr().StartTransaction();

  TAlbaranCompra nota;
  ASSERT_EQ(nota.ServirPedido(pedido.get(), q.get(), sql.get()), 1);
  // At this point the served quantity and both links are already written, though the note has no
  // row. Spoiling the warehouse makes the store fail after those writes, and the caller's rollback
  // has to remove them. It restores rows only: the order in memory keeps SERVIDO 1 and
  // CANT_SERVIDA 10.
  nota.Almacen->Codigo = "ZZ";  // the note cannot be stored
  try {
    nota.Guardar(sql.get());
    ADD_FAILURE() << "stored without an error";
  } catch (const qv::Exception&) {
    db.Tr().Rollback();
  }
  db.Tr().StartTransaction();
  EXPECT_DOUBLE_EQ(Numero("SELECT CANT_SERVIDA FROM LINEAENTRADA WHERE TIPO_=9 AND NUMERO_=7"), 0);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM REFERENCIASENTRADA"), 0);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM ENTRADAALMACEN WHERE TIPO_=10"), 0);
}

TEST_F(DocumentosCompraDbTest, AProspectSupplierWithATakenCodeNeedsAUser) {
  db.Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('TEXSUR', 'Nuevo proveedor')");
  // The supplier code is empty and the prospect's code equals that of an existing supplier.
  // Serving must turn the prospect into a supplier, finds TEXSUR taken and has to ask for another
  // code.
  auto pedido = Nuevo<TPedidoCompra>("");
  pedido->Numero = 9;
  pedido->PosibleProveedor->Codigo = "TEXSUR";
  Linea(*pedido, "MOC001", 1, 1);
  TAlbaranCompra nota;
  // Without a user the prompt answers "cancelled": nothing is stored.
  EXPECT_THROW(nota.ServirPedido(pedido.get(), q.get(), sql.get()), qv::Exception);
  // The mark is set just before the exception is thrown. That happens while the header is being
  // taken, before any line is copied, so the same order can be served again below into a new note.
  EXPECT_TRUE(pedido->Modificado);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM PROVEEDOR"), 2);

  // A user gives a free code.
  struct Usuario : PeticionCodigoProveedor {
    int veces = 0;
    bool PedirCodigo(const std::string&, const std::string&, std::string& codigo) override {
      // OTRO exists already, so the loop in the serving looks it up, finds it and asks a second
      // time. NUEVO is free and ends the loop, which is why two calls are counted.
      codigo = ++veces == 1 ? "OTRO" : "NUEVO";  // the first answer is taken too
      return true;
    }
  };
  auto usuario = std::make_shared<Usuario>();
  // The previous handler is kept and put back after the serving, as the setting lies outside the
  // fixture and would otherwise stay in place for later tests.
  auto anterior = SetPeticionCodigoProveedor(usuario);
  TAlbaranCompra otra;
  EXPECT_EQ(otra.ServirPedido(pedido.get(), q.get(), sql.get()), 1);
  SetPeticionCodigoProveedor(anterior);
  EXPECT_EQ(usuario->veces, 2);
  EXPECT_EQ(otra.Proveedor->PROVEEDOR_, "NUEVO");
  EXPECT_EQ(Valor("SELECT NOMBRE FROM PROVEEDOR WHERE PROVEEDOR_='NUEVO'").ToString(), "Nuevo proveedor");
  // The prospect's row now names its supplier. A later serving reads that code and uses it
  // directly, without creating a supplier or asking again.
  EXPECT_EQ(Valor("SELECT PROVEEDOR_ FROM POSIBLEPROVEEDOR WHERE POSIBLEPROVEEDOR_='TEXSUR'").ToString(), "NUEVO");
}

TEST_F(DocumentosCompraDbTest, OrderFromAQuoteAddsToWhatWasOrdered) {
  auto propuesta = Nuevo<TPropuestaCompra>();
  propuesta->Numero = 3;
  propuesta->FECHARECEPCION = qv::Now() + 7.5;
  TLineaAlmacen* l = Linea(*propuesta, "MOC001", 10, 10);
  Linea(*propuesta, "BAR001", 2, 1)->PEDIDO = 1;
  propuesta->Guardar(sql.get());
  // The 4 already ordered is written to the row only, not to the line in memory. The new order's
  // 10 - 4 = 6 therefore shows that the stored amount is the one used. The other line is marked as
  // ordered and gives nothing.
  db.Exec("UPDATE LINEAENTRADA SET CANT_PEDIDA=4 WHERE TIPO_=8 AND NUMERO_=3 AND NUM_LIN=0");
  db.Exec("UPDATE LINEAENTRADA SET PEDIDO=1 WHERE TIPO_=8 AND NUMERO_=3 AND NUM_LIN=1");

  TPedidoCompra pedido;
  ASSERT_EQ(pedido.GenerarDesdePropuesta(propuesta.get(), q.get()), 1);
  ASSERT_EQ(pedido.Lineas.Count(), 1);
  EXPECT_DOUBLE_EQ(pedido.Lineas[0]->CANTIDAD, 6);
  EXPECT_DOUBLE_EQ(pedido.Lineas[0]->CANT_PEDIDA, 6);
  // The quote line is now ordered in full: 4 before and 6 now.
  EXPECT_DOUBLE_EQ(l->CANT_PEDIDA, 10);
  EXPECT_EQ(l->PEDIDO, 1);
  // The quote's row is at 10 before the new order has been stored, so generating the order writes
  // it straight away.
  EXPECT_DOUBLE_EQ(Numero("SELECT CANT_PEDIDA FROM LINEAENTRADA WHERE TIPO_=8 AND NUMERO_=3 AND NUM_LIN=0"), 10);
  // The whole part of a TDateTime is the day and the fraction the time, so the order takes over
  // the expected day without its time.
  EXPECT_DOUBLE_EQ(pedido.FECHAPREVRECEPCION, std::trunc(propuesta->FECHARECEPCION));
  EXPECT_EQ(pedido.Proveedor->PROVEEDOR_, "TEXSUR");
  pedido.Guardar(sql.get());
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_=9 AND TIPO_REF=8 AND NUMERO_REF=3"), 1);
  TObjectList<TEntradaAlmacen> propuestas;
  pedido.ConsultaPropuestas(sql.get(), &propuestas);
  ASSERT_EQ(propuestas.Count(), 1);
  EXPECT_EQ(propuestas[0]->Numero, 3);

  // The quote's store finds every line ordered: PEDIDO 1 and, through its
  // update, the quote state 1.
  propuesta->Guardar(sql.get());
  EXPECT_EQ(Numero("SELECT PEDIDO FROM ENTRADAALMACEN WHERE TIPO_=8 AND NUMEROENTRADA_=3"), 1);
  EXPECT_EQ(Numero("SELECT ESTADOPROPUESTA FROM ENTRADAALMACEN WHERE TIPO_=8 AND NUMEROENTRADA_=3"), 1);

  // A fully ordered quote gives nothing more.
  TPedidoCompra otro;
  EXPECT_EQ(otro.GenerarDesdePropuesta(propuesta.get(), q.get()), 0);
  EXPECT_TRUE(otro.Lineas.Empty());
}

TEST_F(DocumentosCompraDbTest, OrderColumnsAndPendingAmount) {
  auto pedido = Nuevo<TPedidoCompra>();
  pedido->Numero = 4;
  pedido->FECHAPREVRECEPCION = 45100.5;
  // A real reception date is set, but nothing has been served, so the row keeps NULL and the
  // pending amount equals the full total. Once the line has 4 of 10 served and state 2, storing
  // gives the header state 2 and writes the date.
  pedido->FECHAREALRECEPCION = 45110.25;
  TLineaAlmacen* l = Linea(*pedido, "MOC001", 10, 10);
  pedido->Guardar(sql.get());
  EXPECT_EQ(Numero("SELECT SERVIDO FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=4"), 0);
  EXPECT_TRUE(Valor("SELECT FECHAREALRECEPCION FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=4").IsEmptyOrNull());
  EXPECT_DOUBLE_EQ(pedido->ImportePendiente(q.get()), pedido->TOTAL);

  l->CANT_SERVIDA = 4;
  l->SERVIDO = 2;
  pedido->Guardar(sql.get());
  EXPECT_EQ(Numero("SELECT SERVIDO FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=4"), 2);
  EXPECT_FALSE(Valor("SELECT FECHAREALRECEPCION FROM ENTRADAALMACEN WHERE TIPO_=9 AND NUMEROENTRADA_=4").IsEmptyOrNull());
  // The line's stored amounts come to 100 + 21 = 121, and 6 of its 10 units are still to be
  // received: 121 x 6 / 10 = 72.6.
  db.Exec("UPDATE LINEAENTRADA SET CANT_SERVIDA=4, IMPORTETOTAL=100, IMPORTEIVA=21, IMPORTERECARGO=0 WHERE TIPO_=9");
  EXPECT_NEAR(pedido->ImportePendiente(q.get()), 72.6, 1e-9);

  // Reloaded, the order reads its own columns.
  TPedidoCompra r;
  r.Serie->SetSerie(2);
  r.Numero = 4;
  ASSERT_EQ(r.Consulta(q.get()), 1);
  EXPECT_DOUBLE_EQ(r.FECHAPREVRECEPCION, 45100.5);
  EXPECT_EQ(r.SERVIDO, 2);
  ASSERT_EQ(r.Lineas.Count(), 1);
  EXPECT_DOUBLE_EQ(r.Lineas[0]->CANT_SERVIDA, 4);
}

// A quote may be addressed to a prospect instead of a supplier; its name then goes into
// NOMPROVEEDOR. State 3 survives the store because the line is not ordered, whereas a quote with
// nothing left to order is moved to state 1. The reception date that was never set is stored as
// NULL.
TEST_F(DocumentosCompraDbTest, QuoteColumnsWithAProspect) {
  db.Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('POS1', 'Posible')");
  auto p = Nuevo<TPropuestaCompra>("");
  p->Numero = 2;
  p->PosibleProveedor->Codigo = "POS1";
  p->PosibleProveedor->Nombre = "Posible";
  p->FECHAVIGENCIA = 45200.75;
  p->ESTADOPROPUESTA = 3;
  Linea(*p, "MOC001", 1, 1);
  p->Guardar(sql.get());
  EXPECT_EQ(Valor("SELECT NOMPROVEEDOR FROM ENTRADAALMACEN WHERE TIPO_=8").ToString(), "Posible");
  EXPECT_EQ(Numero("SELECT ESTADOPROPUESTA FROM ENTRADAALMACEN WHERE TIPO_=8"), 3);
  EXPECT_TRUE(Valor("SELECT FECHARECEPCION FROM ENTRADAALMACEN WHERE TIPO_=8").IsEmptyOrNull());
  TPropuestaCompra r;
  r.Serie->SetSerie(2);
  r.Numero = 2;
  ASSERT_EQ(r.Consulta(q.get()), 1);
  EXPECT_EQ(r.PosibleProveedor->Nombre, "Posible");
  EXPECT_DOUBLE_EQ(r.FECHAVIGENCIA, 45200.75);
  EXPECT_EQ(r.ESTADOPROPUESTA, 3);

  // Neither supplier nor prospect: refused, and the refusal reaches the caller.
  auto sin = Nuevo<TPropuestaCompra>("");
  sin->Numero = 5;
  try {
    sin->Guardar(sql.get());
    ADD_FAILURE() << "stored without a party";
  } catch (const qv::Exception& e) {
    EXPECT_EQ(e.Message(), "¡Indique un proveedor/posible proveedor!");
  }
}

TEST_F(DocumentosCompraDbTest, NoteAdvancesAndIntrastatHeaderTravelWithTheNote) {
  auto d = Nuevo<TAlbaranCompra>();
  d->Numero = 90;
  Linea(*d, "MOC001", 10, 10);
  // The totals come first so that the note has a total of 121 when the advance of 25 is checked
  // against it.
  d->CalcularTotales(q.get());
  auto* a = new TVtoAnticipoPago();
  a->Importe = 25;
  a->Fecha = 45000;
  a->Documento = d.get();
  d->Anticipos.Add(a);
  d->ANTICIPOTOTAL = 25;
  d->Guardar(sql.get());
  d->Guardar(sql.get());  // stored twice: still one advance with its two movements
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM VTOANTIPAGO WHERE TIPO_=10 AND NUMEROENTRADA_=90 AND PROVEEDOR_='TEXSUR'"),
            1);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM MOVIMIENTOCARTERA"), 2);
  db.Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, "
          "TRANSPORTE_, PUERTO_, REG_) VALUES ('E', 10, 2, 90, 0, 'EXW', 11, 3, 4, 5)");

  TAlbaranCompra r;
  r.Serie->SetSerie(2);
  r.Numero = 90;
  ASSERT_EQ(r.Consulta(q.get()), 1);
  ASSERT_EQ(r.Anticipos.Count(), 1);
  EXPECT_DOUBLE_EQ(r.Anticipos[0]->Importe, 25);
  // The test gives the advance no text, so it is composed from the document: series 2 padded to
  // four digits and number 90 padded to seven.
  EXPECT_EQ(r.Anticipos[0]->Concepto, "Anticipo Albarán 0002/0000090");
  EXPECT_DOUBLE_EQ(r.ANTICIPOTOTAL, 25);
  EXPECT_EQ(r.Proveedor->INTST_CONDICIONES_, "EXW");
  EXPECT_EQ(r.Proveedor->INTST_NATURALEZA_, 11);
  EXPECT_EQ(r.Proveedor->INTST_REG_, 5);
  ASSERT_EQ(r.Lineas.Count(), 1);

  // Deleted, the note takes its advance, lines and Intrastat rows along.
  r.Eliminar(sql.get());
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM VTOANTIPAGO"), 0);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM VENCIMIENTO"), 0);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM INTST_DECLARACION"), 0);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM LINEAENTRADA"), 0);
}

}  // namespace
}  // namespace qv::business::testing
