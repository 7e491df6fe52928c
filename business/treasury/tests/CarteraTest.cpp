/*
 * Checks the treasury portfolio classes: the concepts, the movements that carry one, the due dates
 * those movements point to, and the portfolios that hold the movements. Some tests build objects
 * in memory and look at defaults, resets, copies and who frees what. The tests on the
 * CarteraDbTest fixture insert rows and hand an open query to LeerCampos, so the columns named in
 * each SELECT matter as much as the stored data. Much of the ownership testing has no expectation
 * of its own: objects simply go out of scope, and a double or invalid free shows up as a crash, a
 * leak only under a memory checker.
 */
#include "business/treasury/Cartera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/ConceptoCartera.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VencimientoTPV.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// ---- Portfolio concepts ----

TEST(ConceptoCarteraTest, KindsDefaultsAndLimpiar) {
  // Both objects live outside the table because Caso holds plain base-class pointers; the loop
  // body changes them in place.
  TConceptoCarteraCliente cli;
  TConceptoCarteraProveedor prv;
  struct Caso {
    TConceptoCartera* c;
    char tipo;
    char partida;
    const char* nombre;
    const char* codigo;
  };
  // The default side depends on the kind: 'H' for the customer concept and 'D' for the supplier
  // one. It is compared twice, after construction and again after Limpiar.
  for (const Caso& k : {Caso{&cli, 'C', 'H', "Concepto Cartera Cliente", "CCARCL"},
                        Caso{&prv, 'P', 'D', "Concepto Cartera Proveedor", "CCARPR"}}) {
    SCOPED_TRACE(k.tipo);
    TConceptoCartera& c = *k.c;
    EXPECT_EQ(c.GetTipo(), k.tipo);
    EXPECT_EQ(c.Codigo, 0);
    EXPECT_EQ(c.Partida, k.partida);
    EXPECT_EQ(c.NombreObjeto, k.nombre);
    EXPECT_EQ(c.CodigoObjeto, k.codigo);
    EXPECT_EQ(c.Tabla, "CONCEPTOCARTERA");
    EXPECT_EQ(c.CamposClave, "CONCEPTO_");
    EXPECT_EQ(c.ClaveNumerica, 1);
    // Everything set from here differs from its default, so the checks after Limpiar can't pass by
    // accident. Partida 'X' is the default of neither kind, and Nuevo and Actualizado get the
    // opposite of what the reset must give.
    c.SetCodigo(5);
    c.SetDescripcion("Cobro");
    c.SetPartida('X');
    c.Contrapartida = "430";
    c.Nuevo = 0;
    c.Actualizado = 1;
    EXPECT_EQ(c.GetClave().ToInt(), 5);
    EXPECT_EQ(c.GetDescripcion(), "Cobro");
    // SetClave takes the key as a Variant and writes the same Codigo that SetCodigo wrote: 5
    // becomes 9.
    c.SetClave(Variant(int32_t{9}));
    EXPECT_EQ(c.Codigo, 9);
    c.Limpiar();
    EXPECT_EQ(c.Codigo, 0);
    EXPECT_EQ(c.Descripcion, "");
    EXPECT_EQ(c.Contrapartida, "");
    // The side goes back to the letter of the object's own kind, while the texts go back to empty.
    EXPECT_EQ(c.Partida, k.partida);
    EXPECT_EQ(c.Nuevo, 1);
    EXPECT_EQ(c.Actualizado, 0);
  }
}

// ---- Portfolio movements ----

