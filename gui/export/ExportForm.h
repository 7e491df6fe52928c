// The export form: lists the ERP elements of one type (products, properties,
// property values, variants, offers) with their link and synchronisation
// state, lets the user mark, filter and sort them, and sends the marked ones
// to the shop: creating what is not linked yet, updating what is linked and
// pending, recording every new shop id in the link tables at once.
//
// Everything runs on the window's thread; long loops let pending events run,
// and while a load or a run is going on every command that could start
// another is disabled and refused (Ocupado()).
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PicturePosts.h"
#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "core/UpdateReadiness.h"
#include "gui/export/ExportGrid.h"
#include "gui/shell/GridForms.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"

namespace qv::gui {

// What the form needs of the panel: the company database, the settings,
// the log writer, the data folder (debug dumps), the layout file and the
// ERP's number of decimals. The main window fills it from the data module.
struct TEntornoExportacion {
  qv::db::TIBDatabase* db = nullptr;            // AlmacenDB
  const qv::core::SettingsHolder* settings = nullptr;
  qv::core::ShopLogWriter log;                  // EscribirLog
  std::string carpetaDatos;                     // where "Debug" lies
  std::string layoutFile;                       // Quiventa_Config.ini
  int32_t decimales = 2;
  std::string userAgentModulo;                  // the data module's user agent (stock requests)
};

// The entorno of the data module of this process.
TEntornoExportacion EntornoDelModulo();

class TFPrestaShopExportacion : public QDialog {
  Q_OBJECT
 public:
  TFPrestaShopExportacion(QWidget* owner, TEntornoExportacion entorno);
  ~TFPrestaShopExportacion() override;

  // --- controls ---
  QComboBox* cbTipoElemento() const { return cbTipo_; }
  QPushButton* bRefresh() const { return bRefresh_; }
  QCheckBox* cbMostrarEnlazados() const { return cbEnlazados_; }
  QLineEdit* edFiltro() const { return edFiltro_; }
  QComboBox* cbCampoFiltro() const { return cbCampoFiltro_; }
  QLineEdit* edRangoDesde() const { return edDesde_; }
  QLineEdit* edRangoHasta() const { return edHasta_; }
  QComboBox* cbCampoRango() const { return cbCampoRango_; }
  QPushButton* bBuscar() const { return bBuscar_; }
  QTableView* dbgPrestaShop() const { return grid_; }
  QPushButton* bExportar() const { return bExportar_; }
  QProgressBar* pbCarga() const { return pbCarga_; }
  QLabel* StatusBar1() const { return status_; }
  QPushButton* bMaximizarInfo() const { return bMaximizar_; }
  QPlainTextEdit* mInfo() const { return memo_; }
  QLabel* lbStock() const { return lbStock_; }
  QLabel* lbTarifa() const { return lbTarifaNombre_; }
  TFilasExportacion& ClientDataSet1() { return filas_; }

  int TipoElemento() const { return tipo_; }
  // Closes only when no run goes on and the pending marks allow it, and
  // keeps the type's layout.
  void done(int r) override;
  bool Ocupado() const { return ocupado_; }

  // The questions and error boxes of the form (tests answer them); a
  // question's default button is the one Enter presses (NoButton: the box
  // picks it).
  std::function<QMessageBox::StandardButton(const QString& titulo, const QString& texto,
                                            QMessageBox::StandardButtons botones,
                                            QMessageBox::StandardButton porDefecto)>
      Preguntar;
  std::function<void(const QString& texto)> MostrarError;

  // --- element grid ---
  // Chooses the type by index (-1 to 4) as the user picks it from the list.
  void ElegirTipo(int tipo);
  void CambiarTipoElemento();
  void CrearColumnas();
  void CargarElementos();
  void CrearDataSet();

