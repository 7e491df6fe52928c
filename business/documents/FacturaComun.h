// What the sales and the purchase invoice share: the search for the first
// free invoice number of a series, the optional columns of a header row and
// the settling of the advances gathered from the invoiced documents against
// the invoice's last due date.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "business/framework/Sentencia.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/Vencimiento.h"
#include "platform/db/IBX.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

// Raised when every invoice number of a series from the start on is taken.
class ESinNumeroFactura : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

// The value rounded half away from zero to two decimals as the final
// totals take it: floor(|x| * 100 + 0.5) / 100 with the sign of x.
inline double RedondearDosDecimales(double x) {
  const double r = std::floor(std::fabs(x) * 100 + 0.5) / 100;
  return x < 0 ? -r : r;
}

// Walks the open query's invoice numbers (ascending, all at or above
// `inicio`) and answers the first one not taken. When every number up to the
// largest 32-bit integer is taken there is no free number: raises
// ESinNumeroFactura rather than answer a number in use. The query is closed.
inline int32_t PrimerNumeroFactura(qv::db::TIBQuery* query, const char* columna, int32_t inicio,
                                   int32_t serie) {
  Abrir(query);
  query->First();
  int64_t n = inicio;
  while (!query->Eof()) {
    const int64_t usado = query->FieldByName(columna).AsInteger();
    if (usado > n) break;
    if (usado == n) ++n;
    query->Next();
  }
  query->Close();
  if (n > std::numeric_limits<int32_t>::max()) {
    throw ESinNumeroFactura("No hay ningún número de factura libre en la serie " + std::to_string(serie));
  }
  return static_cast<int32_t>(n);
}

// True when an advance of the same due-date key is in the list already.
template <typename Anticipo>
bool Reunido(const std::vector<Anticipo*>& lista, const Anticipo* a) {
  return std::any_of(lista.begin(), lista.end(), [&](const Anticipo* b) { return b != nullptr && b->Codigo == a->Codigo; });
}

// Settles each gathered advance once against the invoice's last due date:
// the amount of the advance that this invoice uses (its REFERENCIASVTO rows
// of the invoice's series and number, side `es`) is added to the used
// amount of the advance's own movement and booked on the due date as a
// settlement movement. An advance listed twice, or carrying several
// movements, is settled once, through its first movement after number 1.
// Answers the total settled.
template <typename Anticipo>
double LiquidarAnticipos(const std::vector<Anticipo*>& anticipos, TVencimiento& ultimo, qv::db::TIBQuery* query,
                         qv::db::TIBSQL* sql, int32_t serie, int32_t factura, char es) {
  std::vector<int32_t> hechos;
  double total = 0;
  for (Anticipo* a : anticipos) {
    if (a == nullptr) continue;
    if (std::find(hechos.begin(), hechos.end(), a->Codigo) != hechos.end()) continue;
    hechos.push_back(a->Codigo);
    a->Consulta(query);
    a->CargarMovimientos(query);
    TMovimientoCartera* movimiento = nullptr;
    for (TMovimientoCartera* m : a->Movimientos) {
      if (m != nullptr && m->Numero > 1) {
        movimiento = m;
        break;
      }
    }
    if (movimiento == nullptr) continue;
    const double usado = a->ImporteUsadoDocumento(query, 0, serie, 0, factura, es);
    movimiento->ActualizarUsado(sql, usado);
    ultimo.AnadirMovimientoCompensacion(query, movimiento, usado);
    total += usado;
  }
  return total;
}

}  // namespace qv::business
