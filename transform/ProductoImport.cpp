#include "transform/ProductoImport.h"

#include <memory>
#include <optional>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/framework/CodigoLibre.h"
#include "core/Lookups.h"
#include "platform/runtime/StrUtils.h"
#include "transform/TransformContext.h"

namespace qv::transform {

using qv::business::TArticulo;

std::string MotivoAlmacenInservible(qv::db::TIBQuery& query, const std::string& codigo) {
  if (qv::Trim(codigo).empty()) return "no hay almacén asignado en \"Almacen PrestaShop\"";
  qv::business::TAlmacen almacen;
  almacen.SetCodigo(codigo);
  if (almacen.Consulta(&query) == 0)
    return "el almacén '" + codigo + "' de \"Almacen PrestaShop\" no existe en Ordalis ERP";
  return {};
}

namespace {

std::string Texto(const qv::XmlNode& e, const char* campo) { return e.FindNode(campo).Text(); }

struct TAjustes {
  qv::core::ShopSettings shop;
  std::string userAgent;
  int32_t tarifaImportar = 1;
  std::string almacen;
  bool importarStock = false;
};

TAjustes LeerAjustes(const qv::core::SettingsHolder& settings) {
  TAjustes a;
  a.shop = qv::core::ShopSettings::Read(settings);
  const auto ini = settings.Get();
  if (!ini) return a;
  const std::string seccion = qv::core::kSeccionPrestaShop;
  a.userAgent = ini->ReadString(seccion, "UserAgent", qv::core::kUserAgentPorDefecto);
  a.tarifaImportar = ini->ReadInteger(seccion, "Tarifa importar", 1);
  a.almacen = ini->ReadString(seccion, "Almacen PrestaShop", "");
  a.importarStock = ini->ReadInteger(seccion, "Importar Stock", 0) != 0;
  return a;
}

// A GET of the shop through the caller's client, the reply as a document.
qv::XmlDocument Pedir(qv::http::HttpClient& cliente, const TAjustes& a, const std::string& ruta,
                      const std::string& clave) {
  qv::core::PrepararClienteGet(cliente, a.shop, a.userAgent);
  const qv::http::HttpResponse r = qv::core::EnviarGet(cliente, qv::core::ShopUrl(a.shop, ruta, clave));
  return qv::core::LeerRespuestaXml(r.body);
}

void Ejecutar(qv::db::TIBQuery& query, const std::string& sql) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(sql);
}

// The brand step: the brand paired with the manufacturer, or a new brand
// from the shop's manufacturer (fetched once, kept in `fabricanteXml` for a
// second attempt) with its PS_MARCA row. No commit.
void Marca(int32_t fabricante, qv::db::TIBQuery& query, qv::db::TIBSQL& sql, qv::http::HttpClient& cliente,
           TArticulo& articulo, const TAjustes& a, const qv::core::ShopContext& tienda,
           std::optional<qv::XmlDocument>& fabricanteXml) {
  if (fabricante == 0) return;
  const std::string enlazada = qv::core::ObtenerMarcaDeFabricante(query, std::to_string(fabricante));
  if (!enlazada.empty()) {
    articulo.Marca->SetCodigo(enlazada);
    return;
  }
  if (!fabricanteXml)
    fabricanteXml.emplace(Pedir(cliente, a, "/api/manufacturers/" + qv::core::ShopId(fabricante), "/?ws_key="));
  const qv::XmlNode m = fabricanteXml->DocumentElement().FindNode("manufacturer");
  qv::business::TMarca nueva;
  nueva.SetCodigo(nueva.NuevoCodigo(&query).ToString());
  nueva.SetNombre(TextoParaColumna(query, Texto(m, "name"), 300, "MARCA", "MARCA"));
  nueva.SetDescripcion(TextoParaColumna(query, qv::core::LeerValorNodoIdioma(tienda.settings, "description", m), 300,
                                        "MARCA", "DESCRIPCION"));
  // Another import may take the same next free code at once: the brand
  // then takes the next one again. The manufacturer itself is held by the
  // key of PS_MARCA: another import pairing it at once makes the whole
  // product wait for that import and take its brand.
  const int32_t filas = qv::business::GuardarConCodigoLibre(
      sql, [&] { return nueva.Save(&sql); },
      [&] { qv::business::SiguienteCodigoLibre(nueva, query, nueva.Codigo); });
  if (filas < 1) return;
  Ejecutar(query, "INSERT INTO PS_MARCA(ID_MANUFACTURER,MARCA_) VALUES (:ID,:CODIGO)");
  query.ParamByName("ID").SetInteger(fabricante);
  query.ParamByName("CODIGO").SetString(nueva.Codigo);
  query.ExecSQL();
  articulo.Marca->SetCodigo(nueva.Codigo);
}

void Ecotasa(qv::db::TIBQuery& query, qv::db::TIBSQL& sql, TArticulo& articulo, double e) {
  const int32_t existente = qv::core::ObtenerTasaPorImporte(query, e);
  auto tasa = std::make_unique<qv::business::TTasa>();
  if (existente > 0) {
    tasa->SetCodigo(existente);
  } else {
    tasa->SetCodigo(tasa->NuevoCodigo(&query).ToInt());
    tasa->SetImporte(e);
    tasa->SetNombre("Ecotasa PrestaShop");
    tasa->SetIncluida(true);
    if (tasa->Save(&sql) < 1) return;
  }
  tasa->Consulta(&query);
  articulo.SetImpTasa(tasa->Importe);
  articulo.Tasa = std::move(tasa);
}

// The stock step writes into the warehouse "Almacen PrestaShop": one that
// is not set, or that the ERP does not have, refuses the product by the
// setting's name before anything of it is written, instead of a stock row
// of a warehouse that no list shows.
void ComprobarAlmacen(qv::db::TIBQuery& query, const std::string& codigo) {
  const std::string motivo = MotivoAlmacenInservible(query, codigo);
  if (motivo.empty()) return;
  throw qv::Exception(std::string("Error al importar el producto: ") +
                      (qv::Trim(codigo).empty() ? "\"Importar Stock\" está activado y " : "") + motivo + ".");
}

void Stock(int32_t id, qv::db::TIBQuery& query, qv::http::HttpClient& cliente,
           TArticulo& articulo, const TAjustes& a) {
  const qv::XmlDocument doc =
      Pedir(cliente, a, "/api/stock_availables/?display=full&filter[id_product]=" + qv::core::ShopId(id), "&ws_key=");
  const qv::XmlNode lista = doc.DocumentElement().FindNode("stock_availables");
  int entradas = 0;
  qv::XmlNode primera;
  for (pugi::xml_node n = lista.Raw().first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (entradas++ == 0) primera = qv::XmlNode(n);
  }
  // A product with combinations has one entry per combination besides its
  // own: its stock comes with the combinations. No entry at all: nothing.
  if (entradas != 1) return;
  const double cantidad = NumeroDeElemento(primera, "quantity");
  qv::business::TAlmacen almacen;
  almacen.SetCodigo(a.almacen);
  almacen.Articulo = &articulo;
  almacen.Consulta(&query);
  almacen.Stock = cantidad;
  qv::db::TIBSQL sql(query.Database(), query.Transaction());
  almacen.InsertarArtAlmacen(&sql);
  query.Transaction()->Commit();
}

}  // namespace

