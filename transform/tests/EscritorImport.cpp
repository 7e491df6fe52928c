#include "transform/tests/EscritorImport.h"

#include <fstream>
#include <sstream>

#include "business/catalogue/Familia.h"
#include "business/catalogue/Propiedad.h"
#include "business/customers/Cliente.h"
#include "business/documents/PedidoCliente.h"
#include "transform/ArticuloCargado.h"
#include "transform/CatalogoImport.h"
#include "transform/ClienteImport.h"
#include "transform/CombinacionImport.h"
#include "transform/PedidoImport.h"
#include "transform/ProductoImport.h"

namespace qv::transform::test {

namespace {

std::string EnUnaLinea(std::string texto) {
  for (char& c : texto)
    if (c == '\n' || c == '\r') c = ' ';
  return texto;
}

std::string Leer(const std::string& archivo) {
  std::ifstream in(archivo, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEscritorImport::TEscritorImport(const std::string& conexion, const std::string& usuario, const std::string& clave,
                                 const std::string& ini)
    : get_(qv::core::CrearClientePreautenticado()),
      del_(qv::core::CrearClientePreautenticado()),
      net_(qv::core::CrearClientePreautenticado()) {
  db_.SetDatabaseName(conexion);
  db_.SetUser(usuario);
  db_.SetPassword(clave);
  db_.Open();
  tr_.SetDefaultDatabase(&db_);
  // The import form's transaction.
  tr_.SetParams({"read_committed", "rec_version", "nowait"});
  query_ = std::make_unique<qv::db::TIBQuery>(&db_, &tr_);
  settings_.Replace(std::make_shared<qv::IniFile>(ini));
  net_ = qv::core::CrearClienteRetado(settings_);
}

TEscritorImport::~TEscritorImport() {
  query_.reset();
  if (tr_.InTransaction()) tr_.Rollback();
  db_.Close();
}

std::string TEscritorImport::Ejecutar(const std::string& orden) {
  std::istringstream in(orden);
  std::string tipo, dato;
  in >> tipo >> dato;
  const qv::core::ShopContext tienda{settings_, "QuiventaTest/1.0", get_, del_, net_, {}};
  const qv::core::ShopSettings s = qv::core::ShopSettings::Read(settings_);
  // The element as the form asks the shop for it.
  const auto pedir = [&](const std::string& recurso) {
    qv::core::PrepararClienteGet(get_, s, "QuiventaTest/1.0");
    const qv::http::HttpResponse r =
        qv::core::EnviarGet(get_, qv::core::ShopUrl(s, "/api/" + recurso + "/" + dato, "/?ws_key="));
    if (r.statusCode != 200) throw qv::Exception("la tienda responde " + std::to_string(r.statusCode));
    return qv::core::LeerRespuestaXml(r.body);
  };
  try {
    if (tipo == "producto") {
      const qv::XmlDocument doc = pedir("products");
      TArticuloCargado a;
      ImportarProductoXML(doc.DocumentElement().FindNode("product"), *query_, get_, a.articulo, tienda);
      return "ok " + a.articulo.Codigo + " " + (a.articulo.Marca ? a.articulo.Marca->Codigo : std::string());
    }
    if (tipo == "cliente") {
      const qv::XmlDocument doc = pedir("customers");
      qv::business::TCliente c;
      c.Limpiar();
      ImportarClienteXML(doc.DocumentElement().FindNode("customer"), get_, *query_, c, tienda);
      return "ok " + std::to_string(c.CLIENTE_);
    }
    if (tipo == "categoria") {
      const qv::XmlDocument doc = pedir("categories");
      qv::business::TSubFamilia sub;
      qv::business::TFamilia fam;
      sub.Familia = &fam;
      ImportarCategoriaXML(doc.DocumentElement().FindNode("category"), *query_, sub, settings_);
      return "ok " + sub.Codigo;
    }
    if (tipo == "grupo") {
      const qv::XmlDocument doc = pedir("product_options");
      qv::business::TPropiedad p;
      ImportarPropiedadXML(doc.DocumentElement().FindNode("product_option"), *query_, p, settings_);
      return "ok " + p.Codigo;
    }
    if (tipo == "valor") {
      const qv::XmlDocument doc = pedir("product_option_values");
      qv::business::TPropiedad p;
      ImportarValorPropiedadXML(doc.DocumentElement().FindNode("product_option_value"), *query_, p, settings_);
      return "ok";
    }
    if (tipo == "pedido") {
      const qv::XmlDocument doc = qv::core::LeerRespuestaXml(Leer(dato));
      qv::business::TPedidoCliente pedido;
      TContextoTransform ctx{settings_};
      ImportarPedidoXML(doc.DocumentElement().FindNode("order"), *query_, pedido, tienda, ctx,
                        TOpcionesImportPedido::DeLaConfiguracion);
      return "ok " + std::to_string(pedido.Numero);
    }
    if (tipo == "combinacion") {
      const qv::XmlDocument doc = qv::core::LeerRespuestaXml(Leer(dato));
      ImportarCombinacionXML(doc.DocumentElement().FindNode("combination"), *query_, get_, tienda);
      return "ok";
    }
    return "error: orden desconocida '" + orden + "'";
  } catch (const std::exception& e) {
    return "error: " + EnUnaLinea(e.what());
  }
}

}  // namespace qv::transform::test
