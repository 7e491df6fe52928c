/*
 * Holds the purchase-side warehouse document in memory and ties its lines to their stored rows.
 * The work on the database is left to helpers shared with the sales side, which are told the side,
 * the document's key and which rows the lines already have. That record of stored rows is shared
 * by the insert, save and delete of lines, so it has to stay in step with the table. Type and
 * series must be set before a number is asked for, and the number before lines are saved or
 * deleted by key.
 */
#include "business/documents/EntradaAlmacen.h"

#include "business/documents/CopiaCabeceraAlmacen.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"

#include <algorithm>

namespace qv::business {

TEntradaAlmacen::TEntradaAlmacen()
    : Almacen(std::make_unique<TAlmacen>()),
      Proveedor(std::make_unique<TProveedor>()),
      Vendedor(std::make_unique<TVendedor>()),
      FECHA(qv::Now()),
      IvaPortes(std::make_unique<TIva>()),
      IvaImpEspecial(std::make_unique<TIva>()),
      FormaPago(std::make_unique<TFormaPago>()) {
  MueveStock = true;
  EsAlbaran = true;
  COBRADO = false;
  NombreClase = "TEntradaAlmacen";
}

TEntradaAlmacen::~TEntradaAlmacen() {
  LimpiarAnticipos();
  LimpiarAnticiposAplicados();
  Proveedor.reset();
  Almacen.reset();
  Vendedor.reset();
  IvaPortes.reset();
  IvaImpEspecial.reset();
  FormaPago.reset();
  // Inside the destructor this class's own LimpiarLineas runs; a subclass
  // that keeps lines elsewhere frees them in its own destructor.
  LimpiarLineas();
}

TEntradaAlmacen& TEntradaAlmacen::operator=(const TEntradaAlmacen& o) {
  if (this == &o) return *this;
  *Proveedor = *o.Proveedor;
  // Run on the copied lines so that they name this document as their owner and not the source,
  // which may be freed first; the sales-side pointer is cleared because the owner here is a
  // purchase document.
  CopiarCabeceraAlmacen(*this, o, [this](TLineaAlmacen& l) {
    l.EntradaAlmacen = this;
    l.SalidaAlmacen = nullptr;
  });
  NOMPROVEEDOR = o.NOMPROVEEDOR;
  *IvaImpEspecial = *o.IvaImpEspecial;
  TOTALIMPESPECIAL = o.TOTALIMPESPECIAL;
  IMPIVAIMPESPECIAL = o.IMPIVAIMPESPECIAL;
  RECIMPESPECIAL = o.RECIMPESPECIAL;
  return *this;
}

void TEntradaAlmacen::LimpiarLineas() { Lineas.Clear(); }

std::string TEntradaAlmacen::GetDescripcion() { return Titulo("Albarán de Compra"); }

void TEntradaAlmacen::LimpiarAnticipos() { Anticipos.Clear(); }

void TEntradaAlmacen::LimpiarAnticiposAplicados() { AnticiposAplicados.Clear(); }

}  // namespace qv::business

namespace qv::business {

int32_t ContadorSerieCompra(const TSerie& serie, int32_t tipo) {
  switch (tipo) {
    case kTipoPresupuesto: return serie.SIGPRESUPUESTOCOMPRA;
    case kTipoPedido: return serie.SIGPEDIDOCOMPRA;
    // The greater one wins: a next number of 12 with an initial number of 100 gives 100, while 250
    // with 100 gives 250.
    case kTipoAlbaran: return std::max(serie.SIGALBARANCOMPRA, serie.INIALBARANCOMPRA);
    case 20: return serie.SIGPARTETRANSFERENCIA;
    case 21: return serie.SIGPARTEINVENTARIO;
    case 22: return serie.SIGPARTEFABRICACION;
    default: return 1;
  }
}

void TEntradaAlmacen::SetDatos(qv::db::TDataSet*) {}
int32_t TEntradaAlmacen::RecargarCabecera(qv::db::TIBQuery*) { return 0; }
int32_t TEntradaAlmacen::UpdateServido(qv::db::TIBSQL*, TObjectList<TEntradaAlmacen>*) { return 0; }
int32_t TEntradaAlmacen::ConsultaReferencias(qv::db::TIBSQL*, TObjectList<TEntradaAlmacen>*) { return 0; }

// Asks the virtual GetTipo instead of reading TIPO_, so a subclass that answers its own type gets
// a matching key.
TClaveAlmacen TEntradaAlmacen::Clave() { return {GetTipo(), Serie->SERIE_, Numero}; }

int32_t TEntradaAlmacen::NuevoNumero(qv::db::TIBQuery* query) {
  // The key is built before the assignment, so it still carries the old Numero; the search starts
  // from the counter of the current type and series.
  Numero = NuevoNumeroAlmacen(query, kLadoEntrada, Clave(), ContadorSerieCompra(*Serie, GetTipo()));
  return Numero;
}

int32_t TEntradaAlmacen::InsertarLineas(qv::db::TIBSQL* sql) {
  return InsertarLineasAlmacen(sql, Lineas, *Almacen, guardadas_);
}

int32_t TEntradaAlmacen::GuardarLineas(qv::db::TIBSQL* sql) {
  return GuardarLineasAlmacen(sql, kLadoEntrada, Clave(), Lineas, *Almacen, guardadas_);
}

int32_t TEntradaAlmacen::EliminarLineas(qv::db::TIBSQL* sql) {
  // Works from the key, without Lineas: the lines in memory stay in the list after their rows are
  // gone.
  return EliminarLineasAlmacen(sql, kLadoEntrada, Clave(), guardadas_);
}

// The member pointer chooses which flag is tallied: lines with SERVIDO 1, 1 and 0 give 2, and 1, 1
// and 1 give 1.
int32_t TEntradaAlmacen::CalcularServido() const { return EstadoDeLineas(Lineas, &TLineaAlmacen::SERVIDO); }

int32_t TEntradaAlmacen::CalcularPedido() const { return EstadoDeLineas(Lineas, &TLineaAlmacen::PEDIDO); }

}  // namespace qv::business
