#include "business/treasury/Cartera.h"

#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/Vencimiento.h"

namespace qv::business {

TCartera::TCartera() = default;

TCartera::~TCartera() { VaciarMovimientos(); }

int32_t TCartera::VaciarMovimientos() {
  const int32_t n = Movimientos.Count();
  for (TMovimientoCartera* m : Movimientos) {
    if (m != nullptr && m->Vencimiento != nullptr) {
      TVencimiento* vto = m->Vencimiento;
      m->Vencimiento = nullptr;
      vto->LiberarDocumento();
      delete vto;
    }
  }
  Movimientos.Clear();
  return n;
}

void TCartera::Limpiar() {
  VaciarMovimientos();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
}

void TCartera::LeerCampos(TDataSet*) {}

TCarteraCobros::TCarteraCobros() = default;
TCarteraCobros::~TCarteraCobros() { VaciarMovimientos(); }

TCarteraPagos::TCarteraPagos() = default;
TCarteraPagos::~TCarteraPagos() { VaciarMovimientos(); }

}  // namespace qv::business
