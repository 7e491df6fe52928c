#include "transform/PedidoImport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/FormaEnvio.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/treasury/FormaPago.h"
#include "core/ElementReads.h"
#include "core/Lookups.h"
#include "core/StringsUtils.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ClienteImport.h"
#include "transform/ImportSupport.h"

namespace qv::transform {

using qv::business::TCliente;
using qv::business::TLineaAlmacen;
using qv::business::TPedidoCliente;

namespace {

struct AjustesPedido {
  std::string serie, almacen, dtoFamilia, userAgent;
  bool noServir = false, litrosObservaciones = false, aplicarTarifa = false, aplicarFormaPago = false,
       calcularIva = false;
  bool empujado = false;  // the pushed order's road

  static AjustesPedido Leer(const qv::core::SettingsHolder& settings, TOpcionesImportPedido opciones) {
    using qv::core::kSeccionPrestaShop;
    AjustesPedido a;
    const auto ini = settings.Get();
    if (!ini) return a;
    a.serie = ini->ReadString(kSeccionPrestaShop, "Serie PrestaShop", "");
    a.almacen = ini->ReadString(kSeccionPrestaShop, "Almacen PrestaShop", "");
    a.userAgent = ini->ReadString(kSeccionPrestaShop, "UserAgent", qv::core::kUserAgentPorDefecto);
    // Without the additional options every one of them is off, and so the
    // order is always served.
    if (opciones == TOpcionesImportPedido::Ninguna) {
      a.empujado = true;
      return a;
    }
    a.dtoFamilia = ini->ReadString(kSeccionPrestaShop, "DtoFamilia", "");
    a.noServir = ini->ReadInteger(kSeccionPrestaShop, "No servir pedidos", 0) != 0;
    a.litrosObservaciones = ini->ReadInteger(kSeccionPrestaShop, "Litros Observaciones", 0) != 0;
    a.aplicarTarifa = ini->ReadInteger(kSeccionPrestaShop, "Aplicar Tarifa Cliente", 0) != 0;
    a.aplicarFormaPago = ini->ReadInteger(kSeccionPrestaShop, "Aplicar Forma Pago", 0) != 0;
    a.calcularIva = ini->ReadInteger(kSeccionPrestaShop, "Calcular IVA Pedidos", 0) != 0;
    return a;
  }
};

// The shop customer of the order imported into the caller's transaction
// (the order's commit stores it, its rollback takes it back); its new code.
int32_t ImportarCliente(const TPedidoTienda& p, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                        const qv::core::ShopContext& tienda, const AjustesPedido& a) {
  using namespace qv::core;
  const ShopSettings s = ShopSettings::Read(tienda.settings);
  PrepararClienteGet(cliente, s, a.userAgent);
  const qv::http::HttpResponse r =
      EnviarGet(cliente, ShopUrl(s, "/api/customers/" + ShopId(p.idCustomer), "/?ws_key="));
  if (r.statusCode < 200 || r.statusCode > 299)
    throw qv::Exception("Error obteniendo el cliente " + std::to_string(p.idCustomer) + ": " +
                        TextoErrorEstado(r.statusCode, r.body));
  const qv::XmlDocument doc = LeerRespuestaXml(r.body);
  const qv::XmlNode customer = doc.DocumentElement().FindNode("customer");
  if (!customer) throw qv::Exception("La respuesta de la tienda no contiene el elemento customer");
  TCliente nuevo;
  nuevo.Limpiar();
  ImportarClienteXML(customer, cliente, query, nuevo, tienda, TTransaccionImport::DelLlamador);
  return nuevo.CLIENTE_;
}

// The ERP customer code that PS_CLIENTE pairs with the shop customer (0
// for a row without one, as ObtenerClienteDeIdCliente gives it), or nothing
// when the customer has no link row (ClienteEnlazado false).
std::optional<int32_t> ClienteDelEnlace(qv::db::TIBQuery& query, int32_t idCustomer) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = :ID");
  query.ParamByName("ID").SetString(std::to_string(idCustomer));
  query.Open();
  std::optional<int32_t> codigo;
  if (!query.IsEmpty()) codigo = query.FieldByName("CLIENTE_").AsInteger();
  query.Close();
  return codigo;
}

void Registro(const qv::core::ShopContext& tienda, const std::string& mensaje) {
  if (tienda.log) tienda.log(2, false, "", "", mensaje);
}

template <typename F>
auto ConRecurso(const TPedidoTienda& p, const std::string& recurso, F&& paso) -> decltype(paso()) {
  return qv::transform::ConRecurso(p.idTexto, recurso, std::forward<F>(paso));
}

// The VAT and surcharge rates of one order's rows: rows of the same VAT
// type ask the database once for each (ObtenerPorcentajeIva,
// ObtenerRecargoIva: 0 without a row).
struct IvasPedido {
  qv::db::TIBQuery& query;
  std::map<int32_t, double> porcentajes;
  std::map<int32_t, double> recargos;

