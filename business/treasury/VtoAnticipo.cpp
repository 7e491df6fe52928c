/*
 * Stores and loads advance payments, received from customers in one class and paid to suppliers in
 * the other, with the same steps on different tables. Save writes the base row and then a link row
 * whose party, series, number and type come from Documento; Consulta joins that row with its
 * references and rebuilds Documento when a type is stored. The document counts as owned when
 * DocumentoPedido or DocumentoAlbaran is set, and destructors and reloads go by that. Codigo has
 * to be set before Consulta.
 */
#include "business/treasury/VtoAnticipo.h"

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/Comun.h"
#include "business/treasury/MovimientoCartera.h"

namespace qv::business {

namespace {

// The five reference columns of a REFERENCIASVTO row (NULL reads as 0).
void LeerRef(TDataSet* ds, int32_t& tipo, int32_t& serie, int32_t& numDoc, double& importe,
             int32_t& factura) {
  // An advance without a REFERENCIASVTO row comes through the outer join with NULLs here, so its
  // five fields end at zero.
  tipo = ds->FieldByName("TIPO_REF").AsInteger();
  serie = ds->FieldByName("SERIE_REF").AsInteger();
  numDoc = ds->FieldByName("NUMDOC_REF").AsInteger();
  importe = ds->FieldByName("IMPORTE_REF").AsDouble();
  factura = ds->FieldByName("FACTURA_REF").AsInteger();
}

// Series, number and type of the advance's document, or NULL for all
// three (and the party) without one.
void ParametrosDocumento(TIBSQL* sql, const TDocumento* doc, const char* numero, int32_t tipo) {
  // The caller binds the party itself, because its key is an integer for customers and a string
  // for suppliers. A document without a Serie stores 0 in SERIE_, not NULL.
  if (doc == nullptr) {
    sql->ParamByName("SERIE_").SetNull();
    sql->ParamByName(numero).SetNull();
    sql->ParamByName("TIPO_").SetNull();
    return;
  }
  sql->ParamByName("SERIE_").SetInteger(doc->Serie ? doc->Serie->SERIE_ : 0);
  sql->ParamByName(numero).SetInteger(doc->GetNumero());
  sql->ParamByName("TIPO_").SetInteger(tipo);
}

// Called after the link insert, so an exception there leaves the three flags as they were.
void CerrarAlta(TObjetoGestion& o) {
  o.Actualizado = 0;
  o.Nuevo = 0;
  o.Modificado = 0;
}

}  // namespace

// ---- TVtoAnticipoCobro ----

TVtoAnticipoCobro::TVtoAnticipoCobro() : Cliente(std::make_unique<TCliente>()) {}

// With both flags clear the document belongs to someone else and is left alone. Inside a
// destructor the virtual call resolves to this class's own LiberarDocumento.
TVtoAnticipoCobro::~TVtoAnticipoCobro() {
  Cliente.reset();
  if (DocumentoPedido || DocumentoAlbaran) LiberarDocumento();
}

// Deletes without testing the flags, so callers test them first, as the destructor and Consulta
// do. Both flags are cleared so that a document attached later is not taken for an owned one.
void TVtoAnticipoCobro::LiberarDocumento() {
  delete Documento;
  Documento = nullptr;
  DocumentoPedido = false;
  DocumentoAlbaran = false;
}

// Documento and its flags stay as the target had them, so a copy does not make two objects owners
// of one document. Vendedor is dereferenced on both sides and must not be null.
TVtoAnticipoCobro& TVtoAnticipoCobro::operator=(const TVtoAnticipoCobro& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Fecha = o.Fecha;
  Numero = o.Numero;
  Concepto = o.Concepto;
  Importe = o.Importe;
  TipoPago = o.TipoPago;
  Estado = o.Estado;
  Remesado = o.Remesado;
  Contabilizado = o.Contabilizado;
  Referencia = o.Referencia;
  *Cliente = *o.Cliente;
  ConceptoCartera = o.ConceptoCartera;
  Devuelto = o.Devuelto;
  *Vendedor = *o.Vendedor;
  return *this;
}

void TVtoAnticipoCobro::Limpiar() {}

void TVtoAnticipoCobro::LeerReferencias(TDataSet* dataset) {
  LeerRef(dataset, TipoRef, SerieRef, NumDocRef, ImporteRef, FacturaRef);
}

int32_t TVtoAnticipoCobro::Save(TIBSQL* sql) {
  TVencimiento::Save(sql);
  sql->Close();
  SetSQL(sql, {"INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, ",
               "NUMEROSALIDA_, TIPO_, NUMERO)",
               "VALUES (:VENCIMIENTO_, :CLIENTE_, :SERIE_, :NUMEROSALIDA_, :TIPO_, ", ":NUMERO)"});
  sql->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  // The customer stored is the document's, not this object's own Cliente; setting only Cliente
  // leaves CLIENTE_ NULL.
  auto& cliente = sql->ParamByName("CLIENTE_");
  if (Documento != nullptr && Documento->Cliente) {
    cliente.SetInteger(Documento->Cliente->CLIENTE_);
  } else {
    cliente.SetNull();
  }
  ParametrosDocumento(sql, Documento, "NUMEROSALIDA_", Documento != nullptr ? Documento->TIPO_ : 0);
  sql->ParamByName("NUMERO").SetInteger(Numero);
  const int32_t filas = Ejecutar(sql);
  CerrarAlta(*this);
  return filas;
}

int32_t TVtoAnticipoCobro::Consulta(TIBQuery* query) {
  query->Close();
  // The link row and the customer are inner joins, so an advance lacking either is not found; the
  // references and the sales document may be absent. Each reference repeats the row: three of them
  // give filas = 3, and without an ORDER BY the database decides which comes first.
  SetSQL(query, {"SELECT V.VENCIMIENTO_, V.FECHA, V.CONCEPTO, V.IMPORTE, V.TIPOPAGO, V.REFERENCIA, "
                 "V.ESTADO, V.REMESADO, V.CONTABILIZADO, ",
                 "VA.SERIE_, VA.NUMEROSALIDA_, VA.TIPO_, VA.NUMERO, VA.CLIENTE_, ",
                 "CAST(SA.FECHA AS DATE) AS FECHADOC, C.NOMBRE, C.CTACONANTICIPOS, ",
                 "R.TIPO_REF, R.SERIE_REF, R.NUMDOC_REF, FACTURA_REF, IMPORTE_REF, V.DEVUELTO ",
                 "FROM VENCIMIENTO V JOIN VTOANTICOBRO VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_ ",
                 "LEFT OUTER JOIN REFERENCIASVTO R ON V.VENCIMIENTO_=R.VENCIMIENTO_ ",
                 "JOIN CLIENTE C ON VA.CLIENTE_=C.CLIENTE_ ",
                 "LEFT OUTER JOIN SALIDAALMACEN SA ON VA.SERIE_=SA.SERIE_ AND "
                 "VA.NUMEROSALIDA_=SA.NUMEROSALIDA_ AND VA.TIPO_=SA.TIPO_ ",
                 "WHERE V.VENCIMIENTO_=:VENCIMIENTO_"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  const int32_t filas = AbrirYLeer(query);
  if (filas == 0) return 0;
  const int32_t cliente = query->FieldByName("CLIENTE_").AsInteger();
  const std::string nombre = query->FieldByName("NOMBRE").AsString();
  const std::string cuenta = query->FieldByName("CTACONANTICIPOS").AsString();
  auto& tipo = query->FieldByName("TIPO_");
  if (!tipo.IsNull()) {
    // Freeing the old document also clears both flags, so exactly one is set after the load. A
    // NULL TIPO_ skips this block and leaves Documento as it was.
    if (DocumentoPedido || DocumentoAlbaran) LiberarDocumento();
    auto* doc = new TSalidaAlmacen();
    doc->TIPO_ = tipo.AsInteger();
    doc->FECHA = query->FieldByName("FECHADOC").AsDateTime();
    doc->SetNumero(query->FieldByName("NUMEROSALIDA_").AsInteger());
    doc->Serie->SetSerie(query->FieldByName("SERIE_").AsInteger());
    doc->Cliente->SetCliente(cliente);
    doc->Cliente->SetNombre(nombre);
    doc->Cliente->SetCtaConAnticipos(cuenta);
    Documento = doc;
    // Type 9 sets DocumentoPedido and 10 sets DocumentoAlbaran; a 12 would set DocumentoAlbaran
    // too.
    if (doc->TIPO_ == 9) {
      DocumentoPedido = true;
    } else if (doc->TIPO_ == 10) {
      DocumentoAlbaran = true;
    } else {
      // Owned all the same: nothing else would free it.
      DocumentoAlbaran = true;
    }
  }
  Cliente->SetCliente(cliente);
  Cliente->SetNombre(nombre);
  // The advances account is stored here as the customer's ordinary account, whereas the document's
  // customer receives it through SetCtaConAnticipos.
  Cliente->SetCtaContable(cuenta);
  return TerminarConsulta(query, filas);
}

TMovimientoCartera* TVtoAnticipoCobro::CrearMovimientoInicial() { return MovimientoInicial(true); }

int32_t TVtoAnticipoCobro::EliminarMovimientosPosteriores(TIBSQL* sql) {
  // The kind letter 'A' goes in SUBTIPO, and TIPO_ is 'C' as for point-of-sale due dates. Movement
  // 1 is kept.
  return BorrarMovimientosPosteriores(sql,
                                      "DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='C' AND "
                                      "VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1 AND SUBTIPO='A'");
}

// ---- TVtoAnticipoPago ----

TVtoAnticipoPago::TVtoAnticipoPago() : Proveedor(std::make_unique<TProveedor>()) {}

TVtoAnticipoPago::~TVtoAnticipoPago() {
  Proveedor.reset();
  if (DocumentoPedido || DocumentoAlbaran) LiberarDocumento();
}

// As on the customer side, the flags must be tested before the call, or a borrowed document is
// destroyed.
void TVtoAnticipoPago::LiberarDocumento() {
  delete Documento;
  Documento = nullptr;
  DocumentoPedido = false;
  DocumentoAlbaran = false;
}

void TVtoAnticipoPago::Limpiar() {}

void TVtoAnticipoPago::LeerReferencias(TDataSet* dataset) {
  LeerRef(dataset, TipoRef, SerieRef, NumDocRef, ImporteRef, FacturaRef);
}

int32_t TVtoAnticipoPago::Save(TIBSQL* sql) {
  TVencimiento::Save(sql);
  sql->Close();
  SetSQL(sql, {"INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, "
               "NUMEROENTRADA_, TIPO_, NUMERO) ",
               "VALUES (:VENCIMIENTO_, :PROVEEDOR_, :SERIE_, :NUMEROENTRADA_, :TIPO_, "
               ":NUMERO)"});
  sql->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  auto& proveedor = sql->ParamByName("PROVEEDOR_");
  // The supplier also comes from Documento, and this object's Proveedor is not consulted.
  if (Documento != nullptr && Documento->Proveedor) {
    proveedor.SetString(Documento->Proveedor->PROVEEDOR_);
  } else {
    proveedor.SetNull();
  }
  ParametrosDocumento(sql, Documento, "NUMEROENTRADA_",
                      Documento != nullptr ? Documento->GetTipo() : 0);
  sql->ParamByName("NUMERO").SetInteger(Numero);
  const int32_t filas = Ejecutar(sql);
  CerrarAlta(*this);
  return filas;
}

int32_t TVtoAnticipoPago::Consulta(TIBQuery* query) {
  query->Close();
  // An advance whose supplier is missing gives no row, and one with two references gives two, of
  // which only the first is loaded.
  SetSQL(query, {"SELECT V.VENCIMIENTO_, V.FECHA, V.CONCEPTO, V.IMPORTE, V.TIPOPAGO, V.REFERENCIA, "
                 "V.ESTADO, V.REMESADO, V.CONTABILIZADO, ",
                 "VA.SERIE_, VA.NUMEROENTRADA_, VA.TIPO_, VA.NUMERO, VA.PROVEEDOR_, ",
                 "CAST(EA.FECHA AS DATE) AS FECHADOC, P.NOMBRE, P.CTACONANTICIPOS, ",
                 "R.TIPO_REF, R.SERIE_REF, R.NUMDOC_REF, FACTURA_REF, IMPORTE_REF, V.DEVUELTO ",
                 "FROM VENCIMIENTO V JOIN VTOANTIPAGO VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_ ",
                 "LEFT OUTER JOIN REFERENCIASVTO R ON V.VENCIMIENTO_=R.VENCIMIENTO_ ",
                 "JOIN PROVEEDOR P ON VA.PROVEEDOR_=P.PROVEEDOR_ ",
                 "LEFT OUTER JOIN ENTRADAALMACEN EA ON VA.SERIE_=EA.SERIE_ AND "
                 "VA.NUMEROENTRADA_=EA.NUMEROENTRADA_ AND VA.TIPO_=EA.TIPO_ ",
                 "WHERE V.VENCIMIENTO_=:VENCIMIENTO_"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  const int32_t filas = AbrirYLeer(query);
  if (filas == 0) return 0;
  const std::string proveedor = query->FieldByName("PROVEEDOR_").AsString();
  const std::string nombre = query->FieldByName("NOMBRE").AsString();
  const std::string cuenta = query->FieldByName("CTACONANTICIPOS").AsString();
  auto& tipo = query->FieldByName("TIPO_");
  if (!tipo.IsNull()) {
    if (DocumentoPedido || DocumentoAlbaran) LiberarDocumento();
    auto* doc = new TEntradaAlmacen();
    doc->SetTipo(tipo.AsInteger());
    doc->SetFecha(query->FieldByName("FECHADOC").AsDateTime());
    doc->SetNumero(query->FieldByName("NUMEROENTRADA_").AsInteger());
    doc->Serie->SetSerie(query->FieldByName("SERIE_").AsInteger());
    doc->Proveedor->SetCodigo(proveedor);
    doc->Proveedor->SetNombre(nombre);
    doc->Proveedor->SetCuentaAnticipos(cuenta);
    Documento = doc;
    // Every type but 9 takes the second branch, so the new document always ends up owned.
    if (tipo.AsInteger() == 9) {
      DocumentoPedido = true;
    } else {
      // A delivery note, or any other type: owned all the same.
      DocumentoAlbaran = true;
    }
  }
  // Runs with or without a document, so the supplier is filled either way.
  Proveedor->SetCodigo(proveedor);
  Proveedor->SetNombre(nombre);
  Proveedor->SetCuentaAnticipos(cuenta);
  return TerminarConsulta(query, filas);
}

// Passes false where TVtoAnticipoCobro passes true.
TMovimientoCartera* TVtoAnticipoPago::CrearMovimientoInicial() { return MovimientoInicial(false); }

int32_t TVtoAnticipoPago::EliminarMovimientosPosteriores(TIBSQL* sql) {
  // SUBTIPO is 'A' for both classes, so TIPO_ 'P' is what tells these movements from those of
  // customer advances.
  return BorrarMovimientosPosteriores(sql,
                                      "DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='P' AND "
                                      "VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1 AND SUBTIPO='A'");
}

}  // namespace qv::business
