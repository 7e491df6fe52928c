/*
 * Checks how a due date behaves in memory and when it is read from a database row. The first two
 * tests build objects directly and look at defaults, destruction and assignment, where the flags
 * FacturaPropia and TicketPropio say whether a document belongs to the due date. The last test
 * inserts one row in each of two tables, joins them and passes the open query to LeerCampos.
 * Freeing is not asserted anywhere, so a wrong or missing delete shows only as a crash or in a
 * memory checker.
 */
#include "business/treasury/VencimientoTPV.h"

#include <gtest/gtest.h>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"
#include "business/treasury/MovimientoCartera.h"

namespace qv::business::testing {
namespace {

TEST(VencimientoTPVTest, DefaultsAndOwnership) {
  TVencimientoTPV v;
  EXPECT_EQ(v.GetTipo(), 'T');
  EXPECT_EQ(v.Cobrado, 'N');
  ASSERT_NE(v.Cliente, nullptr);
  EXPECT_EQ(v.Ticket, nullptr);
  EXPECT_EQ(v.Factura, nullptr);
  EXPECT_EQ(v.NombreObjeto, "");
  EXPECT_EQ(v.Estado, 'N');

  // A document the caller set is not freed; one the due date owns is.
  TTicket ticket;
  {
    // The ticket lives on the stack and outlives this scope. With TicketPropio left unset the
    // destructor must leave it alone, as deleting a stack object would be undefined behaviour.
    TVencimientoTPV caller;
    caller.Ticket = &ticket;
  }
  {
    TVencimientoTPV propio;
    // The invoice comes from the heap and the test has no delete for it, so the flag set on the
    // next line hands it over to the due date.
    propio.Factura = new TFacturaTPV();
    propio.FacturaPropia = true;
    propio.Movimientos.Add(new TMvtoCarteraCobro());
  }
}

TEST(VencimientoTPVTest, CopyBuildsItsOwnDocumentAndSkipsFlagSalespersonAndMovements) {
  TFacturaTPV factura;
  factura.SetNumero(15);
  // The order of the terms matters: each pointer is tested before the next one is reached through
  // it, and the assertion stops the test before the setters below use them.
  ASSERT_TRUE(factura.Cliente && factura.Turno && factura.Turno->Caja &&
              factura.Turno->Caja->Serie);
  // The invoice gets customer 430 and the due date itself 431 further down, so a copy that mixed
  // up the two customers would fail.
  factura.Cliente->SetCliente(430);
  factura.Turno->Caja->SetCodigo(2);
  factura.Turno->Caja->Serie->SERIE_ = 3;

  TVencimientoTPV origen;
  origen.Codigo = 8;
  origen.Fecha = 45000;
  origen.Numero = 1;
  origen.Concepto = "Factura TPV";
  origen.Importe = 30;
  origen.TipoPago = "CR";
  origen.Estado = 'P';
  origen.Remesado = true;
  origen.Contabilizado = true;
  origen.Referencia = "R";
  origen.Devuelto = true;
  // Set to something other than the default 'N', as are the salesperson and the movement list, so
  // that finding the defaults in the copy proves these were skipped.
  origen.Cobrado = 'S';
  origen.Cliente->SetCliente(431);
  origen.Vendedor->SetVendedor("V1");
  origen.Movimientos.Add(new TMvtoCarteraCobro());
  origen.Factura = &factura;  // the caller's: not owned

  TVencimientoTPV copia;
  copia = origen;
  EXPECT_EQ(copia.Codigo, 8);
  EXPECT_EQ(copia.Fecha, 45000);
  EXPECT_EQ(copia.Numero, 1);
  EXPECT_EQ(copia.Concepto, "Factura TPV");
  EXPECT_EQ(copia.Importe, 30);
  EXPECT_EQ(copia.TipoPago, "CR");
  EXPECT_EQ(copia.Estado, 'P');
  EXPECT_TRUE(copia.Remesado);
  EXPECT_TRUE(copia.Contabilizado);
  EXPECT_EQ(copia.Referencia, "R");
  EXPECT_TRUE(copia.Devuelto);
  EXPECT_EQ(copia.Cliente->CLIENTE_, 431);
  EXPECT_EQ(copia.Cobrado, 'N');
  EXPECT_EQ(copia.Vendedor->Vendedor, "");
  EXPECT_EQ(copia.Movimientos.Count(), 0);
  ASSERT_NE(copia.Factura, nullptr);
  // A different address together with the same number, customer, till and series shows that the
  // copy is a new document filled from the old one, not a shared pointer.
  EXPECT_NE(copia.Factura, &factura);
  EXPECT_TRUE(copia.FacturaPropia);
  EXPECT_FALSE(copia.TicketPropio);
  EXPECT_EQ(copia.Ticket, nullptr);
  EXPECT_EQ(copia.Factura->GetNumero(), 15);
  EXPECT_EQ(copia.Factura->Cliente->CLIENTE_, 430);
  EXPECT_EQ(copia.Factura->Turno->Caja->Codigo, 2);
  EXPECT_EQ(copia.Factura->Turno->Caja->Serie->SERIE_, 3);

  // Copying again replaces the document it owns without leaking it.
  copia = origen;
  EXPECT_TRUE(copia.FacturaPropia);

  // A source pointing at the very document the target owns: the copy is
  // taken before the owned document goes.
  TVencimientoTPV alias;
  // The alias only borrows the pointer: its FacturaPropia stays false, so its destructor does not
  // free the invoice a second time.
  alias.Factura = copia.Factura;
  alias.Ticket = nullptr;
  copia = alias;
  ASSERT_NE(copia.Factura, nullptr);
  // Here alias.Factura holds the address of the replaced invoice. The two must differ because the
  // new invoice was built while the old one still existed, so its memory could not be reused.
  EXPECT_NE(copia.Factura, alias.Factura);
  EXPECT_EQ(copia.Factura->GetNumero(), 15);
  EXPECT_EQ(copia.Factura->Turno->Caja->Serie->SERIE_, 3);
  alias.Factura = nullptr;  // freed by the copy; no longer valid

  // A source without documents gives none and sets no flag.
  TVencimientoTPV vacio;
  TVencimientoTPV otra;
  otra = vacio;
  EXPECT_EQ(otra.Factura, nullptr);
  EXPECT_EQ(otra.Ticket, nullptr);
  EXPECT_FALSE(otra.FacturaPropia || otra.TicketPropio);
}

class VencimientoTPVDbTest : public CatalogueDbTest {};

TEST_F(VencimientoTPVDbTest, LeerCamposReadsOnlyFiveColumns) {
  // The columns that must be ignored hold values unlike the object's defaults or presets, for
  // example ESTADO 'X' against 'N'. A reader that took one of them would fail below.
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO, "
          "REMESADO, TIPOPAGO, CONTABILIZADO, REFERENCIA, DEVUELTO, VENDEDOR_) VALUES (20, 'T', "
          "'2024-04-01', 'Ticket 7', 12.5, 'X', 'S', 'CR', 'S', 'REF', 'S', 'V5')");
  db.Exec("INSERT INTO VENCIMIENTOTPV (VENCIMIENTO_, CLIENTE_, SERIE_, CAJA_, TICKET_, NUMERO, "
          "COBRADO) VALUES (20, 430, 3, 2, 7, 1, 'S')");
  TVencimientoTPV v;
  // The marker text separates three outcomes: it stays when the column is ignored, turns into the
  // row's value when read, and goes away when the field is reset.
  v.TipoPago = "KEEP";
  v.Referencia = "KEEP";
  v.Vendedor->SetVendedor("KEEP");
  // COBRADO is part of the result with the value 'S', so a Cobrado still at 'N' afterwards means
  // that the column was passed over, not that it was absent.
  v.LeerCampos(&Abrir("SELECT V.*, T.NUMERO, T.COBRADO FROM VENCIMIENTO V JOIN VENCIMIENTOTPV T "
                      "ON T.VENCIMIENTO_ = V.VENCIMIENTO_"));
  EXPECT_EQ(v.Codigo, 20);
  EXPECT_EQ(v.Fecha, qv::EncodeDate(2024, 4, 1));
  EXPECT_EQ(v.Numero, 1);
  EXPECT_EQ(v.Concepto, "Ticket 7");
  EXPECT_EQ(v.Importe, 12.5);
  EXPECT_EQ(v.TipoPago, "KEEP");
  EXPECT_EQ(v.Referencia, "KEEP");
  EXPECT_EQ(v.Estado, 'N');
  EXPECT_FALSE(v.Remesado);
  EXPECT_FALSE(v.Contabilizado);
  EXPECT_FALSE(v.Devuelto);
  EXPECT_EQ(v.Cobrado, 'N');
  EXPECT_EQ(v.Vendedor->Vendedor, "KEEP");
  EXPECT_EQ(v.Actualizado, 1);
  EXPECT_EQ(v.Nuevo, 0);
}

}  // namespace
}  // namespace qv::business::testing