  double Porcentaje(int32_t codigo) { return Leido(porcentajes, codigo, qv::core::ObtenerPorcentajeIva); }
  double Recargo(int32_t codigo) { return Leido(recargos, codigo, qv::core::ObtenerRecargoIva); }

 private:
  double Leido(std::map<int32_t, double>& leidos, int32_t codigo, double (*leer)(qv::db::TIBQuery&, int32_t)) {
    const auto it = leidos.find(codigo);
    if (it != leidos.end()) return it->second;
    return leidos[codigo] = leer(query, codigo);
  }
};

// An amount in whole cents, rounded half away from zero.
int64_t EnCentimos(double v) { return std::llround(qv::core::RedondearDecimales(2, v) * 100); }

// The general text of a number ("21", "10.5").
std::string TextoGeneral(double v) { return qv::core::TextoReal(v); }

// The article's VAT type as the row's prices and the settings decide it.
void IvaLinea(const TPedidoTienda& p, const TLineaPedidoTienda& l, TLineaAlmacen& linea, IvasPedido& ivas,
              bool calcularIva) {
  qv::db::TIBQuery& query = ivas.query;
  using namespace qv::core;
  auto& articulo = *linea.Articulo;
  int32_t codigo = -1;
  double porcentaje = 0;
  bool conPorcentaje = false;
  if (p.EsAmazon()) {
    codigo = ObtenerIvaMasCercano(query, TipoIvaAmazon(p, l));
  } else if (static_cast<float>(l.precioSinIva) == static_cast<float>(l.precioConIva)) {
    codigo = ObtenerIvaPorPorcentaje(query, 0);
    if (codigo == -1)
      throw qv::Exception("Error al importar el pedido " + p.idTexto + ": El artículo con ID " +
                          std::to_string(l.productId) +
                          " se ha vendido sin IVA. Es necesario crear un IVA 0% en Ordalis ERP para importar este "
                          "pedido.");
  } else if (!calcularIva || articulo.Tasa) {
    // The article's own VAT type as its load read it: the article row's
    // code (0 without one) and the rate of the VAT row it names (0 without
    // one), what ObtenerIvaArticulo and ObtenerPorcentajeIva would read again.
    codigo = articulo.Iva->Codigo;
    porcentaje = articulo.Iva->Iva;
    conPorcentaje = true;
  } else {
    const float r = TipoIvaCalculado(p, l);
    codigo = ObtenerIvaPorPorcentaje(query, r);
    if (codigo == -1)
      throw qv::Exception("Error al importar el pedido " + p.idTexto + ": El artículo con ID " +
                          std::to_string(l.productId) + " se ha vendido con " + TextoGeneral(r) +
                          "% de IVA y este tipo de IVA no existe en Ordalis ERP.");
  }
  articulo.Iva->SetCodigo(codigo);
  articulo.Iva->SetIva(conPorcentaje ? porcentaje : ivas.Porcentaje(codigo));
  // The surcharge follows the line's VAT type, not the article's own (a row
  // sold without VAT carries none; a 10 % row the 10 % type's).
  if (!conPorcentaje) articulo.Iva->SetRecargo(ivas.Recargo(codigo));
}

// The extra tax included in the price: the price net of VAT worked out from
// the price with VAT, and the tax's amounts when the series applies taxes.
void TasaLinea(const TLineaPedidoTienda& l, TLineaAlmacen& linea, qv::db::TIBQuery& query, bool serieConTasas) {
  const auto& articulo = *linea.Articulo;
  if (!articulo.Tasa || !articulo.Tasa->Incluida) return;
  const float iva = static_cast<float>(articulo.Iva->Iva);
  const float neto = static_cast<float>(l.precioConIva) / (iva / 100.0f + 1.0f);
  linea.PRECIO = linea.PrecioConTasa = neto;
  if (!serieConTasas) return;
  linea.AplicarTasa(&query);
  if (linea.importe_tasa != 0) {
    linea.SetImporteTasas(linea.importe_tasa * linea.CANTIDAD);
  } else if (linea.porcentaje_tasa != 0) {
    linea.SetImporteTasas(linea.PRECIO * linea.porcentaje_tasa / 100 * linea.CANTIDAD);
  } else {
    linea.SetImporteTasas(0);
    linea.SetImpIvaTasas(0);
    linea.SetImpRecargoTasas(0);
  }
}

// The lines of the order rows appended to `pedido`, whose customer and
// series are loaded; the sum of the rows' litres. Reads only.
double LineasPedido(const TPedidoTienda& p, const TEnlacesPedido& enlaces, qv::db::TIBQuery& query,
                    qv::db::TIBSQL& sql, TPedidoCliente& pedido, const TContextoTransform& ctx,
                    const AjustesPedido& a) {
  using namespace qv::core;
  const TCliente& cliente = *pedido.Cliente;
  double litros = 0;
  // Every row's article loaded first, each once; a row whose article the
  // ERP does not have is refused when its turn comes, so that the first
  // bad row still decides the message.
  TArticulosPedido articulos;
  std::vector<std::string> codigos;
  for (const TLineaPedidoTienda& l : p.lineas) codigos.push_back(enlaces.articulos.at(l.productId));
  articulos.Cargar(query, codigos);
  IvasPedido ivas{query, {}, {}};
  const bool tarifaCliente = a.aplicarTarifa && !cliente.TARIFA.empty();
  // Whether the rates include VAT: the ERP's own option, asked once.
  const bool ivaIncluido = tarifaCliente && IvaIncluidoEnPrecios(query);
  for (const TLineaPedidoTienda& l : p.lineas) {
    const std::string codigo = enlaces.articulos.at(l.productId);
    TLineaAlmacen& linea =
        AgregarLineaDeFila(p, l, codigo, articulos, pedido, a.empujado ? std::string::npos : size_t{100});
    auto& articulo = *linea.Articulo;
    // The article's own VAT rate, before the row's prices decide the line's.
    const double ivaArticulo = articulo.Iva->Iva;

    qv::business::TDesglose* desglose = nullptr;
    if (l.productAttributeId != 0) {
      // A combination linked under another article names no variant of
      // this one; otherwise the variant is the one of the linked number,
      // wherever it stands in the article's list (numbers need not run from
      // 1 without gaps).
      const auto& [articuloCombinacion, desgloseCombinacion] = enlaces.desgloses.at(l.productAttributeId);
      if (articuloCombinacion != codigo)
        throw qv::Exception("Error al importar el pedido " + p.idTexto + ": la combinación " +
                            std::to_string(l.productAttributeId) + " del artículo " + std::to_string(l.productId) +
                            " está enlazada al artículo " + articuloCombinacion + ", no a " + codigo + ".");
      const int32_t numero = desgloseCombinacion;
      const int32_t posicion = articulo.Desgloses->BuscarCodigo(numero);
      if (posicion < 0)
        throw qv::Exception("Error al importar el pedido " + p.idTexto + ": la combinación " +
                            std::to_string(l.productAttributeId) + " del artículo " + std::to_string(l.productId) +
                            " está enlazada al desglose " + std::to_string(numero) + " del artículo " + codigo +
                            ", que no existe en Ordalis ERP.");
      desglose = articulo.Desgloses->GetDesglose(posicion);
      desglose->Seleccionado = true;
    }

    const bool porCajas = articulo.Magnitud != nullptr && articulo.Magnitud->PorCajas;
    const TCantidades c = CantidadesLinea(l.cantidad, porCajas, articulo.Factor, codigo);
    if (porCajas) linea.SetCajas(c.cajas);
    linea.CANTIDAD = c.cantidad;
    litros += linea.CANTIDAD * articulo.Litros;
    // Every row at the shop's unit price, to its decimals: a price rounded
    // to the ERP's decimals would charge more (or less) than the shop did.
    linea.PRECIO = l.precioSinIva;
    linea.PrecioConTasa = linea.PRECIO;

    IvaLinea(p, l, linea, ivas, a.calcularIva);
    if (!p.EsAmazon()) TasaLinea(l, linea, query, pedido.Serie->TASAS);

    if (tarifaCliente) {
      const double tarifa = articulo.GetPrecioTarifa(&sql, cliente.TARIFA, desglose, false, cliente.INCREMENTO);
      // A rate that includes VAT includes the article's own: its price net
      // of that VAT, on which the line's VAT type then applies.
      linea.PRECIO =
          ivaIncluido ? RedondearDecimales(ctx.decimales, tarifa / (ivaArticulo / 100 + 1)) : tarifa;
    }
    if (!a.dtoFamilia.empty() && articulo.Familia != nullptr && articulo.Familia->Codigo == a.dtoFamilia &&
        cliente.DTO > 0)
      linea.DTO = cliente.DTO;
    linea.Calcular();
  }
  return litros;
}

}  // namespace