TEST(MovimientoCarteraTest, ConstructionKindsAndLimpiar) {
  // The base class creates a salesperson but no concept, so code that works on a
  // TMovimientoCartera has to allow for a null ConceptoCartera.
  TMovimientoCartera plano;
  EXPECT_EQ(plano.GetTipo(), '\0');
  EXPECT_EQ(plano.ConceptoCartera, nullptr);
  ASSERT_NE(plano.Vendedor, nullptr);
  plano.Limpiar();  // without a concept

  TMvtoCarteraCobro cobro;
  TMvtoCarteraPago pago;
  EXPECT_EQ(cobro.GetTipo(), 'C');
  EXPECT_EQ(pago.GetTipo(), 'P');
  EXPECT_EQ(cobro.NombreObjeto, "Mvto Cartera Cliente");
  EXPECT_EQ(cobro.CodigoObjeto, "CARCLI");
  EXPECT_EQ(pago.NombreObjeto, "Mvto Cartera Proveedor");
  EXPECT_EQ(pago.CodigoObjeto, "CARPRV");
  // ConceptoCartera is declared with a base type, so the cast checks which concept each kind
  // really created. A null result ends the test here, before the pointer is used further down.
  ASSERT_NE(dynamic_cast<TConceptoCarteraCliente*>(cobro.ConceptoCartera.get()), nullptr);
  ASSERT_NE(dynamic_cast<TConceptoCarteraProveedor*>(pago.ConceptoCartera.get()), nullptr);
  EXPECT_EQ(cobro.Subtipo, TMovimientoCartera::SinSubtipo);
  EXPECT_EQ(cobro.Vencimiento, nullptr);
  EXPECT_EQ(cobro.MovimientoCaja, nullptr);
  EXPECT_EQ(cobro.Tabla, "");

  // This due date is a local declared after cobro, so it is destroyed first. The movement may
  // therefore neither delete its Vencimiento nor follow it while being destroyed.
  TVencimientoCobro vto;
  cobro.Fecha = 45000.5;
  cobro.Concepto = "Cobro";
  cobro.Numero = 3;
  cobro.Debe = 1;
  cobro.Haber = 2;
  cobro.Contrapartida = "430";
  cobro.Contabilizado = true;
  cobro.Subtipo = 'F';
  cobro.Usado = 4;
  cobro.VtoRef = 5;
  cobro.NumRef = 6;
  cobro.Remesa = 7;
  cobro.ConceptoCartera->SetCodigo(8);
  // 'D' is the opposite of a customer concept's default. Finding 'H' afterwards shows that the
  // movement's Limpiar resets the concept it owns as well as its own fields.
  cobro.ConceptoCartera->SetPartida('D');
  cobro.Vendedor->SetVendedor("V1");
  cobro.Vencimiento = &vto;
  cobro.Nuevo = 1;
  cobro.Actualizado = 1;
  cobro.Limpiar();
  EXPECT_EQ(cobro.Fecha, 0);
  EXPECT_EQ(cobro.Concepto, "");
  EXPECT_EQ(cobro.Numero, 0);
  EXPECT_EQ(cobro.Debe, 0);
  EXPECT_EQ(cobro.Haber, 0);
  EXPECT_EQ(cobro.Contrapartida, "");
  EXPECT_FALSE(cobro.Contabilizado);
  EXPECT_EQ(cobro.Subtipo, TMovimientoCartera::SinSubtipo);
  EXPECT_EQ(cobro.Usado, 0);
  EXPECT_EQ(cobro.VtoRef, 0);
  EXPECT_EQ(cobro.NumRef, 0);
  EXPECT_EQ(cobro.Remesa, 0);
  EXPECT_EQ(cobro.ConceptoCartera->Codigo, 0);
  EXPECT_EQ(cobro.ConceptoCartera->Partida, 'H');
  EXPECT_EQ(cobro.Vendedor->Vendedor, "V1");  // links stay
  EXPECT_EQ(cobro.Vencimiento, &vto);
  // A movement ends its Limpiar with Nuevo at 0, unlike a concept, whose Limpiar sets it to 1.
  EXPECT_EQ(cobro.Nuevo, 0);
  EXPECT_EQ(cobro.Modificado, 0);
  EXPECT_EQ(cobro.Actualizado, 0);
}

TEST(MovimientoCarteraTest, SetImporteGoesToTheConceptsSide) {
  struct Caso {
    char partida;
    double debe;
    double haber;
  };
  // The value -1 marks a side that was not written. With 'D' the pair goes from -1/-1 to 100/-1,
  // with 'H' to -1/100, so SetImporte leaves the other side as it was and does not set it to zero.
  for (const Caso& c : {Caso{'D', 100, -1}, Caso{'H', -1, 100}}) {
    SCOPED_TRACE(c.partida);
    TMvtoCarteraCobro m;
    m.Debe = -1;
    m.Haber = -1;
    m.ConceptoCartera->SetPartida(c.partida);
    m.SetImporte(100);
    EXPECT_EQ(m.Debe, c.debe);
    EXPECT_EQ(m.Haber, c.haber);
  }
  // A concept without a side would leave the movement at 0/0: refused.
  for (char partida : {'\0', 'X'}) {
    // Traced as a number because the zero character can't be printed.
    SCOPED_TRACE(static_cast<int>(partida));
    TMvtoCarteraCobro m;
    m.ConceptoCartera->SetCodigo(12);
    m.ConceptoCartera->SetPartida(partida);
    // Caught by hand, not with EXPECT_THROW, because the message matters too: it must name concept
    // code 12.
    try {
      m.SetImporte(100);
      ADD_FAILURE() << "no error";
    } catch (const qv::Exception& e) {
      EXPECT_STREQ(e.what(), "El concepto de cartera 12 no tiene partida");
    }
    // Both sides still hold the 0 they were built with, so the 100 reached neither of them before
    // the exception.
    EXPECT_EQ(m.Debe, 0);
    EXPECT_EQ(m.Haber, 0);
  }
  // With no concept at all, SetImporte does nothing and raises no error; only a concept that
  // exists but has no valid side is refused.
  TMovimientoCartera plano;
  plano.SetImporte(5);
  EXPECT_EQ(plano.Debe, 0);
  EXPECT_EQ(plano.Haber, 0);
}

