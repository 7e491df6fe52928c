/*
 * Gives the sales documents their embedded objects and two small operations: writing the TicketBAI
 * id to the stored invoice row, and passing a payment total on to a list that may not exist.
 */
#include "business/documents/DocumentoVenta.h"

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/pos/Localizador.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"

namespace qv::business {

TDocumentoVenta::TDocumentoVenta()
    : Turno(std::make_unique<TTurno>()),
      Vendedor(std::make_unique<TVendedor>()),
      Localizador(std::make_unique<TLocalizador>()),
      Cliente(std::make_unique<TCliente>()) {
  EsFactura = true;
  NombreClase = "TDocumentoVenta";
}

// The embedded objects go in reverse order of their creation; Lineas,
// ImportesFP and TicketBai belong to the subclass that made them.
TDocumentoVenta::~TDocumentoVenta() = default;

int32_t TDocumentoVenta::UpdateTicketBaiId(qv::db::TIBSQL* sql) {
  SetSQL(sql, {"UPDATE FACTURA SET TICKETBAI_ID = :TICKETBAI_ID WHERE FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_"});
  // Number and series code together pick the row, so both must hold the stored key; a key that
  // matches no row changes nothing.
  sql->ParamByName("FACTURA_").SetInteger(Numero);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  // Bound as decimal text: 125 goes in as "125", and the initial 0 as "0", not as NULL.
  sql->ParamByName("TICKETBAI_ID").SetString(std::to_string(TICKETBAI_ID));
  return Ejecutar(sql);
}

void TDocumentoVenta::SetTotalImportesFP(double v) {
  if (ImportesFP != nullptr) ImportesFP->SetTotal(v);
}

}  // namespace qv::business
