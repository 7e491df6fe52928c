// The header columns the ticket and the point-of-sale invoice share, bound
// into a statement and read from a row in one place. Doc is TTicket or
// TFacturaTPV: both carry NUMCOMANDA, REFERENCIA, HORAIMPCUENTA, ID and
// TPVPC_CECABANK beside the sales-document base.
#pragma once

#include <cmath>
#include <string>

#include "business/catalogue/Almacen.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/Localizador.h"
#include "business/pos/OperacionesTPV.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"
#include "platform/db/IBX.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

inline const char* TextoSN(bool v) { return v ? "S" : "N"; }

// Binds every shared header parameter that the statement's text has; the
// number goes to the parameter named clave.
template <class Doc>
void EnlazarCabeceraTPV(qv::db::TIBSQL* sql, const Doc& d, const char* clave) {
  auto p = [&](const char* nombre) { return sql->FindParam(nombre); };
  auto entero = [&](const char* n, int32_t v) {
    if (auto* x = p(n)) x->SetInteger(v);
  };
  auto real = [&](const char* n, double v) {
    if (auto* x = p(n)) x->SetDouble(v);
  };
  auto texto = [&](const char* n, const std::string& v) {
    if (auto* x = p(n)) x->SetString(v);
  };
  entero(clave, d.Numero);
  entero("CAJA_", CajaTPV(d));
  entero("TURNO", d.Turno->Numero);
  texto("VENDEDOR_", d.Vendedor->Vendedor);
  texto("NOMVENDEDOR", d.Vendedor->Nombre);
  texto("ALMACEN_", d.Turno->Caja->Almacen ? d.Turno->Caja->Almacen->GetCodigo() : std::string());
  entero("SERIE_", SerieTPV(d));
  if (auto* x = p("FECHA_APERTURA")) x->SetDateTime(d.Turno->FechaApertura);
  entero("CLIENTE_", d.Cliente->CLIENTE_);
  if (d.Localizador->Codigo.empty()) {
    for (const char* n : {"LOCALIZADOR", "TIPOLOCALIZADOR", "NCOMENSALES"}) {
      if (auto* x = p(n)) x->SetNull();
    }
  } else {
    texto("LOCALIZADOR", d.Localizador->Codigo);
    texto("TIPOLOCALIZADOR", d.Localizador->Tipo);
    entero("NCOMENSALES", d.Localizador->NComensales);
  }
  if (auto* x = p("FECHACIERRE")) x->SetDateTime(d.FECHACIERRE);
  real("PORDTO", d.PORDTO);
  real("IMPORTEDTO", d.IMPORTEDTO);
  real("PORCOMI_VENDEDOR", d.PORCOMI_VENDEDOR);
  real("BASE", d.SUBTOTAL);
  real("CUANTIAIVA", d.CUANTIAIVA);
  real("CUANTIARECARGO", d.CUANTIARECARGO);
  real("IMPORTETOTAL", d.TOTAL);
  real("CONTADO", d.CONTADO);
  real("CUENTA", d.CUENTA);
  real("TARJETA", d.TARJETA);
  real("VALE", d.VALE);
  real("OTRASFP", d.ImportesFP != nullptr ? d.ImportesFP->Total : 0);
  real("BASE1", d.BASE1);
  real("BASE2", d.BASE2);
  real("BASE3", d.BASE3);
  real("BASEEXENTA", d.BASEEXENTA);
  real("IMPORTEIVA1", d.IMPORTEIVA1);
  real("IMPORTEIVA2", d.IMPORTEIVA2);
  real("IMPORTEIVA3", d.IMPORTEIVA3);
  real("RECARGO1", d.RECARGO1);
  real("RECARGO2", d.RECARGO2);
  real("RECARGO3", d.RECARGO3);
  real("CAMBIO", d.CAMBIO);
  texto("VALIDADO", TextoSN(d.VALIDADO));
  real("BONIFICACION", d.BONIFICACION);
  real("APAGAR", d.APAGAR);
  texto("SINCRONIZADO", TextoSN(d.SINCRONIZADO));
  texto("OBSERVACIONES", d.OBSERVACIONES);
  entero("NUMCOMANDA", d.NUMCOMANDA);
  texto("REFERENCIA", d.REFERENCIA);
  if (auto* x = p("ID_TERMINAL")) BindNullIfBlank(*x, d.ID_TERMINAL);
  if (auto* x = p("HORAIMPCUENTA")) {
    // A bare time of day (no day part) is no print time.
    if (std::trunc(d.HORAIMPCUENTA) == 0) {
      x->SetNull();
    } else {
      x->SetDateTime(d.HORAIMPCUENTA);
    }
  }
  if (auto* x = p("ID")) BindNullIfBlank(*x, d.ID);
  if (qv::Trim(d.TFIDE_NUMERO_).empty()) {
    if (auto* x = p("TFIDE_NUMERO_")) x->SetNull();
    if (auto* x = p("TFIDE_MOV_PUNTOS")) x->SetNull();
  } else {
    texto("TFIDE_NUMERO_", d.TFIDE_NUMERO_);
    entero("TFIDE_MOV_PUNTOS", d.TFIDE_MOV_PUNTOS);
  }
  texto("TPVPC_CECABANK", d.TPVPC_CECABANK);
  entero("TICKETBAI_ID", d.TICKETBAI_ID);
}

