// Small read-only lookups shared by the imports, the timed updates and the
// forms: shop ids to ERP keys and back through the link tables (PS_...), and
// single ERP values (VAT types, countries, provinces, families, extra taxes,
// CONFIG options, the number of decimals).
//
// Every query lookup takes a query the caller has bound to the company
// database and to a transaction of its choice. It replaces the query's SQL,
// sets the parameters, opens it and leaves it open on its result, so the
// caller may read further columns or reuse the query for its next statement.
// A missing row is no error: it gives false, 0, -1 or empty text as each
// lookup says. Database errors reach the caller; nothing is logged here.
#pragma once

#include <cstdint>
#include <string>

#include "core/Settings.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business {
class TConfigAlmacen;
}

namespace qv::core {

// An argument that cannot be used as given (a path with characters no path
// may hold, for example).
class EArgumentError : public qv::Exception {
 public:
  using Exception::Exception;
};

using qv::db::TIBQuery;

// --- Link tables: existence ------------------------------------------------

bool PedidoImportado(TIBQuery& query, const std::string& idPedido);
bool ClienteEnlazado(TIBQuery& query, const std::string& idCliente);
bool ProductoEnlazado(TIBQuery& query, const std::string& idProducto);
// The product is linked with a link time stamp earlier than `fecha` (cut to
// whole seconds).
bool ProductoEnlazadoAntesDe(TIBQuery& query, const std::string& idProducto, qv::TDateTime fecha);
bool CombinacionEnlazada(TIBQuery& query, const std::string& idCombinacion);
bool IvaEnlazado(TIBQuery& query, int32_t codIva);
bool GrupoIvaEnlazado(TIBQuery& query, const std::string& idGrupoIva);
bool PropiedadEnlazada(TIBQuery& query, const std::string& idOpcion);
bool ValorPropiedadEnlazado(TIBQuery& query, const std::string& idValor);

// --- Link tables: values ---------------------------------------------------

// ERP article of a shop product; empty text when not linked.
std::string ObtenerArticuloDeProducto(TIBQuery& query, const std::string& idProducto);
// Shop product of an ERP article (the last link row when there are several);
// empty text when not linked.
std::string ObtenerIdProducto(TIBQuery& query, const std::string& codArticulo);
// ERP customer of a shop customer; 0 when not linked.
int32_t ObtenerClienteDeIdCliente(TIBQuery& query, const std::string& idCliente);
// Property value text of a shop option value; empty text when not linked.
std::string ObtenerValorDeIdValor(TIBQuery& query, const std::string& idValor);
// ERP variant number of a shop combination of the article; -1 when not linked.
int32_t ObtenerDesgloseDeCombinacion(TIBQuery& query, int32_t idCombinacion,
                                     const std::string& codArticulo);
// Shop tax rules group of an ERP VAT code; 0 when not linked.
int32_t ObtenerIdGrupoIva(TIBQuery& query, int32_t codIva);
// Shop manufacturer of an ERP brand; -1 when not linked or never created.
int32_t ObtenerIdFabricante(TIBQuery& query, const std::string& codMarca);
// Shop category of an ERP subfamily as text; empty text when not linked.
std::string ObtenerIdCategoria(TIBQuery& query, const std::string& codSubfamilia);
// Shop option value of an ERP property value; -1 when not linked.
int32_t ObtenerIdValorPropiedad(TIBQuery& query, const std::string& codPropiedad,
                                const std::string& valor);
// Shop image of a picture of the article, compared by the picture's file
// name (the part of `rutaImagen` after its last path separator); -1 when not
// linked. Raises EArgumentError when the path holds characters no path may hold.
int32_t ObtenerDeclinacionImagen(TIBQuery& query, const std::string& rutaImagen,
                                 const std::string& codArticulo);
// ERP brand of a shop manufacturer; empty text when not linked.
std::string ObtenerMarcaDeFabricante(TIBQuery& query, const std::string& idFabricante);
// ERP VAT code of a shop tax rules group; 0 when not linked.
int32_t ObtenerIvaDeGrupo(TIBQuery& query, int32_t idGrupoIva);
// ERP subfamily of a shop category; empty text when not linked.
std::string ObtenerSubfamiliaDeCategoria(TIBQuery& query, int32_t idCategoria);
// ERP property of a shop option; empty text when not linked.
std::string ObtenerPropiedadDeOpcion(TIBQuery& query, const std::string& idOpcion);
// Shop combination of an ERP variant of the article; -1 when not linked or
// never created.
int32_t ObtenerIdCombinacion(TIBQuery& query, int32_t desglose, const std::string& codArticulo);
// Shop specific price of an ERP offer of the article; -1 when not linked or
// never created.
int32_t ObtenerIdPrecioEspecifico(TIBQuery& query, int32_t oferta, const std::string& codArticulo);
// ERP payment method of a shop payment module; 0 when not linked.
int32_t ObtenerFormaPagoDeModulo(TIBQuery& query, const std::string& modulo);
// ERP shipping method of a shop carrier; empty text when not linked.
std::string ObtenerFormaEnvioDeTransportista(TIBQuery& query, int32_t idTransportista);

// --- ERP values ------------------------------------------------------------

// Code of the VAT type nearest to the percentage; -1 when there is none at all.
int32_t ObtenerIvaMasCercano(TIBQuery& query, float porcentaje);
// Code of a VAT type of exactly that percentage; -1 when there is none.
int32_t ObtenerIvaPorPorcentaje(TIBQuery& query, float porcentaje);
// VAT code of an ERP article; 0 when the article does not exist.
int32_t ObtenerIvaArticulo(TIBQuery& query, const std::string& codArticulo);
// Percentage of a VAT code; 0 when the code does not exist.
double ObtenerPorcentajeIva(TIBQuery& query, int32_t codIva);
// Equivalence surcharge percentage (REC) of a VAT code; 0 when the code
// does not exist.
double ObtenerRecargoIva(TIBQuery& query, int32_t codIva);
// ERP country of an ISO 3166 alpha-2 code; empty text when none has it.
std::string ObtenerPaisPorISO(const std::string& iso, TIBQuery& query);
// ERP province of a post code, whose first two characters are the province
// code. A post code that does not start with two decimal digits names no
// province: 0, and the query is not touched. 0 too when the province does
// not exist.
int32_t ObtenerProvinciaDeCP(const std::string& codigoPostal, TIBQuery& query);
// ERP extra tax of that amount that is included in prices; -1 when none.
int32_t ObtenerTasaPorImporte(TIBQuery& query, double importe);
// Family of an ERP subfamily; empty text when the subfamily does not exist.
std::string ObtenerFamiliaDeSubfamilia(TIBQuery& query, const std::string& codSubfamilia);
// The family named "Prestashop"; empty text when there is none.
std::string ObtenerFamiliaPrestashop(TIBQuery& query);

// --- ERP CONFIG options ------------------------------------------------------

// Whether the ERP's sales prices include VAT: option 'IvaIncPrecios' of
// section 'General' read as the ERP's settings object reads it (the
// settings storage's words: "TRUE, YES, Y" true, "FALSE, NO, N" false, in
// any case), the ERP's default, included, when the row is missing or holds
// another text. Every road that turns ERP prices into shop prices or back
// asks this one reading.
inline constexpr bool kIvaIncPreciosPorDefecto = true;
bool IvaIncluidoEnPrecios(TIBQuery& query);
// The ERP's picture folder: option 'ArtDocsPath' (the first row's value);
// empty text when it is missing.
std::string ObtenerCarpetaImagenes(TIBQuery& query);
// Option 'LongCtaCon' of section 'A3' as an integer; 0 when missing. Raises
// EConvertError when the stored text is no integer.
int32_t ObtenerLongitudCuentaContable(TIBQuery& query);
// Option 'IVAAltaArticulo' of section 'Compras' as an integer; 0 when missing.
// Raises EConvertError when the stored text is no integer.
int32_t ObtenerIvaAltaArticulo(TIBQuery& query);

// The ERP's number of decimals into `numeroDecimales`: 2 without a query
// when "BD Ordalis ERP" (section "PrestaShop") is empty; otherwise option
// 'NDecimales' (any section) read on `queryQuiventa`, 2 when it is missing.
// A database or conversion error propagates and leaves `numeroDecimales`
// as it was.
void LeerNumeroDecimales(const SettingsHolder& settings, TIBQuery& queryQuiventa,
                         int32_t& numeroDecimales);

// Display mask for quantities and prices with n decimals:
// ",0.00;-,0.00" for 2, ",0.;-,0." for 0.
std::string MascaraDecimales(int32_t decimales);
// The same for the number of decimals the ERP settings object holds.
std::string MascaraDecimales(const qv::business::TConfigAlmacen& config);

// --- Shop carrier VAT ----------------------------------------------------------

// VAT percentage of a shop carrier: its tax rules group read from the shop
// through `client` (a pre-authenticating client, prepared here for a GET with
// the current settings and `userAgent`), then the linked ERP VAT code and its
// percentage. -1 when the group is not linked or the VAT code does not
// exist; -2 on any failure (request, reply, conversion, database), silently.
double ObtenerIvaTransportista(const SettingsHolder& settings, const std::string& userAgent,
                               qv::http::HttpClient& client, TIBQuery& query,
                               const std::string& idTransportista);

}  // namespace qv::core