  // --- grid interaction ---
  void MarcarElemento(int fila, const QString& campo);
  void CeldaPulsada(int fila, const QString& campo);     // dbgPrestaShopCellClick
  void TeclaEspacio(int fila, const QString& campo);     // dbgPrestaShopKeyUp with Space
  void TituloPulsado(const QString& campo);              // dbgPrestaShopTitleBtnClick
  void ColumnaMovida(int desde, int hasta);              // dbgPrestaShopColumnMoved
  void MarcarCambiosPendientes(bool pendientes);
  QMessageBox::StandardButton PreguntarGuardarCambios();
  void CargarCamposFiltro();
  QString ObtenerCampoColumna(const QString& titulo) const;
  void AplicarFiltro();
  void OrdenarPorCampo(const QString& campo);
  void GuardarConfiguracionGrid();
  void LeerConfiguracionGrid();
  void MostrarInfo(const QString& texto);
  void bMaximizarInfoClick();
  // Exports the visible rows to a file (kinds as ExportarModelo) and says so
  // in the memo.
  bool ExportarTabla(const QString& ruta, int tipo);
  void acExportExecute();

  // --- export run ---
  void bExportarClick();
  void ExportarSeleccionados();
  void ExportarFilasMarcadas(const qv::XmlDocument& plantilla);
  int ContarElementosMarcados();
  int ContarSubfamiliasSinCategoria();

  // --- link-table writers ---
  void GuardarProductoEnlazado(const std::string& elemento, const qv::XmlDocument& respuesta,
                               const std::string& articulo);
  void GuardarPropiedadEnlazada(const std::string& elemento, const qv::XmlDocument& respuesta,
                                const std::string& propiedad);
  void GuardarValorPropiedadEnlazado(const std::string& elemento, const qv::XmlDocument& respuesta,
                                     const std::string& propiedad, const std::string& valor);
  void GuardarCombinacionEnlazada(const std::string& elemento, const qv::XmlDocument& respuesta,
                                  const std::string& articulo, const std::string& desglose);
  void GuardarPrecioEspecificoEnlazado(const qv::XmlDocument& respuesta, int32_t oferta, const std::string& articulo);

  // --- images ---
  // False when a picture may have to go again (its post failed, its answer
  // was lost, the shop could not take it for now): its product is then not
  // marked synchronised.
  bool ExportarImagenesArticulo(const std::string& articulo);
  int32_t ObtenerImagenEnlazada(int32_t idProducto, const std::string& nombre);
  // The link row of the shop image taken from the picture file; false when
  // it could not be written (reported).
  bool GuardarImagenEnlazada(qv::core::TEnviosImagen& envios, int32_t idImagen, const std::string& ruta,
                             qv::TDateTime fecha);
  // Takes an uploaded image back out of the shop; false when it stays.
  bool EliminarImagenTienda(int32_t idProducto, int32_t idImagen);