void ImportarProductoXML(const qv::XmlNode& product, qv::db::TIBQuery& query, qv::http::HttpClient& cliente,
                         TArticulo& articulo, const qv::core::ShopContext& tienda) {
  using namespace qv::core;
  int32_t id = 0;
  try {
    id = IdDeElemento(product, "id");
    if (ProductoEnlazado(query, std::to_string(id)))
      throw qv::Exception("Error al importar el producto: el producto ya existe en Ordalis ERP.");
    const int32_t grupo = IdDeElemento(product, "id_tax_rules_group");
    if (!GrupoIvaEnlazado(query, std::to_string(grupo)))
      throw qv::Exception("Error al importar el producto: el IVA no está asociado a un IVA de Ordalis ERP.");
    const TAjustes a = LeerAjustes(tienda.settings);
    if (a.importarStock) ComprobarAlmacen(query, a.almacen);
    const int32_t fabricante = IdDeElemento(product, "id_manufacturer");
    const double e = NumeroDeElemento(product, "ecotax");

    // What another import may write at the same moment: this product's
    // pairing, its manufacturer's, and a new extra tax (its code, or the
    // tax of the same amount that this one would then reuse: every row).
    std::vector<TFilaDisputada> disputadas = {EnlaceDisputado("PS_ARTICULO", "ID_PRODUCT", id)};
    if (fabricante != 0) disputadas.push_back(EnlaceDisputado("PS_MARCA", "ID_MANUFACTURER", fabricante));
    if (e != 0) disputadas.push_back({"SELECT COUNT(*) FROM TASAS", {}});
    std::optional<qv::XmlDocument> fabricanteXml;
    SinOtroEscritor(query, "el producto " + std::to_string(id), disputadas, [&](bool trasEspera) {
      if (trasEspera) {
        const std::string otro = ObtenerArticuloDeProducto(query, std::to_string(id));
        query.Close();
        if (!otro.empty())
          throw qv::Exception("Error al importar el producto: el producto ya existe en Ordalis ERP. Lo ha importado a "
                              "la vez otra importación, como artículo " + qv::Trim(otro) + ".");
        articulo.Limpiar();
      }
      qv::db::TIBSQL sql(query.Database(), query.Transaction());

      // The code first: a reference that an ERP article already has loads
      // that article, which is cleared again before the new one takes the
      // next free code, so the category's subfamily and family come after.
      const std::string referencia = PrimerosCaracteres(Texto(product, "reference"), 14);
      if (referencia.empty()) {
        articulo.SetCodigo(articulo.NuevoCodigo(&query).ToString());
      } else {
        articulo.SetCodigo(referencia);
        if (articulo.ConsultaCompleta(&query, false) > 0) {
          articulo.Limpiar();
          articulo.SetCodigo(articulo.NuevoCodigo(&query).ToString());
        }
      }

      const int32_t categoria = IdDeElemento(product, "id_category_default");
      if (categoria != 0) {
        const std::string subfamilia = ObtenerSubfamiliaDeCategoria(query, categoria);
        if (!subfamilia.empty() && articulo.SubFamilia) {
          articulo.SubFamilia->SetCodigo(subfamilia);
          const std::string familia = ObtenerFamiliaDeSubfamilia(query, subfamilia);
          if (articulo.SubFamilia->Familia) articulo.SubFamilia->Familia->SetCodigo(familia);
          if (articulo.Familia) articulo.Familia->SetCodigo(familia);
        }
      }
      articulo.SetNombre(TextoParaColumna(query, LeerValorNodoIdioma(tienda.settings, "name", product), 60,
                                          "ARTICULO", "NOMBRE"));
      articulo.SetArtWeb(true);
      articulo.SetPeso(NumeroDeElemento(product, "weight"));
      Marca(fabricante, query, sql, cliente, articulo, a, tienda, fabricanteXml);
      articulo.SetTextoAmpliado(TextoParaColumna(query, LeerValorNodoIdioma(tienda.settings, "description", product),
                                                 250, "ARTICULO", "TEXTOAMPLIADO"));
      articulo.SetTexto(TextoParaColumna(query, LeerValorNodoIdioma(tienda.settings, "description_short", product),
                                         500, "ARTICULO", "TEXTO"));

      const int32_t iva = ObtenerIvaDeGrupo(query, grupo);
      const double v = ObtenerPorcentajeIva(query, iva);
      const double p = NumeroDeElemento(product, "price");
      if (e != 0) Ecotasa(query, sql, articulo, e);
      const double r = IvaIncluidoEnPrecios(query) ? p * (1 + v / 100) + e : p + e / (1 + v / 100);
      if (double* columna = ColumnaTarifa(articulo, a.tarifaImportar)) *columna = r;
      if (articulo.Iva) articulo.Iva->SetCodigo(ObtenerIvaDeGrupo(query, grupo));
      articulo.IvaCompra->SetCodigo(ObtenerIvaAltaArticulo(query));

      // A code another writer took meanwhile (the reference, or the same
      // next free code) gives way to the next free one; the product itself
      // is held by the key of PS_ARTICULO.
      const int32_t filas = qv::business::GuardarConCodigoLibre(
          sql, [&] { return articulo.Save(&sql); },
          [&] { qv::business::SiguienteCodigoLibre(articulo, query, articulo.Codigo); });
      if (filas < 1) throw qv::Exception("No se ha podido insertar correctamente el artículo en Ordalis ERP");
      Ejecutar(query,
               "INSERT INTO PS_ARTICULO(ID_PRODUCT,ARTICULO_,ENLAZADO,PS_SINC) VALUES (:ID,:CODIGO,:ENLAZADO,'S')");
      query.ParamByName("ID").SetInteger(id);
      query.ParamByName("CODIGO").SetString(articulo.Codigo);
      query.ParamByName("ENLAZADO").SetString("S");
      query.ExecSQL();
    });
    query.Transaction()->Commit();

    if (a.importarStock) Stock(id, query, cliente, articulo, a);
  } catch (const std::exception& e) {
    // Nothing of a failed product (its brand and link, a new extra tax, the
    // article row) may wait in the caller's transaction for a later commit.
    DeshacerTransaccion(query);
    throw qv::Exception(e.what());
  }
}

}  // namespace qv::transform