// Gives each test two customer concepts, one with a side and one without, and two movements of due
// date 10. Movement 2 has a value in each column, while movement 1 has no concept, references,
// salesperson or remittance, so the pair covers both the filled and the NULL path of LeerCampos.
class CarteraDbTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    // CONTRAPARTIDA is 438 here but 430 in the movement that uses this concept, so taking one for
    // the other would be noticed.
    db.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) "
            "VALUES (2, 'C', 'Anticipo', 'H', '438')");
    db.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) "
            "VALUES (3, 'C', 'Sin lado', '', '')");
    db.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, CONCEPTO_, "
            "CONCEPTO, DEBE, HABER, CONTABILIZADO, CONTRAPARTIDA, SUBTIPO, USADO, VTO_REF, "
            "NUM_REF, VENDEDOR_, REMESA_) VALUES (10, 2, 'C', '2024-03-05', 2, 'Cobro parcial', "
            "0, 60.5, 'S', '430', 'F', 12.25, 9, 1, 'V7', 44)");
    db.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, CONCEPTO_, "
            "CONCEPTO, DEBE, HABER, CONTABILIZADO, CONTRAPARTIDA, SUBTIPO, USADO) VALUES (10, 1, "
            "'C', '2024-03-01', NULL, 'Inicial', 100, 0, 'N', NULL, NULL, 0)");
  }
};

