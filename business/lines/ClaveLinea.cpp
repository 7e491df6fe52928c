/*
 * Turns a line's owner pointers into the key and side that its statements use, and binds that key
 * to whichever of the four parameters a statement has.
 */
#include "business/lines/ClaveLinea.h"

#include "business/documents/EntradaAlmacen.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"

namespace qv::business {

void ClaveLinea::Enlazar(qv::db::TIBCustomSQL& sql) const {
  if (auto* p = sql.FindParam("TIPO_")) p->SetInteger(tipo);
  if (auto* p = sql.FindParam("SERIE_")) p->SetInteger(serie);
  if (auto* p = sql.FindParam("NUMERO_")) p->SetInteger(numero);
  if (auto* p = sql.FindParam("NUM_LIN")) p->SetInteger(numLin);
}

// The sales owner wins when both pointers are set. Without an owner, type, series and number stay
// 0 and Lado gives "E". An owner must have its Serie object, which is read without a check.
ClaveLinea ClaveDe(const TLineaAlmacen& linea) {
  ClaveLinea c;
  c.numLin = linea.NUM_LIN;
  if (linea.SalidaAlmacen != nullptr) {
    c.tieneDueno = true;
    c.venta = true;
    c.tipo = linea.SalidaAlmacen->TIPO_;
    c.serie = linea.SalidaAlmacen->Serie->SERIE_;
    c.numero = linea.SalidaAlmacen->Numero;
  } else if (linea.EntradaAlmacen != nullptr) {
    c.tieneDueno = true;
    c.tipo = linea.EntradaAlmacen->GetTipo();
    c.serie = linea.EntradaAlmacen->Serie->SERIE_;
    c.numero = linea.EntradaAlmacen->Numero;
  }
  return c;
}

}  // namespace qv::business