int32_t SerieDeAjuste(const std::string& texto) {
  int32_t serie = 0;
  const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), serie);
  if (ec != std::errc() || fin != texto.data() + texto.size())
    throw qv::Exception("El ajuste \"Serie PrestaShop\" no es un número de serie: '" + texto + "'");
  return serie;
}

void CargarClientePedido(const TPedidoTienda& p, qv::db::TIBQuery& query, TPedidoCliente& pedido,
                         int32_t codCliente) {
  if (codCliente == 0) throw qv::Exception(p.PrefijoError() + ". El cliente no se ha importado correctamente.");
  pedido.Cliente->SetCliente(codCliente);
  pedido.Cliente->Consulta(&query);
}

void TArticulosPedido::Cargar(qv::db::TIBQuery& query, const std::vector<std::string>& codigos) {
  std::vector<std::string> nuevos;
  std::vector<std::unique_ptr<TArticuloCargado>> cargas;
  std::vector<qv::business::TArticulo*> articulos;
  for (const std::string& codigo : codigos) {
    if (cargados_.count(codigo) || std::find(nuevos.begin(), nuevos.end(), codigo) != nuevos.end()) continue;
    nuevos.push_back(codigo);
    cargas.push_back(std::make_unique<TArticuloCargado>());
    cargas.back()->articulo.SetCodigo(codigo);
    articulos.push_back(&cargas.back()->articulo);
  }
  const std::vector<int32_t> filas = qv::business::TArticulo::ConsultaVarios(&query, articulos);
  for (size_t i = 0; i < nuevos.size(); ++i) cargados_[nuevos[i]] = filas[i] > 0 ? std::move(cargas[i]) : nullptr;
}

