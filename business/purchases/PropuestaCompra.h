// TPropuestaCompra: the purchase quote, a row of ENTRADAALMACEN with TIPO_ 8.
// Beyond the delivery note it carries the expected receipt date, its state,
// its validity date and the lead supplier it may be addressed to, which
// it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/purchases/AlbaranCompra.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TPosibleProveedor;

class TPropuestaCompra : public TAlbaranCompra {
 public:
  // TIPO_ 8, "Presupuesto Compra", type code "PRESC", class name
  // "TPropuestaCompra"; moves no stock, is no delivery note, not paid,
  // keeps no served state but keeps its ordered state; a new, empty
  // lead.
  TPropuestaCompra();
  // Frees the lead.
  ~TPropuestaCompra() override;
  TPropuestaCompra(const TPropuestaCompra&) = delete;
  TPropuestaCompra& operator=(const TPropuestaCompra&) = delete;

  qv::TDateTime FECHARECEPCION = 0;  // expected receipt date; 0 = none
  int16_t ESTADOPROPUESTA = 0;
  qv::TDateTime FECHAVIGENCIA = 0;  // validity date; 0 = none
  // POSIBLEPROVEEDOR_ is its code; owned, never null.
  std::unique_ptr<TPosibleProveedor> PosibleProveedor;

  // "Presupuesto de Compra : 0001/0000025".
  std::string GetDescripcion() override;

  // Numbers the quote from SIGPRESUPUESTOCOMPRA, inserts it (the party
  // check always on: supplier or prospect) and writes the quote columns.
  // The rows of the quote-columns statement. Failures reach the caller.
  int32_t Save(qv::db::TIBSQL* sql) override;
  // The delivery note's update, then the quote columns (ESTADOPROPUESTA
  // becomes 1 when every line is ordered). The rows of the quote columns.
  int32_t Update(qv::db::TIBSQL* sql) override;
  void SetDatos(qv::db::TDataSet* dataset) override;
  int32_t RecargarCabecera(qv::db::TIBQuery* query) override;
  // The delivery note's line load, then PEDIDO from the lines.
  int32_t CargarLineas(qv::db::TIBQuery* query) override;

  void SetEstadoPropuesta(int16_t v) { ESTADOPROPUESTA = v; }

 protected:
  std::string NombreInforme() const override { return "Presupuesto de Compra"; }
  const TPosibleProveedor* Posible() const override { return PosibleProveedor.get(); }

 private:
  int32_t EscribirColumnasPropuesta(qv::db::TIBSQL* sql, int16_t estado);
};

}  // namespace qv::business
