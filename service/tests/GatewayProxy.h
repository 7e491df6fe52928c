// A reverse proxy of the tests' own, put in front of the shop stand-in as a
// gateway stands in front of a real shop: every request goes on to the shop
// and the shop's reply comes back, except where a test has the gateway
// answer with a page of its own (an HTML page without the webservice's
// headers): after it has handed an image upload to the shop, which took
// it (a gateway's 502, 503 or 504 while the shop worked), or in place of
// the shop for an image list (the gateway's own 404).
#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace qv::service::testing {

class PasarelaTienda {
 public:
  explicit PasarelaTienda(int puertoTienda) : puertoTienda_(puertoTienda) {
    const auto reenviar = [this](const httplib::Request& req, httplib::Response& res) { Atender(req, res); };
    servidor_.Get(".*", reenviar);
    servidor_.Post(".*", reenviar);
    servidor_.Put(".*", reenviar);
    servidor_.Delete(".*", reenviar);
    puerto_ = servidor_.bind_to_any_port("127.0.0.1");
    if (puerto_ <= 0) throw std::runtime_error("gateway: cannot listen");
    // Bound and listening already: a connection made now waits for the loop.
    hilo_ = std::thread([this] { servidor_.listen_after_bind(); });
  }
  ~PasarelaTienda() {
    servidor_.stop();
    hilo_.join();
  }
  PasarelaTienda(const PasarelaTienda&) = delete;
  PasarelaTienda& operator=(const PasarelaTienda&) = delete;

  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(puerto_); }

  // The next `veces` image uploads that the shop takes (its 200) reach the
  // caller as the gateway's `estado` page.
  void FallarTrasSubida(int estado, int veces) {
    std::lock_guard<std::mutex> l(m_);
    estadoSubida_ = estado;
    subidas_ = veces;
  }
  // The next `veces` GETs of an image list are answered by the gateway's
  // own 404 page; the shop is not asked.
  void ListaNoEncontrada(int veces) {
    std::lock_guard<std::mutex> l(m_);
    listas_ = veces;
  }
  // Answers the gateway gave in the shop's place.
  int Propias() const { return propias_; }

 private:
  static bool EsSubida(const httplib::Request& req) {
    return req.method == "POST" && req.path.rfind("/api/images/products/", 0) == 0;
  }
  static bool EsLista(const httplib::Request& req) {
    if (req.method != "GET" || req.path.rfind("/api/images/products/", 0) != 0) return false;
    return req.path.find('/', std::string("/api/images/products/").size()) == std::string::npos;
  }
  bool Tomar(int& veces) {
    std::lock_guard<std::mutex> l(m_);
    if (veces <= 0) return false;
    --veces;
    return true;
  }
  void Pagina(httplib::Response& res, int estado, const std::string& titulo) {
    ++propias_;
    res.status = estado;
    res.set_header("Server", "nginx");
    res.set_content("<html>\r\n<head><title>" + titulo + "</title></head>\r\n<body>\r\n<center><h1>" + titulo +
                        "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n",
                    "text/html");
  }

  void Atender(const httplib::Request& req, httplib::Response& res) {
    if (EsLista(req) && Tomar(listas_)) {
      Pagina(res, 404, "404 Not Found");
      return;
    }
    httplib::Client tienda("127.0.0.1", puertoTienda_);
    tienda.set_read_timeout(60, 0);
    httplib::Headers cabeceras;
    for (const auto& [nombre, valor] : req.headers) {
      if (nombre == "Host" || nombre == "Content-Length" || nombre == "Content-Type" || nombre == "Connection" ||
          nombre == "Transfer-Encoding" || nombre.rfind("REMOTE_", 0) == 0 || nombre.rfind("LOCAL_", 0) == 0)
        continue;
      cabeceras.emplace(nombre, valor);
    }
    const std::string tipo = req.get_header_value("Content-Type");
    httplib::Result r = [&] {
      if (req.method == "GET") return tienda.Get(req.target.c_str(), cabeceras);
      if (req.method == "DELETE") return tienda.Delete(req.target.c_str(), cabeceras);
      if (req.is_multipart_form_data()) {
        httplib::MultipartFormDataItems partes;
        for (const auto& [nombre, parte] : req.files)
          partes.push_back({parte.name, parte.content, parte.filename, parte.content_type});
        return tienda.Post(req.target.c_str(), cabeceras, partes);
      }
      if (req.method == "POST") return tienda.Post(req.target.c_str(), cabeceras, req.body, tipo.c_str());
      return tienda.Put(req.target.c_str(), cabeceras, req.body, tipo.c_str());
    }();
    if (!r) {
      Pagina(res, 502, "502 Bad Gateway");
      return;
    }
    if (EsSubida(req) && r->status == 200) {
      int estado = 0;
      {
        std::lock_guard<std::mutex> l(m_);
        if (subidas_ > 0) {
          --subidas_;
          estado = estadoSubida_;
        }
      }
      if (estado != 0) {
        Pagina(res, estado,
               estado == 502 ? "502 Bad Gateway" : estado == 503 ? "503 Service Temporarily Unavailable"
                                                                  : "504 Gateway Time-out");
        return;
      }
    }
    res.status = r->status;
    for (const auto& [nombre, valor] : r->headers)
      if (nombre != "Content-Length" && nombre != "Transfer-Encoding" && nombre != "Connection" &&
          nombre != "Content-Type")
        res.set_header(nombre.c_str(), valor);
    if (!r->body.empty() || r->has_header("Content-Type"))
      res.set_content(r->body, r->get_header_value("Content-Type").c_str());
  }

  const int puertoTienda_;
  httplib::Server servidor_;
  int puerto_ = 0;
  std::thread hilo_;
  std::mutex m_;
  int estadoSubida_ = 0, subidas_ = 0, listas_ = 0;
  std::atomic<int> propias_{0};
};

}  // namespace qv::service::testing