const qv::business::TArticulo* TArticulosPedido::Cargado(const std::string& codigo) const {
  const auto it = cargados_.find(codigo);
  return it == cargados_.end() || !it->second ? nullptr : &it->second->articulo;
}

TLineaAlmacen& AgregarLineaDeFila(const TPedidoTienda& p, const TLineaPedidoTienda& l, const std::string& codigo,
                                  const TArticulosPedido& articulos, TPedidoCliente& pedido, size_t caracteres) {
  const qv::business::TArticulo* cargado = articulos.Cargado(codigo);
  auto nueva = std::make_unique<TLineaAlmacen>();
  TLineaAlmacen& linea = *nueva;
  linea.SalidaAlmacen = &pedido;
  linea.DocumentoVenta = &pedido;
  pedido.Lineas.Add(nueva.release());
  auto& articulo = *linea.Articulo;
  articulo.SetCodigo(codigo);
  if (cargado == nullptr)
    throw qv::Exception(p.PrefijoError() + ": el artículo " + codigo + " enlazado al producto " +
                        std::to_string(l.productId) + " no existe en Ordalis ERP.");
  articulo.CopiarConsulta(*cargado);
  linea.CONCEPTO = PrimerosCaracteres(l.nombre, caracteres);
  return linea;
}

TPartesDiferencia PartesDiferencia(const TPedidoTienda& p, const TPedidoCliente& pedido) {
  using qv::core::RedondearDecimales;
  TPartesDiferencia d;
  d.tienda = EnCentimos(p.totalPaidTaxIncl);
  d.erp = EnCentimos(pedido.TOTAL);
  // The surcharge, which the shop does not charge.
  d.recargo = EnCentimos(pedido.TOTALRECARGO + pedido.TOTALRECARGO_TASAS);
  // The order recomputed with its VAT rounded once, on the total, as the
  // shop rounds it: each rate on the sum of its bases (the goods' after the
  // document's discount, and the extra taxes, whose VAT the shop's price
  // includes), the carriage's on its own; the ERP's bases, taxes and
  // carriage kept.
  std::map<double, double> bases;
  const double neto = 1 - pedido.PORDTO / 100;
  for (const TLineaAlmacen* l : pedido.Lineas) {
    if (l == nullptr) continue;
    bases[l->IVA] += RedondearDecimales(2, l->BASE) * neto;
    if (l->IMPORTETASAS != 0) bases[l->IVA_TASAS] += l->IMPORTETASAS;
  }
  double iva = 0;
  for (const auto& [tipo, base] : bases) iva += base * tipo / 100;
  const int64_t ivaPortes = EnCentimos(pedido.IVAPORTES);
  const int64_t sobreTotal = EnCentimos(pedido.TOTALBASE) + EnCentimos(iva) + ivaPortes +
                             EnCentimos(pedido.IMPORTERECFINANCIERO) + EnCentimos(pedido.TOTALTASAS);
  d.redondeoIva = d.erp - d.recargo - sobreTotal;
  // The carriage with its VAT against the shop's.
  d.portes = EnCentimos(pedido.PORTES) + ivaPortes - EnCentimos(p.totalShippingTaxIncl);
  // What is left lies in the lines' amounts.
  d.lineas = sobreTotal - d.tienda - d.portes;
  return d;
}

