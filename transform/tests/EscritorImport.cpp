/*
 * Runs single shop-to-ERP imports on demand, either in the calling process or in a child process,
 * so that two writers can work on one company database at once. An order is a word and an
 * argument; the first class fetches or reads the XML element, hands it to the matching import and
 * turns the result or exception into one line of text. The second class forks a program and
 * exchanges such lines with it over two pipes. The writer's orders share one connection,
 * transaction, query and set of HTTP clients, so they must run one after another.
 */
#include "transform/tests/EscritorImport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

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

// The pipe protocol counts one line per answer. A message such as "a\nb" sent as it is would be
// read as two answers, and every later answer would be matched to the wrong order.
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
  // With nowait, a statement that meets a row locked by the other writer fails at once instead of
  // waiting for it.
  tr_.SetDefaultDatabase(&db_);
  // The import form's transaction.
  tr_.SetParams({"read_committed", "rec_version", "nowait"});
  query_ = std::make_unique<qv::db::TIBQuery>(&db_, &tr_);
  settings_.Replace(std::make_shared<qv::IniFile>(ini));
  // Replaced here and not in the initialiser list because this client is built from the settings,
  // which are loaded just above.
  net_ = qv::core::CrearClienteRetado(settings_);
}

TEscritorImport::~TEscritorImport() {
  // The query was built on pointers to the transaction and the database, so it goes first, then
  // whatever an import left open is undone, then the connection closes.
  query_.reset();
  if (tr_.InTransaction()) tr_.Rollback();
  db_.Close();
}

std::string TEscritorImport::Ejecutar(const std::string& orden) {
  std::istringstream in(orden);
  // Extraction stops at blanks, so a file path containing a space would be cut at it.
  std::string tipo, dato;
  in >> tipo >> dato;
  const qv::core::ShopContext tienda{settings_, "QuiventaTest/1.0", get_, del_, net_, {}};
  const qv::core::ShopSettings s = qv::core::ShopSettings::Read(settings_);
  // The element as the form asks the shop for it.
  const auto pedir = [&](const std::string& recurso) {
    qv::core::PrepararClienteGet(get_, s, "QuiventaTest/1.0");
    const qv::http::HttpResponse r =
        qv::core::EnviarGet(get_, qv::core::ShopUrl(s, "/api/" + recurso + "/" + dato, "/?ws_key="));
    // The throw lands in the catch below: a 404 is answered as "error: la tienda responde 404".
    if (r.statusCode != 200) throw qv::Exception("la tienda responde " + std::to_string(r.statusCode));
    return qv::core::LeerRespuestaXml(r.body);
  };
  try {
    if (tipo == "producto") {
      const qv::XmlDocument doc = pedir("products");
      TArticuloCargado a;
      ImportarProductoXML(doc.DocumentElement().FindNode("product"), *query_, get_, a.articulo, tienda);
      // An article without a brand has a null Marca; the answer then ends in a blank after the
      // code.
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
      // An order of the shop by its id, as the panel asks for it, or one of a file.
      const bool id = !dato.empty() && dato.find_first_not_of("0123456789") == std::string::npos;
      // "pedido 12" is asked of the shop, while "pedido 12.xml" has a character that is no digit
      // and is opened as a file.
      const qv::XmlDocument doc = id ? pedir("orders") : qv::core::LeerRespuestaXml(Leer(dato));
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

TProcesoEscritor::TProcesoEscritor(const std::vector<std::string>& args) {
  int entrada[2], salida[2];
  // Close-on-exec drops the child's spare pipe ends at execv, while the dup2 copies on 0 and 1
  // stay open. Otherwise the child would hold the write end of its own input and never see it end.
  if (::pipe2(entrada, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(salida, O_CLOEXEC) != 0) {
    ::close(entrada[0]);
    ::close(entrada[1]);
    throw std::runtime_error("pipe");
  }
  // execv wants writable char pointers; argv points into these copies, so they must stay unchanged
  // until the fork.
  std::vector<std::string> copia = args;
  std::vector<char*> argv;
  for (auto& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::dup2(entrada[0], 0);
    ::dup2(salida[1], 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(entrada[0]);
  ::close(salida[1]);
  // Each stream takes over its descriptor, so the destructor's fclose is what closes the pipe.
  escribir_ = ::fdopen(entrada[1], "w");
  leer_ = ::fdopen(salida[0], "r");
}

// Closing the child's input ends its reading loop. It then gets up to 500 waits of 20 ms, about 10
// seconds, before it is killed.
TProcesoEscritor::~TProcesoEscritor() {
  if (escribir_) std::fclose(escribir_);
  if (leer_) std::fclose(leer_);
  int estado = 0;
  // Its input closed, it ends; it is not waited for long.
  for (int i = 0; i < 500 && ::waitpid(pid_, &estado, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Zero means still running. If the loop already reaped the child, waitpid returns -1 here and no
  // signal is sent.
  if (::waitpid(pid_, &estado, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &estado, 0);
  }
}

// Returns without waiting for the outcome, so the caller can run its own import meanwhile. Without
// the flush the order could stay in the stream's buffer while both sides wait.
void TProcesoEscritor::Enviar(const std::string& orden) {
  std::fputs((orden + "\n").c_str(), escribir_);
  std::fflush(escribir_);
}

// Blocks until the child writes a line or its output closes, as it does when execv fails. The
// child program writes "listo" once connected, so that line precedes the outcomes.
std::string TProcesoEscritor::Linea() {
  char buf[8192];
  if (!std::fgets(buf, sizeof buf, leer_)) return "error: el segundo proceso ha terminado";
  std::string r(buf);
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
  return r;
}

}  // namespace qv::transform::test
