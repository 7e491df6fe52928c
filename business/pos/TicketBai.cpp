/*
 * Keeps the fiscal record of a sales document in TICKETBAI: insert it once, then find it again by
 * its key or by its document. Both lookups fill the object through the same column reader, and the
 * insert hands back the key the database chose, which the document then stores as its link.
 * Rewriting and deleting are stubs that touch nothing, so a stored row stays as inserted as far as
 * this class goes.
 */
#include "business/pos/TicketBai.h"

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

TTicketBai::TTicketBai() {
  NombreObjeto = "TicketBai";
  CodigoObjeto = "TICKETBAI";
  Tabla = "TICKETBAI";
  CamposClave = "TICKETBAI_ID";
  ClaveNumerica = 1;
  Limpiar();
}

TTicketBai::~TTicketBai() = default;

void TTicketBai::Limpiar() {
  TICKETBAI_ID = 0;
  FECHA_TICKETBAI = 0;
  TIPO_DOC.clear();
  SERIE_ = 0;
  NUMERO_ = 0;
  FECHA_DOC = 0;
  SIGNATURE_VALUE.clear();
  // Dropping the pointer, not just emptying the bytes, matters: Save writes NULL only when there
  // is no picture object.
  QR.reset();
  QR_DATA.clear();
  IDTBAI.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TTicketBai::LeerCampos(TDataSet* dataset) {
  TICKETBAI_ID = dataset->FieldByName("TICKETBAI_ID").AsInteger();
  FECHA_TICKETBAI = dataset->FieldByName("FECHA_TICKETBAI").AsDateTime();
  TIPO_DOC = dataset->FieldByName("TIPO_DOC").AsString();
  SERIE_ = dataset->FieldByName("SERIE_").AsInteger();
  NUMERO_ = dataset->FieldByName("NUMERO_").AsInteger();
  FECHA_DOC = dataset->FieldByName("FECHA_DOC").AsDateTime();
  SIGNATURE_VALUE = dataset->FieldByName("SIGNATURE_VALUE").AsString();
  QR_DATA = dataset->FieldByName("QR_DATA").AsString();
  IDTBAI = dataset->FieldByName("IDTBAI").AsString();
  const auto& qr = dataset->FieldByName("QR");
  // A null or zero-length blob leaves QR alone, so a picture from an earlier read goes away only
  // through Limpiar.
  if (!qr.IsNull()) {
    std::vector<uint8_t> bytes = qr.AsBytes();
    if (!bytes.empty()) {
      if (!QR) QR = std::make_unique<std::vector<uint8_t>>();
      *QR = std::move(bytes);
    }
  }
  FECHA_ENVIO = dataset->FieldByName("FECHA_ENVIO").AsDateTime();
  ESTADO_ENVIO = dataset->FieldByName("ESTADO_ENVIO").AsString();
  RESULTADO_ENVIO = dataset->FieldByName("RESULTADO_ENVIO").AsString();
}

namespace {

constexpr int64_t kLargoTexto = 254;

}  // namespace

// TICKETBAI_ID must be set beforehand. The query is not closed here, so after a hit it is still
// open on the row.
int32_t TTicketBai::Consulta(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM TICKETBAI WHERE TICKETBAI_ID =:TICKETBAI_ID"});
  query->ParamByName("TICKETBAI_ID").SetInteger(TICKETBAI_ID);
  const int32_t filas = Abrir(query);
  if (filas > 0) LeerCampos(query);
  return filas;
}

// Kind, series and number must be set first; on a hit LeerCampos also fills TICKETBAI_ID, which
// the caller may not have known.
int32_t TTicketBai::ConsultaDocumento(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM TICKETBAI",
                 "WHERE TIPO_DOC = :TIPO_DOC AND SERIE_ = :SERIE_ AND NUMERO_ = :NUMERO_"});
  query->ParamByName("TIPO_DOC").SetString(TIPO_DOC);
  query->ParamByName("SERIE_").SetInteger(SERIE_);
  query->ParamByName("NUMERO_").SetInteger(NUMERO_);
  const int32_t filas = Abrir(query);
  if (filas > 0) LeerCampos(query);
  return filas;
}

int32_t TTicketBai::Save(TIBSQL* sql) {
  // The key comes back with the insert: reading the generator afterwards
  // could give the key of another connection's row.
  SetSQL(sql, {"INSERT INTO TICKETBAI (FECHA_TICKETBAI, TIPO_DOC, SERIE_, NUMERO_, FECHA_DOC, "
               "SIGNATURE_VALUE, QR_DATA, IDTBAI, QR)",
               "VALUES (:FECHA_TICKETBAI, :TIPO_DOC, :SERIE_, :NUMERO_, :FECHA_DOC, "
               ":SIGNATURE_VALUE, :QR_DATA, :IDTBAI, :QR)",
               "RETURNING TICKETBAI_ID"});
  // The insert time goes to the row only; FECHA_TICKETBAI in the object keeps its old value.
  sql->ParamByName("FECHA_TICKETBAI").SetDateTime(qv::Now());
  sql->ParamByName("TIPO_DOC").SetString(TIPO_DOC);
  sql->ParamByName("SERIE_").SetInteger(SERIE_);
  sql->ParamByName("NUMERO_").SetInteger(NUMERO_);
  sql->ParamByName("FECHA_DOC").SetDateTime(FECHA_DOC);
  // Only the stored copy is cut: a 300-character signature is saved as its first 254 while the
  // object keeps all 300.
  sql->ParamByName("SIGNATURE_VALUE").SetString(qv::Utf8LeftStr(SIGNATURE_VALUE, kLargoTexto));
  sql->ParamByName("QR_DATA").SetString(qv::Utf8LeftStr(QR_DATA, kLargoTexto));
  sql->ParamByName("IDTBAI").SetString(qv::Utf8LeftStr(IDTBAI, kLargoTexto));
  if (QR) {
    sql->ParamByName("QR").SetBlob(*QR);
  } else {
    sql->ParamByName("QR").SetNull();
  }
  if (!sql->Prepared()) sql->Prepare();
  sql->ExecQuery();
  const int32_t filas = sql->RowsAffected();
  // The returned key has to be read before Close, while the statement still holds the result of
  // the insert.
  TICKETBAI_ID = sql->FieldByName("TICKETBAI_ID").AsInteger();
  sql->Close();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TTicketBai::Eliminar(TIBSQL*) { return 0; }
int32_t TTicketBai::Update(TIBSQL*) { return 0; }

}  // namespace qv::business