std::string DiferenciaTotales(const TPedidoTienda& p, const TPedidoCliente& pedido, bool tarifaCliente) {
  const TPartesDiferencia d = PartesDiferencia(p, pedido);
  if (d.erp == d.tienda) return std::string();
  const auto importe = [](int64_t centimos) {
    return qv::FormatFloat("0.00", static_cast<double>(centimos) / 100, qv::TFormatSettings{});
  };
  const std::string texto = "El total del pedido " + p.idTexto + " de la tienda (" + importe(d.tienda) +
                            ") no coincide con el de Ordalis ERP (" + importe(d.erp) + ") en el pedido " +
                            qv::core::FormatearNumeroConCeros(std::to_string(pedido.Serie->SERIE_), 2) + "/" +
                            qv::core::FormatearNumeroConCeros(std::to_string(pedido.Numero), 7);
  // Each cause that is there named with its share. The lines' amounts and
  // the VAT's rounding are weighed together: the recomputed VAT splits what
  // the goods come to between them, a cent one way and a cent the other
  // where they cancel out, and then neither is named. The VAT's rounding
  // is named alone when the lines' amounts hold nothing (or the customer's
  // rate explains them); otherwise the two together are a difference to
  // look into.
  const int64_t lineasEIva = d.lineas + d.redondeoIva;
  const bool enLineas = lineasEIva != 0 && d.lineas != 0;
  std::vector<std::string> causas;
  if (d.recargo != 0)
    causas.push_back("el recargo de equivalencia (" + importe(d.recargo) + "), que la tienda no cobra");
  if (enLineas && tarifaCliente)
    causas.push_back("los precios de la tarifa del cliente (" + importe(d.lineas) + ")");
  if (d.portes != 0) {
    const int64_t portesTienda = EnCentimos(p.totalShippingTaxIncl);
    causas.push_back("los portes (" + importe(d.portes) + "): " + importe(portesTienda + d.portes) +
                     " en Ordalis ERP, " + importe(portesTienda) + " en la tienda");
  }
  if (lineasEIva != 0 && d.redondeoIva != 0 && (!enLineas || tarifaCliente))
    causas.push_back("la tienda redondea el IVA sobre el total y Ordalis ERP línea a línea (" +
                     importe(d.redondeoIva) + ")");
  if (enLineas && !tarifaCliente) {
    causas.push_back("una diferencia de " + importe(lineasEIva) +
                     " en los importes de las líneas que no se debe al redondeo del IVA; revise los importes del "
                     "pedido");
  }
  std::string registro = texto + ": ";
  for (size_t i = 0; i < causas.size(); ++i) registro += (i ? "; " : "") + causas[i];
  return registro + ".";
}

