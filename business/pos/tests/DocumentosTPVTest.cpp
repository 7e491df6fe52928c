// Point-of-sale invoices and tickets: what construction creates, what the
// destructor frees (the sanitizer run catches leaks and double frees), the
// line helpers and the ticket's full reset.
#include <gtest/gtest.h>

#include <memory>

#include "business/catalogue/Almacen.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/ConjuntoDocsVenta.h"
#include "business/lines/LineaVenta.h"
#include "business/lines/Serie.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Localizador.h"
#include "business/pos/Ticket.h"
#include "business/pos/TicketBai.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Builds invoices and tickets in memory, without a database, and checks their starting state, who
// owns the attached objects and what a reset leaves behind. Lines are created with new and handed
// to the list, the due date sits in a unique_ptr and TicketBai is a raw pointer that the document
// still owns, whereas grouped documents are only referred to. The ownership tests assert little:
// their result is that destroying the document neither leaks nor frees twice.
TEST(FacturaTPVTest, NewInvoiceHasItsDefaultsAndOwnedLists) {
  TFacturaTPV f;
  EXPECT_EQ(f.NombreClase, "TFacturaTPV");
  EXPECT_EQ(f.GetNumero(), 0);
  EXPECT_TRUE(f.GetNuevo());
  EXPECT_EQ(f.OBSERVACIONES, "");
  EXPECT_EQ(f.NUMCOMANDA, 0);
  EXPECT_EQ(f.REFERENCIA, "");
  EXPECT_EQ(f.HORAIMPCUENTA, 0);
  EXPECT_EQ(f.ID, "");
  EXPECT_EQ(f.TPVPC_CECABANK, "");
  EXPECT_TRUE(f.DocumentosAgrupados.empty());
  EXPECT_EQ(f.Vencimiento, nullptr);
  EXPECT_EQ(f.DelegacionBono, 0);
  // The unset value is -1 here, not 0 as for DelegacionBono.
  EXPECT_EQ(f.SwitchBono, -1);
  EXPECT_EQ(f.TicketBai, nullptr);
  // ASSERT stops the test at a null pointer; EXPECT would go on and dereference it two lines
  // below.
  ASSERT_NE(f.ImportesFP, nullptr);
  EXPECT_EQ(f.ImportesFP->Items.Count(), 0);
  EXPECT_EQ(f.ImportesFP->Total, 0);
  ASSERT_NE(f.Lineas, nullptr);
  EXPECT_EQ(f.Lineas->Count(), 0);
  EXPECT_EQ(f.GetDescripcion(), "");
  f.SetNumComanda(12);
  f.SetReferencia("Mesa 4");
  f.SetId("{A1}");
  EXPECT_EQ(f.NUMCOMANDA, 12);
  EXPECT_EQ(f.REFERENCIA, "Mesa 4");
  EXPECT_EQ(f.ID, "{A1}");
}

TEST(FacturaTPVTest, FreesWhatItOwnsAndNeverTheGroupedDocuments) {
  // Lives on the stack outside the block, so it outlasts the invoice, and an invoice that tried to
  // delete it would crash or be reported.
  TTicket agrupado;
  {
    auto f = std::make_unique<TFacturaTPV>();
    auto* l1 = new TLineaVenta();
    f->Lineas->Add(l1);
    f->Lineas->Add(new TLineaVenta());
    EXPECT_EQ(f->GetLinea(0), l1);
    // With two lines the valid indexes are 0 and 1; both the count itself and -1 throw.
    EXPECT_THROW(f->GetLinea(2), EListError);
    EXPECT_THROW(f->GetLinea(-1), EListError);
    f->Vencimiento = std::make_unique<TVencimientoTPV>();
    f->TicketBai = new TTicketBai();
    f->DocumentosAgrupados.push_back(&agrupado);
    // Frees the lines but keeps the list usable. From here on l1 points to a deleted object and
    // must not be used.
    f->LimpiarLineas();
    EXPECT_EQ(f->Lineas->Count(), 0);
    // Adds a line again so that the destructor, too, has one to free.
    f->Lineas->Add(new TLineaVenta());
    // release() gives up ownership without deleting, which leaves the delete below as the only
    // one.
    TDocumento* base = f.release();
    delete base;  // through the virtual destructor
  }
  // Reading a member after the invoice is gone shows that the grouped ticket is still alive.
  EXPECT_EQ(agrupado.NombreClase, "TTicket");
}

