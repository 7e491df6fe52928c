#include "transform/CombinacionImport.h"

#include <memory>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "core/Lookups.h"
#include "core/StockUpdates.h"
#include "transform/ArticuloCargado.h"
#include "transform/CombinacionTransfer.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ImportSupport.h"
#include "transform/ProductoImport.h"

namespace qv::transform {

using qv::business::TDesglose;
using qv::business::TPropiedad;

namespace {

// The first variant whose first values carry the texts, in that order.
TDesglose* Coincidente(const qv::business::TArticulo& articulo, const std::vector<std::string>& textos) {
  for (int i = 0; i < articulo.Desgloses->NumDesgloses(); ++i) {
    TDesglose* d = articulo.Desgloses->GetDesglose(i);
    if (!d || d->Valores.Count() < static_cast<int>(textos.size())) continue;
    bool igual = true;
    for (size_t k = 0; k < textos.size() && igual; ++k) igual = d->Valores[k]->Valor == textos[k];
    if (igual) return d;
  }
  return nullptr;
}

int32_t Filas(qv::db::TIBQuery& query, const std::string& articulo) {
  query.Close();
  query.SQL().Clear();
  for (const char* linea : {"SELECT COUNT(*) AS TOTAL FROM DESG_PROP_VAL D WHERE D.ARTICULO_=:ARTICULO_", "UNION ALL",
                            "SELECT COUNT(*) AS TOTAL FROM ART_PROP AP WHERE AP.ARTICULO_=:ARTICULO_", "UNION ALL",
                            "SELECT COUNT(DISTINCT M.ART) AS TOTAL",
                            "FROM VIEW_MOVIMIENTOS_ES M WHERE M.ART=:ARTICULO_"})
    query.SQL().Add(linea);
  query.ParamByName("ARTICULO_").SetString(articulo);
  query.Open();
  int32_t total = 0;
  for (; !query.Eof(); query.Next()) total += query.FieldByName("TOTAL").AsInteger();
  query.Close();
  return total;
}

// The variant's save writes only the minimum and maximum of a stock row it
// already had: the shop's quantity goes into the chosen variant's row of
// the warehouse itself, and the article's row of the warehouse holds the
// sum of its variants' rows, so that the variants add up to the article.
void EscribirStock(qv::db::TIBQuery& query, const std::string& articulo, int32_t desglose, const std::string& almacen,
                   double cantidad) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("UPDATE DESG_ALMACEN SET STOCK = :STOCK");
  query.SQL().Add("WHERE ARTICULO_ = :ARTICULO_ AND DESGLOSE_ = :DESGLOSE_ AND ALMACEN_ = :ALMACEN_");
  query.ParamByName("STOCK").SetDouble(cantidad);
  query.ParamByName("ARTICULO_").SetString(articulo);
  query.ParamByName("DESGLOSE_").SetInteger(desglose);
  query.ParamByName("ALMACEN_").SetString(almacen);
  query.ExecSQL();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("UPDATE ARTALMACEN A SET A.STOCK = (SELECT COALESCE(SUM(D.STOCK), 0) FROM DESG_ALMACEN D");
  query.SQL().Add("WHERE D.ARTICULO_ = A.ARTICULO_ AND D.ALMACEN_ = A.ALMACEN_)");
  query.SQL().Add("WHERE A.ARTICULO_ = :ARTICULO_ AND A.ALMACEN_ = :ALMACEN_");
  query.ParamByName("ARTICULO_").SetString(articulo);
  query.ParamByName("ALMACEN_").SetString(almacen);
  query.ExecSQL();
}

// The combination goes without stock when its warehouse cannot take any:
// takes back what the transfer put into that warehouse (the chosen
// variant's entry, new or as it was, and the article's warehouse it
// appended), so that no stock row of it is written, and sums the article's
// warehouses again.
class TSinStockDeAlmacen {
 public:
  TSinStockDeAlmacen(qv::business::TArticulo& articulo, TDesglose& desglose, const std::string& almacen)
      : articulo_(articulo), desglose_(desglose), almacenes_(articulo.Almacenes.Count()) {
    for (qv::business::TStock* s : desglose.Stocks)
      if (s && s->Almacen->GetCodigo() == almacen) {
        previa_ = s;
        stock_ = s->Stock;
        fecha_ = s->FechaAlta;
      }
    entradas_ = desglose.Stocks.Count();
  }
  void Deshacer() {
    if (previa_) {
      previa_->Stock = stock_;
      previa_->FechaAlta = fecha_;
    }
    for (int i = desglose_.Stocks.Count() - 1; i >= entradas_; --i) desglose_.Stocks.Delete(static_cast<size_t>(i));
    for (int i = articulo_.Almacenes.Count() - 1; i >= almacenes_; --i)
      articulo_.Almacenes.Delete(static_cast<size_t>(i));
    articulo_.SumarStockDesgloses();
  }