TEST_F(CarteraDbTest, MovementLeerCamposWithAndWithoutConceptAndRemittance) {
  {
    TMvtoCarteraCobro m;
    // The movement row holds only the concept's code; its side and description come from the join,
    // under the names PARTIDA and DESCRIPCION. The join needs TIPO_ as well as CONCEPTO_ so that
    // it matches a concept of the movement's own kind.
    m.LeerCampos(&Abrir(
        "SELECT M.*, C.PARTIDA, C.DESCRIPCION FROM MOVIMIENTOCARTERA M LEFT OUTER JOIN "
        "CONCEPTOCARTERA C ON M.CONCEPTO_ = C.CONCEPTO_ AND M.TIPO_ = C.TIPO_ WHERE M.NUMERO = 2"));
    EXPECT_EQ(m.ConceptoCartera->Codigo, 2);
    EXPECT_EQ(m.ConceptoCartera->Partida, 'H');
    EXPECT_EQ(m.ConceptoCartera->Descripcion, "Anticipo");
    EXPECT_EQ(m.Fecha, qv::EncodeDate(2024, 3, 5));
    EXPECT_EQ(m.Numero, 2);
    // The movement's own text comes from CONCEPTO, a different column from the concept's
    // DESCRIPCION, which holds "Anticipo" in this row.
    EXPECT_EQ(m.Concepto, "Cobro parcial");
    EXPECT_EQ(m.Debe, 0);
    EXPECT_EQ(m.Haber, 60.5);
    EXPECT_TRUE(m.Contabilizado);
    EXPECT_EQ(m.Contrapartida, "430");
    EXPECT_EQ(m.Subtipo, 'F');
    EXPECT_EQ(m.Usado, 12.25);
    EXPECT_EQ(m.VtoRef, 9);
    EXPECT_EQ(m.NumRef, 1);
    EXPECT_EQ(m.Vendedor->Vendedor, "V7");
    EXPECT_EQ(m.Remesa, 44);
    EXPECT_EQ(m.Actualizado, 1);
    EXPECT_EQ(m.Nuevo, 0);
  }
  {
    // NULL concept, references and salesperson leave what was there; no
    // REMESA_ column reads as remittance 0.
    TMvtoCarteraCobro m;
    // Values are placed beforehand to tell kept fields from overwritten ones: 77, "Antes", 3, 4
    // and "V1" must survive the read, while remittance 5 and subtype 'A' must be replaced.
    m.ConceptoCartera->SetCodigo(77);
    m.ConceptoCartera->SetDescripcion("Antes");
    m.VtoRef = 3;
    m.NumRef = 4;
    m.Remesa = 5;
    m.Subtipo = 'A';
    m.Vendedor->SetVendedor("V1");
    // The columns are listed one by one to leave REMESA_ out. PARTIDA and DESCRIPCION are missing
    // too, and a row whose CONCEPTO_ is NULL still loads without them.
    m.LeerCampos(&Abrir(
        "SELECT VENCIMIENTO_, NUMERO, TIPO_, FECHA, CONCEPTO_, CONCEPTO, DEBE, HABER, "
        "CONTABILIZADO, CONTRAPARTIDA, SUBTIPO, USADO, VTO_REF, NUM_REF, VENDEDOR_ "
        "FROM MOVIMIENTOCARTERA WHERE NUMERO = 1"));
    EXPECT_EQ(m.ConceptoCartera->Codigo, 77);
    EXPECT_EQ(m.ConceptoCartera->Descripcion, "Antes");
    EXPECT_EQ(m.VtoRef, 3);
    EXPECT_EQ(m.NumRef, 4);
    EXPECT_EQ(m.Vendedor->Vendedor, "V1");
    EXPECT_EQ(m.Remesa, 0);
    // NULL does not mean the same for each column. A NULL SUBTIPO replaces 'A' with the zero
    // character and a NULL CONTRAPARTIDA gives an empty text, whereas the NULL references above
    // kept their old values.
    EXPECT_EQ(m.Subtipo, '\0');
    EXPECT_FALSE(m.Contabilizado);
    EXPECT_EQ(m.Debe, 100);
    EXPECT_EQ(m.Contrapartida, "");
  }
  {
    // A plain movement (as a cash movement loads them) has no concept: a
    // row with a concept reads the rest and leaves the concept alone.
    TMovimientoCartera m;
    m.LeerCampos(&Abrir(
        "SELECT M.*, C.PARTIDA, C.DESCRIPCION FROM MOVIMIENTOCARTERA M LEFT OUTER JOIN "
        "CONCEPTOCARTERA C ON M.CONCEPTO_ = C.CONCEPTO_ AND M.TIPO_ = C.TIPO_ WHERE M.NUMERO = 2"));
    EXPECT_EQ(m.ConceptoCartera, nullptr);
    EXPECT_EQ(m.Numero, 2);
    EXPECT_EQ(m.Haber, 60.5);
    EXPECT_EQ(m.Vendedor->Vendedor, "V7");
    EXPECT_EQ(m.Actualizado, 1);
  }
  {
    // A concept whose side is empty reads as the zero character.
    TConceptoCarteraCliente c;
    c.LeerCampos(&Abrir("SELECT * FROM CONCEPTOCARTERA WHERE CONCEPTO_ = 3"));
    EXPECT_EQ(c.Codigo, 3);
    EXPECT_EQ(c.Descripcion, "Sin lado");
    EXPECT_EQ(c.Partida, '\0');
    EXPECT_EQ(c.Contrapartida, "");
    EXPECT_EQ(c.Actualizado, 1);
    EXPECT_EQ(c.Nuevo, 0);
  }
}

// ---- Due dates ----

