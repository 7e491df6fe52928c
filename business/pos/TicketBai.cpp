#include "business/pos/TicketBai.h"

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

int32_t TTicketBai::Eliminar(TIBSQL*) { return 0; }
int32_t TTicketBai::Update(TIBSQL*) { return 0; }

}  // namespace qv::business
