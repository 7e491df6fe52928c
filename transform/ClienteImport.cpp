/*
 * Brings a shop customer into the ERP in two halves. LeerClienteXML fills the customer object from
 * its XML element, from ERP look-ups and from one shop request for its addresses;
 * GuardarClienteEmparejado then stores the customer row, the shipping addresses and the link row
 * on the caller's transaction. ImportarClienteXML runs both halves through Importar, and commits
 * or rolls back only when the transaction is the import's own. One query object serves the
 * look-ups, the code search and the link row, so it is closed before its SQL is replaced. The code
 * picked while reading is not reserved, so the writing half may still change it.
 */
#include "transform/ClienteImport.h"

#include <charconv>
#include <memory>

#include "business/catalogue/Pais.h"
#include "business/customers/DireccionEnvio.h"
#include "business/framework/CodigoLibre.h"
#include "core/ElementReads.h"
#include "core/Lookups.h"
#include "platform/runtime/StrUtils.h"
#include "transform/TransformContext.h"

namespace qv::transform {

using qv::business::TCliente;
using qv::business::TDireccionEnvio;

namespace {

std::string Texto(const qv::XmlNode& e, const char* campo) { return e.FindNode(campo).Text(); }

// The customer's accounting accounts, made from its code when the ERP's
// account length allows.
void CuentasDelCodigo(qv::db::TIBQuery& query, TCliente& destino) {
  // The customer must already have its code here. A length of 9 generates accounts of 9 digits,
  // while 6 or 11 leaves the accounts as they were, which GuardarClienteNuevo later sees as a
  // customer without accounts.
  const int32_t longitud = qv::core::ObtenerLongitudCuentaContable(query);
  if (longitud >= 7 && longitud <= 10) destino.GenerarCuentasContables(longitud);
}

}  // namespace

int32_t PaisDeIso(qv::db::TIBQuery& query, const std::string& iso) {
  const std::string pais = qv::core::ObtenerPaisPorISO(iso, query);
  int32_t codigo = 0;
  // The whole text must be a number that fits: "34" gives 34, while "34A" stops short of the end
  // and is refused like an empty answer.
  const auto [fin, ec] = std::from_chars(pais.data(), pais.data() + pais.size(), codigo);
  if (pais.empty() || ec != std::errc() || fin != pais.data() + pais.size())
    throw qv::Exception("No existe en Ordalis ERP el país de código ISO '" + iso + "'");
  return codigo;
}

void PaisDeDireccion(qv::db::TIBQuery& query, const std::string& iso, TDireccionEnvio& direccion) {
  // A delivery country the ERP does not know leaves the delivery country
  // empty, as it always did: the order itself is still imported.
  const std::string pais = qv::core::ObtenerPaisPorISO(iso, query);
  int32_t codigo = 0;
  const auto [fin, ec] = std::from_chars(pais.data(), pais.data() + pais.size(), codigo);
  // Unlike PaisDeIso this does not raise: it returns before touching the address, so whatever
  // country it held stays.
  if (pais.empty() || ec != std::errc() || fin != pais.data() + pais.size()) return;
  direccion.Pais->SetCodigo(codigo);
  // The name exists only once the country is loaded by its code, so the copy into ENVIO_Pais has
  // to come last.
  direccion.Pais->Consulta(&query);
  direccion.ENVIO_Pais = direccion.Pais->Nombre;
}

namespace {

// The first free customer code from `desde` up to `hasta`; refused as
// lasting when the range holds no free code.
int32_t CodigoClienteLibre(qv::db::TIBQuery& query, TCliente& destino, int32_t desde, int32_t hasta) {
  try {
    return destino.NuevoCodigoRango(&query, desde, hasta);
  } catch (const qv::db::EIBError&) {
    // Database errors keep their own type, so that the last handler turns only the remaining
    // failures into ESinCodigoCliente. These two handlers must stay ahead of it.
    throw;
  } catch (const qv::db::EIBClientError&) {
    throw;
  } catch (const qv::Exception& e) {
    throw ESinCodigoCliente(e.what());
  }
}

bool Importar(const qv::XmlNode& customer, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
              TCliente& destino, const qv::core::ShopContext& tienda, bool confirmar) {
  const int32_t idCliente = IdDeElemento(customer, "id");
  // An early test that spares the shop request for a customer already linked. It cannot see a link
  // written afterwards, which GuardarClienteEmparejado looks for again after a wait.
  if (qv::core::ClienteEnlazado(query, std::to_string(idCliente)))
    throw qv::Exception("El cliente ya existe en Ordalis ERP");
  // Kept outside the try block, so that reading failures reach the user without the "Error al
  // insertar el cliente" prefix.
  LeerClienteXML(customer, cliente, query, destino, tienda, TVarianteCliente{});
  TClienteEmparejado r = TClienteEmparejado::NoInsertado;
  try {
    r = GuardarClienteEmparejado(query, destino, idCliente, TVarianteCliente{}.codigoMaximo);
    if (r == TClienteEmparejado::NoInsertado) throw qv::Exception("No se ha insertado el cliente correctamente.");
    // The commit is inside the try block, so its failure is reported as a failed insert too.
    // Without `confirmar` the rows stay pending for the larger import to commit.
    if (r == TClienteEmparejado::Creado && confirmar) query.Transaction()->Commit();
  } catch (const std::exception& e) {
    throw qv::Exception(std::string("Error al insertar el cliente: ") + e.what());
  }
  if (r == TClienteEmparejado::Creado) return true;
  // Another import paired the shop customer while this one read it.
  const int32_t otro = qv::core::ObtenerClienteDeIdCliente(query, std::to_string(idCliente));
  query.Close();
  if (confirmar)
    throw qv::Exception("El cliente ya existe en Ordalis ERP: el cliente " + std::to_string(idCliente) +
                        " de la tienda lo ha importado a la vez otra importación, como cliente " +
                        std::to_string(otro) + " de Ordalis ERP.");
  // The code picked while reading was never stored for this customer, so it is cleared to keep the
  // caller from using it as a real one.
  destino.SetCliente(0);
  return false;
}

}  // namespace

void LeerClienteXML(const qv::XmlNode& customer, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                    TCliente& destino, const qv::core::ShopContext& tienda, const TVarianteCliente& variante) {
  using namespace qv::core;
  const int32_t idCliente = IdDeElemento(customer, "id");
  const ShopSettings s = ShopSettings::Read(tienda.settings);
  const auto ini = tienda.settings.Get();
  const std::string userAgent =
      ini ? ini->ReadString(kSeccionPrestaShop, "UserAgent", kUserAgentPorDefecto) : kUserAgentPorDefecto;

  // Picked before the addresses are read, because the accounting accounts are derived from it when
  // the first address is handled.
  destino.SetCliente(CodigoClienteLibre(query, destino, 1, variante.codigoMaximo));
  // Every text cut to its column too, on whole characters.
  const auto columna = [&](const std::string& texto, size_t corte, const char* tabla, const char* nombre) {
    return TextoParaColumna(query, texto, corte, tabla, nombre);
  };
  destino.SetNombre(
      columna(Texto(customer, "firstname") + " " + Texto(customer, "lastname"), 80, "CLIENTE", "NOMBRE"));
  destino.SetEmail(columna(Texto(customer, "email"), 100, "CLIENTE", "EMAIL"));
  destino.SetEnvioDocsEmail(true);
  destino.SetObservaciones(variante.nota);

  PrepararClienteGet(cliente, s, userAgent);
  const std::string prefijo = "Error obteniendo las direcciones del cliente " + std::to_string(idCliente) + ": ";
  qv::http::HttpResponse respuesta;
  try {
    respuesta = EnviarGet(
        cliente, ShopUrl(s, "/api/addresses/?display=full&filter[id_customer]=" + ShopId(idCliente), "&ws_key="));
  } catch (const std::exception& e) {
    throw qv::Exception(prefijo + e.what());
  }
  // Tested before parsing, so that an error reply is reported with its status instead of being
  // read as a list of addresses.
  if (respuesta.statusCode < 200 || respuesta.statusCode > 299)
    throw qv::Exception(prefijo + TextoErrorEstado(respuesta.statusCode, respuesta.body));
  const qv::XmlDocument doc = LeerRespuestaXml(respuesta.body);
  const qv::XmlNode direcciones = doc.DocumentElement().FindNode("addresses");

  int i = 0;
  for (pugi::xml_node n = direcciones.Raw().first_child(); n; n = n.next_sibling()) {
    // Only elements advance `i`; counting a comment node would make the customer's own address a
    // shipping address.
    if (n.type() != pugi::node_element) continue;
    const qv::XmlNode d(n);
    // The first address is the customer's own, the others its shipping
    // addresses: each text to the columns of its table.
    const char* tabla = i == 0 ? "CLIENTE" : "DIRECCIONENVIO";
    const bool propia = i == 0;
    const std::string linea = columna(Texto(d, "address1") + " " + Texto(d, "address2"), 100, tabla,
                                      propia ? "DIRECCION" : "ENVIO_DIRECCION");
    const std::string cp = columna(Texto(d, "postcode"), 10, tabla, propia ? "CPOSTAL" : "ENVIO_CPOSTAL");
    const std::string telefono = columna(Texto(d, "phone"), 15, tabla, propia ? "TLFMOVIL" : "ENVIO_TELEFONO1");
    const std::string poblacion = columna(Texto(d, "city"), 35, tabla, propia ? "POBLACION" : "ENVIO_POBLACION");
    const std::string idPais = std::to_string(IdDeElemento(d, "id_country"));
    // The shop's country id means nothing to the ERP: it is turned into an ISO code here, and
    // PaisDeIso turns that into the ERP's code.
    const std::string iso = ObtenerISOPais(tienda, s.url, s.timeoutSeconds, idPais, s.key);
    if (i == 0) {
      destino.SetDireccion(linea);
      destino.SetCPostal(cp);
      destino.SetTlfMovil(telefono);
      destino.SetNIF(columna(Texto(d, "dni"), 20, "CLIENTE", "NIF"));
      destino.SetPoblacion(poblacion);
      if (iso == "ES") {
        // The search uses the postcode as the shop sent it, not the text cut to the column. A
        // result of 0 or less leaves the province unset.
        const int32_t provincia = ObtenerProvinciaDeCP(Texto(d, "postcode"), query);
        if (provincia > 0) {
          destino.Provincia->SetCodigo(provincia);
          if (variante.cargarProvincia) destino.Provincia->Consulta(&query);
        }
      }
      // Reached only with the first address, so a customer whose address list is empty gets
      // neither accounts nor a country here.
      CuentasDelCodigo(query, destino);
      // Looked up, as a shipping address's is: the code alone would go out
      // under the country object's default name.
      destino.Pais->SetCodigo(PaisDeIso(query, iso));
      destino.Pais->Consulta(&query);
    } else {
      // Held by the unique_ptr until it is complete, so an unknown country raised below frees it;
      // release() then hands it to the customer's list.
      auto envio = std::make_unique<TDireccionEnvio>();
      envio->Limpiar();
      envio->SetDireccion(linea);
      envio->SetCPostal(cp);
      envio->SetTelefono1(telefono);
      envio->SetPoblacion(poblacion);
      if (iso == "ES") {
        const int32_t provincia = ObtenerProvinciaDeCP(Texto(d, "postcode"), query);
        if (provincia > 0) envio->Provincia->SetCodigo(provincia);
      }
      envio->Pais->SetCodigo(PaisDeIso(query, iso));
      envio->Pais->Consulta(&query);
      // A pointer to the customer, not a copy of its code: a code changed later by
      // GuardarClienteNuevo is seen through it. `destino` must therefore stay in place while the
      // address is in use.
      envio->Cliente = &destino;
      destino.DireccionesEnvio.Add(envio.release());
    }
    ++i;
  }
}

int32_t GuardarClienteNuevo(qv::db::TIBSQL& sql, qv::db::TIBQuery& query, TCliente& destino, int32_t codigoMaximo) {
  return qv::business::GuardarConCodigoLibre(
      sql, [&] { return destino.Save(&sql); },
      [&] {
        // The first free code above the one taken, with the accounts made
        // from it anew when the customer has them.
        const bool conCuentas = !destino.CTACONTABLE.empty();
        // With code 41 refused, the search runs from 42 up to `codigoMaximo`, so the same code is
        // not tried twice.
        destino.SetCliente(CodigoClienteLibre(query, destino, destino.CLIENTE_ + 1, codigoMaximo));
        query.Close();
        if (conCuentas) CuentasDelCodigo(query, destino);
      });
}

void EnlazarClienteXML(qv::db::TIBSQL& sql, qv::db::TIBQuery& query, TCliente& destino, int32_t idCliente) {
  // Must follow the customer's save: only then is the code final, and the link row below stores
  // that same code.
  destino.InsertarDireccionesEnvio(&sql);
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("INSERT INTO PS_CLIENTE(ID_CLIENT,CLIENTE_,ENLAZADO) VALUES (:ID,:CODIGO,:ENLAZADO)");
  query.ParamByName("ID").SetInteger(idCliente);
  query.ParamByName("CODIGO").SetInteger(destino.CLIENTE_);
  query.ParamByName("ENLAZADO").SetString("S");
  query.ExecSQL();
}

TClienteEmparejado GuardarClienteEmparejado(qv::db::TIBQuery& query, TCliente& destino, int32_t idCliente,
                                            int32_t codigoMaximo) {
  TClienteEmparejado r = TClienteEmparejado::NoInsertado;
  // The block can run again after waiting for another writer, so each path through it sets `r` and
  // the last run decides the result.
  SinOtroEscritor(query, "el cliente " + std::to_string(idCliente) + " de la tienda",
                  {EnlaceDisputado("PS_CLIENTE", "ID_CLIENT", idCliente)}, [&](bool trasEspera) {
                    // After a wait, a link found means the other writer committed its pairing. If
                    // there is none, it left nothing behind and this run writes its own rows.
                    if (trasEspera && qv::core::ClienteEnlazado(query, std::to_string(idCliente))) {
                      query.Close();
                      r = TClienteEmparejado::Existente;
                      return;
                    }
                    // Built on the query's own transaction, so that the customer, its addresses
                    // and its link row are stored or undone together.
                    qv::db::TIBSQL sql(query.Database(), query.Transaction());
                    if (GuardarClienteNuevo(sql, query, destino, codigoMaximo) < 1) {
                      r = TClienteEmparejado::NoInsertado;
                      // Leaves before the link is written, so PS_CLIENTE never gets a row here for
                      // a customer that was not stored.
                      return;
                    }
                    EnlazarClienteXML(sql, query, destino, idCliente);
                    r = TClienteEmparejado::Creado;
                  });
  return r;
}

bool ImportarClienteXML(const qv::XmlNode& customer, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                        TCliente& destino, const qv::core::ShopContext& tienda, TTransaccionImport transaccion) {
  const bool propia = transaccion == TTransaccionImport::Propia;
  try {
    return Importar(customer, cliente, query, destino, tienda, propia);
  } catch (const std::exception& e) {
    // A failed import leaves nothing in the caller's transaction that a
    // later commit could store (a customer without its link, then a
    // second one on the next try).
    if (propia) DeshacerTransaccion(query);
    throw qv::Exception(e.what());
  }
}

}  // namespace qv::transform
