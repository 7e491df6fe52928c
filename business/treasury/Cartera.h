// Portfolios: the in-memory list of the portfolio movements of one party.
// TCartera is the abstract portfolio; TCarteraCobros holds the receivables
// of a customer (or of every customer without one), TCarteraPagos the
// payables of a supplier. The loads select the movement's number and the
// due date's instalment number under different names (NUMERO and
// NUMERO_VTO), so neither is read for the other. A portfolio owns its movements, the due date
// attached to each movement and the document hung on that due date.
#pragma once

#include <cstdint>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TCliente;
class TMovimientoCartera;
class TProveedor;

class TCartera : public TObjetoGestion {
 public:
  TCartera();
  ~TCartera() override;
  TCartera(const TCartera&) = delete;
  TCartera& operator=(const TCartera&) = delete;

  // The movements, in load order; owned, with their due dates and the
  // documents hung on those.
  TObjectList<TMovimientoCartera> Movimientos;

  // For each movement frees the document hung on its due date, the due date
  // and the movement; empties the list. Returns how many movements it held.
  int32_t VaciarMovimientos();

  // Empties the portfolio; new = 0, modified = 0, updated = 0.
  void Limpiar() override;
  // A portfolio reads no row of its own: does nothing.
  void LeerCampos(TDataSet* dataset) override;
  int32_t Consulta(TIBQuery*) override { return 0; }
  int32_t Update(TIBSQL*) override { return 0; }
  void Localizar() override {}
  bool BuscarPrimero() override { return false; }
  bool Siguiente() override { return false; }
  bool Anterior() override { return false; }
  bool Primero() override { return false; }
  bool Ultimo() override { return false; }

  // Empties the portfolio, loads the movements of the invoice due dates
  // (only the pending ones when asked, receivables only), then appends the
  // advances and, for receivables, the point-of-sale due dates. The rows of
  // the invoice query.
  virtual int32_t CargarMovimientosFacturas(TIBQuery* query, bool pendientes);
  // Appends the advance movements (number 2 on), only those not used up
  // when asked (receivables only); the rows read.
  virtual int32_t CargarMovimientosAnticipos(TIBQuery* query, bool noUsados);
  // Appends the point-of-sale movements (receivables only); the rows read.
  virtual int32_t CargarMovimientosTPV(TIBQuery* query);
};

class TCarteraCobros : public TCartera {
 public:
  // Empty, no customer.
  TCarteraCobros();
  ~TCarteraCobros() override;
  int32_t CargarMovimientosFacturas(TIBQuery* query, bool pendientes) override;
  int32_t CargarMovimientosAnticipos(TIBQuery* query, bool noUsados) override;
  int32_t CargarMovimientosTPV(TIBQuery* query) override;
  // The customer whose receivables these are; not owned. The customer sets
  // itself here after constructing the portfolio.
  TCliente* Cliente = nullptr;
};

class TCarteraPagos : public TCartera {
 public:
  // Empty, no supplier.
  TCarteraPagos();
  ~TCarteraPagos() override;
  // The supplier side ignores the pending-only flag.
  int32_t CargarMovimientosFacturas(TIBQuery* query, bool pendientes) override;
  int32_t CargarMovimientosAnticipos(TIBQuery* query, bool noUsados) override;
  // The supplier whose payables these are; not owned.
  TProveedor* Proveedor = nullptr;
};

}  // namespace qv::business
