// Portfolios: the in-memory list of the portfolio movements of one party.
// TCartera is the abstract portfolio; TCarteraCobros holds the receivables
// of a customer (or of every customer without one), TCarteraPagos the
// payables of a supplier. A portfolio owns its movements, the due date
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
};

class TCarteraCobros : public TCartera {
 public:
  // Empty, no customer.
  TCarteraCobros();
  ~TCarteraCobros() override;
  // The customer whose receivables these are; not owned. The customer sets
  // itself here after constructing the portfolio.
  TCliente* Cliente = nullptr;
};

class TCarteraPagos : public TCartera {
 public:
  // Empty, no supplier.
  TCarteraPagos();
  ~TCarteraPagos() override;
  // The supplier whose payables these are; not owned.
  TProveedor* Proveedor = nullptr;
};

}  // namespace qv::business
