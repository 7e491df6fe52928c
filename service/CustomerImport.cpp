#include "service/CustomerImport.h"

#include "business/customers/Cliente.h"
#include "core/LogFiles.h"
#include "transform/ClienteImport.h"

namespace qv::service {

using namespace qv::core;

bool ImportarCliente(const ShopContext& tienda, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                     const std::string& idCliente, qv::transform::TTransaccionImport transaccion, int32_t* codigo,
                     std::string* motivo) {
  const ShopSettings s = ShopSettings::Read(tienda.settings);
  PrepararClienteGet(cliente, s, tienda.userAgent);
  const qv::http::HttpResponse r = EnviarGet(cliente, ShopUrl(s, "/api/customers/" + ShopId(idCliente), "/?ws_key="));
  if (r.statusCode < 200 || r.statusCode > 299)
    throw qv::Exception("Error obteniendo el cliente " + idCliente + ": " + TextoErrorEstado(r.statusCode, r.body));
  const qv::XmlDocument doc = LeerRespuestaXml(r.body);
  const qv::XmlNode customer = doc.DocumentElement().FindNode("customer");
  if (!customer) throw qv::Exception("La respuesta de la tienda no contiene el elemento customer");

  const bool propia = transaccion == qv::transform::TTransaccionImport::Propia;
  // A refusal that waiting will not change: told once, by the caller when
  // it asks for the reason, and nothing of the customer stays.
  const auto rechazar = [&](const std::string& porque) {
    if (motivo)
      *motivo = porque;
    else
      EscribirLog(kLogError, true, "Sistema", "-", "El cliente no se ha importado correctamente.");
    if (propia) qv::transform::DeshacerTransaccion(query);
    return false;
  };

  qv::business::TCliente nuevo;
  nuevo.Limpiar();
  qv::transform::TVarianteCliente variante;
  variante.codigoMaximo = 9999;
  variante.nota = "Cliente importado desde PrestaShop";
  variante.cargarProvincia = false;
  qv::transform::TClienteEmparejado emparejado = qv::transform::TClienteEmparejado::NoInsertado;
  try {
    qv::transform::LeerClienteXML(customer, cliente, query, nuevo, tienda, variante);
    emparejado =
        qv::transform::GuardarClienteEmparejado(query, nuevo, std::stoi(ShopId(idCliente)), variante.codigoMaximo);
  } catch (const qv::transform::ESinCodigoCliente& e) {
    return rechazar(e.what());
  } catch (...) {
    // A failure that may pass (a lock held by another writer, the
    // connection lost): it reaches the caller, which tries the order again;
    // a customer row without its link must not reach a later commit.
    if (propia) qv::transform::DeshacerTransaccion(query);
    throw;
  }
  if (emparejado == qv::transform::TClienteEmparejado::NoInsertado)
    return rechazar("El cliente no se ha importado correctamente.");
  // Paired by another import meanwhile: nothing of this one was written.
  const bool creado = emparejado == qv::transform::TClienteEmparejado::Creado;
  if (codigo) *codigo = creado ? nuevo.CLIENTE_ : 0;
  if (creado && propia) {
    query.Transaction()->Commit();
    EscribirLog(kLogSuccess, true, "Sistema", "AlmacenDB",
                "Cliente añadido a Ordalis ERP con el ID " + std::to_string(nuevo.CLIENTE_));
  }
  return true;
}

}  // namespace qv::service