void EnlazarPedido(qv::db::TIBQuery& query, int32_t idOrder, const TPedidoCliente& pedido) {
  if (!query.Transaction()->InTransaction()) query.Transaction()->StartTransaction();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(
      "INSERT INTO PS_PEDIDO (ID_ORDER,TIPO,SERIE_,NUMERO_,REFERENCIA) VALUES "
      "(:idorder,:tipo,:serie_,:numero_,:referencia)");
  query.ParamByName("idorder").SetInteger(idOrder);
  query.ParamByName("tipo").SetInteger(pedido.TIPO_);
  query.ParamByName("serie_").SetInteger(pedido.Serie->SERIE_);
  query.ParamByName("numero_").SetInteger(pedido.Numero);
  query.ParamByName("referencia").SetString("");
  query.ExecSQL();
}

std::string ImportarPedidoXML(const qv::XmlNode& order, qv::db::TIBQuery& query, TPedidoCliente& pedido,
                              const qv::core::ShopContext& tienda, const TContextoTransform& ctx,
                              TOpcionesImportPedido opciones) {
  using namespace qv::core;
  const AjustesPedido a = AjustesPedido::Leer(ctx.settings, opciones);
  const TPedidoTienda p = LeerPedidoTienda(order);
  // Already imported, series and warehouse, rows linked before the order:
  // all refused before any request or write.
  const TEnlacesPedido enlaces = ComprobarPedidoTienda(p, query, ctx.settings, !a.empujado);

  qv::http::HttpClient cliente = CrearClientePreautenticado();
  qv::db::TIBSQL sql(query.Database(), query.Transaction());
  int32_t clienteNuevo = 0;
  bool guardando = false;
  std::string diferencia, sinServir, recorte;
  try {
    // The link row read once: whether the customer is linked and, when it
    // is, its ERP code.
    const std::optional<int32_t> enlazado = ClienteDelEnlace(query, p.idCustomer);
    if (!enlazado)
      clienteNuevo = ConRecurso(p, "/api/customers/" + std::to_string(p.idCustomer),
                                [&] { return ImportarCliente(p, cliente, query, tienda, a); });

    pedido.SetFecha(p.fecha);
    pedido.Serie->SetSerie(SerieDeAjuste(a.serie));
    pedido.Serie->Consulta(&query);
    pedido.Almacen->SetCodigo(a.almacen);

    // A customer imported just now: its new link row names it.
    CargarClientePedido(p, query, pedido,
                        enlazado ? *enlazado : ObtenerClienteDeIdCliente(query, std::to_string(p.idCustomer)));
    const TCliente& erp = *pedido.Cliente;

    if (a.aplicarTarifa && a.dtoFamilia.empty() && erp.DTO > 0) pedido.SetPorDto(erp.DTO);

    if (a.aplicarFormaPago) {
      if (erp.FormaPago && erp.FormaPago->Codigo > 0) *pedido.FormaPago = *erp.FormaPago;
    } else {
      const int32_t forma = ObtenerFormaPagoDeModulo(query, p.module);
      if (forma > 0) {
        pedido.FormaPago->SetCodigo(static_cast<int16_t>(forma));
        pedido.FormaPago->Consulta(&query);
      }
    }

    const std::string envio = ObtenerFormaEnvioDeTransportista(query, p.idCarrier);
    if (!envio.empty()) {
      pedido.FormaEnvio->SetFormaEnvio(envio);
      pedido.FormaEnvio->Consulta(&query);
    }

    // The pushed order's road keeps the shop's reference alone, and its
    // discount has no case of its own for an order paid with nothing.
    pedido.SetReferencia(a.empujado ? p.reference : p.Referencia());
    std::string idPais;
    pedido.DireccionEnvio = ConRecurso(p, "/api/addresses/" + std::to_string(p.idAddressDelivery), [&] {
      return ObtenerDireccionEnvio(tienda, cliente, std::to_string(p.idAddressDelivery), &idPais);
    });
    // Its texts cut to the order's columns too, on whole characters.
    {
      qv::business::TDireccionEnvio& d = *pedido.DireccionEnvio;
      const auto columna = [&](std::string& texto, size_t corte, const char* nombre) {
        texto = TextoParaColumna(query, texto, corte, "SALIDAALMACEN", nombre);
      };
      columna(d.ENVIO_Direccion, 45, "ENVIO_DIRECCION");
      columna(d.ENVIO_Poblacion, 35, "ENVIO_POBLACION");
      columna(d.ENVIO_CPostal, 10, "ENVIO_CPOSTAL");
      columna(d.ENVIO_Telefono1, 15, "ENVIO_TELEFONO1");
      columna(d.ENVIO_Telefono2, 15, "ENVIO_TELEFONO2");
    }
    // The delivery address carries its country, code and name, as the
    // customer's addresses do.
    if (!idPais.empty() && idPais != "0") {
      const std::string iso = ConRecurso(p, "/api/countries/" + idPais, [&] {
        const ShopSettings s = ShopSettings::Read(tienda.settings);
        return ObtenerISOPais(tienda, s.url, s.timeoutSeconds, idPais, s.key);
      });
      PaisDeDireccion(query, iso, *pedido.DireccionEnvio);
    }
    if (a.empujado) {
      if (p.totalDiscountsTaxIncl != 0) pedido.SetPorDto(PorcentajeDescuento(p));
    } else {
      pedido.SetPorDto(DescuentoPedido(p, pedido.PORDTO));
    }
    pedido.SetTotal(p.totalPaidTaxIncl);
    pedido.SetSubtotal(p.totalPaidTaxExcl);
    // The carriage goes only when nothing at all was paid: goods fully
    // discounted with the carriage paid keep it, whatever noise the
    // discount's percentage carries.
    pedido.SetPortes(!a.empujado && NadaPagado(p) ? 0 : p.totalShippingTaxExcl);
    const TIvaPortes ivaPortes = IvaPortesPedido(p, cliente, query, ctx.settings);
    if (ivaPortes.porcentaje != 0) {
      // The whole VAT type, its surcharge too, as the delivery note loads
      // it: a surcharged customer's order and note agree on the carriage.
      pedido.IvaPortes->SetCodigo(ivaPortes.codigo);
      pedido.IvaPortes->SetIva(ivaPortes.porcentaje);
      pedido.IvaPortes->SetRecargo(ivaPortes.recargo);
    }

    const double litros = LineasPedido(p, enlaces, query, sql, pedido, ctx, a);

    guardando = true;
    pedido.CalcularTotales(&query);
    if (litros > 0 && a.litrosObservaciones)
      pedido.SetObservaciones("Total litros del pedido (cantidad * litros ficha artículo): " + TextoReal(litros));
    if (!p.giftMessage.empty())
      pedido.SetObservaciones(pedido.OBSERVACIONES + "\n\nObservaciones del pedido: " + p.giftMessage);
    // The notes cut to their column on whole characters, as every text;
    // what a gift message loses that way is said.
    {
      const size_t antes = qv::Utf8Length(pedido.OBSERVACIONES);
      pedido.SetObservaciones(
          TextoParaColumna(query, pedido.OBSERVACIONES, 2000, "SALIDAALMACEN", "OBSERVACIONES"));
      const size_t despues = qv::Utf8Length(pedido.OBSERVACIONES);
      if (despues < antes)
        recorte = "El mensaje del pedido " + p.idTexto + " no cabe en las observaciones del pedido de Ordalis ERP (" +
                  std::to_string(despues) + " caracteres): se han recortado sus últimos " +
                  std::to_string(antes - despues) + " caracteres.";
    }
    if (pedido.Save(&sql) < 1) throw qv::Exception("No se ha insertado el pedido correctamente.");
    // The customer stays as loaded above: reading the stored order back
    // need not load it again.
    pedido.ClienteCargado = true;
    pedido.Consulta(&query);
    // The reload gives each line's article the surcharge of the article's
    // own VAT type, from which the delivery note would work its lines out
    // again: the line's own, stored with the line's VAT type, holds.
    for (TLineaAlmacen* l : pedido.Lineas)
      if (l != nullptr && l->Articulo && l->Articulo->Iva) l->Articulo->Iva->SetRecargo(l->RECARGO);
    if (a.noServir) {
      Registro(tienda, "El pedido no se sirve a albarán (configuración adicional del módulo)");
    } else {
      pedido.GenerarAlbaran(&query, &sql);
      if (pedido.AlbaranGenerado == 0) {
        Registro(tienda, "El pedido no se ha servido a albarán: ninguna de sus líneas ha podido servirse "
                         "(configuración adicional del módulo)");
      } else if (pedido.LineasSinServir.empty()) {
        Registro(tienda, "El pedido se sirve a albarán (configuración adicional del módulo)");
      }
      // The lines left out or served in part, named for the user.
      if (!pedido.LineasSinServir.empty()) {
        sinServir = "El pedido " + p.idTexto +
                    (pedido.AlbaranGenerado != 0 ? " se sirve a albarán en parte" : " no se ha servido a albarán") +
                    " (configuración adicional del módulo); líneas no servidas por completo: ";
        for (size_t i = 0; i < pedido.LineasSinServir.size(); ++i)
          sinServir += (i ? "; " : "") + pedido.LineasSinServir[i];
      }
    }
    EnlazarPedido(query, p.id, pedido);
    diferencia = DiferenciaTotales(p, pedido, a.aplicarTarifa && !pedido.Cliente->TARIFA.empty());
    query.Transaction()->Commit();
  } catch (const EPedidoRechazado&) {
    DeshacerTransaccion(query);
    throw;
  } catch (const std::exception& e) {
    // Nothing of the order stays: not the customer imported for it, not
    // the order, its note or its link.
    DeshacerTransaccion(query);
    if (guardando) throw qv::Exception("Error al guardar el pedido " + p.idTexto + ": " + e.what());
    throw qv::Exception(e.what());
  }
  if (clienteNuevo != 0)
    tienda.Log(3, "Sistema", "Cliente " + std::to_string(clienteNuevo) + " añadido correctamente a Ordalis ERP.");
  if (!recorte.empty() && tienda.log) tienda.log(1, true, "Sistema", "-", recorte);
  if (!sinServir.empty() && tienda.log) tienda.log(1, true, "Sistema", "-", sinServir);
  if (!diferencia.empty() && tienda.log) tienda.log(1, true, "Sistema", "-", diferencia);
  if (sinServir.empty()) return diferencia;
  return diferencia.empty() ? sinServir : sinServir + "\r\n" + diferencia;
}

}  // namespace qv::transform
