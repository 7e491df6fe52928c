// TPresupuesto: the sales quote, a SALIDAALMACEN row of TIPO_ 8 built on the
// sales delivery note, with a validity date, a delivery date, a quote state,
// the ordered state of its lines and the lead customer it was made for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/documents/AlbaranVenta.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TPosibleCliente;

class TPresupuesto : public TAlbaranVenta {
 public:
  // TIPO_ 8, "Presupuesto Venta", "PRESV", "TPresupuesto"; moves no stock,
  // is no delivery kind, COBRADO 0, keeps no served state but an ordered
  // one; both dates and the quote state 0; a new empty lead.
  TPresupuesto();
  // Frees the lead, then the delivery-note part.
  ~TPresupuesto() override;
  TPresupuesto(const TPresupuesto&) = delete;
  TPresupuesto& operator=(const TPresupuesto&) = delete;

  qv::TDateTime FECHAVIGENCIA = 0;  // validity date; 0 = none (stored as NULL)
  qv::TDateTime FECHAENTREGA = 0;   // promised delivery; 0 = none (NULL)
  int16_t ESTADOPRESUPUESTO = 0;    // quote state; 1 once ordered
  // The lead the quote is for (POSIBLECLIENTE_); owned, never null.
  std::unique_ptr<TPosibleCliente> PosibleCliente;

  // "Presupuesto de Venta : %0.4d/%0.7d" with the series code and the number.
  std::string GetDescripcion() override;

  void SetEstadoPresupuesto(int16_t v) { ESTADOPRESUPUESTO = v; }

  // Checks the warehouse, numbers a new quote from the series' quote
  // counter, inserts it through the delivery note and writes its own
  // columns. A failure after the first write is reported and passed on.
  int32_t Save(qv::db::TIBSQL* sql) override;
  int32_t Update(qv::db::TIBSQL* sql) override;
  int32_t SetDatos(qv::db::TDataSet* dataset) override;
  int32_t RecargarCabecera(qv::db::TIBQuery* query) override;
  int32_t CargarLineas(qv::db::TIBQuery* query) override;

 protected:
  std::string NombreInforme() const override { return "Presupuesto de Venta"; }

 private:
  int32_t ActualizarPropio(qv::db::TIBSQL* sql, int16_t estado);

 public:
};

}  // namespace qv::business
