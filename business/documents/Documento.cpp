/*
 * Supplies the behaviour that documents share: the store sequence, the signature's transfer to and
 * from the database, and the numbered caption. Guardar drives the virtual methods, whose versions
 * here do nothing, so the real work happens in the subclass overrides.
 */
#include "business/documents/Documento.h"

#include <cstdio>

#include "business/lines/Serie.h"

namespace qv::business {

TDocumento::TDocumento() : Serie(std::make_unique<TSerie>()) {}

// Defined here because the header only forward-declares TSerie, and unique_ptr needs the complete
// type to delete it.
TDocumento::~TDocumento() = default;

int32_t TDocumento::Eliminar(qv::db::TIBSQL*) { return 0; }
int32_t TDocumento::Update(qv::db::TIBSQL*) { return 0; }
int32_t TDocumento::Save(qv::db::TIBSQL*) { return 0; }
int32_t TDocumento::Consulta(qv::db::TIBQuery*) { return 0; }
void TDocumento::CalcularTotales(qv::db::TIBQuery*) {}
int32_t TDocumento::ActualizarStock(qv::db::TIBSQL*) { return 0; }
int32_t TDocumento::DeshacerStock(qv::db::TIBSQL*) { return 0; }
int32_t TDocumento::Validar(qv::db::TIBSQL*) { return 0; }
int32_t TDocumento::CalcularPuntosFidelizacion(qv::db::TIBQuery*, TTarjetaFidelizacion*) { return 0; }
void TDocumento::GenerarAlbaran(qv::db::TIBQuery*, qv::db::TIBSQL*) {}

void TDocumento::Guardar(qv::db::TIBSQL* sql) {
  // Sharing the statement's transaction lets the calculation see rows written but not yet
  // committed. The totals must come first, as the store writes them.
  qv::db::TIBQuery query(sql->Database(), sql->Transaction());
  CalcularTotales(&query);
  if (Nuevo) {
    Save(sql);
  } else {
    Update(sql);
  }
}

void TDocumento::BorrarFirma() {
  if (Firma) {
    Firma.reset();
    FECHAFIRMA = 0;
  }
}

void TDocumento::LeerFirma(qv::db::TDataSet* dataset, const std::string& campoFirma,
                           const std::string& campoFecha) {
  if (qv::db::TField* f = dataset->FindField(campoFirma)) {
    if (f->IsNull()) {
      Firma.reset();
    } else {
      Firma = std::make_unique<std::vector<uint8_t>>(f->AsBytes());
    }
  }
  if (qv::db::TField* f = dataset->FindField(campoFecha); f != nullptr && !f->IsNull()) {
    FECHAFIRMA = f->AsDateTime();
  }
}

void TDocumento::EscribirFirma(qv::db::TIBSQL* sql, const std::string& paramFirma,
                               const std::string& paramFecha) {
  if (Firma) {
    sql->ParamByName(paramFirma).SetBlob(*Firma);
  } else {
    sql->ParamByName(paramFirma).SetNull();
  }
  // The cast drops the time of day, so 0.75 counts as no date and is stored as NULL, while 45000.5
  // is written whole, time included.
  if (static_cast<int64_t>(FECHAFIRMA) > 0) {
    sql->ParamByName(paramFecha).SetDateTime(FECHAFIRMA);
  } else {
    sql->ParamByName(paramFecha).SetNull();
  }
}

std::string TDocumento::Titulo(const char* nombre) const {
  char numero[32];
  // The precision pads with zeros and never cuts: series 1 and number 25 give "0001/0000025". Two
  // full 32-bit values with signs need 24 bytes at most, so the buffer suffices. A null series
  // prints as 0000.
  std::snprintf(numero, sizeof numero, "%.4d/%.7d", Serie ? Serie->SERIE_ : 0, Numero);
  return std::string(nombre) + " : " + numero;
}

}  // namespace qv::business
