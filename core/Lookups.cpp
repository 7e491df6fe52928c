/*
 * Translates between the shop's ids and the ERP's codes and reads ERP rates and options, by small
 * parameterised queries on a query object the caller lends. A lookup sets its text with Statement,
 * binds its parameters, then lets Run open it; Exists, TextOr, IntegerOr and FloatOr turn the
 * first row, or its absence, into the result. The query is the shared state: it stays open on the
 * last result after a lookup, and the next Statement closes it. So one query object serves one
 * lookup at a time, and a value must be read out before the next lookup starts. Database errors
 * pass to the caller, except inside the carrier VAT lookup, which also asks the shop over HTTP.
 */
#include "core/Lookups.h"

#include <initializer_list>

#include "business/framework/ConfigAlmacen.h"
#include "core/ShopWebservice.h"
#include "platform/runtime/Format.h"
#include "platform/storage/SettingsStorage.h"
#include "platform/xml/XmlDocument.h"

namespace qv::core {

namespace {

// Replaces the query's statement (closing it first), one literal a line.
TIBQuery& Statement(TIBQuery& query, std::initializer_list<const char*> lines) {
  // The previous lookup leaves the query open, so it is closed before its text changes. Parameters
  // belong to the new text: bind them after this call and before Run.
  query.Close();
  query.SQL().Clear();
  for (const char* line : lines) query.SQL().Add(line);
  return query;
}

// Prepares when needed, opens and stands on the first row.
TIBQuery& Run(TIBQuery& query) {
  // Parameters are already bound when this runs, so nothing here may touch the SQL text. On an
  // empty result First has no row to stand on, which is why callers test IsEmpty before reading a
  // field.
  if (!query.Prepared()) query.Prepare();
  query.Open();
  query.First();
  return query;
}

// Only the presence of a row counts, so the column that the existence queries select has no
// influence on the answer.
bool Exists(TIBQuery& query) { return !Run(query).IsEmpty(); }

// The fallback stands for a missing row only. With the default fallback, a row holding an empty
// text and no row at all look the same to the caller.
std::string TextOr(TIBQuery& query, const char* column, const std::string& none = {}) {
  Run(query);
  return query.IsEmpty() ? none : query.FieldByName(column).AsString();
}

// Each caller picks its own "no row" value, mostly 0 or -1, so check the lookup in question before
// testing its result. A row whose column is NULL does not give the fallback; it goes through
// AsInteger.
int32_t IntegerOr(TIBQuery& query, const char* column, int32_t none) {
  Run(query);
  return query.IsEmpty() ? none : query.FieldByName(column).AsInteger();
}

// Same contract as IntegerOr for rates: the fallback is returned only when there is no row.
double FloatOr(TIBQuery& query, const char* column, double none) {
  Run(query);
  return query.IsEmpty() ? none : query.FieldByName(column).AsFloat();
}

// Plain ASCII comparison, independent of the locale and valid for negative char values too.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The file-name part of a path: after the last '\' or '/' (or a drive's ':').
std::string FileNameOf(const std::string& path) {
  // Control characters and the characters " < > | are refused anywhere in the path, not just in
  // the name. The cast to unsigned keeps bytes above 127, such as accented letters, from counting
  // as below 32 where char is signed.
  for (const char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || c == '"' || c == '<' || c == '>' || c == '|')
      throw EArgumentError("Caracteres no válidos en la ruta: '" + path + "'");
  }
  // Both separators and the drive colon end the folder part: "C:\fotos\a.jpg" and "C:a.jpg" both
  // give "a.jpg". A path without any of them is returned whole, and one that ends in a separator
  // gives an empty name.
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The date-time without its milliseconds.
qv::TDateTime WholeSeconds(qv::TDateTime value) {
  // The value is taken apart and rebuilt with 0 milliseconds, so it is cut and not rounded:
  // 10:15:30.750 becomes 10:15:30.000.
  const qv::DateParts d = qv::DecodeDate(value);
  const qv::TimeParts t = qv::DecodeTime(value);
  return qv::EncodeDateTime(d.year, d.month, d.day, t.hour, t.minute, t.second, 0);
}

}  // namespace

// --- Link tables: existence --------------------------------------------------

bool PedidoImportado(TIBQuery& query, const std::string& idPedido) {
  Statement(query, {"SELECT ID_ORDER FROM PS_PEDIDO WHERE ID_ORDER=:idPedido"});
  query.ParamByName("idPedido").SetString(idPedido);
  return Exists(query);
}

bool ClienteEnlazado(TIBQuery& query, const std::string& idCliente) {
  Statement(query, {"SELECT ID_CLIENT FROM PS_CLIENTE WHERE ID_CLIENT = :ID"});
  query.ParamByName("ID").SetString(idCliente);
  return Exists(query);
}

bool ProductoEnlazado(TIBQuery& query, const std::string& idProducto) {
  Statement(query, {"SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ID_PRODUCT = :ID"});
  query.ParamByName("ID").SetString(idProducto);
  return Exists(query);
}

// True only for a link row dated strictly before the whole second of fecha. With fecha at
// 10:15:30.750 the limit is 10:15:30, so a row stamped 10:15:30 does not count as earlier, while
// one of 10:15:29 does. No row and a row that is too recent both give false.
bool ProductoEnlazadoAntesDe(TIBQuery& query, const std::string& idProducto, qv::TDateTime fecha) {
  Statement(query, {"SELECT ID_PRODUCT FROM PS_ARTICULO", "WHERE ID_PRODUCT = :ID AND FECHA < :FECHA"});
  query.ParamByName("ID").SetString(idProducto);
  query.ParamByName("FECHA").SetDateTime(WholeSeconds(fecha));
  return Exists(query);
}

bool CombinacionEnlazada(TIBQuery& query, const std::string& idCombinacion) {
  Statement(query, {"SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ID_COMBINACION=:combinacion"});
  query.ParamByName("combinacion").SetString(idCombinacion);
  return Exists(query);
}

// Asks from the ERP side, by VAT code; GrupoIvaEnlazado asks the same table from the shop side, by
// ID_IVA.
bool IvaEnlazado(TIBQuery& query, int32_t codIva) {
  Statement(query, {"SELECT IVA_ FROM PS_IVA WHERE IVA_=:ID"});
  query.ParamByName("ID").SetInteger(codIva);
  return Exists(query);
}

bool GrupoIvaEnlazado(TIBQuery& query, const std::string& idGrupoIva) {
  Statement(query, {"SELECT ID_IVA FROM PS_IVA WHERE ID_IVA = :IVA"});
  query.ParamByName("IVA").SetString(idGrupoIva);
  return Exists(query);
}

bool PropiedadEnlazada(TIBQuery& query, const std::string& idOpcion) {
  Statement(query, {"SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = :ID"});
  query.ParamByName("ID").SetString(idOpcion);
  return Exists(query);
}

bool ValorPropiedadEnlazado(TIBQuery& query, const std::string& idValor) {
  Statement(query,
            {"SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = :ID"});
  query.ParamByName("ID").SetString(idValor);
  return Exists(query);
}

// --- Link tables: values -----------------------------------------------------

std::string ObtenerArticuloDeProducto(TIBQuery& query, const std::string& idProducto) {
  Statement(query, {"SELECT ARTICULO_ FROM PS_ARTICULO WHERE ID_PRODUCT = :articulo"});
  query.ParamByName("articulo").SetString(idProducto);
  return TextOr(query, "ARTICULO_");
}

// Inverse of ObtenerArticuloDeProducto, but it takes the last row where the other lookups take the
// first. The statement has no ORDER BY, so with several links for one article the database decides
// which one comes last.
std::string ObtenerIdProducto(TIBQuery& query, const std::string& codArticulo) {
  Statement(query, {"SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = :ARTICULO_"});
  query.ParamByName("ARTICULO_").SetString(codArticulo);
  Run(query);
  if (query.RecordCount() <= 0) return {};
  query.Last();
  return query.FieldByName("ID_PRODUCT").AsString();
}

int32_t ObtenerClienteDeIdCliente(TIBQuery& query, const std::string& idCliente) {
  Statement(query, {"SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = :ID"});
  query.ParamByName("ID").SetString(idCliente);
  return IntegerOr(query, "CLIENTE_", 0);
}

std::string ObtenerValorDeIdValor(TIBQuery& query, const std::string& idValor) {
  Statement(query, {"SELECT VALOR FROM PS_VALOR_PROP", "WHERE ID_PRODUCT_OPTION_VALUE = :ID"});
  query.ParamByName("ID").SetString(idValor);
  return TextOr(query, "VALOR");
}

// Both the combination and the article must match. No row gives -1, which keeps a DESGLOSE_ of 0
// distinguishable from a missing link.
int32_t ObtenerDesgloseDeCombinacion(TIBQuery& query, int32_t idCombinacion,
                                     const std::string& codArticulo) {
  Statement(query, {"SELECT DESGLOSE_ FROM PS_COMBINACION PSC", "WHERE PSC.ID_COMBINACION = :idCombinacion",
                    " AND PSC.ARTICULO_ = :articulo_"});
  query.ParamByName("idCombinacion").SetInteger(idCombinacion);
  query.ParamByName("articulo_").SetString(codArticulo);
  return IntegerOr(query, "DESGLOSE_", -1);
}

// Gives 0 when the VAT code has no link; ObtenerIvaDeGrupo goes the opposite way with the same
// fallback.
int32_t ObtenerIdGrupoIva(TIBQuery& query, int32_t codIva) {
  Statement(query, {"SELECT ID_IVA FROM PS_IVA WHERE IVA_=:ID"});
  query.ParamByName("ID").SetInteger(codIva);
  return IntegerOr(query, "ID_IVA", 0);
}

int32_t ObtenerIdFabricante(TIBQuery& query, const std::string& codMarca) {
  // A brand row can exist without its shop id. The NOT NULL condition makes such a row count as
  // missing, so the caller gets -1 and not whatever AsInteger makes of a NULL.
  Statement(query, {"SELECT ID_MANUFACTURER FROM PS_MARCA PSM",
                    "WHERE PSM.MARCA_ = :MARCA_ AND ID_MANUFACTURER IS NOT NULL"});
  query.ParamByName("MARCA_").SetString(codMarca);
  return IntegerOr(query, "ID_MANUFACTURER", -1);
}

std::string ObtenerIdCategoria(TIBQuery& query, const std::string& codSubfamilia) {
  Statement(query, {"Select id_categoria from ps_categoria where subfamilia_=:subfamilia"});
  query.ParamByName("subfamilia").SetString(codSubfamilia);
  return TextOr(query, "id_categoria");
}

// The value text is looked up within its property, so the same text under another property does
// not match. The comparison is on the exact text, and no match gives -1.
int32_t ObtenerIdValorPropiedad(TIBQuery& query, const std::string& codPropiedad,
                                const std::string& valor) {
  Statement(query, {"SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP PVP",
                    "WHERE PVP.PROPIEDAD_= :propiedad and PVP.VALOR=:valor"});
  query.ParamByName("propiedad").SetString(codPropiedad);
  query.ParamByName("valor").SetString(valor);
  return IntegerOr(query, "ID_PRODUCT_OPTION_VALUE", -1);
}

int32_t ObtenerDeclinacionImagen(TIBQuery& query, const std::string& rutaImagen,
                                 const std::string& codArticulo) {
  // The name is extracted before the query is touched, so a path with invalid characters throws
  // and leaves the query as it was.
  const std::string nombre = FileNameOf(rutaImagen);
  Statement(query, {"SELECT DECLINATION FROM PS_IMAGEN_ARTICULO PIA",
                    "WHERE PIA.ID_PRODUCT = (SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_=:CODART)",
                    "AND PIA.NOMBRE_IMAGEN = :NOMBREIMAGEN"});
  query.ParamByName("NOMBREIMAGEN").SetString(nombre);
  query.ParamByName("CODART").SetString(codArticulo);
  return IntegerOr(query, "DECLINATION", -1);
}

std::string ObtenerMarcaDeFabricante(TIBQuery& query, const std::string& idFabricante) {
  Statement(query, {"SELECT MARCA_ FROM PS_MARCA WHERE ID_MANUFACTURER = :ID"});
  query.ParamByName("ID").SetString(idFabricante);
  return TextOr(query, "MARCA_");
}

int32_t ObtenerIvaDeGrupo(TIBQuery& query, int32_t idGrupoIva) {
  Statement(query, {"SELECT IVA_ FROM PS_IVA WHERE ID_IVA = :GRUPOIVA"});
  query.ParamByName("GRUPOIVA").SetInteger(idGrupoIva);
  return IntegerOr(query, "IVA_", 0);
}

std::string ObtenerSubfamiliaDeCategoria(TIBQuery& query, int32_t idCategoria) {
  Statement(query, {"SELECT SUBFAMILIA_ FROM PS_CATEGORIA PSC WHERE PSC.ID_CATEGORIA = :idcategoria"});
  query.ParamByName("idcategoria").SetInteger(idCategoria);
  return TextOr(query, "SUBFAMILIA_");
}

std::string ObtenerPropiedadDeOpcion(TIBQuery& query, const std::string& idOpcion) {
  Statement(query, {"SELECT PROPIEDAD_ FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = :id"});
  query.ParamByName("id").SetString(idOpcion);
  return TextOr(query, "PROPIEDAD_");
}

// A combination row whose shop id is still NULL is treated like no row and gives -1, as in
// ObtenerIdFabricante.
int32_t ObtenerIdCombinacion(TIBQuery& query, int32_t desglose, const std::string& codArticulo) {
  Statement(query, {"SELECT ID_COMBINACION FROM PS_COMBINACION PSC",
                    "WHERE PSC.DESGLOSE_=:desglose and PSC.ARTICULO_=:codart AND ID_COMBINACION IS NOT NULL"});
  query.ParamByName("desglose").SetInteger(desglose);
  query.ParamByName("codart").SetString(codArticulo);
  return IntegerOr(query, "ID_COMBINACION", -1);
}

// Follows the same rule as ObtenerIdCombinacion: only a row that already has its shop id counts,
// otherwise -1.
int32_t ObtenerIdPrecioEspecifico(TIBQuery& query, int32_t oferta, const std::string& codArticulo) {
  Statement(query, {"SELECT ID_SPECIFIC_PRICE FROM PS_PRECIOESPECIFICO PSP",
                    "WHERE PSP.OFERTA_=:OFERTA_ AND PSP.ARTICULO_=:ARTICULO_ AND ID_SPECIFIC_PRICE IS NOT NULL"});
  query.ParamByName("OFERTA_").SetInteger(oferta);
  query.ParamByName("ARTICULO_").SetString(codArticulo);
  return IntegerOr(query, "ID_SPECIFIC_PRICE", -1);
}

int32_t ObtenerFormaPagoDeModulo(TIBQuery& query, const std::string& modulo) {
  Statement(query, {"SELECT FORMAPAGO_ FROM PS_FORMAPAGO WHERE MODULE = :ID"});
  query.ParamByName("ID").SetString(modulo);
  return IntegerOr(query, "FORMAPAGO_", 0);
}

std::string ObtenerFormaEnvioDeTransportista(TIBQuery& query, int32_t idTransportista) {
  Statement(query, {"SELECT FORMAENVIO_ FROM PS_FORMAENVIO WHERE ID_CARRIER = :ID_CARRIER"});
  query.ParamByName("ID_CARRIER").SetInteger(idTransportista);
  return TextOr(query, "FORMAENVIO_");
}

// --- ERP values --------------------------------------------------------------

int32_t ObtenerIvaMasCercano(TIBQuery& query, float porcentaje) {
  // Sorting by absolute difference puts the nearest rate first. With rates 4, 10 and 21 and a
  // percentage of 9.5 the differences are 5.5, 0.5 and 11.5, so the code of the 10 rate is
  // returned. There is no limit on the distance, so -1 comes back only when the query yields no
  // row; a tie has no second sort key to settle it.
  Statement(query, {"SELECT FIRST 1 IVA_ FROM IVA A", "ORDER BY ABS(IVA-:porcentaje)"});
  query.ParamByName("porcentaje").SetDouble(static_cast<double>(porcentaje));
  return IntegerOr(query, "IVA_", -1);
}

int32_t ObtenerIvaPorPorcentaje(TIBQuery& query, float porcentaje) {
  Statement(query, {"SELECT IVA_ FROM IVA A", "WHERE IVA = :PORCENTAJE"});
  query.ParamByName("PORCENTAJE").SetDouble(static_cast<double>(porcentaje));
  return IntegerOr(query, "IVA_", -1);
}

int32_t ObtenerIvaArticulo(TIBQuery& query, const std::string& codArticulo) {
  Statement(query, {"SELECT IVA_ FROM ARTICULO A WHERE A.ARTICULO_ = :codarticulo"});
  query.ParamByName("codarticulo").SetString(codArticulo);
  return IntegerOr(query, "IVA_", 0);
}

// In table IVA the column IVA_ is the code and IVA the percentage. An unknown code gives 0.0, the
// same as a real rate of zero.
double ObtenerPorcentajeIva(TIBQuery& query, int32_t codIva) {
  Statement(query, {"SELECT IVA FROM IVA I WHERE I.IVA_ = :codIva"});
  query.ParamByName("codIva").SetInteger(codIva);
  return FloatOr(query, "IVA", 0.0);
}

// Reads the REC column of the same row that ObtenerPorcentajeIva uses, again with 0.0 for an
// unknown code.
double ObtenerRecargoIva(TIBQuery& query, int32_t codIva) {
  Statement(query, {"SELECT REC FROM IVA I WHERE I.IVA_ = :codIva"});
  query.ParamByName("codIva").SetInteger(codIva);
  return FloatOr(query, "REC", 0.0);
}

std::string ObtenerPaisPorISO(const std::string& iso, TIBQuery& query) {
  Statement(query, {"SELECT PAIS_ FROM PAIS WHERE ISO3166_2 = :iso"});
  query.ParamByName("iso").SetString(iso);
  return TextOr(query, "PAIS_");
}

int32_t ObtenerProvinciaDeCP(const std::string& codigoPostal, TIBQuery& query) {
  // The province is the post code's first two characters (one of a
  // one-character post code); only digits can name one.
  const std::string provincia = codigoPostal.substr(0, 2);
  // "28013" searches for "28" and "8" for "8", while an empty code or "AD500" returns 0 without a
  // query. The order of the tests matters: the emptiness and size checks come before the
  // characters they protect are read.
  if (provincia.empty() || !IsDigit(provincia[0]) || (provincia.size() > 1 && !IsDigit(provincia[1]))) return 0;
  Statement(query, {"SELECT PROVINCIA_ FROM PROVINCIA WHERE PROVINCIA_ = :provincia "});
  query.ParamByName("provincia").SetString(provincia);
  return IntegerOr(query, "PROVINCIA_", 0);
}

// Matches the amount exactly and considers only rows marked TASA_INCLUIDA='S'; -1 when there is
// none.
int32_t ObtenerTasaPorImporte(TIBQuery& query, double importe) {
  Statement(query, {"SELECT TASA_ FROM TASAS WHERE IMPORTE_TASA=:importeTasa AND TASA_INCLUIDA='S'"});
  query.ParamByName("importeTasa").SetDouble(importe);
  return IntegerOr(query, "TASA_", -1);
}

std::string ObtenerFamiliaDeSubfamilia(TIBQuery& query, const std::string& codSubfamilia) {
  Statement(query, {"SELECT FAMILIA_ FROM SUBFAMILIA S WHERE S.SUBFAMILIA_=:codSubfamilia"});
  query.ParamByName("codSubfamilia").SetString(codSubfamilia);
  return TextOr(query, "FAMILIA_");
}

// The family is found by its fixed name, so renaming that row in the ERP makes this return an
// empty text.
std::string ObtenerFamiliaPrestashop(TIBQuery& query) {
  Statement(query, {"SELECT FAMILIA_ FROM FAMILIA WHERE NOMBRE = :NOMBRE"});
  query.ParamByName("NOMBRE").SetString("Prestashop");
  return TextOr(query, "FAMILIA_");
}

// --- ERP CONFIG options --------------------------------------------------------

bool IvaIncluidoEnPrecios(TIBQuery& query) {
  Statement(query, {"SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = 'General' AND OPTIONNAME = 'IvaIncPrecios'"});
  // A missing row and a text of no boolean keep the default alike.
  bool incluido = kIvaIncPreciosPorDefecto;
  // The default is set beforehand because the result of the parse is not checked: incluido changes
  // only when the text is a recognised boolean.
  qv::storage::SettingsStorage::ParseBoolean(TextOr(query, "OPTIONVALUE"), incluido);
  return incluido;
}

std::string ObtenerCarpetaImagenes(TIBQuery& query) {
  // Searches by option name alone, without a section, unlike the neighbouring options; if several
  // sections held the name, the first row returned would win.
  Statement(query, {"SELECT OPTIONVALUE FROM CONFIG C WHERE C.OPTIONNAME='ArtDocsPath'"});
  if (Run(query).IsEmpty()) return {};
  query.First();
  return query.FieldByName("OPTIONVALUE").AsString();
}

int32_t ObtenerLongitudCuentaContable(TIBQuery& query) {
  Statement(query, {"SELECT OPTIONVALUE FROM CONFIG WHERE OPTIONNAME = 'LongCtaCon' and SECTION = 'A3'"});
  return IntegerOr(query, "OPTIONVALUE", 0);
}

int32_t ObtenerIvaAltaArticulo(TIBQuery& query) {
  Statement(query, {"SELECT OPTIONVALUE FROM CONFIG", "WHERE OPTIONNAME='IVAAltaArticulo' AND SECTION='Compras'"});
  return IntegerOr(query, "OPTIONVALUE", 0);
}

void LeerNumeroDecimales(const SettingsHolder& settings, TIBQuery& queryQuiventa,
                         int32_t& numeroDecimales) {
  // The local shared pointer keeps the settings object alive while it is read. Without settings
  // the database name counts as empty.
  const std::shared_ptr<qv::IniFile> ini = settings.Get();
  const std::string bd = ini ? ini->ReadString(kSeccionPrestaShop, "BD Ordalis ERP", "") : std::string();
  // With no ERP database configured the query is not touched and 2 decimals are assumed, the same
  // number used when the option row is missing.
  if (bd.empty()) {
    numeroDecimales = 2;
    return;
  }
  Statement(queryQuiventa, {"SELECT OPTIONVALUE FROM CONFIG", "WHERE OPTIONNAME='NDecimales'"});
  numeroDecimales = IntegerOr(queryQuiventa, "OPTIONVALUE", 2);
}

// Builds a pattern for positive numbers and, after the semicolon, the same one with a minus sign.
// 2 decimals give ",0.00;-,0.00"; 0 or a negative count gives ",0.;-,0.", since the clamp keeps a
// negative number from becoming a huge size_t.
std::string MascaraDecimales(int32_t decimales) {
  const std::string ceros(static_cast<size_t>(decimales > 0 ? decimales : 0), '0');
  return ",0." + ceros + ";-,0." + ceros;
}

std::string MascaraDecimales(const qv::business::TConfigAlmacen& config) {
  return MascaraDecimales(static_cast<int32_t>(config.NDecimales));
}

// --- Shop carrier VAT ------------------------------------------------------------

double ObtenerIvaTransportista(const SettingsHolder& settings, const std::string& userAgent,
                               qv::http::HttpClient& client, TIBQuery& query,
                               const std::string& idTransportista) {
  // Reading the settings and preparing the client happen outside the try, so their exceptions
  // reach the caller and are not turned into -2.
  const ShopSettings s = ShopSettings::Read(settings);
  PrepararClienteGet(client, s, userAgent);
  try {
    // The rate is reached in three hops: the shop gives the carrier's tax rules group, PS_IVA
    // turns the group into an ERP VAT code, and IVA turns the code into a percentage. For example,
    // group 3 linked to code 1 with rate 21 returns 21.
    const qv::http::HttpResponse reply =
        EnviarGet(client, ShopUrl(s, "/api/carriers/" + ShopId(idTransportista), "/?ws_key="));
    const qv::XmlDocument doc = LeerRespuestaXml(reply.body);
    const qv::XmlNode grupo = doc.DocumentElement().FindNode("carrier").FindNode("id_tax_rules_group");
    // A reply without the group is raised as an error, so it ends as -2 like a failed request and
    // is not confused with a group that has no link.
    if (grupo.IsNull()) throw qv::EConvertError("La respuesta no tiene el grupo de impuestos del transportista");
    const int32_t idGrupo = qv::StrToInt(grupo.Text());

    Statement(query, {"SELECT IVA_ FROM PS_IVA WHERE ID_IVA = :IVA"});
    query.ParamByName("IVA").SetInteger(idGrupo);
    Run(query);
    // -1 means the shop answered but the group has no VAT code here; a code without a row in IVA
    // gives -1 as well.
    if (query.IsEmpty()) return -1;
    // The code is copied out before the next Statement, which closes this result and reuses the
    // same query.
    const int32_t codIva = query.FieldByName("IVA_").AsInteger();

    Statement(query, {"SELECT IVA FROM IVA WHERE IVA_=:codiva"});
    query.ParamByName("codiva").SetInteger(codIva);
    return FloatOr(query, "IVA", -1);
  } catch (const qv::Exception&) {
    // Failures of the request, the XML, the number conversion or the database that derive from
    // qv::Exception all become -2. Callers must test for negative results before using the value
    // as a percentage, since 0 is a valid rate.
    return -2;
  }
}

}  // namespace qv::core