TEST(TicketTest, NewTicketHasItsDefaults) {
  TTicket t;
  EXPECT_EQ(t.NombreClase, "TTicket");
  EXPECT_EQ(t.GetNumero(), 0);
  EXPECT_EQ(t.FECHAAPERTURA, 0);
  EXPECT_EQ(t.MARVINO, 0.0f);
  EXPECT_EQ(t.HABITACION_MARVINO, "");
  // A new ticket counts as printed, while its draft flag and its parked flag start as false.
  EXPECT_TRUE(t.IMPRESO);
  EXPECT_FALSE(t.IMPRESOBORRADOR);
  EXPECT_FALSE(t.Aparcado);
  EXPECT_EQ(t.NUMCOMANDA, 0);
  EXPECT_EQ(t.REFERENCIA, "");
  EXPECT_EQ(t.HORAIMPCUENTA, 0);
  EXPECT_EQ(t.HORAENVORDEN, 0);
  // The preparation state is a string, so its start is the text "0" and not an empty string.
  EXPECT_EQ(t.ESTADO_PREP, "0");
  EXPECT_EQ(t.ID, "");
  EXPECT_EQ(t.TPVPC_CECABANK, "");
  EXPECT_EQ(t.Vencimiento, nullptr);
  EXPECT_EQ(t.TICKET_DEF, 0);
  EXPECT_EQ(t.SERIE_DEF, 0);
  EXPECT_EQ(t.TicketAparcado, 0);
  EXPECT_EQ(t.SerieAparcado, 0);
  EXPECT_EQ(t.CajaAparcado, 0);
  EXPECT_EQ(t.MAXORDENVIADO, 0);
  EXPECT_FALSE(t.GetValidadoAparcado());
  EXPECT_EQ(t.RegistroVinculado, nullptr);
  EXPECT_EQ(t.TicketBai, nullptr);
  ASSERT_NE(t.Lineas, nullptr);
  EXPECT_EQ(t.ContarLineas(), 0);
  ASSERT_NE(t.ImportesFP, nullptr);
  EXPECT_EQ(t.GetDescripcion(), "");
  // The shift and its register exist from construction, which is why other code here follows
  // Turno->Caja without checking.
  ASSERT_NE(t.Turno, nullptr);
  ASSERT_NE(t.Turno->Caja, nullptr);
  EXPECT_EQ(t.Turno->Caja->Codigo, 0);
}

// The list may hold null slots. ContarLineas skips them and gives 2, although the list has three
// places, and GetLinea returns the null as it is. Code that walks the list by index must therefore
// test each line.
TEST(TicketTest, CountsOnlyTheFilledSlotsOfTheLineList) {
  TTicket t;
  auto* l = new TLineaVenta();
  t.Lineas->Add(nullptr);
  t.Lineas->Add(l);
  t.Lineas->Add(new TLineaVenta());
  EXPECT_EQ(t.ContarLineas(), 2);
  EXPECT_EQ(t.GetLinea(0), nullptr);
  EXPECT_EQ(t.GetLinea(1), l);
  EXPECT_THROW(t.GetLinea(3), EListError);
  // Clearing has to cope with the null slot as well as with the two real lines.
  t.LimpiarLineas();
  EXPECT_EQ(t.Lineas->Count(), 0);
}

