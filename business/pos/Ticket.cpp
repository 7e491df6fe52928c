#include "business/pos/Ticket.h"

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaVenta.h"
#include "business/pos/Localizador.h"
#include "business/pos/TicketBai.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TTicket::TTicket() {
  NombreClase = "TTicket";
  Lineas = new TObjectList<TLineaVenta>();
  ImportesFP = new TConjuntoImportesFP();
}

TTicket::~TTicket() {
  if (Lineas != nullptr) {
    LimpiarLineas();
    delete Lineas;
    Lineas = nullptr;
  }
  Vencimiento.reset();
  delete TicketBai;
  TicketBai = nullptr;
  delete ImportesFP;
  ImportesFP = nullptr;
}

void TTicket::LimpiarLineas() {
  if (Lineas != nullptr) Lineas->Clear();
}

std::string TTicket::GetDescripcion() { return std::string(); }

void TTicket::Limpiar() {
  LimpiarLineas();
  Vencimiento.reset();
  // A cleared ticket must not carry the fiscal record of the one before.
  delete TicketBai;
  TicketBai = nullptr;
  TICKETBAI_ID = 0;

  for (double* d : {&TOTAL, &SUBTOTAL, &CUANTIAIVA, &CUANTIARECARGO, &BASE1, &BASE2, &BASE3,
                    &BASEEXENTA, &IMPORTEIVA1, &IMPORTEIVA2, &IMPORTEIVA3, &RECARGO1, &RECARGO2,
                    &RECARGO3, &CONTADO, &CUENTA, &TARJETA, &VALE, &CAMBIO, &BONIFICACION, &APAGAR,
                    &PORCOMI_VENDEDOR, &PORDTO, &IMPORTEDTO}) {
    *d = 0;
  }
  MARVINO = 0;
  FECHAAPERTURA = 0;
  FECHACIERRE = 0;
  HORAIMPCUENTA = 0;
  HORAENVORDEN = 0;
  Numero = 0;
  // The reserved-line writer numbers its rows on from here.
  ContadorLineas = 0;
  Turno->Numero = 0;
  Turno->FechaApertura = 0;
  Turno->HoraTurno = 0;
  Turno->FechaCierre = 0;
  Turno->HoraCierre = 0;
  Turno->FechaArqueo = 0;
  TicketAparcado = 0;
  SerieAparcado = 0;
  CajaAparcado = 0;
  TICKET_DEF = 0;
  SERIE_DEF = 0;
  NUMCOMANDA = 0;
  MAXORDENVIADO = 0;
  TFIDE_MOV_PUNTOS = 0;

  OBSERVACIONES.clear();
  HABITACION_MARVINO.clear();
  REFERENCIA.clear();
  NOMCLI.clear();
  ID.clear();
  TPVPC_CECABANK.clear();
  ID_TERMINAL.clear();
  TFIDE_NUMERO_.clear();

  Turno->Caja->Limpiar();
  Vendedor->Limpiar();
  Cliente->Limpiar();
  Localizador->Limpiar();
  Localizador->SetCodigo("");
  Localizador->SetTipo("");
  ImportesFP->SetTotal(0);

  VALIDADO = false;
  IMPRESO = true;
  IMPRESOBORRADOR = false;
  Aparcado = false;
  ValidadoAparcado = false;
  ESTADO_PREP = "0";
}

int32_t TTicket::ContarLineas() const {
  int32_t n = 0;
  if (Lineas != nullptr) {
    for (TLineaVenta* l : *Lineas) {
      if (l != nullptr) ++n;
    }
  }
  return n;
}

TLineaVenta* TTicket::GetLinea(int32_t index) const {
  if (Lineas == nullptr || index < 0)
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Lineas->Items(static_cast<size_t>(index));
}

}  // namespace qv::business
