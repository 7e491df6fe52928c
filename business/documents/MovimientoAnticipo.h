// What both sides of the stock documents store alike for their advances:
// the reference rows of the advances applied to a document, and, for each
// advance received or paid on a document, after the due date and its
// initial movement (number 1), a movement of the side's kind on the
// advance's portfolio concept with the advance's date, text and amount, the
// concept's counter-account and the part of the advance that invoices
// already use.
#pragma once

#include <cstdint>
#include <string>

#include "business/commercial/Vendedor.h"
#include "business/framework/ObjectList.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/treasury/ConceptoCartera.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/Vencimiento.h"
#include "platform/db/IBX.h"

namespace qv::business {

// Inserts a REFERENCIASVTO row of the side (`lado`, "S" or "E") for each
// applied advance whose IMPORTE_REF is not 0: the advance's own document
// (`documento` when it has none) by series, number and type (`tipo` gives
// the type of a document), the advance's reference fields, FACTURA_REF NULL
// unless above 0. The rows inserted.
template <typename Anticipo, typename Doc, typename Tipo>
int32_t InsertarReferenciasAnticipo(TObjectList<Anticipo>& aplicados, Doc* documento, qv::db::TIBSQL* sql,
                                    const char* lado, Tipo tipo) {
  int32_t filas = 0;
  for (Anticipo* a : aplicados) {
    if (a->ImporteRef == 0) continue;
    SetSQL(sql, {"INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, ",
                 "NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, ", "FACTURA_REF, IMPORTE_REF, ES) ",
                 "VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, ",
                 ":TIPO_REF, :SERIE_REF, :NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, '" + std::string(lado) + "')"});
    Doc* propio = a->Documento != nullptr ? a->Documento : documento;
    sql->ParamByName("VENCIMIENTO_").SetInteger(a->Codigo);
    sql->ParamByName("SERIE_").SetInteger(propio->Serie->SERIE_);
    sql->ParamByName("NUMERODOC_").SetInteger(propio->Numero);
    sql->ParamByName("TIPODOC_").SetInteger(tipo(*propio));
    sql->ParamByName("TIPO_REF").SetInteger(a->TipoRef);
    sql->ParamByName("SERIE_REF").SetInteger(a->SerieRef);
    sql->ParamByName("NUMDOC_REF").SetInteger(a->NumDocRef);
    if (a->FacturaRef > 0) {
      sql->ParamByName("FACTURA_REF").SetInteger(a->FacturaRef);
    } else {
      sql->ParamByName("FACTURA_REF").SetNull();
    }
    sql->ParamByName("IMPORTE_REF").SetDouble(a->ImporteRef);
    filas += Ejecutar(sql);
  }
  return filas;
}

// `lado` is the side letter of REFERENCIASVTO ("S" or "E") and `alias` the
// name the used-amount sum takes; `conVendedor` copies the advance's
// salesperson into the movement (the sales side).
template <typename Movimiento, typename Anticipo>
void GuardarMovimientosAnticipo(TObjectList<Anticipo>& anticipos, qv::db::TIBSQL* sql, const char* lado,
                                const std::string& alias, bool conVendedor) {
  qv::db::TIBQuery temporal(sql->Database(), sql->Transaction());
  for (Anticipo* a : anticipos) {
    if (a->Movimientos.Empty()) continue;
    TVencimiento* vto = a->Movimientos.Items(0)->Vencimiento;
    if (vto == nullptr) vto = a;
    auto* m = new Movimiento();
    vto->Movimientos.Add(m);
    m->Vencimiento = vto;
    m->Numero = static_cast<uint16_t>(m->NuevoNumero(&temporal));
    m->Fecha = a->Fecha;
    m->ConceptoCartera->SetCodigo(a->ConceptoCartera);
    m->ConceptoCartera->Consulta(&temporal);
    m->Concepto = a->Concepto;
    m->SetImporte(a->Importe);
    m->Contrapartida = m->ConceptoCartera->Contrapartida;
    if (conVendedor) *m->Vendedor = *a->Vendedor;
    // Only the uses by an invoice count: a reference row whose invoice is 0
    // names none.
    SetSQL(&temporal, {"SELECT SUM(IMPORTE_REF) AS " + alias + " FROM REFERENCIASVTO ",
                       "WHERE VENCIMIENTO_=:VENCIMIENTO_ AND ES='" + std::string(lado) +
                           "' AND FACTURA_REF IS NOT NULL AND FACTURA_REF > 0"});
    temporal.ParamByName("VENCIMIENTO_").SetInteger(a->Codigo);
    Abrir(&temporal);
    m->Usado = temporal.IsEmpty() || temporal.FieldByName(alias).IsNull() ? 0 : temporal.FieldByName(alias).AsDouble();
    temporal.Close();
    m->Save(sql);
  }
}

}  // namespace qv::business
