// The export run of the export form and its per-type exports: products,
// attribute groups and values, combinations and specific prices, with the
// link-table writers that record every new shop id.
#include <QApplication>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "business/catalogue/Propiedad.h"
#include "business/commercial/OfertaDto.h"
#include "core/ElementReads.h"
#include "core/ImagesCleanup.h"
#include "core/Lookups.h"
#include "core/StockUpdates.h"
#include "gui/export/ExportForm.h"
#include "platform/http/Url.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ArticuloCargado.h"
#include "transform/CombinacionXml.h"
#include "transform/PrecioOfertaXml.h"
#include "transform/ProductoXml.h"
#include "transform/PropiedadXml.h"
#include "transform/TransformContext.h"

namespace qv::gui {

namespace {

// Settings section in which the run looks up its two switches, "Eliminar Imagenes" and
// "Automatizar valores".
constexpr const char* kSeccion = "PrestaShop";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Runs the pending window events in the middle of the export so that the memo and the bar repaint.
// User input is delivered too, so other slots of the form can run before this returns; the run
// therefore works on a copy of the rows and bExportarClick tests ocupado_.
void Procesar() { QApplication::processEvents(); }

// The id of a reply as a whole number; raises for anything else.
int32_t IdEntero(const std::string& id) {
  // Receives how many characters stoll consumed, which is what exposes trailing text: for "12abc"
  // it becomes 3 while the size is 5, so the text is refused. An empty text makes stoll throw and
  // ends in the same EConvertError.
  size_t usado = 0;
  try {
    const long long v = std::stoll(id, &usado);
    // The value is parsed in 64 bits and checked before narrowing, so 3000000000 raises instead of
    // wrapping into a negative id.
    if (usado == id.size() && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
  } catch (const std::exception&) {
  }
  throw qv::EConvertError("'" + id + "' no es un valor entero válido");
}

// Loads a new statement into a query that may still be open from the previous one: it is closed
// first, then each string becomes one line of SQL. Parameters have to be bound after this call,
// because they belong to the new text.
void Sentencia(qv::db::TIBQuery& q, std::initializer_list<const char*> lineas) {
  q.Close();
  q.SQL().Clear();
  for (const char* l : lineas) q.SQL().Add(l);
}

// Commits when a transaction is active and does nothing otherwise, so it can follow a plain
// look-up as well as a write. Callers copy the fields they need out of the query before calling
// it.
void Confirmar(qv::db::TIBTransaction& tr) {
  if (tr.InTransaction()) tr.Commit();
}

// The ids of the elements of a shop list reply (display=full) that
// `acepta` takes; none when the shop refused the list.
std::vector<std::string> IdsEnLista(const qv::http::HttpResponse& r, const char* lista,
                                    const std::function<bool(const qv::XmlNode&)>& acepta) {
  // An empty result makes the callers go on to create the element, so a reply other than 200 and a
  // list without a match lead to the same path.
  std::vector<std::string> ids;
  if (r.statusCode != 200) return ids;
  const qv::XmlDocument doc = qv::core::LeerRespuestaXml(r.body);
  // Children that are not elements, such as white space between tags, are skipped. The filter in
  // the request only narrows the list; `acepta` takes the final decision on each element.
  for (qv::XmlNode e : doc.DocumentElement().FindNode(lista).ChildNodes())
    if (e.NodeType() == qv::XmlNodeType::Element && acepta(e)) ids.push_back(qv::Trim(e.FindNode("id").Text()));
  return ids;
}

// The shop ids of a combination's attribute values, in any order.
std::vector<std::string> ValoresCombinacion(const qv::XmlNode& combinacion) {
  std::vector<std::string> ids;
  for (qv::XmlNode v : combinacion.FindNode("associations").FindNode("product_option_values").ChildNodes())
    if (v.NodeType() == qv::XmlNodeType::Element) ids.push_back(qv::Trim(v.FindNode("id").Text()));
  // Sorting makes two combinations comparable with == whatever order the shop lists their values
  // in. The order is that of text, so both {"9","10"} and {"10","9"} become {"10","9"}; that is
  // enough because both sides of the comparison pass through here.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Whether the statement (with :ID and the ERP keys `claves` sets) finds
// another ERP element linked to the shop id.
bool EnlazadoAOtro(qv::db::TIBQuery& q, qv::db::TIBTransaction& tr, const char* sql, const std::string& id,
                   const std::function<void(qv::db::TIBQuery&)>& claves) {
  // The statements passed in exclude the element's own keys with <>, so a row that already links
  // this same element to the id does not count as another. An id that is not a whole number raises
  // in IdEntero before the query is opened.
  Sentencia(q, {sql});
  q.ParamByName("ID").SetInteger(IdEntero(id));
  claves(q);
  q.Open();
  const bool otro = !q.IsEmpty();
  q.Close();
  Confirmar(tr);
  return otro;
}

// Closes the pending state that EnlazarCombinacion writes as 'N'. It must be called after the
// stock has been accepted, since a row marked 'S' too early would no longer say that something is
// still to be sent.
void MarcarCombinacionSincronizada(qv::db::TIBQuery& q, qv::db::TIBTransaction& tr, const std::string& id) {
  Sentencia(q, {"UPDATE PS_COMBINACION SET PS_SINC='S' WHERE ID_COMBINACION=:combinacion"});
  q.ParamByName("combinacion").SetInteger(IdEntero(id));
  q.ExecSQL();
  Confirmar(tr);
}

// A reply document naming a shop id, as the link writers read a creation's.
qv::XmlDocument RespuestaCon(const std::string& elemento, const std::string& id) {
  // Lets an element found in the shop take the same route as one just created: for "product" and
  // 15 the id sits under prestashop, then product, then id, which is the path IdRespuesta walks.
  return qv::XmlDocument::FromXml("<prestashop><" + elemento + "><id>" + qv::core::ShopId(id) + "</id></" + elemento +
                                  "></prestashop>");
}

}  // namespace

// --- Helpers --------------------------------------------------------------------

qv::core::ShopSettings TFPrestaShopExportacion::Ajustes() const {
  // The stored settings are the base, and the address, key and timeout held by the form replace
  // theirs, so requests go to the shop the form is working with even if the stored values differ.
  qv::core::ShopSettings s = qv::core::ShopSettings::Read(*entorno_.settings);
  s.url = url_;
  s.key = key_;
  s.timeoutSeconds = timeout_;
  return s;
}

// `parteClave` must fit the path: "?ws_key=" when the path has no query yet, "&ws_key=" when it
// already carries one such as "?display=full". The settings are read again on each call.
std::string TFPrestaShopExportacion::Url(const std::string& ruta, const char* parteClave) const {
  return qv::core::ShopUrl(Ajustes(), ruta, parteClave);
}

// Builds a fresh context on each call. Its log function captures `this`, so a context must not be
// kept beyond the life of the form.
qv::core::ShopContext TFPrestaShopExportacion::Tienda() {
  // What the shop operations log as a failure or a warning (a refused
  // stock, a check that could not ask the shop) the user reads in the
  // memo too.
  qv::core::ShopLogWriter log = [this](uint8_t nivel, bool usuario, const std::string& categoria,
                                       const std::string& origen, const std::string& mensaje) {
    if (entorno_.log) entorno_.log(nivel, usuario, categoria, origen, mensaje);
    // Lower numbers are more serious: this code logs errors with 0, a refused price with 1 and a
    // success with 3. The comparison therefore lets warnings and anything worse through to the
    // memo and keeps the rest in the log.
    if (nivel <= qv::core::kLogWarning) MostrarInfo(Q(mensaje));
  };
  // The user agent of the environment wins when it is set; the form's own one is the fallback.
  return qv::core::ShopContext{*entorno_.settings,
                               entorno_.userAgentModulo.empty() ? userAgent_ : entorno_.userAgentModulo,
                               idHttp_,
                               idHttp1_,
                               net_,
                               std::move(log)};
}

// Finds a field by its position in camposCorrida_, which fits each row because
// ExportarFilasMarcadas copied the values in that same order. An unknown field or a row out of
// range, including the -1 that actual_ holds after a run, gives an empty string, so a misspelt
// name shows up as an empty value and not as an error.
QString TFPrestaShopExportacion::ValorCorrida(int fila, const QString& campo) const {
  const qsizetype i = camposCorrida_.indexOf(campo);
  if (i < 0 || fila < 0 || fila >= static_cast<int>(corrida_.size())) return {};
  return corrida_[static_cast<size_t>(fila)].at(i);
}

// Reads the current row from the copy during a run and from the grid outside one, with actual_ as
// the index in both cases. The export methods take their keys through here, so they depend on
// actual_ standing on the row being sent.
QString TFPrestaShopExportacion::Fila(const char* campo) const {
  const QString c = QString::fromLatin1(campo);
  return corriendo_ ? ValorCorrida(actual_, c) : filas_.Valor(actual_, c);
}

// Common path of the requests made in this code: the client is prepared again before each one, and
// the caller judges the status code, since a refused request comes back as a normal reply.
qv::http::HttpResponse TFPrestaShopExportacion::Enviar(const char* metodo, const std::string& url,
                                                       const std::string& cuerpo) {
  qv::core::PrepararClienteRetado(net_, userAgent_);
  qv::http::HttpResponse r = qv::core::EnviarXml(net_, metodo, url, cuerpo);
  // The method is wrapped in a string_view because != on two char pointers would compare
  // addresses, not text. Replies to POST and PUT lose a leading tab before they reach the XML
  // reader; GET replies are passed on as received.
  if (std::string_view(metodo) != "GET") r.body = std::string(qv::core::SinTabuladorInicial(r.body));
  return r;
}

// Turns a filled document into the request body. The nodes are handles, so removing the empty
// associations changes the caller's document as well, and the generator must have run before this.
std::string TFPrestaShopExportacion::Cuerpo(const qv::XmlNode& root, unsigned tipoDebug) {
  // No association placeholder of the blank schema reaches the shop.
  for (qv::XmlNode n : root.ChildNodes())
    if (n.NodeType() == qv::XmlNodeType::Element) qv::transform::QuitarAsociacionesVacias(n);
  // The declaration is added by hand because only the root node is serialised. The same text is
  // stored as a debug file before it is returned, so the file shows what is about to be sent.
  const std::string cuerpo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root.Xml();
  qv::core::GuardarFicheroDebug(Tienda(), entorno_.carpetaDatos, cuerpo, tipoDebug);
  return cuerpo;
}

// Follows root, element, id, and returns the text as it stands without checking it. The conversion
// to a number, where there is one, happens later in IdEntero.
std::string TFPrestaShopExportacion::IdRespuesta(const qv::XmlDocument& respuesta, const std::string& elemento) {
  return respuesta.DocumentElement().FindNode(elemento).FindNode("id").Text();
}

// The log function of the environment is optional, hence the test before the call.
void TFPrestaShopExportacion::Log(uint8_t nivel, const std::string& texto) {
  if (entorno_.log) entorno_.log(nivel, true, "Sistema", "-", texto);
}

void TFPrestaShopExportacion::MemoYLog(uint8_t nivel, const std::string& texto) {
  MostrarInfo(Q(texto));
  Log(nivel, texto);
}

// Moves the bar one step and never past its maximum. A run of three rows starts the bar at 1, so
// the steps give 2, 3 and again 3. The five per-type exports call it after their try block, so a
// failed row counts as well.
void TFPrestaShopExportacion::Avanzar() { pbCarga_->setValue(std::min(pbCarga_->maximum(), pbCarga_->value() + 1)); }

// Reads the pending orders the first time a row needs them and keeps them for the rest of the run,
// so a run that only creates elements does not ask for them. The reference stays valid until
// pendientes_ is reset, which ExportarSeleccionados does at both ends of a run. Both transactions
// are ended because the reading uses two queries.
qv::core::TPedidosPendientes& TFPrestaShopExportacion::Pendientes() {
  if (!pendientes_) {
    pendientes_ = qv::core::TPedidosPendientes::Leer(Tienda(), *q_, *qPedidos_);
    if (tr_->InTransaction()) tr_->Commit();
    if (trLecturas_->InTransaction()) trLecturas_->Commit();
  }
  return *pendientes_;
}

// Says whether the product may be overwritten now; on false ExportarProducto reports
// unsynchronised orders and leaves the shop's product and its stock alone.
bool TFPrestaShopExportacion::ProductoListo(const std::string& idProducto) {
  const bool listo = qv::core::ProductoListoParaActualizar(Tienda(), Pendientes(), idProducto);
  if (tr_->InTransaction()) tr_->Commit();  // the refresh's PS_PEDIDO look-ups
  return listo;
}

// The same gate as ProductoListo, for a variant. ExportarCombinacion asks it only when the variant
// already has a link row, as a variant about to be created has no shop id to look for.
bool TFPrestaShopExportacion::CombinacionLista(const std::string& idCombinacion) {
  const bool lista = qv::core::CombinacionListaParaActualizar(Tienda(), Pendientes(), idCombinacion);
  if (tr_->InTransaction()) tr_->Commit();
  return lista;
}

// Reads the stock at the moment of sending, not from the copied row, which may be old after a long
// run. Without a variant the key -1 takes the place of the DESGLOSE_ value.
float TFPrestaShopExportacion::StockAhora(bool variante) {
  const float stock = qv::core::LeerStockErp(*q1_, FilaS("ARTICULO_"), variante ? IdEntero(FilaS("DESGLOSE_")) : -1,
                                             stockExportar_ == 1, almacen_);
  // The read is committed at once so that tr1_ is not left open during the stock request that
  // follows. Of a product stock of 7.9 the shop receives 7, and of -2.5 it receives -2, because
  // trunc cuts towards zero; a variant keeps its decimals.
  Confirmar(*tr1_);
  // A product's stock goes whole, as its grid shows it.
  return variante ? stock : std::trunc(stock);
}

// Gate before creating something that hangs from a product. It returns true on a 200 alone; a
// missing id, a 404 and any other status each write their own message and return false, upon which
// the callers stop without touching the link row, so the element can be sent by a later export.
bool TFPrestaShopExportacion::ProductoEnTienda(const std::string& idProducto, const std::string& elemento,
                                               const std::string& articulo, bool enlazado) {
  // `elemento` names a linked element that the shop no longer has, or an
  // unlinked one about to be created for the product.
  const std::string pendiente = "queda pendiente hasta que el artículo " + articulo + " vuelva a estar en PrestaShop.";
  // Tested before the request because a path without an id would address the whole product
  // collection instead of one product.
  if (idProducto.empty()) {
    MemoYLog(0, elemento + (enlazado ? " ya no existe en PrestaShop y el" : " no se envía: el") + " artículo " +
                    articulo + " no está enlazado a un producto: queda pendiente.");
    return false;
  }
  const qv::http::HttpResponse r = Enviar("GET", Url("/api/products/" + qv::core::ShopId(idProducto), "/?ws_key="));
  if (r.statusCode == 200) return true;
  if (r.statusCode == 404)
    MemoYLog(0, elemento +
                    (enlazado ? " ya no existe en PrestaShop y su producto " + idProducto + " tampoco: "
                              : " no se envía: su producto " + idProducto + " ya no existe en PrestaShop; ") +
                    pendiente);
  else
    MemoYLog(0, elemento + (enlazado ? " ya no existe en PrestaShop y no" : " no se envía: no") +
                    " se ha podido comprobar su producto " + idProducto + " (" + std::to_string(r.statusCode) +
                    "): " + r.body);
  return false;
}

namespace {
// Gathers what the XML generators need to know about the run. `tienda` is stored as a bare
// pointer, so the context it points to must outlive the result; the product exports pass one and
// the others pass null.
qv::transform::TContextoTransform Contexto(const qv::core::SettingsHolder& s, int32_t decimales, bool iva,
                                           const qv::core::ShopContext* tienda) {
  qv::transform::TContextoTransform ctx{s};
  ctx.decimales = decimales;
  ctx.ivaIncluidoConfig = iva;
  ctx.tienda = tienda;
  return ctx;
}
}  // namespace

// --- Run ------------------------------------------------------------------------

void TFPrestaShopExportacion::bExportarClick() {
  // Procesar delivers clicks during a run, so a second press can arrive here while the first call
  // is still on the stack.
  if (ocupado_) return;  // a load or another run is going on
  Ocupacion ocupado(*this);
  ExportarSeleccionados();
}

// Drives a whole run: one blank template is fetched for the chosen type, the marked rows are
// exported from copies of it, and the list is loaded again. Errors of a single row are handled
// inside its export method, so what reaches the handlers here ends the run.
void TFPrestaShopExportacion::ExportarSeleccionados() {
  if (url_.empty() || key_.empty() || tipo_ == kTipoNinguno) return;
  // The orders are read anew for each run; a list kept from an earlier one could miss orders
  // placed since then.
  pendientes_.reset();
  try {
    const std::string url = Url("/api/" + RecursoTipo(tipo_) + "?schema=blank", "&ws_key=");
    MostrarInfo(Q(qv::core::TextoEnviandoPeticion(url)));
    // Failures of the request and of the run itself are caught by the inner handlers, the timeout
    // first because the general handler would take it too. The outer handler is left with what is
    // raised outside this block, such as while the address is built, or by the inner handlers
    // themselves.
    try {
      const qv::http::HttpResponse r = Enviar("GET", url);
      if (r.statusCode != 200) {
        MostrarInfo(Q(qv::core::TextoErrorEstado(r.statusCode, r.body)));
        pbCarga_->setValue(0);
        return;
      }
      MostrarInfo(QStringLiteral("Plantilla para insertar elementos recibida correctamente."));
      const qv::XmlDocument plantilla = qv::core::LeerRespuestaXml(r.body);
      // Taken before the rows are exported because the generator of new products receives the
      // shop's version as an argument.
      versionTienda_ = r.headers.Get("PSWS-Version");
      ExportarFilasMarcadas(plantilla);
      // By now ExportarFilasMarcadas has dropped its copy of the rows, so Fila reads the grid
      // again while and after the list is loaded.
      CargarElementos();
      if (filas_.FilasVisibles() > 0) grid_->setCurrentIndex(filas_.index(0, 0));
      pbCarga_->setValue(0);
    } catch (const qv::http::EHttpReadTimeout& e) {
      MostrarInfo(Q(qv::core::TextoTiempoSuperado(e.what())));
      pbCarga_->setValue(0);
    } catch (const std::exception& e) {
      MostrarInfo(Q(qv::core::TextoExcepcionPeticion(e.what())));
      pbCarga_->setValue(0);
    }
  } catch (const std::exception& e) {
    MostrarInfo(Q(qv::core::TextoExcepcionFuera(e.what())));
    pbCarga_->setValue(0);
  }
  pendientes_.reset();
}

// Counts by filtering: the grid is left showing the marked rows only, and the count is what
// remains visible. This is more than a query, as ExportarFilasMarcadas walks the visible rows
// right after it and relies on that filter.
int TFPrestaShopExportacion::ContarElementosMarcados() {
  FiltroExportacion f = filas_.Filtro();
  f.soloMarcados = true;
  filas_.AplicarFiltro(f);
  return filas_.FilasVisibles();
}

// Counts rows and not distinct subfamilies: three articles of one subfamily without a category add
// 3. The run only asks whether the result is above zero.
int TFPrestaShopExportacion::ContarSubfamiliasSinCategoria() {
  // The marked rows of the run, or of the grid outside one.
  std::vector<std::string> subfamilias;
  if (corriendo_) {
    for (int r = 0; r < static_cast<int>(corrida_.size()); ++r)
      subfamilias.push_back(ValorCorrida(r, QStringLiteral("SUBFAMILIA_")).toStdString());
  } else {
    for (int r = 0; r < filas_.FilasVisibles(); ++r)
      if (filas_.Valor(r, QStringLiteral("EXPORTAR")) == QLatin1String("S"))
        subfamilias.push_back(filas_.Valor(r, QStringLiteral("SUBFAMILIA_")).toStdString());
  }
  int sin = 0;
  for (const std::string& subfamilia : subfamilias) {
    // One look-up per row; a subfamily without any row in PS_CATEGORIA is the one that counts.
    Sentencia(*q1_, {"SELECT ID_CATEGORIA FROM PS_CATEGORIA WHERE SUBFAMILIA_ = :SUBFAMILIA_"});
    q1_->ParamByName("SUBFAMILIA_").SetString(subfamilia);
    q1_->Open();
    if (q1_->IsEmpty()) ++sin;
    q1_->Close();
  }
  if (tr1_->InTransaction()) tr1_->Commit();
  return sin;
}

// Copies the marked rows, then exports them one by one with actual_ as the cursor that Fila reads.
// The copy is needed because Procesar lets the user sort, filter or unmark the grid in the
// meantime.
void TFPrestaShopExportacion::ExportarFilasMarcadas(const qv::XmlDocument& plantilla) {
  pbCarga_->setValue(0);
  const int marcados = ContarElementosMarcados();
  // The run works on the marked rows as they stand now, whatever the grid
  // shows while it goes on.
  std::vector<QStringList> filas;
  for (int r = 0; r < filas_.FilasVisibles(); ++r) {
    if (filas_.Valor(r, QStringLiteral("EXPORTAR")) != QLatin1String("S")) continue;
    QStringList valores;
    // The values follow the order of Campos(), which is stored in camposCorrida_ below;
    // ValorCorrida relies on the two orders being equal.
    for (const QString& campo : filas_.Campos()) valores << filas_.Valor(r, campo);
    filas.push_back(std::move(valores));
  }
  // Its destructor ends the run state on every way out: the normal end, the user answering No and
  // an exception. Without it Fila would go on reading the old copy once the run is over.
  struct Corrida {
    TFPrestaShopExportacion& f;
    ~Corrida() {
      f.corriendo_ = false;
      f.corrida_.clear();
      f.actual_ = -1;
    }
  } corrida{*this};
  camposCorrida_ = filas_.Campos();
  corrida_ = std::move(filas);
  // Set once the rows and their field names are in place, because from here on Fila and
  // ContarSubfamiliasSinCategoria read the copy.
  corriendo_ = true;
  actual_ = 0;
  // With no marked rows the maximum would be 0, and a QProgressBar whose minimum and maximum are
  // both 0 shows a busy animation instead of a position; hence at least 1.
  pbCarga_->setMaximum(std::max(1, marcados));
  pbCarga_->setValue(marcados > 0 ? 1 : 0);
  // Asked after the copy is active so that the count looks at the rows about to be sent. The
  // look-ups are made only for products with the subfamily option on, and No is the default
  // answer; nothing has been sent to the shop at this point.
  if (tipo_ == kTipoProductos && subfamiliaAsociada_ && ContarSubfamiliasSinCategoria() > 0 &&
      Preguntar(windowTitle(),
                QStringLiteral("Existen productos que no tienen asociada la subfamilia con una categoría en "
                               "PrestaShop. Está seguro de continuar?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  for (actual_ = 0; actual_ < static_cast<int>(corrida_.size()); ++actual_) {
    Procesar();
    // Each row gets its own copy of the template, since the generators write into the document
    // they are given. A shared one would carry the values of one row into the next.
    qv::XmlDocument copia = qv::XmlDocument::FromXml(plantilla.DocumentElement().Xml());
    const qv::XmlNode root = copia.DocumentElement();
    switch (tipo_) {
      case kTipoProductos: ExportarProducto(root); break;
      case kTipoPropiedades: ExportarPropiedad(root); break;
      case kTipoValores: ExportarValorPropiedad(root); break;
      case kTipoCombinaciones: ExportarCombinacion(root); break;
      case kTipoPrecios: ExportarPrecioEspecifico(root); break;
      default: break;
    }
    Procesar();
  }
  toggleExportar_ = false;
  pbCarga_->setValue(std::min(pbCarga_->maximum(), marcados));
}

// --- Products -------------------------------------------------------------------

void TFPrestaShopExportacion::ExportarProducto(const qv::XmlNode& root) {
  // Chooses between update and creation by the link state. 'N' is what the link writer leaves
  // until product, stock and pictures have gone out, so such a row already has a shop product and
  // is updated; any other value goes through InsertarProducto, which first looks for an existing
  // product.
  const std::string articulo = FilaS("ARTICULO_");
  try {
    if (Fila("PS_SINC") == QLatin1String("N")) {
      Sentencia(*q1_, {"SELECT ID_PRODUCT FROM PS_ARTICULO PSA WHERE PSA.ARTICULO_=:codproducto"});
      q1_->ParamByName("codproducto").SetString(articulo);
      q1_->Open();
      const std::string id = q1_->IsEmpty() ? std::string() : q1_->FieldByName("ID_PRODUCT").AsString();
      q1_->Close();
      Confirmar(*tr1_);
      if (!ProductoListo(id)) {
        MemoYLog(0, "El producto " + id + " (" + articulo +
                        ") no se ha podido actualizar debido a que existen pedidos no sincronizados entre "
                        "PrestaShop y el ERP que contienen dicho artículo.");
      } else {
        ActualizarProducto(id);
      }
    } else {
      qv::transform::TArticuloCargado a;
      a.Cargar(*q1_, articulo);
      // Kept in a local variable because Contexto stores only its address and the generator uses
      // it during the call below.
      const qv::core::ShopContext tienda = Tienda();
      qv::transform::GenerarXMLProducto(root, a.articulo, *q1_, false,
                                        Contexto(*entorno_.settings, entorno_.decimales, ivaIncluido_, &tienda),
                                        versionTienda_);
      if (tr1_->InTransaction()) tr1_->Commit();
      InsertarProducto(root);
    }
  } catch (const std::exception& e) {
    // The next row uses the same query and transaction, so what this row left half done is undone
    // here; otherwise the next commit would write it.
    if (tr1_->InTransaction()) tr1_->Rollback();
    MemoYLog(0, "Error al exportar el artículo " + articulo + ": " + e.what());
  }
  Avanzar();
}

// Creates the product of the current row, or adopts one the shop already has under the same
// reference. The blank template in `root` is sent only in the first case; an adopted product is
// updated from the document the shop returns for it.
void TFPrestaShopExportacion::InsertarProducto(const qv::XmlNode& root) {
  const std::string articulo = FilaS("ARTICULO_");
  // A product this article created before its link was written (a reply
  // lost, the panel ended) is linked and updated, not created twice: the
  // shop's product whose reference is the article code and that no other
  // article is linked to.
  const qv::http::HttpResponse lista =
      Enviar("GET", Url("/api/products?display=full&filter[reference]=[" + qv::http::UrlEncode(articulo) + "]",
                        "&ws_key="));
  for (const std::string& id : IdsEnLista(lista, "products", [&](const qv::XmlNode& p) {
         return p.FindNode("reference").Text() == articulo;
       })) {
    // A product that belongs to another article is passed over and the next candidate is tried, so
    // the first free one is adopted.
    if (EnlazadoAOtro(*q1_, *tr1_, "SELECT 1 FROM PS_ARTICULO WHERE ID_PRODUCT = :ID AND ARTICULO_ <> :ARTICULO", id,
                      [&](qv::db::TIBQuery& q) { q.ParamByName("ARTICULO").SetString(articulo); }))
      continue;
    MostrarInfo(Q("El producto " + articulo + " ya existe en PrestaShop con el ID " + id + ": se enlaza y se actualiza."));
    // The link has to be written before the update: EnviarProducto finds the article of the
    // pictures through the shop id, and MarcarProductoSincronizado updates the row by that same
    // id.
    GuardarProductoEnlazado("product", RespuestaCon("product", id), articulo);
    ActualizarProducto(id);
    return;
  }

  const std::string cuerpo = Cuerpo(root, qv::core::kDebugProducto);
  const qv::http::HttpResponse r = Enviar("POST", Url("/api/products", "?ws_key="), cuerpo);
  if (r.statusCode != 201) {
    MemoYLog(0, "El producto " + articulo + " no se ha insertado correctamente en PrestaShop: " +
                    std::to_string(r.statusCode) + " - " + r.body);
    return;
  }
  const qv::XmlDocument respuesta = qv::core::LeerRespuestaXml(r.body);
  const std::string id = IdRespuesta(respuesta, "product");
  // The link goes first, still pending: a product left in the shop without
  // it would be created again by the next export, and one whose stock or
  // pictures did not go out is sent again by it.
  try {
    GuardarProductoEnlazado("product", respuesta, articulo);
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    // The error is raised again with the new id in its text, because at this point the product
    // exists in the shop and the ERP holds no record of it. ExportarProducto catches it and
    // reports it.
    throw qv::Exception("el producto se ha creado en PrestaShop con el ID " + id +
                        " pero no se ha podido enlazar: " + e.what());
  }
  // Stock and pictures are tried independently of each other, and a failure in the pictures is
  // caught here. The link row keeps its 'N' unless both succeeded, so the next export takes the
  // update path for this product.
  const bool stock = qv::core::ActualizarStockProducto(Tienda(), id, StockAhora(false));
  bool imagenes = false;
  try {
    imagenes = ExportarImagenesArticulo(articulo);
  } catch (const std::exception&) {
    MostrarInfo(Q("Error al exportar las imágenes del artículo " + articulo + " (ID " + id + " en PrestaShop)"));
  }
  if (stock && imagenes) MarcarProductoSincronizado(id);
}

void TFPrestaShopExportacion::ActualizarProducto(const std::string& id) {
  // The stock goes out whatever became of the update; the link row is
  // marked synchronised only once the product, its pictures and its stock
  // went out.
  const bool enviado = EnviarProducto(id);
  // Called on its own line and not inside the condition below, where && would skip the stock
  // whenever the product itself had failed.
  const bool stock = qv::core::ActualizarStockProducto(Tienda(), id, StockAhora(false));
  if (enviado && stock) MarcarProductoSincronizado(id);
}

// Updates the product by read, change and write, then sends its pictures and, if so configured,
// clears the deleted ones. It returns true only when the whole chain succeeded. Errors are turned
// into false and not raised, so ActualizarProducto still sends the stock.
bool TFPrestaShopExportacion::EnviarProducto(const std::string& id) {
  bool eliminar = false;
  // Without available settings, or without the entry, the clean-up of pictures stays off; any
  // value other than 0 turns it on.
  if (auto ini = entorno_.settings->Get()) eliminar = ini->ReadInteger(kSeccion, "Eliminar Imagenes", 0) != 0;
  Procesar();
  try {
    const std::string url = Url("/api/products/" + qv::core::ShopId(id), "/?ws_key=");
    const qv::http::HttpResponse r = Enviar("GET", url);
    if (r.statusCode != 200) {
      MemoYLog(0, "Error recibiendo la plantilla XML para modificar el artículo " + id + "(" +
                      std::to_string(r.statusCode) + "): " + r.body);
      return false;
    }
    // The document the shop returned is the base of the update. A PUT carries the whole resource,
    // so what the generator does not touch goes back with the value the shop had.
    qv::XmlDocument doc = qv::core::LeerRespuestaXml(r.body);
    {
      qv::transform::TArticuloCargado a;
      a.Cargar(*q1_, FilaS("ARTICULO_"));
      const qv::core::ShopContext tienda = Tienda();
      qv::transform::GenerarXMLProducto(doc.DocumentElement(), a.articulo, *q1_, true,
                                        Contexto(*entorno_.settings, entorno_.decimales, ivaIncluido_, &tienda));
      if (tr1_->InTransaction()) tr1_->Commit();
    }
    const qv::http::HttpResponse p = Enviar("PUT", url, Cuerpo(doc.DocumentElement(), qv::core::kDebugProducto));
    if (p.statusCode != 200) {
      MemoYLog(0, "Error actualizando el artículo " + id + " (Error " + std::to_string(p.statusCode) + "): " + p.body);
      return false;
    }
    // A picture that may have to go again keeps the product pending.
    bool imagenes = false;
    try {
      // The article is found through the link row of the shop id, not through the current grid
      // row, so that row must exist by now.
      const std::string articulo = qv::core::ObtenerArticuloDeProducto(*q1_, id);
      q1_->Close();
      Confirmar(*tr1_);
      imagenes = ExportarImagenesArticulo(articulo);
    } catch (const std::exception& e) {
      if (tr1_->InTransaction()) tr1_->Rollback();
      MemoYLog(0, "Error al exportar las imágenes del artículo " + id + ": " + e.what());
    }
    // A clean-up that failed half-way (an image deleted, the product's new
    // cover not set, a link not dropped) keeps the product pending too, so
    // that its next export ends it.
    bool limpias = true;
    // The clean-up runs after the pictures have been sent, and even when sending them failed. It
    // works with two transactions, q1_'s and the one for reads, so both are committed or rolled
    // back together.
    if (eliminar) {
      try {
        const std::string articulo = qv::core::ObtenerArticuloDeProducto(*q1_, id);
        q1_->Close();
        qv::core::EliminarImagenesBorradas(Tienda(), *q1_, *trLecturas_, articulo);
        Confirmar(*tr1_);
        if (trLecturas_->InTransaction()) trLecturas_->Commit();
      } catch (const std::exception& e) {
        if (tr1_->InTransaction()) tr1_->Rollback();
        if (trLecturas_->InTransaction()) trLecturas_->Rollback();
        MemoYLog(0, "Error comprobando las imágenes del artículo " + id + ": " + e.what());
        limpias = false;
      }
    }
    return imagenes && limpias;
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    const std::string texto = "Error actualizando el artículo " + FilaS("NOMBRE") + ": " + e.what() + " en la URL " +
                              url_ + "/api/products/" + id;
    Log(0, texto);
    MostrarInfo(Q(texto));
    return false;
  }
}

// Turns the pending state of the link row into 'S'. An error here is shown but not raised: the
// product is already in the shop, and a row left on 'N' merely makes the next export send it
// again.
void TFPrestaShopExportacion::MarcarProductoSincronizado(const std::string& id) {
  try {
    Sentencia(*q1_, {"UPDATE PS_ARTICULO SET PS_SINC=:sincronizado WHERE ID_PRODUCT=:codproducto"});
    q1_->ParamByName("sincronizado").SetString("S");
    q1_->ParamByName("codproducto").SetInteger(IdEntero(id));
    q1_->ExecSQL();
    Confirmar(*tr1_);
    MostrarInfo(Q("El producto " + id + " ha sido sincronizado correctamente con PrestaShop."));
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    MostrarInfo(QStringLiteral("Excepción: ") + QString::fromUtf8(e.what()));
  }
}

// --- Attribute groups and values ---------------------------------------------------

void TFPrestaShopExportacion::ExportarPropiedad(const qv::XmlNode& root) {
  // Updates the attribute group when the property is linked and creates it otherwise or when the
  // shop has lost it. Other failures are reported and leave the link as it is. The values that
  // have no link yet may follow at the end.
  const std::string propiedad = FilaS("PROPIEDAD_");
  try {
    bool automatizar = false;
    // Only the value 1 turns on the export of the values along with their property; a missing
    // entry counts as 0.
    if (auto ini = entorno_.settings->Get()) automatizar = ini->ReadInteger(kSeccion, "Automatizar valores", 0) == 1;
    qv::business::TPropiedad p;
    p.SetCodigo(propiedad);
    p.Consulta(q1_.get());
    // A property whose link row holds an id is updated in its group, never
    // created a second time.
    Sentencia(*q1_, {"SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_=:codPropiedad AND "
                     "ID_PRODUCT_OPTION IS NOT NULL"});
    q1_->ParamByName("codPropiedad").SetString(propiedad);
    q1_->Open();
    const std::string id = q1_->IsEmpty() ? std::string() : q1_->FieldByName("ID_PRODUCT_OPTION").AsString();
    q1_->Close();
    Confirmar(*tr1_);
    const qv::transform::TContextoTransform ctx =
        Contexto(*entorno_.settings, entorno_.decimales, ivaIncluido_, nullptr);
    bool crear = id.empty();
    if (!crear) {
      const std::string url = Url("/api/product_options/" + qv::core::ShopId(id), "/?ws_key=");
      const qv::http::HttpResponse r = Enviar("GET", url);
      // The stale id has to be cleared and committed before the creation, because Enlazar fills in
      // an id only while the column is empty. With the old id in place, the new group would be
      // created and never linked.
      if (r.statusCode == 404) {
        // The group is gone from the shop: the property is linked anew.
        Sentencia(*q1_, {"UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION=NULL WHERE PROPIEDAD_=:codPropiedad"});
        q1_->ParamByName("codPropiedad").SetString(propiedad);
        q1_->ExecSQL();
        Confirmar(*tr1_);
        MostrarInfo(Q("El grupo de atributos " + id + " ya no existe en PrestaShop: se crea de nuevo."));
        crear = true;
      } else if (r.statusCode != 200) {
        MostrarInfo(Q("Error recibiendo la plantilla XML para modificar la propiedad " + id + "(" +
                      std::to_string(r.statusCode) + "): " + r.body));
      } else {
        qv::XmlDocument doc = qv::core::LeerRespuestaXml(r.body);
        qv::transform::GenerarXMLPropiedad(doc.DocumentElement(), p, ctx, true);
        const qv::http::HttpResponse u =
            Enviar("PUT", url, Cuerpo(doc.DocumentElement(), qv::core::kDebugOpcionProducto));
        if (u.statusCode == 200) {
          // An updated group is marked here, while a created one gets its 'S' from
          // GuardarPropiedadEnlazada together with the id.
          Sentencia(*q1_, {"UPDATE PS_PROPIEDAD SET PS_SINC='S' WHERE PROPIEDAD_=:codPropiedad"});
          q1_->ParamByName("codPropiedad").SetString(propiedad);
          q1_->ExecSQL();
          Confirmar(*tr1_);
          MostrarInfo(Q("Propiedad " + id + " actualizada y sincronizada correctamente con PrestaShop."));
        } else {
          MostrarInfo(Q("Error al actualizar la propiedad " + id + " (" + std::to_string(u.statusCode) +
                        "): " + u.body));
        }
      }
    }
    if (crear) {
      // The blank template is filled only for a creation; the update above works on the document
      // the shop returned.
      qv::transform::GenerarXMLPropiedad(root, p, ctx);
      InsertarPropiedad(root);
    }
    // Runs whatever became of the group's own request. The query behind it joins PS_PROPIEDAD, so
    // a property without a link row yields no values.
    if (automatizar) ExportarValoresPropiedad(propiedad);
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    MemoYLog(0, "Error al exportar la propiedad " + propiedad + ": " + e.what());
  }
  Avanzar();
}

// Expects `root` to be filled already, since the name to look for is read from it. A group that is
// found is linked as it stands, without sending it the ERP's data.
void TFPrestaShopExportacion::InsertarPropiedad(const qv::XmlNode& root) {
  // A group of that name that no other property is linked to is linked
  // instead of created a second time.
  const std::string propiedad = FilaS("PROPIEDAD_");
  const std::string idioma = Ajustes().idLang;
  const std::string nombre = qv::core::LeerValorNodoIdioma(idioma, "name", root.FindNode("product_option"));
  // Without a name in the configured language there is nothing to compare, so the search is
  // skipped and the group is created.
  if (!nombre.empty()) {
    const qv::http::HttpResponse lista = Enviar(
        "GET", Url("/api/product_options?display=full&filter[name]=[" + qv::http::UrlEncode(nombre) + "]", "&ws_key="));
    for (const std::string& id : IdsEnLista(lista, "product_options", [&](const qv::XmlNode& g) {
           return qv::core::LeerValorNodoIdioma(idioma, "name", g) == nombre;
         })) {
      if (EnlazadoAOtro(*q1_, *tr1_,
                        "SELECT 1 FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = :ID AND PROPIEDAD_ <> :PROPIEDAD", id,
                        [&](qv::db::TIBQuery& q) { q.ParamByName("PROPIEDAD").SetString(propiedad); }))
        continue;
      MostrarInfo(Q("La propiedad " + propiedad + " ya existe en PrestaShop con el ID " + id + ": se enlaza."));
      GuardarPropiedadEnlazada("product_option", RespuestaCon("product_option", id), propiedad);
      return;
    }
  }
  const qv::http::HttpResponse r = Enviar("POST", Url("/api/product_options?schema=blank", "&ws_key="),
                                          Cuerpo(root, qv::core::kDebugOpcionProducto));
  if (r.statusCode == 201)
    GuardarPropiedadEnlazada("product_option", qv::core::LeerRespuestaXml(r.body), FilaS("PROPIEDAD_"));
  else
    MostrarInfo(Q("Error al añadir la propiedad: (" + std::to_string(r.statusCode) + "): " + r.body));
}

// Sends the values of a property that have no row in PS_VALOR_PROP. It fetches a template of its
// own, because the one of the run describes groups and not values.
void TFPrestaShopExportacion::ExportarValoresPropiedad(const std::string& propiedad) {
  try {
    const std::string url = Url("/api/product_option_values?schema=blank", "&ws_key=");
    MostrarInfo(Q(qv::core::TextoEnviandoPeticion(url)));
    const qv::http::HttpResponse r = Enviar("GET", url);
    if (r.statusCode != 200) {
      MostrarInfo(Q(qv::core::TextoErrorEstado(r.body)));
      return;
    }
    MostrarInfo(QStringLiteral("Plantilla para insertar elementos recibida correctamente."));
    const qv::XmlDocument plantilla = qv::core::LeerRespuestaXml(r.body);
    Sentencia(*q1_, {"SELECT VP.*,PSP.ID_PRODUCT_OPTION FROM VALOR_PROP VP",
                     "INNER JOIN PS_PROPIEDAD PSP ON PSP.PROPIEDAD_=VP.PROPIEDAD_", "WHERE VP.PROPIEDAD_ = :PROPIEDAD",
                     "AND VP.VALOR NOT IN (SELECT VALOR FROM PS_VALOR_PROP PSP WHERE PSP.PROPIEDAD_= :PROPIEDAD)"});
    q1_->ParamByName("PROPIEDAD").SetString(propiedad);
    q1_->Open();
    // The values are copied out before any is sent, because q1_ is used again below by Consulta
    // and by the generator, and a reused query would lose its place in the result.
    std::vector<std::pair<std::string, std::string>> valores;
    for (q1_->First(); !q1_->Eof(); q1_->Next())
      valores.emplace_back(q1_->FieldByName("VALOR").AsString(), q1_->FieldByName("DESCRIPCION").AsString());
    q1_->Close();
    qv::business::TPropiedad p;
    p.SetCodigo(propiedad);
    p.Consulta(q1_.get());
    const qv::transform::TContextoTransform ctx =
        Contexto(*entorno_.settings, entorno_.decimales, ivaIncluido_, nullptr);
    for (const auto& [valor, descripcion] : valores) {
      qv::XmlDocument copia = qv::XmlDocument::FromXml(plantilla.DocumentElement().Xml());
      qv::business::TValorPropiedad v;
      // The value points to the property without owning it, so `p` must live as long as the loop
      // does.
      v.Propiedad = &p;
      v.SetValor(valor);
      v.SetDescripcion(descripcion);
      qv::transform::GenerarXMLValorPropiedad(copia.DocumentElement(), v, *q1_, ctx);
      InsertarValorPropiedad(copia.DocumentElement(), propiedad, valor);
      Procesar();
    }
  } catch (const std::exception& e) {
    // An error ends the loop at the value that raised it. The values not reached still have no
    // link row, so the next export of the property selects them again. The error stays here and
    // does not make the property itself fail.
    if (tr1_->InTransaction()) tr1_->Rollback();
    MostrarInfo(Q("Error al exportar los valores de propiedad de la propiedad " + propiedad + ": " + e.what()));
  }
}

// Exports the single value of the current row, with the template of the run. The property is
// loaded first because the generator reaches it through the value's pointer.
void TFPrestaShopExportacion::ExportarValorPropiedad(const qv::XmlNode& root) {
  const std::string propiedad = FilaS("PROPIEDAD_"), valor = FilaS("VALOR");
  try {
    qv::business::TPropiedad p;
    p.Limpiar();
    p.SetCodigo(propiedad);
    p.Consulta(q1_.get());
    qv::business::TValorPropiedad v;
    v.Propiedad = &p;
    v.SetValor(valor);
    v.SetDescripcion(FilaS("DESCRIPCION"));
    qv::transform::GenerarXMLValorPropiedad(root, v, *q1_,
                                            Contexto(*entorno_.settings, entorno_.decimales, ivaIncluido_, nullptr));
    InsertarValorPropiedad(root, propiedad, valor);
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    MemoYLog(0, "Error al exportar el valor de propiedad " + valor + ": " + e.what());
  }
  Avanzar();
}

// Used both for a single row and for the values sent along with a property, hence the keys as
// arguments and not read from the row. `root` must be filled already: the name and the group to
// search in are taken from it.
void TFPrestaShopExportacion::InsertarValorPropiedad(const qv::XmlNode& root, const std::string& propiedad,
                                                     const std::string& valor) {
  // A value of that name in the group that no other ERP value is linked to
  // is linked instead of created a second time.
  const qv::XmlNode elemento = root.FindNode("product_option_value");
  const std::string idioma = Ajustes().idLang;
  const std::string nombre = qv::core::LeerValorNodoIdioma(idioma, "name", elemento);
  // The same name may exist in several groups: "Rojo" in group 3 says nothing about "Rojo" in
  // group 5. The search is therefore limited to the value's own group, and without a group id it
  // is skipped.
  const std::string grupo = qv::Trim(elemento.FindNode("id_attribute_group").Text());
  if (!nombre.empty() && !grupo.empty()) {
    const qv::http::HttpResponse lista =
        Enviar("GET", Url("/api/product_option_values?display=full&filter[id_attribute_group]=[" +
                              qv::core::ShopId(grupo) + "]",
                          "&ws_key="));
    for (const std::string& id : IdsEnLista(lista, "product_option_values", [&](const qv::XmlNode& v) {
           return qv::core::LeerValorNodoIdioma(idioma, "name", v) == nombre;
         })) {
      // A value is identified by property and text together, so a row counts as another one as
      // soon as either of them differs. This check and the link writer of the values use q_ and
      // tr_, not the q1_ of the generator.
      if (EnlazadoAOtro(*q_, *tr_,
                        "SELECT 1 FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = :ID AND "
                        "(PROPIEDAD_ <> :PROPIEDAD OR VALOR <> :VALOR)",
                        id, [&](qv::db::TIBQuery& q) {
                          q.ParamByName("PROPIEDAD").SetString(propiedad);
                          q.ParamByName("VALOR").SetString(valor);
                        }))
        continue;
      MostrarInfo(Q("El valor " + valor + " de la propiedad " + propiedad + " ya existe en PrestaShop con el ID " + id +
                    ": se enlaza."));
      GuardarValorPropiedadEnlazado("product_option_value", RespuestaCon("product_option_value", id), propiedad, valor);
      return;
    }
  }
  const qv::http::HttpResponse r = Enviar("POST", Url("/api/product_option_values?schema=blank", "&ws_key="),
                                          Cuerpo(root, qv::core::kDebugValorOpcion));
  if (r.statusCode == 201)
    GuardarValorPropiedadEnlazado("product_option_value", qv::core::LeerRespuestaXml(r.body), propiedad, valor);
  else
    MostrarInfo(Q("Error al insertar valor de propiedad (" + std::to_string(r.statusCode) + ") :" + valor));
}

// --- Combinations ------------------------------------------------------------------

void TFPrestaShopExportacion::ExportarCombinacion(const qv::XmlNode& root) {
  const std::string articulo = FilaS("ARTICULO_"), desglose = FilaS("DESGLOSE_");
  try {
    // A negative result means that the variant has no link yet and is created; any other value is
    // the shop id to update.
    const int32_t id = qv::core::ObtenerIdCombinacion(*q1_, IdEntero(desglose), articulo);
    q1_->Close();
    Confirmar(*tr1_);
    if (id < 0) {
      InsertarCombinacion(root);
    } else if (CombinacionLista(std::to_string(id))) {
      // The blank template goes along because the update falls back to a creation when the shop no
      // longer has the combination.
      ActualizarCombinacion(std::to_string(id), root);
    } else {
      MemoYLog(0, "La combinación " + std::to_string(id) +
                      " no se ha podido actualizar debido a que existen pedidos no sincronizados entre PrestaShop "
                      "y el ERP que contienen dicha combinación.");
    }
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    MemoYLog(0, "Error al exportar el desglose " + desglose + " del artículo " + articulo + ": " + e.what());
  }
  Avanzar();
}

// `productoVisto` is true when the caller has just confirmed that the product exists in the shop,
// which saves a second request and a second message.
void TFPrestaShopExportacion::InsertarCombinacion(const qv::XmlNode& root, bool productoVisto) {
  const std::string articulo = FilaS("ARTICULO_"), desglose = FilaS("DESGLOSE_");
  {
    qv::transform::TArticuloCargado a;
    a.Cargar(*q1_, articulo);
    // The document is generated before the product is checked because the product's shop id is
    // read from the result.
    qv::transform::GenerarXMLCombinacion(root, *q1_, a.articulo, IdEntero(desglose), false,
                                         Contexto(*entorno_.settings, entorno_.decimales, ivaIncluido_, nullptr));
    if (tr1_->InTransaction()) tr1_->Commit();
  }
  // The shop takes a combination for a product it deleted (and keeps it
  // where nobody sees it): the variant waits until its article is in the
  // shop again.
  if (!productoVisto &&
      !ProductoEnTienda(qv::Trim(root.FindNode("combination").FindNode("id_product").Text()),
                        "El desglose " + desglose + " del artículo " + articulo, articulo, false))
    return;
  // A combination this variant created before its link was written is
  // linked and updated, not created twice: the combination of the linked
  // product with the same attribute values that no other variant is linked to.
  const qv::XmlNode nueva = root.FindNode("combination");
  const std::string producto = qv::Trim(nueva.FindNode("id_product").Text());
  if (!producto.empty()) {
    const std::vector<std::string> valores = ValoresCombinacion(nueva);
    const qv::http::HttpResponse lista = Enviar(
        "GET", Url("/api/combinations?display=full&filter[id_product]=[" + qv::core::ShopId(producto) + "]", "&ws_key="));
    for (const std::string& id : IdsEnLista(lista, "combinations", [&](const qv::XmlNode& c) {
           // Both lists come sorted from ValoresCombinacion, so the combinations match when they
           // hold the same values, neither more nor fewer.
           return ValoresCombinacion(c) == valores;
         })) {
      if (EnlazadoAOtro(*q1_, *tr1_,
                        "SELECT 1 FROM PS_COMBINACION WHERE ID_COMBINACION = :ID AND "
                        "(ARTICULO_ <> :ARTICULO OR DESGLOSE_ <> :DESGLOSE)",
                        id, [&](qv::db::TIBQuery& q) {
                          q.ParamByName("ARTICULO").SetString(articulo);
                          q.ParamByName("DESGLOSE").SetInteger(IdEntero(desglose));
                        }))
        continue;
      MostrarInfo(Q("El desglose " + desglose + " del artículo " + articulo + " ya existe en PrestaShop con el ID " +
                    id + ": se enlaza y se actualiza."));
      // Linked as pending before the update, so if the update fails the next export finds the link
      // and goes straight to updating this combination.
      EnlazarCombinacion(id, articulo, desglose);
      ActualizarCombinacion(id, root);
      return;
    }
  }
  const qv::http::HttpResponse r = Enviar("POST", Url("/api/combinations?schema=blank", "&ws_key="),
                                          Cuerpo(root, qv::core::kDebugCombinacion));
  if (r.statusCode == 201)
    GuardarCombinacionEnlazada("combination", qv::core::LeerRespuestaXml(r.body), articulo, desglose);
  else
    MostrarInfo(Q("Error insertando el desglose " + desglose + " del artículo " + articulo + ": " + r.body));
}

// Updates a combination from the document the shop returns for it and then sends its stock;
// `plantilla` serves only when it has to be created again. A refused request is reported and
// leaves the row pending, while an exception is raised again for ExportarCombinacion.
void TFPrestaShopExportacion::ActualizarCombinacion(const std::string& id, const qv::XmlNode& plantilla) {
  try {
    const std::string url = Url("/api/combinations/" + qv::core::ShopId(id), "/?ws_key=");
    const qv::http::HttpResponse r = Enviar("GET", url);
    if (r.statusCode == 404) {
      // The shop deleted it: the variant goes to the shop as a new
      // combination of its product, unless the product went too (a
      // product's combinations go with it).
      const std::string producto = qv::core::ObtenerIdProducto(*q1_, FilaS("ARTICULO_"));
      q1_->Close();
      Confirmar(*tr1_);
      // The link row is left alone when the product is missing, so the variant is tried again once
      // its article is back in the shop.
      if (!ProductoEnTienda(producto, "La combinación " + id, FilaS("ARTICULO_"))) return;
      MostrarInfo(Q("La combinación " + id + " ya no existe en PrestaShop: se crea de nuevo."));
      // The product has just been seen, hence the true. The new id replaces the old one in the
      // link row, since EnlazarCombinacion overwrites the row of the same article and variant.
      InsertarCombinacion(plantilla, true);
      return;
    }
    if (r.statusCode != 200) {
      MostrarInfo(Q("Error recibiendo la plantilla XML para añadir el valor a la combinación " + id + ": " + r.body));
      return;
    }
    qv::XmlDocument doc = qv::core::LeerRespuestaXml(r.body);
    {
      qv::transform::TArticuloCargado a;
      a.Cargar(*q1_, FilaS("ARTICULO_"));
      qv::transform::GenerarXMLCombinacion(doc.DocumentElement(), *q1_, a.articulo, IdEntero(FilaS("DESGLOSE_")),
                                           true, Contexto(*entorno_.settings, entorno_.decimales, ivaIncluido_, nullptr));
      if (tr1_->InTransaction()) tr1_->Commit();
    }
    const qv::http::HttpResponse p = Enviar("PUT", url, Cuerpo(doc.DocumentElement(), qv::core::kDebugCombinacion));
    if (p.statusCode != 200) {
      MemoYLog(0, "Error al actualizaar la combinación " + id + ": " + p.body);
      return;
    }
    // Without an accepted stock the method stops before the mark, although the combination itself
    // has already been updated.
    if (!qv::core::ActualizarStock(Tienda(), id, StockAhora(true))) return;  // still pending
    MarcarCombinacionSincronizada(*q1_, *tr1_, id);
    MemoYLog(3, "Combinacion " + id + " actualizada y sincronizada correctamente.");
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    // The text gains the shop id here and the article and variant in ExportarCombinacion, so the
    // final message names both sides of the link.
    throw qv::Exception("Error al actualizar la combinación " + id + ": " + e.what());
  }
}

// --- Specific prices -----------------------------------------------------------------

void TFPrestaShopExportacion::ExportarPrecioEspecifico(const qv::XmlNode& root) {
  // Prepares the price of one offer for one article. Here the row's field is called ARTICULO,
  // without the underscore of the other types; a wrong name would be read as an empty text by
  // Fila.
  const std::string oferta = FilaS("OFERTA_");
  try {
    const int32_t numero = IdEntero(oferta);
    const int32_t id = qv::core::ObtenerIdPrecioEspecifico(*q1_, numero, FilaS("ARTICULO"));
    q1_->Close();
    qv::business::TOfertaDto o;
    o.SetCodigo(numero);
    o.Consulta(q1_.get());
    // Unlike the other types, a price is built from the blank template even when it already
    // exists, so the later PUT sends what the generator wrote and nothing read back from the shop.
    qv::transform::GenerarXMLPrecioEspecifico(root, *q1_, o, FilaS("ARTICULO"),
                                              Contexto(*entorno_.settings, entorno_.decimales, ivaIncluido_, nullptr));
    if (tr1_->InTransaction()) tr1_->Commit();
    EnviarPrecioEspecifico(root, id);
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    MemoYLog(0, "Error al exportar la oferta: " + oferta + ": " + e.what());
  }
  Avanzar();
}

// Creates the price when `id` is negative and updates it otherwise, falling back to a creation on
// a 404. The three requests share `r`, so the reply is handled once at the end.
void TFPrestaShopExportacion::EnviarPrecioEspecifico(const qv::XmlNode& root, int32_t id) {
  qv::http::HttpResponse r;
  if (id < 0) {
    // The shop takes a specific price for a product it deleted: the offer
    // waits until its article is in the shop again.
    if (!ProductoEnTienda(qv::Trim(root.FindNode("specific_price").FindNode("id_product").Text()),
                          "El precio específico de la oferta " + FilaS("OFERTA_") + " para el artículo " +
                              FilaS("ARTICULO"),
                          FilaS("ARTICULO"), false))
      return;
    r = Enviar("POST", Url("/api/specific_prices?schema=blank", "&ws_key="),
               Cuerpo(root, qv::core::kDebugPrecioEspecifico));
  } else {
    r = Enviar("PUT", Url("/api/specific_prices/" + qv::core::ShopId(id), "?ws_key="),
               Cuerpo(root, qv::core::kDebugPrecioEspecifico));
    if (r.statusCode == 404) {
      // The shop no longer has it: sent as new, unless its product went
      // too (a product's specific prices go with it).
      if (!ProductoEnTienda(qv::Trim(root.FindNode("specific_price").FindNode("id_product").Text()),
                            "El precio específico " + std::to_string(id), FilaS("ARTICULO")))
        return;
      MostrarInfo(Q("El precio específico " + std::to_string(id) + " ya no existe en PrestaShop: se crea de nuevo."));
      // The document was prepared for an update, so its id is emptied before it is sent as a new
      // price; the shop assigns the new one, which is read from the reply.
      root.FindNode("specific_price").FindNode("id").SetText("");
      r = Enviar("POST", Url("/api/specific_prices?schema=blank", "&ws_key="),
                 Cuerpo(root, qv::core::kDebugPrecioEspecifico));
    }
  }
  // 201 answers a creation and 200 an update; in both cases the link row is written, which for an
  // update also renews its 'S'.
  if (r.statusCode == 201 || r.statusCode == 200) {
    GuardarPrecioEspecificoEnlazado(qv::core::LeerRespuestaXml(r.body), IdEntero(FilaS("OFERTA_")), FilaS("ARTICULO"));
  } else if (r.body.find("Unable to save resource") != std::string::npos) {
    // This refusal is recognised by the text of the reply and reported with level 1, not as an
    // error, and the link row is not touched.
    MemoYLog(1,
             "No es posible exportar el precio específico ya que el producto en PrestaShop tiene un precio específico "
             "las mismas fechas de validez.");
  } else {
    MemoYLog(0, "Error al insertar el precio específico: " + r.body);
  }
}

// --- Link-table writers -------------------------------------------------------------

namespace {

// A link row that is looked up first: inserted when missing, given the id
// while its id column is empty, left alone when it holds one. Every
// statement carries the ERP keys through `claves`; the id travels as :ID.
struct EnlaceBuscado {
  // Lines of the three statements. They must use the same parameter names for the ERP keys,
  // because one function binds the keys for whichever statement is loaded.
  std::vector<const char*> buscar, insertar, actualizar;
  // Has to be among the columns `buscar` returns, since its being null decides whether the row
  // still needs an id.
  const char* columnaId;
  // The callers capture their arguments by reference, so the structure is meant to be used within
  // the call that builds it and not stored.
  std::function<void(qv::db::TIBQuery&)> claves;
  // The id is appended directly to these texts, which is why they end in a space.
  std::string textoInsertado, textoActualizado;
};

// The memo line written, empty when nothing was.
std::string Enlazar(qv::db::TIBQuery& q, qv::db::TIBTransaction& tr, const EnlaceBuscado& e, const std::string& id) {
  const auto preparar = [&](const std::vector<const char*>& lineas) {
    q.Close();
    q.SQL().Clear();
    for (const char* l : lineas) q.SQL().Add(l);
    e.claves(q);
  };
  preparar(e.buscar);
  q.Open();
  const bool hay = !q.IsEmpty();
  // The column is read only when there is a row to read it from.
  const bool sinId = hay && q.FieldByName(e.columnaId).IsNull();
  q.Close();
  std::string memo;
  // Three cases: no row inserts one, a row with an empty id is updated, and a row that already
  // holds an id is left unchanged, with an empty memo as the result. To link an element anew
  // through here its old id must be cleared first, as ExportarPropiedad does.
  if (!hay || sinId) {
    preparar(hay ? e.actualizar : e.insertar);
    q.ParamByName("ID").SetInteger(IdEntero(id));
    q.ExecSQL();
    memo = (hay ? e.textoActualizado : e.textoInsertado) + id;
  }
  // Reached also when nothing was written, to end the transaction the look-up opened.
  Confirmar(tr);
  return memo;
}

}  // namespace

void TFPrestaShopExportacion::GuardarProductoEnlazado(const std::string& elemento, const qv::XmlDocument& respuesta,
                                                      const std::string& articulo) {
  const std::string memo = Enlazar(
      *q1_, *tr1_,
      {{"SELECT * FROM PS_ARTICULO PSA where PSA.ARTICULO_=:codProducto"},
       // Pending until its stock and pictures went out (MarcarProductoSincronizado).
       {"INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (:ID,:codProducto,'S','N')"},
       {"UPDATE PS_ARTICULO SET ID_PRODUCT=:ID, ENLAZADO='S', PS_SINC='N'", "WHERE ARTICULO_=:codProducto"},
       "ID_PRODUCT",
       [&](qv::db::TIBQuery& q) { q.ParamByName("codProducto").SetString(articulo); },
       "Producto enlazado a PrestaShop, con el ID ",
       "Producto actualizado en la tabla de enlace a PrestaShop, con el ID "},
      IdRespuesta(respuesta, elemento));
  if (!memo.empty()) MostrarInfo(Q(memo));
}

// The group is marked 'S' together with its id because nothing else of it remains to be sent,
// unlike a product, whose stock and pictures are still to come.
void TFPrestaShopExportacion::GuardarPropiedadEnlazada(const std::string& elemento, const qv::XmlDocument& respuesta,
                                                       const std::string& propiedad) {
  const std::string memo = Enlazar(
      *q1_, *tr1_,
      {{"SELECT * FROM PS_PROPIEDAD PSP WHERE PSP.PROPIEDAD_=:codPropiedad"},
       {"INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_,PS_SINC) VALUES (:ID,:codPropiedad,'S')"},
       {"UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION=:ID,PS_SINC='S'", "WHERE PROPIEDAD_=:codPropiedad"},
       "ID_PRODUCT_OPTION",
       [&](qv::db::TIBQuery& q) { q.ParamByName("codPropiedad").SetString(propiedad); },
       "Propiedad enlazada a PrestaShop, con el ID ",
       "Propiedad actualizada en la tabla de enlace a PrestaShop, con el ID "},
      IdRespuesta(respuesta, elemento));
  if (!memo.empty()) MostrarInfo(Q(memo));
}

// The link row is found by property and value together. These statements write no PS_SINC: the
// existence of the row is what makes ExportarValoresPropiedad leave the value out.
void TFPrestaShopExportacion::GuardarValorPropiedadEnlazado(const std::string& elemento,
                                                            const qv::XmlDocument& respuesta,
                                                            const std::string& propiedad, const std::string& valor) {
  const std::string memo = Enlazar(
      *q_, *tr_,
      {{"SELECT * FROM PS_VALOR_PROP PVP WHERE PVP.PROPIEDAD_=:nomPropiedad and PVP.VALOR=:codValorPropiedad"},
       {"INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES "
        "(:ID,:nomPropiedad,:codValorPropiedad)"},
       {"UPDATE PS_VALOR_PROP SET ID_PRODUCT_OPTION_VALUE=:ID",
        " WHERE PROPIEDAD_ = :nomPropiedad AND VALOR = :codValorPropiedad"},
       "ID_PRODUCT_OPTION_VALUE",
       [&](qv::db::TIBQuery& q) {
         q.ParamByName("nomPropiedad").SetString(propiedad);
         q.ParamByName("codValorPropiedad").SetString(valor);
       },
       "Valor de propiedad enlazada, con el ID ",
       "Valor de propiedad actualizada en la tabla de enlace a PrestaShop, con el ID "},
      IdRespuesta(respuesta, elemento));
  if (!memo.empty()) MostrarInfo(Q(memo));
}

// Writes the row whether or not it exists and replaces an id it already holds, which Enlazar would
// not do. The creation after a 404 needs this, because the row still carries the id of the deleted
// combination. The state goes back to 'N' until the stock has been sent.
void TFPrestaShopExportacion::EnlazarCombinacion(const std::string& id, const std::string& articulo,
                                                 const std::string& desglose) {
  Sentencia(*q1_, {"UPDATE OR INSERT INTO PS_COMBINACION (ID_COMBINACION, ARTICULO_, DESGLOSE_,PS_SINC) VALUES "
                   "(:id,:articulo,:desglose,'N')",
                   "MATCHING(ARTICULO_,DESGLOSE_)"});
  q1_->ParamByName("id").SetString(id);
  q1_->ParamByName("articulo").SetString(articulo);
  q1_->ParamByName("desglose").SetString(desglose);
  q1_->ExecSQL();
  MostrarInfo(Q("Combinación enlazada a PrestaShop, con el ID " + id));
  Confirmar(*tr1_);
}

// Links a combination just created and sends its stock. Errors are shown and not raised, as the
// combination is already in the shop; if the link was written before the failure, the row stays
// pending and the next export updates it.
void TFPrestaShopExportacion::GuardarCombinacionEnlazada(const std::string& elemento, const qv::XmlDocument& respuesta,
                                                         const std::string& articulo, const std::string& desglose) {
  try {
    // Linked at once and still pending: marked synchronised only once its
    // stock went out, so that an export ended in between sends it again.
    const std::string id = IdRespuesta(respuesta, elemento);
    EnlazarCombinacion(id, articulo, desglose);
    if (qv::core::ActualizarStock(Tienda(), id, StockAhora(true))) MarcarCombinacionSincronizada(*q1_, *tr1_, id);
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    MostrarInfo(QStringLiteral("Error al añadir la combinación a la tabla de enlace: ") + QString::fromUtf8(e.what()));
  }
}

// Keeps one row per offer and article: a renewed price replaces the old id instead of adding a
// row. It is marked 'S' at once, since a price has no stock or pictures to send after it.
void TFPrestaShopExportacion::GuardarPrecioEspecificoEnlazado(const qv::XmlDocument& respuesta, int32_t oferta,
                                                              const std::string& articulo) {
  const std::string id = IdRespuesta(respuesta, "specific_price");
  Sentencia(*q1_, {"UPDATE OR INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_,ARTICULO_,PS_SINC) VALUES "
                   "(:ID,:OFERTA_,:ARTICULO_,'S')",
                   "MATCHING(OFERTA_,ARTICULO_)"});
  q1_->ParamByName("ID").SetString(id);
  q1_->ParamByName("OFERTA_").SetInteger(oferta);
  q1_->ParamByName("ARTICULO_").SetString(articulo);
  q1_->ExecSQL();
  MostrarInfo(Q("Precio específico enlazado correctamente a PrestaShop, con el ID " + id));
  Confirmar(*tr1_);
}

}  // namespace qv::gui