 private:
  qv::business::TArticulo& articulo_;
  TDesglose& desglose_;
  int almacenes_;
  int entradas_ = 0;
  qv::business::TStock* previa_ = nullptr;
  double stock_ = 0;
  qv::TDateTime fecha_ = 0;
};

// The write of the combination into its article, on the caller's
// transaction, without a commit: the article loaded, the variant chosen (or
// the properties added and the variants formed), its rate and stock, the
// article saved and the link row written.
void EscribirCombinacion(const qv::XmlNode& combination, qv::db::TIBQuery& query, const qv::core::ShopContext& tienda,
                         const std::string& id, int32_t idNumero, const std::string& codigo,
                         const std::vector<int32_t>& valores, const std::vector<int32_t>& grupos,
                         const TAjustesCombinacion& ajustes, const std::string& sinStock) {
  using namespace qv::core;
  const bool dos = valores.size() == 2;
  TArticuloCargado cargado;
  qv::business::TArticulo& articulo = cargado.articulo;
  articulo.SetCodigo(codigo);
  articulo.Consulta(&query);
  articulo.Desgloses->Cargar(&query, false);
  articulo.CargarAlmacenes(&query);
  articulo.CargarPropiedades(&query);

  // PS_PROPIEDAD keeps the code in a fixed-width column: compared and used trimmed.
  const std::string p1 = qv::Trim(ObtenerPropiedadDeOpcion(query, std::to_string(grupos[0])));
  const std::string p2 = dos ? qv::Trim(ObtenerPropiedadDeOpcion(query, std::to_string(grupos[1]))) : std::string();
  bool f1 = false, f2 = false, cruzado = false;
  for (int i = 0; i < articulo.Propiedades->NumElementos(); ++i) {
    TPropiedad* prop = articulo.Propiedades->GetPropiedad(i);
    prop->Consulta(&query);
    const std::string codigoPropiedad = qv::Trim(prop->Codigo);
    if (codigoPropiedad == p1) f1 = true;
    if (dos && codigoPropiedad == p2) {
      f2 = true;
      if (!f1) cruzado = true;
    }
  }
  std::vector<std::string> textos;
  for (int32_t v : valores) textos.push_back(ObtenerValorDeIdValor(query, std::to_string(v)));
  if (cruzado) std::swap(textos[0], textos[1]);

  const bool existentes = f1 && (!dos || f2);
  qv::db::TIBSQL sql(query.Database(), query.Transaction());
  const std::string sinValores =
      "Error al importar la combinación " + id + ". No se encuentran los valores de la misma en los desgloses del artículo.";
  TCasoCombinacion caso = dos ? TCasoCombinacion::DosValores : TCasoCombinacion::UnValorPropiedadExistente;
  TDesglose* elegido = nullptr;
  if (existentes) {
    elegido = Coincidente(articulo, textos);
    if (!elegido) throw qv::Exception(sinValores);
    if (!dos) elegido->CargarStock(&query);
  } else {
    if (Filas(query, codigo) > 0)
      throw qv::Exception("El artículo " + codigo +
                          " ya posee propiedades/desgloses/movimientos, por lo que no se pueden añadir las propiedades de "
                          "la combinación " + id);
    const auto anadir = [&](const std::string& codigoPropiedad) {
      auto prop = std::make_unique<TPropiedad>();
      prop->SetCodigo(codigoPropiedad);
      prop->Consulta(&query);
      articulo.Propiedades->Elementos.Add(prop.release());
      articulo.ModificarCompleto(&sql, &query, false);
    };
    if (!f1) anadir(p1);
    if (dos && !f2) anadir(p2);
    articulo.Desgloses->GenerarCombinaciones();
    elegido = Coincidente(articulo, textos);
    if (!elegido)
      throw qv::Exception(dos ? sinValores
                              : "Error al importar combinación " + id +
                                    " : el valor de la propiedad existe en la tabla de enlace pero no existe en Ordalis ERP.");
    if (!dos) caso = TCasoCombinacion::UnValorPropiedadNueva;
  }

  // A warehouse that is not set (the panel's default) or unknown takes no
  // stock: the combination is imported without it, the reason recorded.
  TSinStockDeAlmacen deshacerStock(articulo, *elegido, ajustes.almacen);
  const double cantidad =
      TransferirTarifaYStock(articulo, *elegido, combination, caso, ajustes, [&](const std::string& c) {
        return sinStock.empty() ? LeerStockCombinacion(tienda, c) : std::string("0");
      });
  if (!sinStock.empty()) deshacerStock.Deshacer();

  const int32_t filas = articulo.ModificarCompleto(&sql, &query, true);
  if (filas >= 1 && sinStock.empty()) EscribirStock(query, codigo, elegido->Codigo, ajustes.almacen, cantidad);
  if (filas < 1) throw qv::Exception("No se actualizado correctamente la combinación en el artículo.");
  try {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("UPDATE OR INSERT INTO PS_COMBINACION (ID_COMBINACION,ARTICULO_,DESGLOSE_, PS_SINC)");
    query.SQL().Add("VALUES (:idCombinacion,:codArticulo,:codDesglose,:sincronizado)");
    query.SQL().Add("MATCHING (ARTICULO_,DESGLOSE_)");
    query.ParamByName("idCombinacion").SetInteger(idNumero);
    query.ParamByName("codArticulo").SetString(codigo);
    query.ParamByName("codDesglose").SetInteger(elegido->Codigo);
    query.ParamByName("sincronizado").SetString("S");
    query.ExecSQL();
  } catch (const std::exception& e) {
    // Another writer's row is waited for by the caller; any other failure
    // of the link row is told as the import tells it.
    if (EsConflictoDeEscritura(e) || caso != TCasoCombinacion::UnValorPropiedadNueva) throw;
    throw qv::Exception("Error al añadir la combinación " + id + " a la tabla de enlace");
  }
}

void Importar(const qv::XmlNode& combination, qv::db::TIBQuery& query, qv::http::HttpClient& cliente,
              const qv::core::ShopContext& tienda) {
  using namespace qv::core;
  const int32_t idNumero = IdDeElemento(combination, "id");
  const std::string id = std::to_string(idNumero);
  if (CombinacionEnlazada(query, id)) throw qv::Exception("La combinación " + id + " ya existe en Ordalis ERP.");

  std::vector<int32_t> valores;
  const qv::XmlNode lista = combination.FindNode("associations").FindNode("product_option_values");
  for (pugi::xml_node n = lista.Raw().first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) valores.push_back(IdDeElemento(qv::XmlNode(n), "id"));
  if (valores.size() > 2)
    throw qv::Exception("La combinación " + id + " tiene " + std::to_string(valores.size()) +
                        " valores de propiedad; solo se importan combinaciones de uno o dos.");
  if (valores.empty()) throw qv::Exception("La combinación " + id + " no tiene valores de propiedad.");
  for (int32_t v : valores)
    if (!ValorPropiedadEnlazado(query, std::to_string(v)))
      throw qv::Exception("El valor de propiedad " + std::to_string(v) + " de la combinación " + id +
                          " no está asociado con Ordalis ERP.");
  const bool dos = valores.size() == 2;

  // The groups of the values. The shop lists the values in its own order
  // (by id), so each group is paired with its value by the value's id, not
  // by its place in the list.
  const ShopSettings s = ShopSettings::Read(tienda.settings);
  const auto ini = tienda.settings.Get();
  const std::string userAgent =
      ini ? ini->ReadString(kSeccionPrestaShop, "UserAgent", kUserAgentPorDefecto) : kUserAgentPorDefecto;
  std::string filtro = ShopId(valores[0]);
  if (dos) filtro += "|" + ShopId(valores[1]);
  PrepararClienteGet(cliente, s, userAgent);
  const qv::http::HttpResponse r = EnviarGet(
      cliente, ShopUrl(s, "/api/product_option_values/?display=full&filter[id]=[" + filtro + "]", "&ws_key="));
  const qv::XmlDocument doc = LeerRespuestaXml(r.body);
  std::vector<int32_t> grupos(valores.size(), -1);
  const qv::XmlNode listados = doc.DocumentElement().FindNode("product_option_values");
  for (pugi::xml_node n = listados.Raw().first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    const qv::XmlNode v(n);
    const int32_t valor = IdDeElemento(v, "id");
    for (size_t k = 0; k < valores.size(); ++k)
      if (valores[k] == valor) grupos[k] = IdDeElemento(v, "id_attribute_group");
  }
  for (size_t k = 0; k < valores.size(); ++k)
    if (grupos[k] < 0)
      throw qv::Exception("La tienda no da el grupo del valor de propiedad " + std::to_string(valores[k]) +
                          " de la combinación " + id + ".");

  const std::string producto = std::to_string(IdDeElemento(combination, "id_product"));
  const std::string codigo = ObtenerArticuloDeProducto(query, producto);
  query.Close();
  if (codigo.empty())
    throw qv::Exception("La combinación " + id + " es del producto " + producto +
                        ", que no está enlazado a Ordalis ERP.");

  // Read before the first write, as the other look-ups.
  TAjustesCombinacion ajustes;
  ajustes.tarifaImportar = ini ? ini->ReadInteger(kSeccionPrestaShop, "Tarifa importar", 1) : 1;
  ajustes.almacen = ini ? ini->ReadString(kSeccionPrestaShop, "Almacen PrestaShop", "") : "";
  ajustes.ivaIncluido = IvaIncluidoEnPrecios(query);
  const std::string sinStock = MotivoAlmacenInservible(query, ajustes.almacen);

  // The combination is held by the key of PS_COMBINACION, and its article
  // is rewritten whole: another import of a combination of the same
  // article makes this one wait for it and start again from the article as
  // the other left it (the combination itself then found linked). The
  // article, its variants and the link row are committed together.
  SinOtroEscritor(
      query, "la combinación " + id,
      {EnlaceDisputado("PS_COMBINACION", "ID_COMBINACION", idNumero),
       {"SELECT ARTICULO_ FROM ARTICULO WHERE ARTICULO_ = :A",
        [&](qv::db::TIBQuery& q) { q.ParamByName("A").SetString(codigo); }}},
      [&](bool) {
        // The article is held first and read after: what another import
        // of a combination of it committed meanwhile is part of what this
        // one finds and writes.
        query.Close();
        query.SQL().Clear();
        query.SQL().Add("SELECT ARTICULO_ FROM ARTICULO WHERE ARTICULO_ = :ARTICULO_ WITH LOCK");
        query.ParamByName("ARTICULO_").SetString(codigo);
        query.Open();
        query.Close();
        if (CombinacionEnlazada(query, id)) {
          query.Close();
          throw qv::Exception("La combinación " + id +
                              " ya existe en Ordalis ERP: la ha importado a la vez otra importación.");
        }
        EscribirCombinacion(combination, query, tienda, id, idNumero, codigo, valores, grupos, ajustes, sinStock);
      });
  query.Transaction()->Commit();
  if (!sinStock.empty())
    tienda.Log(qv::core::kLogWarning, "Sistema", "La combinación " + id + " se importa sin stock: " + sinStock + ".");
}

}  // namespace

void ImportarCombinacionXML(const qv::XmlNode& combination, qv::db::TIBQuery& query, qv::http::HttpClient& cliente,
                            const qv::core::ShopContext& tienda) {
  try {
    Importar(combination, query, cliente, tienda);
  } catch (const std::exception& e) {
    DeshacerTransaccion(query);
    throw qv::Exception(e.what());
  }
}

}  // namespace qv::transform