TEST(VencimientoTest, KindsConstructWithTheirDefaultsAndParties) {
  // Four kinds derive from TVencimiento: collection, payment and an advance of each. The loop
  // checks what they share through the base pointer, and the members that only some kinds have are
  // checked after it.
  TVencimientoCobro cobro;
  TVencimientoPago pago;
  TVtoAnticipoCobro antCobro;
  TVtoAnticipoPago antPago;
  struct Caso {
    TVencimiento* v;
    char tipo;
    const char* nombre;
    const char* codigo;
  };
  // The two advance kinds are expected to leave NombreObjeto and CodigoObjeto empty, so these
  // texts can't be used to tell them apart; GetTipo can.
  for (const Caso& c : {Caso{&cobro, 'C', "Vencimiento cobro", "VTOCOB"},
                        Caso{&pago, 'P', "Vencimiento pago", "VTOPAG"},
                        Caso{&antCobro, 'A', "", ""}, Caso{&antPago, 'B', "", ""}}) {
    SCOPED_TRACE(c.tipo);
    TVencimiento& v = *c.v;
    EXPECT_EQ(v.GetTipo(), c.tipo);
    EXPECT_EQ(v.NombreObjeto, c.nombre);
    EXPECT_EQ(v.CodigoObjeto, c.codigo);
    EXPECT_EQ(v.Codigo, 0);
    EXPECT_EQ(v.Fecha, 0);
    EXPECT_EQ(v.Numero, 0);
    EXPECT_EQ(v.Importe, 0);
    EXPECT_EQ(v.Estado, 'N');
    EXPECT_FALSE(v.Remesado);
    EXPECT_FALSE(v.Contabilizado);
    EXPECT_FALSE(v.Devuelto);
    ASSERT_NE(v.Vendedor, nullptr);
    EXPECT_EQ(v.Vendedor->Vendedor, "");
    EXPECT_EQ(v.Movimientos.Count(), 0);
    // These flags tell the due date's destructor which attached documents it must delete. They
    // start false, so a document attached without a flag remains someone else's.
    EXPECT_FALSE(v.FacturaPropia || v.TicketPropio || v.DocumentoAlbaran || v.DocumentoPedido);
    EXPECT_EQ(v.Nuevo, 1);
    // A kind's Limpiar does nothing.
    v.Importe = 5;
    v.Limpiar();
    // Unlike a movement or a concept, a due date can't be cleared for reuse through Limpiar: the 5
    // is still there.
    EXPECT_EQ(v.Importe, 5);
  }
  EXPECT_EQ(cobro.Cobrado, 'N');
  EXPECT_EQ(pago.Pagado, 'N');
  EXPECT_NE(cobro.Cliente, nullptr);
  EXPECT_NE(pago.Proveedor, nullptr);
  EXPECT_NE(antCobro.Cliente, nullptr);
  EXPECT_NE(antPago.Proveedor, nullptr);
  EXPECT_EQ(cobro.Factura, nullptr);
  EXPECT_EQ(antCobro.Documento, nullptr);
  EXPECT_EQ(antCobro.TipoRef, 0);
  EXPECT_EQ(antCobro.ConceptoCartera, 0);
  antPago.SetTipoRef(10);
  antPago.SetSerieRef(1);
  antPago.SetNumDocRef(25);
  antPago.SetImporteRef(30.5);
  antPago.SetFacturaRef(7);
  antPago.SetConceptoCartera(2);
  EXPECT_EQ(antPago.TipoRef, 10);
  EXPECT_EQ(antPago.SerieRef, 1);
  EXPECT_EQ(antPago.NumDocRef, 25);
  EXPECT_EQ(antPago.ImporteRef, 30.5);
  EXPECT_EQ(antPago.FacturaRef, 7);
  EXPECT_EQ(antPago.ConceptoCartera, 2);
}

TEST(VencimientoTest, OwnershipOfMovementsAndDocuments) {
  // Movements of the list are freed with the due date and by VaciarMovimientos.
  auto vto = std::make_unique<TVencimientoCobro>();
  // Each movement points back to the due date with a plain pointer, while the list of the due date
  // owns the movements.
  for (int i = 0; i < 3; ++i) {
    auto* m = new TMvtoCarteraCobro();
    m->Vencimiento = vto.get();
    vto->Movimientos.Add(m);
  }
  // The return value is the number of movements removed, here 3.
  EXPECT_EQ(vto->VaciarMovimientos(), 3);
  EXPECT_EQ(vto->Movimientos.Count(), 0);
  // Refills the list so that the destructor run by reset() below has a movement to free.
  vto->Movimientos.Add(new TMvtoCarteraCobro());
  // An invoice the due date built itself is freed with it.
  vto->Factura = new TFacturaSalidaAlmacen();
  // The flag, not the pointer, hands the invoice over. Without it the destructor would leave the
  // object alone and it would leak here.
  vto->FacturaPropia = true;
  vto.reset();

  // A caller's document stays the caller's.
  TSalidaAlmacen documento;
  {
    // No flag is set, so the destructor must ignore Documento. It points to a local variable, and
    // deleting that would be an invalid free.
    TVtoAnticipoCobro anticipo;
    anticipo.Documento = &documento;
  }
  // A document the advance built (an order) goes with it.
  {
    TVtoAnticipoCobro anticipo;
    anticipo.Documento = new TSalidaAlmacen();
    anticipo.DocumentoPedido = true;
  }
  {
    TVtoAnticipoPago anticipo;
    anticipo.Documento = new TEntradaAlmacen();
    // Either flag makes the advance the owner of Documento: the order flag was used above, the
    // delivery note flag here.
    anticipo.DocumentoAlbaran = true;
  }
  // The purchase twin frees the invoice it built, never the caller's.
  TFacturaEntradaAlmacen facturaCompra;
  {
    TVencimientoPago pago;
    // Without FacturaPropia the invoice survives this block; it is a local that outlives the due
    // date.
    pago.Factura = &facturaCompra;
  }
  {
    TVencimientoPago pago;
    pago.Factura = new TFacturaEntradaAlmacen();
    pago.FacturaPropia = true;
  }
}