  // The row the export run is on: its position among the marked rows the
  // run took when it began.
  int FilaActual() const { return actual_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // The busy state for the life of the object: commands off while a load or
  // a run goes on (nested ones leave it to the outermost).
  struct Ocupacion {
    explicit Ocupacion(TFPrestaShopExportacion& f) : form(f), antes(f.ocupado_) {
      form.ocupado_ = true;
      form.HabilitarComandos(false);
    }
    ~Ocupacion() {
      form.ocupado_ = antes;
      if (!antes) form.HabilitarComandos(true);
    }
    Ocupacion(const Ocupacion&) = delete;
    Ocupacion& operator=(const Ocupacion&) = delete;
    TFPrestaShopExportacion& form;
    bool antes;
  };
  void Construir();
  DisposicionGrid Disposicion() const;
  void HabilitarComandos(bool habilitados);
  // A field of the run's current row (outside a run, of the visible row).
  QString Fila(const char* campo) const;
  QString ValorCorrida(int fila, const QString& campo) const;
  std::string FilaS(const char* campo) const { return Fila(campo).toStdString(); }
  void Log(uint8_t nivel, const std::string& texto);
  void MemoYLog(uint8_t nivel, const std::string& texto);
  void Avanzar();
  qv::core::ShopContext Tienda();
  qv::core::ShopSettings Ajustes() const;
  std::string Url(const std::string& ruta, const char* parteClave) const;
  qv::http::HttpResponse Enviar(const char* metodo, const std::string& url, const std::string& cuerpo = {});
  std::string Cuerpo(const qv::XmlNode& root, unsigned tipoDebug);
  static std::string IdRespuesta(const qv::XmlDocument& respuesta, const std::string& elemento);
  // The pending shop orders of the run: one listing, then before each check
  // after the first the orders placed since, so that each check sees the
  // orders placed up to then.
  qv::core::TPedidosPendientes& Pendientes();
  bool ProductoListo(const std::string& idProducto);
  bool CombinacionLista(const std::string& idCombinacion);
  // The ERP's stock of the current row's article (or of its variant) read
  // now, as it goes to the shop; never the grid's, read when it loaded.
  float StockAhora(bool variante);
  // Whether the shop still has the product `idProducto` of the article
  // `articulo`, which a deleted `elemento` ("La combinación 7") belonged
  // to, or, not `enlazado`, which an unlinked `elemento` ("El desglose 2
  // del artículo A1") is about to be created for; when it has not (or
  // cannot say), the memo and the log say so and the element stays as it is.
  bool ProductoEnTienda(const std::string& idProducto, const std::string& elemento, const std::string& articulo,
                        bool enlazado = true);

  // per-type exports
  void ExportarProducto(const qv::XmlNode& root);
  void InsertarProducto(const qv::XmlNode& root);
  void ActualizarProducto(const std::string& id);
  // GET, PUT and pictures; whether the PUT was taken and every picture is in the shop
  bool EnviarProducto(const std::string& id);
  void MarcarProductoSincronizado(const std::string& id);
  void ExportarPropiedad(const qv::XmlNode& root);
  void InsertarPropiedad(const qv::XmlNode& root);
  void ExportarValoresPropiedad(const std::string& propiedad);
  void ExportarValorPropiedad(const qv::XmlNode& root);
  void InsertarValorPropiedad(const qv::XmlNode& root, const std::string& propiedad, const std::string& valor);
  void ExportarCombinacion(const qv::XmlNode& root);
  // `productoVisto`: the caller has just found the product in the shop.
  void InsertarCombinacion(const qv::XmlNode& root, bool productoVisto = false);
  void EnlazarCombinacion(const std::string& id, const std::string& articulo, const std::string& desglose);
  // `plantilla`: the row's blank template, for a combination the shop no
  // longer has and that goes to it anew.
  void ActualizarCombinacion(const std::string& id, const qv::XmlNode& plantilla);
  void ExportarPrecioEspecifico(const qv::XmlNode& root);
  void EnviarPrecioEspecifico(const qv::XmlNode& root, int32_t id);

  TEntornoExportacion entorno_;
  // settings taken when the form opens
  std::string url_, key_, userAgent_;
  int timeout_ = 30;
  bool subfamiliaAsociada_ = false, productosVisibles_ = false;
  int tarifa_ = 0, stockExportar_ = -1;
  std::string almacen_;
  bool ivaIncluido_ = false;
  std::string versionTienda_;  // the shop's PSWS-Version, from the run's template

  // database
  std::unique_ptr<qv::db::TIBTransaction> tr1_, tr_, trLecturas_;
  std::unique_ptr<qv::db::TIBQuery> q1_, q_, qPedidos_;
  // shop clients
  qv::http::HttpClient idHttp_, idHttp1_, net_;
  std::optional<qv::core::TPedidosPendientes> pendientes_;

  // state
  int tipo_ = kTipoNinguno;
  int actual_ = -1;
  // The marked rows of the run as they stood when it began (values by
  // field), which the run works on whatever the grid shows meanwhile.
  bool corriendo_ = false;
  QStringList camposCorrida_;
  std::vector<QStringList> corrida_;
  bool ocupado_ = false;
  bool toggleExportar_ = false, toggleActivo_ = true;
  QString ultimoCampo_;
  bool descendente_ = false;
  bool tituloPulsado_ = false;
  bool pendientesMarcas_ = false;
  bool moviendo_ = false;

  TFilasExportacion filas_;
  QComboBox* cbTipo_;
  QPushButton* bRefresh_;
  QLabel *lTarifa_, *lbTarifaNombre_, *lbStock1_, *lbStock_;
  QCheckBox* cbEnlazados_;
  QLineEdit *edFiltro_, *edDesde_, *edHasta_;
  QComboBox *cbCampoFiltro_, *cbCampoRango_;
  QPushButton* bBuscar_;
  QTableView* grid_;
  QWidget* panelGrid_;
  QWidget* sbInfo_;
  QPushButton* bExportar_;
  QProgressBar* pbCarga_;
  QLabel* status_;
  QPushButton* bMaximizar_;
  QPlainTextEdit* memo_;
  std::unique_ptr<AreaInfo> info_;
  QAction* acExport_;
};

}  // namespace qv::gui
