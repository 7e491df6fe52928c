/*
 * Takes a test product through the shop's webservice over HTTP: GET of a template, POST, GET, PUT,
 * a GET to check, DELETE. The template becomes the body of the POST and the product read back
 * becomes the body of the PUT, so the shop gets its own XML with a few nodes changed. A refused
 * template, POST or PUT skips the steps nested under it. The id kept from the POST's answer
 * decides whether the closing DELETE runs, outside the main try block. Sending, parsing and node
 * access are left to qv::core helpers.
 */
#include "gui/config/ShopWriteTest.h"

#include <cmath>
#include <optional>

#include "core/ShopWebservice.h"
#include "platform/http/Url.h"
#include "platform/runtime/NumberText.h"
#include "platform/xml/XmlDocument.h"

namespace qv::gui {

namespace {
// Empty, separator included, when the key does not travel in the URL. Otherwise sep joins the
// encoded key to what precedes it, such as "&" after "?schema=blank".
std::string Key(const ShopWriteTestInput& in, const char* sep) {
  return in.keyInUrl ? std::string(sep) + "ws_key=" + qv::http::UrlEncode(in.key) : std::string();
}
// Text that is no number gives NAN; a "less than" test on NAN is false, so an unreadable price or
// weight fails the check.
double Real(const std::string& t) {
  double v = 0;
  return qv::TextToReal(t, v) ? v : NAN;
}
}  // namespace

ShopWriteTestOutput EjecutarTestTienda(qv::http::HttpClient& client, const ShopWriteTestInput& in,
                                       const std::function<void(const std::string&)>& line,
                                       const std::function<void()>& step, const std::function<void()>& reset,
                                       const std::function<void()>& pump) {
  ShopWriteTestOutput out;
  // pump defaults to an empty function, and calling an empty std::function throws.
  auto pumpIf = [&] {
    if (pump) pump();
  };
  // The handler captures its own copy of the key, so it does not depend on the input staying
  // alive.
  const std::string key = in.key;
  client.SetAuthEvent([key](const qv::http::AuthChallenge&) -> std::optional<qv::http::Credentials> {
    return qv::http::Credentials{key, key};
  });
  qv::core::PrepararClienteRetado(client, in.userAgent);
  std::optional<std::string> creado;
  // sep matters just when the key goes in the URL: for id 7, "?" gives /api/products/7?ws_key=...
  // and "/?" gives /api/products/7/?ws_key=...
  auto productUrl = [&](const std::string& id, const char* sep) {
    return in.url + "/api/products/" + qv::core::ShopId(id) + Key(in, sep);
  };
  try {
    line("Comenzando test de funcionamiento de la tienda online...");
    step();
    line("User-Agent utilizado: " + in.userAgent +
         (in.keyInUrl ? " || Enviando Webservice Key en la URL" : " || Enviando Webservice Key como usuario"));
    step();
    // The POST below goes to this same address. It may contain the key, hence MaskWsKey in the
    // line that is shown.
    const std::string t = in.url + "/api/products/?schema=blank" + Key(in, "&");
    line("Obteniendo plantilla para insertar producto a la url:" + qv::core::MaskWsKey(t));
    step();
    pumpIf();
    auto r = qv::core::EnviarXml(client, "GET", t);
    if (r.statusCode != 200) {
      ++out.errores;
      line("Error al obtener la plantilla para insertar producto. (" + std::to_string(r.statusCode) +
           "). Asegúrese de que la URL y el WSKey están correctos.");
      reset();
    } else {
      auto doc = qv::core::LeerRespuestaXml(r.body);
      line("Plantilla XML de artículos recibida correctamente.");
      step();
      auto product = doc.DocumentElement().Child("product");
      // These values differ from the ones the PUT sends (50 against 55.55, 5 against 10, a name
      // without the final full stop), so an update that changed nothing cannot pass the check.
      qv::core::AsignarValorNodoIdioma(in.idLangStored, "name", "Prueba producto Orvalde", product);
      qv::core::AsignarValorNodoReal("price", product, 50.0);
      qv::core::AsignarValorNodoEntero("weight", 5, product);
      if (in.versionPrestaShop == 1) qv::core::AsignarValorNodo("state", "1", product);
      // As the product export does: the shop refuses the blank position.
      product.RemoveChild("position_in_category");
      // An empty combination placeholder would leave a phantom combination
      // behind that makes the product's deletion fail.
      product.FindNode("associations").RemoveChild("combinations");
      pumpIf();
      r = qv::core::EnviarXml(client, "POST", t, qv::core::CuerpoXml(doc));
      if (r.statusCode != 201) {
        ++out.errores;
        line("Error al hacer petición POST del nuevo artículo...(" + std::to_string(r.statusCode) + "): " + r.body);
        reset();
      } else {
        auto created = qv::core::LeerRespuestaXml(qv::core::SinTabuladorInicial(r.body));
        const std::string id = created.DocumentElement().FindNode("product").FindNode("id").Text();
        // From here on the shop holds the product, and leaving the try block by any path, an
        // exception included, reaches the DELETE.
        creado = id;
        pumpIf();
        auto g = qv::core::EnviarXml(client, "GET", productUrl(id, "?"));
        auto doc2 = qv::core::LeerRespuestaXml(g.body);
        auto p2 = doc2.DocumentElement().Child("product");
        qv::core::AsignarValorNodoIdioma(in.idLangStored, "name", "Prueba producto Orvalde.", p2);
        qv::core::AsignarValorNodoReal("price", p2, 55.55);
        qv::core::AsignarValorNodoEntero("weight", 10, p2);
        // The webservice returns fields in a product that it does not accept back on a PUT, so
        // they are taken out before sending.
        p2.RemoveChild("manufacturer_name");
        p2.RemoveChild("quantity");
        p2.RemoveChild("position_in_category");
        pumpIf();
        r = qv::core::EnviarXml(client, "PUT", productUrl(id, "/?"), qv::core::CuerpoXml(doc2));
        if (r.statusCode != 200) {
          ++out.errores;
          line("Ha ocurrido un error actualizando el producto " + id);
          reset();
        } else {
          line("Artículo " + id + " modificado correctamente");
          line("Consultando que todas las modificaciones han sido correctas...");
          step();
          pumpIf();
          g = qv::core::EnviarXml(client, "GET", productUrl(id, "?"));
          bool correcto = false;
          if (g.statusCode == 200) {
            auto doc3 = qv::core::LeerRespuestaXml(g.body);
            auto p3 = doc3.DocumentElement().FindNode("product");
            const std::string name = qv::core::LeerValorNodoIdioma(in.idLangEdit, "name", p3);
            const double price = Real(p3.FindNode("price").Text());
            const double weight = Real(p3.FindNode("weight").Text());
            // The tolerance absorbs differences in how the shop writes the number, such as
            // 55.550000, while the old price of 50 misses by 5.55.
            correcto = name == "Prueba producto Orvalde." && std::fabs(price - 55.55) < 1e-9 &&
                       std::fabs(weight - 10) < 1e-9;
          }
          if (correcto) {
            line("Las modificaciones han sido correctas... procedemos a eliminar el articulo de pruebas");
          } else {
            // A check that could not be read counts as a failed check.
            line("El producto no se ha actualizado correctamente. Es posible que estos errores se deban a bugs "
                 "relacionados con el webservice de la versión de PrestaShop que está instalada en la tienda "
                 "online.");
            ++out.errores;
          }
          step();
        }
      }
    }
  } catch (const std::exception& e) {
    // errores stays as it is here, so a caller has to look at this flag as well as at the count.
    out.exception = true;
    out.exceptionText = e.what();
  }
  // The deletion has its own try block, so a failure in it becomes a counted error and the
  // function still returns its result.
  if (creado) {
    try {
      pumpIf();
      const auto d = qv::core::EnviarXml(client, "DELETE", productUrl(*creado, "?"));
      if (d.statusCode == 200) {
        line("El producto " + *creado + " ha sido eliminado correctamente.");
      } else {
        ++out.errores;
        line("No se ha podido eliminar el producto " + *creado + ". Proceda a eliminarlo a mano.");
      }
    } catch (const std::exception&) {
      ++out.errores;
      line("No se ha podido eliminar el producto " + *creado + ". Proceda a eliminarlo a mano.");
    }
    step();
  }
  reset();
  line("Total errores: " + std::to_string(out.errores));
  return out;
}

}  // namespace qv::gui