// Reads the shared header columns of the row (the customer loaded in full
// on temporal); the optional ones only when the row has them.
template <class Doc>
void LeerCabeceraTPV(qv::db::TIBQuery* ds, qv::db::TIBQuery* temporal, Doc& d, const char* clave) {
  auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
  TCaja& caja = *d.Turno->Caja;
  d.Numero = f(clave).AsInteger();
  d.Turno->SetTurno(f("TURNO").AsInteger());
  d.Vendedor->Vendedor = f("VENDEDOR_").AsString();
  d.Vendedor->SetNombre(f("NOMVENDEDOR").AsString());
  caja.SetCodigo(f("CAJA_").AsInteger());
  if (caja.Almacen) caja.Almacen->SetCodigo(f("ALMACEN_").AsString());
  caja.Serie->SetSerie(f("SERIE_").AsInteger());
  d.Turno->SetFechaApertura(f("FECHA_APERTURA").AsDateTime());
  d.Cliente->CLIENTE_ = f("CLIENTE_").AsInteger();
  d.Cliente->Consulta(temporal);
  d.Localizador->SetCodigo(f("LOCALIZADOR").AsString());
  d.Localizador->SetTipo(f("TIPOLOCALIZADOR").AsString());
  d.Localizador->SetNComensales(f("NCOMENSALES").AsInteger());
  d.FECHACIERRE = f("FECHACIERRE").AsDateTime();
  d.NOMCLI = f("NOMCLI").AsString();
  d.PORDTO = f("PORDTO").AsDouble();
  d.Cliente->DTO = d.PORDTO;
  d.IMPORTEDTO = f("IMPORTEDTO").AsDouble();
  d.PORCOMI_VENDEDOR = f("PORCOMI_VENDEDOR").AsDouble();
  d.SUBTOTAL = f("BASE").AsDouble();
  d.CUANTIAIVA = f("CUANTIAIVA").AsDouble();
  d.CUANTIARECARGO = f("CUANTIARECARGO").AsDouble();
  d.TOTAL = f("IMPORTETOTAL").AsDouble();
  d.CONTADO = f("CONTADO").AsDouble();
  d.CUENTA = f("CUENTA").AsDouble();
  d.TARJETA = f("TARJETA").AsDouble();
  d.VALE = f("VALE").AsDouble();
  d.BASE1 = f("BASE1").AsDouble();
  d.BASE2 = f("BASE2").AsDouble();
  d.BASE3 = f("BASE3").AsDouble();
  d.BASEEXENTA = f("BASEEXENTA").AsDouble();
  d.IMPORTEIVA1 = f("IMPORTEIVA1").AsDouble();
  d.IMPORTEIVA2 = f("IMPORTEIVA2").AsDouble();
  d.IMPORTEIVA3 = f("IMPORTEIVA3").AsDouble();
  d.RECARGO1 = f("RECARGO1").AsDouble();
  d.RECARGO2 = f("RECARGO2").AsDouble();
  d.RECARGO3 = f("RECARGO3").AsDouble();
  d.CAMBIO = f("CAMBIO").AsDouble();
  d.VALIDADO = f("VALIDADO").AsString() == "S";
  d.SINCRONIZADO = f("SINCRONIZADO").AsString() == "S";
  d.BONIFICACION = f("BONIFICACION").AsDouble();
  d.APAGAR = f("APAGAR").AsDouble();
  d.OBSERVACIONES = f("OBSERVACIONES").AsString();
  if (auto* x = ds->FindField("NUMCOMANDA")) d.NUMCOMANDA = x->AsInteger();
  if (auto* x = ds->FindField("REFERENCIA")) d.REFERENCIA = x->AsString();
  if (auto* x = ds->FindField("ID_TERMINAL")) d.ID_TERMINAL = x->AsString();
  if (auto* x = ds->FindField("HORAIMPCUENTA")) d.HORAIMPCUENTA = x->AsDateTime();
  if (auto* x = ds->FindField("ID")) d.ID = x->AsString();
  if (auto* x = ds->FindField("TFIDE_NUMERO_")) d.TFIDE_NUMERO_ = x->AsString();
  if (auto* x = ds->FindField("TFIDE_MOV_PUNTOS")) d.TFIDE_MOV_PUNTOS = x->AsInteger();
  if (auto* x = ds->FindField("TPVPC_CECABANK")) d.TPVPC_CECABANK = x->AsString();
}

