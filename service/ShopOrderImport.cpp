#include "service/ShopOrderImport.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/PedidoCliente.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "core/ElementReads.h"
#include "core/LogFiles.h"
#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "core/StringsUtils.h"
#include "core/UpdateReadiness.h"
#include "service/CustomerImport.h"
#include "transform/ImportSupport.h"
#include "transform/PedidoImport.h"
#include "transform/PedidoTienda.h"

namespace qv::service {

using namespace qv::core;

std::mutex& CerrojoImportacionPedidos() {
  static std::mutex cerrojo;
  return cerrojo;
}

std::mutex& CerrojoBarridoPedidos() {
  static std::mutex cerrojo;
  return cerrojo;
}

namespace {

// current_state as a whole number; refused naming the order otherwise.
int32_t EstadoDePedido(const qv::XmlNode& order, const std::string& idPedido) {
  const qv::XmlNode estado = order.FindNode("current_state");
  const std::string texto = estado ? estado.Text() : std::string();
  int32_t valor = 0;
  const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (texto.empty() || ec != std::errc() || fin != texto.data() + texto.size())
    throw qv::Exception("El estado del pedido " + idPedido + " no es un número: '" + texto + "'");
  return valor;
}

void Rechazar(const std::string& mensaje, bool aviso) {
  EscribirLog(kLogError, true, "Sistema", "-", mensaje);
  if (aviso) AgregarAvisoCorreo(mensaje);
}

// The rows of a pushed order appended to `pedido`: prices and VAT types
// from the articles, nothing of the additional import options. False when a
// row names a product or a combination that is not linked (nothing is
// appended after it; the caller drops the order).
bool LineasEmpujadas(const qv::transform::TPedidoTienda& p, qv::db::TIBQuery& query,
                     qv::business::TPedidoCliente& pedido) {
  using qv::business::TLineaAlmacen;
  for (const qv::transform::TLineaPedidoTienda& l : p.lineas) {
    const std::string producto = std::to_string(l.productId);
    if (!ProductoEnlazado(query, producto)) return false;
    const bool combinacion = l.productAttributeId != 0;
    if (combinacion && !CombinacionEnlazada(query, std::to_string(l.productAttributeId))) return false;

    const std::string codigo = ObtenerArticuloDeProducto(query, producto);
    TLineaAlmacen& linea = qv::transform::AgregarLineaDeFila(p, l, codigo, query, pedido);
    auto& articulo = *linea.Articulo;
    if (combinacion) {
      const int32_t numero = ObtenerDesgloseDeCombinacion(query, l.productAttributeId, codigo);
      const int32_t posicion = numero < 0 ? -1 : articulo.Desgloses->BuscarCodigo(numero);
      if (posicion < 0)
        throw qv::Exception(p.PrefijoError() + ": la combinación " + std::to_string(l.productAttributeId) +
                            " del artículo " + producto + " no es un desglose del artículo " + codigo +
                            " en Ordalis ERP.");
      articulo.Desgloses->GetDesglose(posicion)->Seleccionado = true;
    }

    if (articulo.Magnitud != nullptr && articulo.Magnitud->PorCajas) {
      // Refuses a factor of 0 naming the article.
      const auto c = qv::transform::CantidadesLinea(l.cantidad, true, articulo.Factor, codigo);
      const double cajas = RedondearDecimales(2, c.cantidad);
      linea.SetCajas(std::trunc(cajas));
      linea.CANTIDAD = cajas;
    } else {
      linea.CANTIDAD = l.cantidad;
    }

    const int32_t iva = ObtenerIvaArticulo(query, codigo);
    const double porcentaje = ObtenerPorcentajeIva(query, iva);
    if (combinacion) {
      const float i = static_cast<float>(RedondearDecimales(2, l.precioConIva));
      const float r = static_cast<float>(porcentaje);
      linea.PRECIO = i / (r / 100.0f + 1.0f);
    } else {
      linea.PRECIO = l.precioProducto;
    }
    linea.PrecioConTasa = linea.PRECIO;
    articulo.Iva->SetCodigo(iva);
    articulo.Iva->SetIva(combinacion ? static_cast<float>(porcentaje) : porcentaje);
    linea.Calcular();
  }
  return true;
}

}  // namespace

// A pushed order, by its own steps: the customer already linked or
// imported in the query's transaction; header and rows built, then order,
// delivery note (always) and PS_PEDIDO row written in that transaction and
// committed once. A carriage VAT or a row that is not linked is refused
// with its record (false, nothing of the order kept); other failures raise.
bool TImportadorPedidos::ImportarEmpujado(const qv::XmlNode& order, qv::business::TPedidoCliente& pedido) {
  namespace tr = qv::transform;
  qv::db::TIBQuery& query = sesion_.IBQuery;
  qv::db::TIBSQL& sql = sesion_.IBSQL;
  auto ini = datos_.Ini();
  const std::string serie = ini ? ini->ReadString(kSeccionPrestaShop, "Serie PrestaShop", "") : std::string();
  const std::string almacen = ini ? ini->ReadString(kSeccionPrestaShop, "Almacen PrestaShop", "") : std::string();
  const tr::TPedidoTienda p = tr::LeerPedidoTienda(order);

  pedido.Serie->SetSerie(tr::SerieDeAjuste(serie));
  pedido.Serie->Consulta(&query);
  tr::CargarClientePedido(p, query, pedido);
  pedido.SetReferencia(p.reference);
  pedido.DireccionEnvio = ObtenerDireccionEnvio(tienda_, sesion_.IdHTTP1, std::to_string(p.idAddressDelivery));
  pedido.SetFecha(p.fecha);

  if (p.totalDiscountsTaxIncl != 0) pedido.SetPorDto(tr::PorcentajeDescuento(p));
  pedido.SetTotal(p.totalPaidTaxIncl);
  pedido.SetSubtotal(p.totalPaidTaxExcl);
  pedido.Almacen->SetCodigo(almacen);
  pedido.SetPortes(p.totalShippingTaxExcl);
  const std::optional<tr::TIvaPortes> ivaPortes = tr::IvaPortesEnlazado(p, sesion_.IdHTTP1, query, datos_.Settings());
  if (!ivaPortes) {
    tr::DeshacerTransaccion(query);
    Rechazar("No se puede insertar el pedido : el IVA del tranportista no está enlazado en Ordalis ERP.", false);
    return false;
  }
  if (ivaPortes->porcentaje > 0) {
    pedido.IvaPortes->SetCodigo(ivaPortes->codigo);
    pedido.IvaPortes->SetIva(ivaPortes->porcentaje);
  }

  if (!LineasEmpujadas(p, query, pedido)) {
    tr::DeshacerTransaccion(query);
    Rechazar("Error al importar el pedido " + p.idTexto + ". Contiene artículos no enlazados a Ordalis ERP.", true);
    return false;
  }

  pedido.CalcularTotales(&query);
  if (pedido.Save(&sql) < 1) throw qv::Exception("No se ha insertado el pedido correctamente.");
  pedido.Consulta(&query);
  pedido.GenerarAlbaran(&query, &sql);
  qv::transform::EnlazarPedido(query, p.id, pedido);
  query.Transaction()->Commit();
  return true;
}

TImportadorPedidos::TImportadorPedidos(TPrestaShopServerData& datos, TQuiventaSessionData& sesion,
                                       std::string userAgent)
    : datos_(datos),
      sesion_(sesion),
      bajas_(CrearClientePreautenticado()),
      retado_(CrearClienteRetado(datos.Settings())),
      tienda_{datos.Settings(), std::move(userAgent), sesion.IdHTTP1, bajas_, retado_, &EscribirLog},
      ctx_{datos.Settings(), datos.NumeroDecimales} {}

std::optional<std::string> TImportadorPedidos::Importar(const std::string& idPedido,
                                                        const std::function<qv::XmlNode()>& elemento,
                                                        TOrigenPedido origen) {
  qv::db::TIBQuery& query = sesion_.IBQuery;
  auto ini = datos_.Ini();
  const bool pedidosEstado = ini && ini->ReadInteger(kSeccionPrestaShop, "Pedidos estado", 0) != 0;

  std::lock_guard<std::mutex> cerrojo(CerrojoImportacionPedidos());
  try {
    const bool importado = PedidoImportado(query, idPedido);
    query.Close();
    if (importado) return std::nullopt;

    const qv::XmlNode order = elemento();
    if (!order) throw qv::Exception("La respuesta de la tienda no contiene el elemento order");
    if (pedidosEstado) {
      const bool aceptado = EstadoPedidoAceptado(query, EstadoDePedido(order, idPedido));
      query.Close();
      if (!aceptado) return std::nullopt;
    }

    if (!query.Transaction()->InTransaction()) query.Transaction()->StartTransaction();
    if (origen == TOrigenPedido::Empujado) {
      // The service's own customer import, inside the order's transaction:
      // the order's commit stores the customer, a failure takes it back.
      const qv::XmlNode idCustomer = order.FindNode("id_customer");
      const std::string cliente = idCustomer ? idCustomer.Text() : std::string();
      if (!ClienteEnlazado(query, cliente) &&
          !ImportarCliente(tienda_, sesion_.IdHTTP1, query, cliente, qv::transform::TTransaccionImport::DelLlamador)) {
        qv::transform::DeshacerTransaccion(query);
        Rechazar("Error al importar pedido, el cliente no se ha importado correctamente", false);
        return std::string();
      }
    }
    qv::business::TPedidoCliente pedido;
    if (origen == TOrigenPedido::Empujado) {
      if (!ImportarEmpujado(order, pedido)) return std::string();
    } else {
      qv::transform::ImportarPedidoXML(order, query, pedido, tienda_, ctx_);
    }
    return FormatearNumeroConCeros(std::to_string(pedido.Serie->SERIE_), 2) + "/" +
           FormatearNumeroConCeros(std::to_string(pedido.Numero), 7);
  } catch (...) {
    // Whatever failed before the order import took charge of the
    // transaction (a customer saved for it included) goes too.
    qv::transform::DeshacerTransaccion(query);
    throw;
  }
}

}  // namespace qv::service