TEST(VencimientoTest, AdvanceCopyTakesTheDueDateButNotItsReferencesOrDocument) {
  // The source gets a value in each field that must be copied, and also in some that must not:
  // references, a movement and a document. The target then gets references and a document of its
  // own, so anything wrongly copied over them is seen.
  TVtoAnticipoCobro origen;
  origen.Codigo = 42;
  origen.Fecha = 45000;
  origen.Numero = 2;
  origen.Concepto = "Anticipo Pedido 0001/0000025";
  origen.Importe = 100;
  origen.TipoPago = "EF";
  origen.Estado = 'X';
  origen.Remesado = true;
  origen.Contabilizado = true;
  origen.Referencia = "R1";
  origen.Cliente->SetCliente(430);
  origen.ConceptoCartera = 2;
  origen.Devuelto = true;
  origen.Vendedor->SetVendedor("V1");
  origen.Vendedor->SetNombre("Ana");
  origen.SetTipoRef(9);
  origen.SetImporteRef(30);
  // The source owns this movement. If assignment copied the list's pointers, both due dates would
  // delete the same object at the end of the test.
  origen.Movimientos.Add(new TMvtoCarteraCobro());
  TSalidaAlmacen pedido;
  origen.Documento = &pedido;

  TVtoAnticipoCobro destino;
  destino.SetTipoRef(10);
  destino.SetSerieRef(3);
  TSalidaAlmacen albaran;
  destino.Documento = &albaran;
  // The source was just built and has Nuevo at 1, so a 0 after the assignment proves that this
  // state flag is not copied.
  destino.Nuevo = 0;
  destino = origen;
  EXPECT_EQ(destino.Codigo, 42);
  EXPECT_EQ(destino.Fecha, 45000);
  EXPECT_EQ(destino.Numero, 2);
  EXPECT_EQ(destino.Concepto, "Anticipo Pedido 0001/0000025");
  EXPECT_EQ(destino.Importe, 100);
  EXPECT_EQ(destino.TipoPago, "EF");
  EXPECT_EQ(destino.Estado, 'X');
  EXPECT_TRUE(destino.Remesado);
  EXPECT_TRUE(destino.Contabilizado);
  EXPECT_EQ(destino.Referencia, "R1");
  EXPECT_EQ(destino.Cliente->CLIENTE_, 430);
  // The customer's data is copied into the target's own customer object. Sharing the object would
  // make a change through one due date appear in the other.
  EXPECT_NE(destino.Cliente.get(), origen.Cliente.get());
  EXPECT_EQ(destino.ConceptoCartera, 2);
  EXPECT_TRUE(destino.Devuelto);
  EXPECT_EQ(destino.Vendedor->Vendedor, "V1");
  EXPECT_EQ(destino.Vendedor->Nombre, "Ana");
  EXPECT_EQ(destino.TipoRef, 10);
  EXPECT_EQ(destino.SerieRef, 3);
  // The source's 30 did not cross over; the target never had a reference amount, so it still reads
  // 0.
  EXPECT_EQ(destino.ImporteRef, 0);
  EXPECT_EQ(destino.Documento, &albaran);
  EXPECT_EQ(destino.Movimientos.Count(), 0);
  EXPECT_EQ(destino.Nuevo, 0);
}

