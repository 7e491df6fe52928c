// TTicketBai: the stored TicketBAI fiscal record of one sales document, a row
// of TICKETBAI keyed by TICKETBAI_ID (kind, series and number of the
// document, its date, signature value, QR data and picture, TicketBAI
// identifier and the outcome of its sending). Documents keep its key in
// their own TICKETBAI_ID column and own the record they load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TTicketBai : public TObjetoGestion {
 public:
  // Sets the identity and clears the record.
  TTicketBai();
  ~TTicketBai() override;
  TTicketBai(const TTicketBai&) = delete;
  TTicketBai& operator=(const TTicketBai&) = delete;

  int32_t TICKETBAI_ID = 0;
  qv::TDateTime FECHA_TICKETBAI = 0;
  std::string TIPO_DOC;
  int32_t SERIE_ = 0;
  int32_t NUMERO_ = 0;
  qv::TDateTime FECHA_DOC = 0;
  std::string SIGNATURE_VALUE;
  // The QR picture as its graphic saves itself; owned, null when none.
  std::unique_ptr<std::vector<uint8_t>> QR;
  std::string QR_DATA;
  std::string IDTBAI;
  // The outcome of the sending: read from the row, never written here and
  // left alone by Limpiar.
  std::string RESULTADO_ENVIO;
  std::string ESTADO_ENVIO;
  qv::TDateTime FECHA_ENVIO = 0;

  // Every field but the three sending ones back to 0 or empty, without a QR
  // picture; new 1, modified 0, updated 0.
  void Limpiar() override;
  // Reads the row; a QR blob that holds bytes replaces the picture's
  // contents (creating it when there is none), a null one leaves it alone.
  void LeerCampos(TDataSet* dataset) override;
  // The record of TICKETBAI_ID; LeerCampos on the first row. Returns the
  // record count (0 leaves the fields as they were).
  int32_t Consulta(TIBQuery* query) override;
  // The record of the document of kind TIPO_DOC, series SERIE_ and number
  // NUMERO_; LeerCampos on the first row. Returns the record count.
  virtual int32_t ConsultaDocumento(TIBQuery* query);
  // Inserts the record, dated now, with the three long texts cut to 254
  // characters and the QR picture's bytes (NULL without a picture); the
  // key the database gives the row comes back with the insert itself and
  // becomes TICKETBAI_ID. New, modified and updated all false. Returns the
  // rows inserted.
  int32_t Save(TIBSQL* sql) override;
  // A stored record is never deleted nor rewritten from here: both do
  // nothing and report no row.
  int32_t Eliminar(TIBSQL* sql) override;
  int32_t Update(TIBSQL* sql) override;

  void SetId(int32_t v) { TICKETBAI_ID = v; }
  int32_t GetId() const { return TICKETBAI_ID; }
};

}  // namespace qv::business