// Sets fields on the ticket and on the objects below it, resets once, then checks them all. A
// field added to the ticket needs a line in both halves to be covered.
TEST(TicketTest, LimpiarResetsTheWholeTicket) {
  TTicket t;
  t.Lineas->Add(new TLineaVenta());
  t.Vencimiento = std::make_unique<TVencimientoTPV>();
  t.TicketBai = new TTicketBai();
  t.TICKETBAI_ID = 9;
  t.SetNumero(25);
  t.ContadorLineas = 6;
  t.ID_TERMINAL = "T1";
  t.TFIDE_NUMERO_ = "C9";
  t.TFIDE_MOV_PUNTOS = 40;
  t.TOTAL = t.SUBTOTAL = t.CUANTIAIVA = t.CUANTIARECARGO = 1;
  t.BASE1 = t.BASE2 = t.BASE3 = t.BASEEXENTA = 2;
  t.IMPORTEIVA1 = t.IMPORTEIVA2 = t.IMPORTEIVA3 = 3;
  t.RECARGO1 = t.RECARGO2 = t.RECARGO3 = 4;
  t.CONTADO = t.CUENTA = t.TARJETA = t.VALE = t.CAMBIO = 5;
  t.BONIFICACION = t.APAGAR = t.PORCOMI_VENDEDOR = t.PORDTO = t.IMPORTEDTO = 6;
  t.SetMarvino(7.5f);
  t.FECHAAPERTURA = t.FECHACIERRE = t.HORAIMPCUENTA = t.HORAENVORDEN = 45000;
  t.Turno->SetNumero(3);
  t.Turno->SetFechaApertura(45000);
  t.Turno->HoraTurno = 0.5;
  t.Turno->Caja->SetCodigo(2);
  t.Turno->Caja->Serie->SetSerie(4);
  t.Turno->Caja->Almacen->SetCodigo("A1");
  t.SetTicketAparcado(11);
  t.SetSerieAparcado(4);
  t.SetCajaAparcado(2);
  t.SetTicketDefinitivo(30);
  t.SetSerieDefinitiva(4);
  t.SetNumComanda(8);
  t.MAXORDENVIADO = 70000;
  t.OBSERVACIONES = "obs";
  t.SetHabitacionMarvino("101");
  t.SetReferencia("ref");
  t.NOMCLI = "Ana";
  t.SetId("{G}");
  t.TPVPC_CECABANK = "ceca";
  t.Vendedor->SetNombre("Luis");
  t.Cliente->CLIENTE_ = 14;
  t.Cliente->NOMBRE = "Ana";
  t.Localizador->SetCodigo("M01");
  t.Localizador->SetTipo("MESA");
  t.Localizador->SetNComensales(4);
  t.Localizador->Tarifa = "3";
  // The added ticket has no other owner, so emptying the locator's list must also free it.
  t.Localizador->DocsVenta->Lista.Add(new TTicket());
  t.ImportesFP->SetTotal(20);
  t.SetValidado(true);
  t.IMPRESO = false;
  t.IMPRESOBORRADOR = true;
  t.SetAparcado(true);
  t.SetValidadoAparcado(true);
  t.ESTADO_PREP = "2";

  t.Limpiar();
  EXPECT_EQ(t.Lineas->Count(), 0);
  EXPECT_EQ(t.Vencimiento, nullptr);
  EXPECT_EQ(t.TicketBai, nullptr);
  EXPECT_EQ(t.TICKETBAI_ID, 0);
  EXPECT_EQ(t.GetNumero(), 0);
  EXPECT_EQ(t.ContadorLineas, 0);
  EXPECT_EQ(t.TFIDE_MOV_PUNTOS, 0);
  // The list in the loop needs one common element type, double; MARVINO is a float and is
  // therefore checked separately below.
  for (double v : {t.TOTAL, t.SUBTOTAL, t.CUANTIAIVA, t.CUANTIARECARGO, t.BASE1, t.BASE2, t.BASE3,
                   t.BASEEXENTA, t.IMPORTEIVA1, t.IMPORTEIVA2, t.IMPORTEIVA3, t.RECARGO1,
                   t.RECARGO2, t.RECARGO3, t.CONTADO, t.CUENTA, t.TARJETA, t.VALE, t.CAMBIO,
                   t.BONIFICACION, t.APAGAR, t.PORCOMI_VENDEDOR, t.PORDTO, t.IMPORTEDTO,
                   t.FECHAAPERTURA, t.FECHACIERRE, t.HORAIMPCUENTA, t.HORAENVORDEN}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(t.MARVINO, 0.0f);
  // The shift, register, series and warehouse are reset in place. They are still there afterwards
  // and can be used at once.
  EXPECT_EQ(t.Turno->Numero, 0);
  EXPECT_EQ(t.Turno->FechaApertura, 0);
  EXPECT_EQ(t.Turno->HoraTurno, 0);
  EXPECT_EQ(t.Turno->Caja->Codigo, 0);
  EXPECT_EQ(t.Turno->Caja->Serie->SERIE_, 0);
  EXPECT_EQ(t.Turno->Caja->Almacen->Codigo, "");
  EXPECT_EQ(t.TicketAparcado, 0);
  EXPECT_EQ(t.SerieAparcado, 0);
  EXPECT_EQ(t.CajaAparcado, 0);
  EXPECT_EQ(t.TICKET_DEF, 0);
  EXPECT_EQ(t.SERIE_DEF, 0);
  EXPECT_EQ(t.NUMCOMANDA, 0);
  EXPECT_EQ(t.MAXORDENVIADO, 0);
  for (const std::string* s : {&t.OBSERVACIONES, &t.HABITACION_MARVINO, &t.REFERENCIA, &t.NOMCLI,
                               &t.ID, &t.TPVPC_CECABANK, &t.ID_TERMINAL, &t.TFIDE_NUMERO_}) {
    EXPECT_EQ(*s, "");
  }
  EXPECT_EQ(t.Vendedor->Nombre, "");
  EXPECT_EQ(t.Cliente->CLIENTE_, 0);
  EXPECT_EQ(t.Cliente->NOMBRE, "");
  EXPECT_EQ(t.Localizador->Codigo, "");
  EXPECT_EQ(t.Localizador->Tipo, "");
  EXPECT_EQ(t.Localizador->NComensales, 0);
  // The tariff goes back to "1", unlike the other locator texts, which become empty.
  EXPECT_EQ(t.Localizador->Tarifa, "1");
  EXPECT_EQ(t.Localizador->DocsVenta->Lista.Count(), 0);
  EXPECT_EQ(t.ImportesFP->Total, 0);
  EXPECT_FALSE(t.GetValidado());
  // Reset means true for this flag, the same as in a new ticket.
  EXPECT_TRUE(t.IMPRESO);
  EXPECT_FALSE(t.IMPRESOBORRADOR);
  EXPECT_FALSE(t.Aparcado);
  EXPECT_FALSE(t.ValidadoAparcado);
  EXPECT_EQ(t.ESTADO_PREP, "0");
}

// There is no assertion here; the test passes when the deletion runs through without a report.
TEST(TicketTest, DestructorFreesLinesDueDateTicketBaiAndPayments) {
  TDocumentoVenta* d = new TTicket();
  d->Lineas->Add(new TLineaVenta());
  // A null slot in the list must not trouble the destructor.
  d->Lineas->Add(nullptr);
  d->TicketBai = new TTicketBai();
  // The cast is needed because the due date is reached through TTicket, while the pointer has the
  // base type.
  static_cast<TTicket*>(d)->Vencimiento = std::make_unique<TVencimientoTPV>();
  delete d;
}

}  // namespace
}  // namespace qv::business::testing