TEST_F(CarteraDbTest, DueDateLeerCamposSalespersonAndAdvanceReferences) {
  // A due date is stored in two rows: the common data in VENCIMIENTO and the part of its kind in
  // VENCIMIENTOCOBRO or VTOANTICOBRO. NUMERO is in the second one, which is why the queries below
  // join them.
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO, "
          "REMESADO, TIPOPAGO, CONTABILIZADO, REFERENCIA, DEVUELTO, VENDEDOR_) VALUES (10, 'C', "
          "'2024-03-01', 'Factura 1/5', 100.25, 'P', 'S', 'RE', 'N', 'REF', 'S', 'V3')");
  db.Exec("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, "
          "COBRADO) VALUES (10, 430, 1, 5, 2, 'N')");
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO, "
          "REMESADO, TIPOPAGO, CONTABILIZADO, REFERENCIA, DEVUELTO, VENDEDOR_) VALUES (11, 'A', "
          "'2024-03-02', 'Anticipo', 50, '', 'N', 'EF', 'S', '', 'N', NULL)");
  db.Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, "
          "NUMERO) VALUES (11, 430, 1, 25, 9, 1)");
  // The advance itself is tied to document 25 of type 9, while its reference row names document 30
  // of type 10. The different numbers show which of the two the load took.
  db.Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
          "FACTURA_REF, IMPORTE_REF, ES) VALUES (11, 10, 1, 30, NULL, 20.5, 'S')");
  {
    TVencimientoCobro v;
    v.LeerCampos(&Abrir("SELECT V.*, C.NUMERO FROM VENCIMIENTO V JOIN VENCIMIENTOCOBRO C ON "
                        "C.VENCIMIENTO_ = V.VENCIMIENTO_ WHERE V.VENCIMIENTO_ = 10"));
    EXPECT_EQ(v.Codigo, 10);
    EXPECT_EQ(v.Fecha, qv::EncodeDate(2024, 3, 1));
    EXPECT_EQ(v.Numero, 2);
    EXPECT_EQ(v.Concepto, "Factura 1/5");
    EXPECT_EQ(v.Importe, 100.25);
    EXPECT_EQ(v.TipoPago, "RE");
    EXPECT_EQ(v.Estado, 'P');
    EXPECT_TRUE(v.Remesado);
    EXPECT_FALSE(v.Contabilizado);
    EXPECT_EQ(v.Referencia, "REF");
    EXPECT_TRUE(v.Devuelto);
    EXPECT_EQ(v.Vendedor->Vendedor, "V3");
    EXPECT_EQ(v.Actualizado, 1);
    EXPECT_EQ(v.Nuevo, 0);
  }
  {
    // MOV_VENDEDOR_ present but NULL: the salesperson stays, VENDEDOR_ unread.
    TVencimientoCobro v;
    v.Vendedor->SetVendedor("V9");
    // The stored VENDEDOR_ of this row is 'V3'. Still finding "V9" shows that the mere presence of
    // MOV_VENDEDOR_ decides which column is read, even when its value is NULL.
    v.LeerCampos(&Abrir("SELECT V.*, C.NUMERO, CAST(NULL AS VARCHAR(10)) AS MOV_VENDEDOR_ "
                        "FROM VENCIMIENTO V JOIN VENCIMIENTOCOBRO C ON "
                        "C.VENCIMIENTO_ = V.VENCIMIENTO_ WHERE V.VENCIMIENTO_ = 10"));
    EXPECT_EQ(v.Vendedor->Vendedor, "V9");
  }
  {
    // An advance reads its reference row; a NULL invoice reads 0; an empty
    // state gives the zero character.
    TVtoAnticipoCobro a;
    // Set to 99 so that the 0 expected later can only come from the read. Here a NULL reference
    // overwrites, unlike in a movement, where NULL references leave the old value.
    a.SetFacturaRef(99);
    a.Vendedor->SetVendedor("V9");
    a.LeerCampos(&Abrir(
        "SELECT V.*, VA.NUMERO, R.TIPO_REF, R.SERIE_REF, R.NUMDOC_REF, R.FACTURA_REF, "
        "R.IMPORTE_REF FROM VENCIMIENTO V JOIN VTOANTICOBRO VA ON VA.VENCIMIENTO_ = "
        "V.VENCIMIENTO_ LEFT OUTER JOIN REFERENCIASVTO R ON R.VENCIMIENTO_ = V.VENCIMIENTO_ "
        "WHERE V.VENCIMIENTO_ = 11"));
    EXPECT_EQ(a.Codigo, 11);
    EXPECT_EQ(a.Numero, 1);
    EXPECT_EQ(a.Estado, '\0');
    EXPECT_TRUE(a.Contabilizado);
    EXPECT_EQ(a.TipoRef, 10);
    EXPECT_EQ(a.SerieRef, 1);
    EXPECT_EQ(a.NumDocRef, 30);
    EXPECT_EQ(a.FacturaRef, 0);
    EXPECT_EQ(a.ImporteRef, 20.5);
    EXPECT_EQ(a.Vendedor->Vendedor, "V9");  // VENDEDOR_ is NULL
  }
  {
    // The advance kinds need their reference columns.
    TVtoAnticipoPago a;
    // The constant NUMERO provides the one column that is not in VENCIMIENTO, so what is left to
    // cause the exception is the missing reference columns.
    EXPECT_THROW(a.LeerCampos(&Abrir("SELECT V.*, 1 AS NUMERO FROM VENCIMIENTO V WHERE "
                                     "V.VENCIMIENTO_ = 11")),
                 qv::Exception);
  }
}