// Reads the header row the dataset stands on: the shared columns, the
// document's own (propias), then its lines, its due date and its TicketBAI
// record on a query of their own. A failure ends the read where it failed,
// keeping what was read, and is reported as "Consulta - <documento> <key>".
template <class Doc, class Propias>
void SetDatosTPV(Doc& d, qv::db::TDataSet* fila, const char* clave, const std::string& documento, Propias propias) {
  // The parts are read on the row's own connection and transaction.
  auto* ds = dynamic_cast<qv::db::TIBQuery*>(fila);
  if (ds == nullptr) {
    qv::ReportError("Error", "Consulta - " + documento + " " + ClaveTPV(d) + "\n\nLa fila no es de una consulta.");
    return;
  }
  qv::db::TIBQuery temporal(ds->Database(), ds->Transaction());
  try {
    LeerCabeceraTPV(ds, &temporal, d, clave);
    propias();
    // The caller freed the lines; only the list is emptied.
    d.LimpiarLineas();
    d.CargarLineas(&temporal);
    d.CargarVencimiento(&temporal);
    CargarTicketBaiTPV(ds, &temporal, d, documento);
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Consulta - " + documento + " " + ClaveTPV(d) + "\n\n" + e.what());
  }
}

// After the header row is inserted: the lines, the due date and the split
// payment; new and modified cleared, the change announced.
template <class Doc>
void InsertarPartesTPV(Doc& d, qv::db::TIBSQL* sql) {
  d.InsertarLineas(sql);
  d.InsertarVencimiento(sql);
  d.InsertarPagos(sql);
  d.Nuevo = false;
  d.Modificado = false;
  if (d.OnCambio) d.OnCambio(nullptr);
}

// After the header row is rewritten: lines and split payment replaced, the
// due dates removed and, for an amount on account, a new one (crear, on a
// query of its own) stored against the customer's balance as it now stands.
template <class Doc, class Crear>
void ReescribirPartesTPV(Doc& d, qv::db::TIBSQL* sql, Crear crear) {
  d.EliminarLineas(sql);
  d.InsertarLineas(sql);
  d.EliminarPagos(sql);
  d.InsertarPagos(sql);
  d.EliminarVencimientos(sql);
  if (d.CUENTA != 0) {
    {
      qv::db::TIBQuery q(sql->Database(), sql->Transaction());
      crear(&q);
      // The stored balance has just changed.
      d.Cliente->Consulta(&q);
    }
    d.InsertarVencimiento(sql);
  }
}

// Loads the header row of the document's number and series (SetDatos) when
// there is one, then the payments; the header rows found.
template <class Doc>
int32_t ConsultaTPV(Doc& d, qv::db::TIBQuery* query, const TablasTPV& t) {
  const std::string clave = t.clave;
  SetSQL(query, {std::string("SELECT * FROM ") + t.cabecera + " WHERE " + clave + " = :" + clave +
                 " AND SERIE_ = :SERIE_"});
  query->ParamByName(clave).SetInteger(d.Numero);
  query->ParamByName("SERIE_").SetInteger(SerieTPV(d));
  int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    d.SetDatos(query);
  }
  d.CargarPagos(query);
  query->Close();
  return filas;
}

// Whether exactly one header row has the document's number and series.
template <class Doc>
bool ConsultaCabeceraTPV(const Doc& d, qv::db::TIBQuery* query, const TablasTPV& t) {
  const std::string clave = t.clave;
  SetSQL(query, {std::string("SELECT * FROM ") + t.cabecera + " WHERE " + clave + " = :" + clave +
                 " AND SERIE_ = :SERIE_"});
  query->ParamByName(clave).SetInteger(d.Numero);
  query->ParamByName("SERIE_").SetInteger(SerieTPV(d));
  const bool uno = Abrir(query) == 1;
  query->Close();
  return uno;
}

}  // namespace qv::business