// ---- Portfolios ----

TEST(CarteraTest, EmptyingFreesMovementsDueDatesAndTheirDocuments) {
  TCliente cliente;
  // Held by unique_ptr so that the destructor can be run in the middle of the test.
  auto cartera = std::make_unique<TCarteraCobros>();
  EXPECT_EQ(cartera->Cliente, nullptr);
  cartera->Cliente = &cliente;
  // Wraps a due date in a new movement and adds it to the portfolio. From then on the portfolio
  // owns both, together with the document hung on the due date, so the raw pointers used below are
  // dead once it has been emptied.
  auto anadir = [&](TVencimiento* vto) {
    auto* m = new TMvtoCarteraCobro();
    m->Vencimiento = vto;
    cartera->Movimientos.Add(m);
  };
  auto* cobro = new TVencimientoCobro();
  // A portfolio goes further than a due date on its own: it frees the attached document even when
  // no flag claims it. A document that belongs to the caller must therefore not be hung on a due
  // date inside a portfolio.
  cobro->Factura = new TFacturaSalidaAlmacen();  // hung by a load: not flagged
  anadir(cobro);
  auto* anticipo = new TVtoAnticipoCobro();
  anticipo->Documento = new TSalidaAlmacen();
  anadir(anticipo);
  auto* propio = new TVtoAnticipoCobro();
  propio->Documento = new TSalidaAlmacen();
  // Here both the portfolio and the advance's own destructor have a claim on the document, and
  // deleting it twice would corrupt the heap.
  propio->DocumentoAlbaran = true;  // flagged: freed once all the same
  anadir(propio);
  // A movement with no due date must also get through the emptying.
  anadir(nullptr);

  cartera->Nuevo = 1;
  cartera->Actualizado = 1;
  cartera->Limpiar();
  EXPECT_EQ(cartera->Movimientos.Count(), 0);
  EXPECT_EQ(cartera->Nuevo, 0);
  EXPECT_EQ(cartera->Modificado, 0);
  EXPECT_EQ(cartera->Actualizado, 0);
  // The customer is only borrowed: Limpiar keeps the link, and the object is a local that the
  // portfolio must not delete.
  EXPECT_EQ(cartera->Cliente, &cliente);

  auto* otro = new TVencimientoCobro();
  otro->Factura = new TFacturaSalidaAlmacen();
  anadir(otro);
  // The count is of movements, so the due date and the invoice freed along with this one do not
  // add to it.
  EXPECT_EQ(cartera->VaciarMovimientos(), 1);
  anadir(new TVencimientoCobro());
  cartera.reset();  // the destructor empties it too

  // Point-of-sale due dates: the invoice or the ticket hung on them.
  TCarteraCobros tpv;
  // The first pass hangs an invoice on its due date and the second a ticket, since a point-of-sale
  // due date can carry either.
  for (int i = 0; i < 2; ++i) {
    auto* m = new TMvtoCarteraCobro();
    auto* vto = new TVencimientoTPV();
    if (i == 0) {
      vto->Factura = new TFacturaTPV();
    } else {
      vto->Ticket = new TTicket();
    }
    m->Vencimiento = vto;
    tpv.Movimientos.Add(m);
  }
  EXPECT_EQ(tpv.VaciarMovimientos(), 2);

  TCarteraPagos pagos;
  EXPECT_EQ(pagos.Proveedor, nullptr);
  // Declared after pagos and so destroyed before it, which means the portfolio's destructor must
  // not use its Proveedor pointer.
  TProveedor proveedor;
  pagos.Proveedor = &proveedor;
  auto anadirPago = [&](TVencimiento* vto) {
    auto* m = new TMvtoCarteraPago();
    m->Vencimiento = vto;
    pagos.Movimientos.Add(m);
  };
  auto* pago = new TVencimientoPago();
  pago->Factura = new TFacturaEntradaAlmacen();
  anadirPago(pago);
  auto* antPago = new TVtoAnticipoPago();
  antPago->Documento = new TEntradaAlmacen();
  anadirPago(antPago);
  // A null dataset is accepted, and the movements already in the list stay.
  pagos.LeerCampos(nullptr);  // reads nothing
  EXPECT_EQ(pagos.Movimientos.Count(), 2);
  // Freed by the destructor.
}

}  // namespace
}  // namespace qv::business::testing
