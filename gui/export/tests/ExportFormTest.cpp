// The export form on a stand-in company database with the link tables and
// the shop stand-in over real HTTP: the five grids loaded from Firebird,
// marking, filters, sorting, the stored layout, the grid export, and every
// export path (create, update, refused, failed half-way) with the shop's
// state read back through its webservice and the link rows read back by name.
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "core/ShopWebservice.h"
#include "gui/export/ExportForm.h"
#include "gui/export/ExportGrid.h"
#include "gui/export/ExportImages.h"
#include "gui/export/ExportScreenshots.h"
#include "gui/shell/PanelDialogs.h"
#include "gui/tests/GridFormChecks.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/NumberText.h"
#include "service/schema/LinkSchema.h"
#include "service/tests/ExactlyOnceProxy.h"
#include "service/tests/GatewayProxy.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopSchema.h"
#include "standins/shop/ShopServer.h"

using namespace qv::gui;
namespace fs = std::filesystem;

namespace {

// init() gives the same key to the shop and to the settings, so the form's requests are accepted.
// Tests also search the memo for this text to check that the key is not shown there.
constexpr const char* kKey = "EXPORTKEY0123456789EXPORTKEY0123";

// Tries the two paths in order and returns the bytes of the first file that opens; the second path
// depends on the working directory. The bytes can thus differ between machines, and callers should
// rely only on getting a JPEG, not on its size or content.
std::string ReferenceJpeg() {
  for (const char* p : {"/work/shared/shop-reference/images-products-new-image.jpg",
                        "../shared/shop-reference/images-products-new-image.jpg"}) {
    std::ifstream in(p, std::ios::binary);
    if (in) return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // a small JPEG of our own when the reference files are not beside us
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer b(&bytes);
  // QImage::save writes to the device, so the buffer has to be open for writing first. What it
  // writes lands in bytes.
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPG");
  return bytes.toStdString();
}

// Binary mode keeps picture bytes free of newline translation. An existing file is replaced, and
// the folder must already be there, because ofstream does not create it. The stream closes on
// return, so the form finds a complete file.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Its bytes differ from those of ReferenceJpeg(), so a.jpg and b.jpg hold different contents in
// aDeletedCoverIsGivenToTheFirstRemainingPicture().
std::string Png() {
  QImage img(6, 6, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes.toStdString();
}

}  // namespace

// Runs the real form against a database, a shop and a folder that init() makes anew for each test.
// A test usually prepares rows with Exec() and options with Set(), opens Form(), loads a grid with
// ElegirTipo(), runs Exportar(), and then compares three views of the result: the link rows
// through One(), the shop through Shop() or WithStore(), and the form's memo. Types go out in the
// order properties, products, combinations, because variants are listed only for linked articles
// and need the property values in the shop.
class ExportFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<qv::testing::ErpTestDb> db_;
  std::unique_ptr<qv::shop::ShopServer> shop_;
  // Holds the settings file, the layout file and the pictures of one test. The folder and its
  // contents are deleted when the object is reset.
  std::unique_ptr<QTemporaryDir> dir_;
  // settings_ shares this object after init(). A value written by Set() therefore reaches the
  // form's settings without another Replace(), even when the form is already open.
  std::shared_ptr<qv::IniFile> ini_;
  // Entorno() hands out its address, so it has to outlive the forms built from it.
  qv::core::SettingsHolder settings_;
  // One call of the form's log function, reduced to what the tests compare. They expect level 0
  // for a refused creation, 1 for the refused validity of an offer and 3 for a successful update.
  struct Registro {
    int nivel;
    std::string mensaje;
  };
  // Collects log records across all the forms of a test. Tests that count the records of one run
  // clear it just before that run.
  std::vector<Registro> logs_;
  // Receives the texts that the form would show as errors. An empty list after a run means that
  // MostrarError was not called on a form made by Form().
  QStringList errores_;
  // The client for the checks' own reads, separate from the clients of the form. It keeps its
  // connection between calls, which is why cleanup() replaces it before stopping the shop.
  qv::http::HttpClient get_ = qv::core::CrearClientePreautenticado();

  std::string Dir() const { return dir_->path().toStdString(); }
  void Set(const std::string& k, const std::string& v) { ini_->WriteString("PrestaShop", k, v); }
  // Commits at once, so that the form's transactions can see the change. It also commits whatever
  // was pending on the same transaction.
  void Exec(const std::string& sql) {
    db_->Exec(sql);
    db_->Tr().Commit();
  }
  // The first column of the first row ("<none>", "<null>").
  std::string One(const std::string& sql) {
    // Ends any transaction still open, so the query begins in a new one and sees what the form has
    // committed since the last read.
    if (db_->Tr().InTransaction()) db_->Tr().Commit();
    auto q = db_->NewQuery();
    q->SQL().Add(sql);
    q->Open();
    // Firebird pads CHAR columns with blanks, and the loop that follows strips them, so a padded
    // "S" compares equal to "S". An empty string stays empty and is thus told apart from a missing
    // row and from NULL.
    std::string v = q->IsEmpty() ? "<none>" : q->Fields(0).IsNull() ? "<null>" : q->Fields(0).AsString();
    while (!v.empty() && v.back() == ' ') v.pop_back();
    q->Close();
    db_->Tr().Commit();
    return v;
  }
  // The form gets pointers to this object's database and settings, and a log function that
  // captures this. A form must therefore be destroyed before cleanup() drops the database. Forms
  // held in a local variable of the test meet that, since cleanup() runs after the test function
  // returns.
  TEntornoExportacion Entorno() {
    TEntornoExportacion e;
    e.db = &db_->Db();
    e.settings = &settings_;
    e.log = [this](uint8_t n, bool, const std::string&, const std::string&, const std::string& m) {
      logs_.push_back({n, m});
    };
    e.carpetaDatos = Dir();
    // The layout file is separate from the Quiventa.ini that holds the options. Tests write it
    // before opening a form, or read it after closing one, to check column and window placement.
    e.layoutFile = Dir() + "/Quiventa_Config.ini";
    // Two decimals are what turns the catalogue's price 12.3456 into the 12.35 that the grid tests
    // expect.
    e.decimales = 2;
    return e;
  }
  // Replaces the form's two ways of stopping for the user: errors are collected in errores_ and
  // questions are answered Yes. A modal box would otherwise wait for an answer that nobody gives.
  // Tests that need another answer assign Preguntar again, and subfamilyQuestionDefaultsToNo()
  // builds its form without this function to get the real box.
  std::unique_ptr<TFPrestaShopExportacion> Form() {
    auto f = std::make_unique<TFPrestaShopExportacion>(nullptr, Entorno());
    f->MostrarError = [this](const QString& t) { errores_ << t; };
    f->Preguntar = [](const QString&, const QString&, QMessageBox::StandardButtons, QMessageBox::StandardButton) {
      return QMessageBox::Yes;
    };
    return f;
  }
  // A webservice reply of the shop, parsed.
  qv::XmlDocument Shop(const std::string& pathAndQuery) {
    const auto s = qv::core::ShopSettings::Read(settings_);
    qv::core::PrepararClienteGet(get_, s, "ExportTest/1.0");
    // Uses the shop's own address and not the "URL PrestaShop" option. When a test puts a proxy or
    // a gateway between form and shop, the checks still read the shop directly and do not use up
    // the cuts and faults prepared there.
    const auto r = qv::core::EnviarGet(get_, shop_->BaseUrl() + pathAndQuery);
    return qv::core::LeerRespuestaXml(r.body);
  }
  // Counts the element children of the list node, so blank text between elements is not counted.
  // No filter is sent: the result is the total in the shop, including what earlier runs of the
  // same test created.
  int ShopCount(const std::string& resource) {
    const auto doc = Shop("/api/" + resource);
    int n = 0;
    for (qv::XmlNode c : doc.DocumentElement().FindNode(resource).ChildNodes())
      if (c.NodeType() == qv::XmlNodeType::Element) ++n;
    return n;
  }
  // Reads the quantity of a single row, so filtro has to narrow the list to the wanted one. For a
  // product that means its id together with id_product_attribute 0, the row of the product itself;
  // the rows of its combinations carry their own id there.
  std::string StockOf(const std::string& filtro) {
    const auto doc = Shop("/api/stock_availables?display=full&" + filtro);
    return doc.DocumentElement().FindNode("stock_availables").FindNode("stock_available").FindNode("quantity").Text();
  }
  // Prepares a canned answer for a request with this method whose path starts with ruta. It is
  // used up by the first match: in refusedAndFailedHalfway() two products are posted after one
  // fault, one fails and the other is created. The order of the calls before it matters, since an
  // earlier matching request would take the fault.
  void Fallo(const char* metodo, const char* ruta, int estado, const std::string& cuerpo) {
    qv::shop::Fault f;
    f.method = metodo;
    f.pathPrefix = ruta;
    f.status = estado;
    f.body = cuerpo;
    shop_->AddFault(f);
  }
  QString Memo(TFPrestaShopExportacion& f) { return f.mInfo()->toPlainText(); }
  // The memo puts the newest message on top, so index 0 is the last thing the form said.
  QStringList Lineas(TFPrestaShopExportacion& f) { return Memo(f).split(QRegularExpression("\r?\n")); }
  // The visible row whose field holds the value; -1 when none.
  static int Row(TFPrestaShopExportacion& f, const char* campo, const QString& valor) {
    // The index holds for the current filter and sort only. Callers look the row up again after a
    // filter, a sort or a reload, because the same number may then be another article.
    for (int r = 0; r < f.ClientDataSet1().FilasVisibles(); ++r)
      if (f.ClientDataSet1().Valor(r, QString::fromLatin1(campo)) == valor) return r;
    return -1;
  }
  // Returns the cell as text. Qt treats a null and an empty string as equal, so comparing with
  // QString() covers a field without a value, such as the PS_SINC of an unlinked row.
  static QString V(TFPrestaShopExportacion& f, int row, const char* campo) {
    return f.ClientDataSet1().Valor(row, QString::fromLatin1(campo));
  }
  // The shop's images of the product, by position.
  std::vector<long long> ImagenesDe(const std::string& producto) {
    std::vector<long long> ids;
    shop_->WithStore([&](qv::shop::Store& s) {
      for (const auto* i : s.ProductImages(std::stoll(producto))) ids.push_back(i->id);
    });
    return ids;
  }
  // The shop's cover of the product; "0" when it has none.
  std::string PortadaDe(const std::string& producto) {
    // Stays 0 when no image has the cover flag. The result is text so that it can be compared
    // directly with the DECLINATION column of the image link table.
    long long id = 0;
    shop_->WithStore([&](qv::shop::Store& s) {
      for (const auto* i : s.ProductImages(std::stoll(producto)))
        if (i->cover) id = i->id;
    });
    return std::to_string(id);
  }
  // The next image upload is taken by the shop and its answer lost.
  void PerderRespuestaDeSubida() {
    qv::shop::Fault f;
    f.method = "POST";
    f.pathPrefix = "/api/images/products";
    // Here the shop carries out the request and then drops the answer. That is the opposite of a
    // Fallo() refusal, after which the shop holds nothing new.
    f.dropAfter = true;
    shop_->AddFault(f);
  }
  // A form of its own (the panel opened again) that exports the product.
  std::unique_ptr<TFPrestaShopExportacion> ExportarProducto(const QString& articulo) {
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {articulo});
    return f;
  }
  // Marks only the given rows (by their field value) and runs the export.
  void Exportar(TFPrestaShopExportacion& f, const char* campo, const QStringList& valores) {
    // Writes N in the other visible rows as well, because rows with a pending link arrive already
    // marked and would join the run. AsignarValor() sets the field directly, without the rules of
    // a click, so a synchronised row can be exported too. Rows hidden by a filter keep the mark
    // they have. An empty list leaves nothing marked.
    for (int r = 0; r < f.ClientDataSet1().FilasVisibles(); ++r)
      f.ClientDataSet1().AsignarValor(
          r, "EXPORTAR", valores.contains(f.ClientDataSet1().Valor(r, QString::fromLatin1(campo))) ? "S" : "N");
    // Returns when the run is over, so results can be checked on the next line. Events are handled
    // meanwhile, which lets tests use a zero timer to act in the middle of a run.
    f.bExportarClick();
  }

  // The catalogue every test starts from.
  void Catalogo() {
    // Three articles reach the products grid: A1, A2 and A3; A4 has a leaving date and A5 has
    // ARTWEB 0. A1 has stock 5 in WEB and 3 in AL2, and two variants: 1 (S, ROJO, price 14.5,
    // stock 4) and 2 (M, AZUL, no own price, no stock row). A3 has a single variant, also numbered
    // 1. A2 belongs to SUEL, the subfamily without a shop category. LOTE is the property with
    // dynamic values. Many expected numbers below come from these rows, so a change here moves
    // them.
    for (const char* s : {
             "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('WEB', 'Tienda')",
             "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('AL2', 'Central')",
             "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)",
             "INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1)",
             "INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('ROP', 'Ropa')",
             "INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE, FAMILIA_) VALUES ('CAMI', 'Camisetas', 'ROP')",
             "INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE, FAMILIA_) VALUES ('SUEL', 'Sueltos', 'ROP')",
             "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (2, 'CAMI')",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, TARIFA1, TARIFA2S, PESO, ARTWEB, TEXTO) "
             "VALUES ('A1', 'Camiseta azul', 1, 'CAMI', 12.3456, 10, 0.3, 1, 'Algodón')",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, TARIFA1, ARTWEB) "
             "VALUES ('A2', 'Caja regalo', 1, 'SUEL', 5, 1)",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, TARIFA1, ARTWEB) "
             "VALUES ('A3', 'CAJA grande', 1, 'CAMI', 7, 1)",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, ARTWEB, FECHABAJA) "
             "VALUES ('A4', 'De baja', 1, 3, 1, '2020-01-01')",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, ARTWEB) VALUES ('A5', 'Sin web', 1, 3, 0)",
             "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A1', 'WEB', 5)",
             "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A1', 'AL2', 3)",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('TALLA', 'Talla', 'Talla de ropa')",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('COLOR', 'Color', 'Color')",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('LOTE', 'Lote', 1)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'Pequeña', 1)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'Mediana', 2)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'ROJO', 'Rojo', 1)",
             "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('A1', 'TALLA')",
             "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('A1', 'COLOR')",
             "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (1, 'A1', 14.5)",
             "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (2, 'A1', 0)",
             "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'S', 1, 'A1')",
             "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'ROJO', 1, 'A1')",
             "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 2, 'A1')",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'AZUL', 'Azul', 2)",
             "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'AZUL', 2, 'A1')",
             "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('A3', 'TALLA')",
             "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (1, 'A3', 0)",
             "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 1, 'A3')",
             "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('WEB', 1, 'A1', 4)",
         })
      db_->Exec(s);
    // A single commit for the whole catalogue, so other transactions see all of it or nothing.
    db_->Tr().Commit();
  }

 private slots:
  // Qt Test calls this before each test function and cleanup() after it. The order matters: the
  // schema has to exist before Catalogo() fills it, the shop has to be running before its address
  // goes into the settings, and the folder has to exist before the ini file is opened in it.
  void init() {
    db_ = std::make_unique<qv::testing::ErpTestDb>(false);
    db_->Tr().Commit();
    qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), db_->Db(), db_->Tr());
    for (const auto& s : qv::schema::SchemaScripts()) qv::schema::RunSchemaScript(s, db_->Db(), db_->Tr());
    // Commits whatever the scripts left open, so that the tables exist for the transactions that
    // follow.
    if (db_->Tr().InTransaction()) db_->Tr().Commit();
    qv::shop::ShopOptions o;
    o.key = kKey;
    // The tests compare absolute totals, such as one product or two property groups, so the shop
    // must not begin with any of its own.
    o.dataSet = "empty";
    // Enough workers for every client the form and the checks keep open:
    // a connection left idle holds its worker for the keep-alive time.
    o.threads = 16;
    shop_ = std::make_unique<qv::shop::ShopServer>(o);
    // Port 0 lets the system pick a free port. BaseUrl() is therefore read only after this call.
    shop_->Start(0);
    dir_ = std::make_unique<QTemporaryDir>();
    ini_ = std::make_shared<qv::IniFile>(Dir() + "/Quiventa.ini");
    settings_.Replace(ini_);
    Set("URL PrestaShop", shop_->BaseUrl());
    Set("Webservice API Key", kKey);
    Set("Almacen PrestaShop", "WEB");
    // With "0" the exported stock is the sum of all warehouses, with "1" it is that of "Almacen
    // PrestaShop" alone. For A1 that means 5 + 3 = 8 or just 5.
    Set("Stock a Exportar", "0");
    // The same test object serves all the test functions, so the lists would otherwise carry over
    // from one to the next.
    logs_.clear();
    errores_.clear();
    Catalogo();
  }
  void cleanup() {
    // Drops the kept connection of the checks before the shop stops, so that it does not hold a
    // worker. The database and the folder go last, when the server no longer runs.
    get_ = qv::core::CrearClientePreautenticado();
    shop_->Stop();
    shop_.reset();
    db_.reset();
    dir_.reset();
  }

  // --- the five grids ---------------------------------------------------------

  void productsGrid() {
    // Together with A1, which has no link row, these two rows give the three link states: A2 is
    // linked and pending, A3 is linked and synchronised.
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (40, 'A2', 'S', 'N')");
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (41, 'A3', 'S', 'S')");
    // Pairs the stock option with the stock expected for A1. Each round opens a new form, so the
    // option is read afresh.
    for (const auto& [stock, a1] : std::vector<std::pair<const char*, const char*>>{{"0", "8"}, {"1", "5"}}) {
      Set("Stock a Exportar", stock);
      auto f = Form();
      f->ElegirTipo(kTipoProductos);
      QCOMPARE(f->ClientDataSet1().Campos().size(), 14);
      QCOMPARE(f->ClientDataSet1().FilasVisibles(), 3);  // no leaving date, ARTWEB 1
      QCOMPARE(V(*f, 0, "ARTICULO_"), QString("A3"));     // synchronised first
      const int a1r = Row(*f, "ARTICULO_", "A1"), a2r = Row(*f, "ARTICULO_", "A2"), a3r = Row(*f, "ARTICULO_", "A3");
      // The initial mark follows the link state: N for an unlinked article, S for a pending one,
      // so that it goes out with the next run, and empty for a synchronised one.
      QCOMPARE(V(*f, a1r, "EXPORTAR"), QString("N"));
      QCOMPARE(V(*f, a1r, "PS_SINC"), QString());
      QCOMPARE(V(*f, a1r, "STOCK"), QString(a1));
      QCOMPARE(V(*f, a1r, "TARIFA"), QString("12.35"));
      QCOMPARE(V(*f, a1r, "ACTIVO"), QString("N"));
      QCOMPARE(V(*f, a2r, "EXPORTAR"), QString("S"));
      // A2 has no warehouse row, and the grid still shows 0 and not an empty cell. The
      // combinations grid differs here: see the variant without stock in otherGrids().
      QCOMPARE(V(*f, a2r, "STOCK"), QString("0"));
      QCOMPARE(V(*f, a3r, "EXPORTAR"), QString());
      QCOMPARE(f->StatusBar1()->text(), QString("3 Productos"));
      QCOMPARE(f->lbStock()->text(), stock == std::string("0") ? QString("Suma de todos los almacenes.") : "WEB");
      // colours by link state
      const auto bg = [&](int r) { return f->ClientDataSet1().index(r, 2).data(Qt::BackgroundRole).value<QColor>(); };
      QCOMPARE(bg(a1r), kColorNoEnlazado);
      QCOMPARE(bg(a2r), kColorPendiente);
      QCOMPARE(bg(a3r), kColorSincronizado);
    }
  }

  void otherGrids() {
    // Links A1 and A3 so that their variants appear in the combinations grid; A2 stays unlinked
    // and its offer row must drop out.
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (40, 'A1', 'S', 'S')");
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (41, 'A3', 'S', 'S')");
    Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_, PS_SINC) VALUES (7, 'TALLA', 'S')");
    Exec("INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (70, 'TALLA', 'S')");
    Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, ARTICULO_, DESGLOSE_, PS_SINC) VALUES (90, 'A1', 1, 'N')");
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (1, 1)");
    // The offer ends today at 23:59:59 and is still expected in the grid, so the last day counts
    // as valid.
    Exec("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DTO, PRECIO) VALUES "
         "(1, '2026-01-01', '00:00:00', CURRENT_DATE, '23:59:59', 10, 0)");
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (2, 1)");
    Exec("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, FECHAFIN, DTO) VALUES (2, '2020-01-01', CURRENT_DATE - 1, 5)");
    Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (1, 'ART', 1, 'A1')");
    Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (1, 'ART', 1, 'A2')");  // no shop product
    Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (2, 'ART', 1, 'A1')");  // ended yesterday
    auto f = Form();

    f->ElegirTipo(kTipoPropiedades);  // no dynamic values
    // The catalogue has three properties, and LOTE is left out for its dynamic values. TALLA comes
    // first because it is the synchronised one.
    QCOMPARE(f->ClientDataSet1().FilasVisibles(), 2);
    QCOMPARE(V(*f, 0, "PROPIEDAD_"), QString("TALLA"));
    QCOMPARE(V(*f, 0, "PS_SINC"), QString("S"));
    QCOMPARE(V(*f, Row(*f, "PROPIEDAD_", "COLOR"), "DESCRIPCION"), QString("Color"));
    QVERIFY(f->lbStock()->isHidden());

    f->ElegirTipo(kTipoValores);  // linked values drop out
    // S, M, ROJO and AZUL make four values; S has a link row, which leaves three.
    QCOMPARE(f->ClientDataSet1().FilasVisibles(), 3);
    QCOMPARE(Row(*f, "VALOR", "S"), -1);
    QCOMPARE(V(*f, Row(*f, "VALOR", "M"), "NOMBRE_PROPIEDAD"), QString("Talla"));
    QVERIFY(f->cbMostrarEnlazados()->isHidden());
    QVERIFY(!f->ClientDataSet1().index(0, 1).data(Qt::BackgroundRole).isValid());

    f->ElegirTipo(kTipoCombinaciones);
    QVERIFY(!f->cbMostrarEnlazados()->isHidden());
    QCOMPARE(f->ClientDataSet1().FilasVisibles(), 3);  // the variants of linked articles
    // Variant numbers repeat between articles: A1 and A3 both have a variant 1. Both fields are
    // needed to find the right row.
    const auto variante = [&](const char* articulo, const char* desglose) {
      for (int r = 0; r < f->ClientDataSet1().FilasVisibles(); ++r)
        if (V(*f, r, "ARTICULO_") == articulo && V(*f, r, "DESGLOSE_") == desglose) return r;
      return -1;
    };
    const int d1 = variante("A1", "1"), d2 = variante("A1", "2"), uno = variante("A3", "1");
    QCOMPARE(V(*f, d1, "EXPORTAR"), QString("S"));  // pending link row arrives marked
    QCOMPARE(V(*f, d2, "EXPORTAR"), QString("N"));
    // The order of PROPIEDAD1 and PROPIEDAD2 comes from the property codes, not from the order of
    // the inserts, where TALLA was first.
    QCOMPARE(V(*f, d1, "PROPIEDAD1"), QString("COLOR"));  // lowest property code first
    QCOMPARE(V(*f, d1, "VALOR1"), QString("ROJO"));
    QCOMPARE(V(*f, d1, "PROPIEDAD2"), QString("TALLA"));
    QCOMPARE(V(*f, d1, "VALOR2"), QString("S"));
    QCOMPARE(V(*f, d1, "TARIFA"), QString("14.5"));
    // The impact is the variant's price less the article's: 14.5 - 12.35 = 2.15. Variant 2 takes
    // over the article's price, so its impact is 0.
    QCOMPARE(V(*f, d1, "IMPACTO"), QString("2.15"));
    QCOMPARE(V(*f, d1, "STOCK"), QString("4"));
    QCOMPARE(V(*f, d2, "TARIFA"), QString("12.35"));  // no own price: the article's
    QCOMPARE(V(*f, d2, "IMPACTO"), QString("0"));
    QCOMPARE(V(*f, d2, "STOCK"), QString());
    QCOMPARE(V(*f, uno, "PROPIEDAD1"), QString("TALLA"));
    QCOMPARE(V(*f, uno, "PROPIEDAD2"), QString());
    QCOMPARE(V(*f, uno, "VALOR2"), QString());
    QVERIFY(!f->lbStock()->isHidden());

    f->ElegirTipo(kTipoPrecios);
    // Of the three offer rows one is left: A2 has no shop product and offer 2 has ended.
    QCOMPARE(f->ClientDataSet1().FilasVisibles(), 1);
    QCOMPARE(V(*f, 0, "OFERTA_"), QString("1"));
    QCOMPARE(V(*f, 0, "ARTICULO"), QString("A1"));
    QCOMPARE(V(*f, 0, "NOMBRE"), QString("Camiseta azul"));
    QVERIFY(errores_.isEmpty());
  }

  void loadRefusedBySettings() {
    struct Caso {
      const char* almacen;
      const char* stock;
      const char* texto;
    };
    // The first case has no warehouse code; the second has a stock option that is neither 0 nor 1.
    // Either one stops the load with a single error, which is also written in the memo, and leaves
    // the grid empty. The export button has to stay enabled, so the failed load must not leave the
    // form locked.
    for (const Caso& c : {Caso{"", "0", "El código de almacén por defecto no está configurado"},
                          Caso{"WEB", "2", "El stock a exportar no está configurado"}}) {
      Set("Almacen PrestaShop", c.almacen);
      Set("Stock a Exportar", c.stock);
      errores_.clear();
      auto f = Form();
      f->ElegirTipo(kTipoProductos);
      QCOMPARE(errores_.size(), 1);
      QVERIFY(errores_[0].startsWith(QString::fromUtf8(c.texto)));
      QVERIFY(Memo(*f).contains("Exception: " + errores_[0]));
      QCOMPARE(f->ClientDataSet1().FilasVisibles(), 0);
      QVERIFY(f->bExportar()->isEnabled());
    }
  }

  // --- grid interaction ----------------------------------------------------------

  void marking() {
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (41, 'A3', 'S', 'S')");
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    const int sinc = Row(*f, "ARTICULO_", "A3"), libre = Row(*f, "ARTICULO_", "A1");
    // A click does nothing on a synchronised row: its empty mark stays empty and does not become
    // N.
    f->CeldaPulsada(sinc, "EXPORTAR");
    QCOMPARE(V(*f, sinc, "EXPORTAR"), QString());
    f->CeldaPulsada(libre, "EXPORTAR");
    QCOMPARE(V(*f, libre, "EXPORTAR"), QString("S"));
    f->CeldaPulsada(libre, "EXPORTAR");
    QCOMPARE(V(*f, libre, "EXPORTAR"), QString("N"));
    f->CeldaPulsada(libre, "ACTIVO");
    QCOMPARE(V(*f, libre, "ACTIVO"), QString("N"));
    // title: marks every visible row that is not synchronised, then unmarks all
    f->TituloPulsado("EXPORTAR");
    QCOMPARE(V(*f, libre, "EXPORTAR"), QString("S"));
    QCOMPARE(V(*f, sinc, "EXPORTAR"), QString());
    f->TituloPulsado("EXPORTAR");
    QCOMPARE(V(*f, libre, "EXPORTAR"), QString("N"));
    // Marking skips the synchronised row, but unmarking writes N in it as well. Its mark goes from
    // empty to N here, a difference that code comparing marks has to allow for.
    QCOMPARE(V(*f, sinc, "EXPORTAR"), QString("N"));
    // the first click on "Activo" after a load sets N everywhere
    f->TituloPulsado("ACTIVO");
    QCOMPARE(V(*f, libre, "ACTIVO"), QString("N"));
    f->TituloPulsado("ACTIVO");
    QCOMPARE(V(*f, libre, "ACTIVO"), QString("S"));
    QCOMPARE(V(*f, sinc, "ACTIVO"), QString("N"));
    // a filter hides rows: hidden rows keep their marks
    f->ClientDataSet1().AsignarValor(Row(*f, "ARTICULO_", "A2"), "EXPORTAR", "S");
    f->edFiltro()->setText("camiseta");
    f->cbCampoFiltro()->setCurrentText("Nombre");
    f->AplicarFiltro();
    f->TituloPulsado("EXPORTAR");  // marks the one visible row
    f->edFiltro()->clear();
    f->AplicarFiltro();
    QCOMPARE(V(*f, Row(*f, "ARTICULO_", "A2"), "EXPORTAR"), QString("S"));

    // values: one click flips every visible value of the property
    f->ElegirTipo(kTipoValores);
    // S begins marked and M unmarked. The click on M turns S to N and M to S, which shows that
    // each value is flipped on its own and not set to one common mark. ROJO belongs to another
    // property and keeps its N.
    f->ClientDataSet1().AsignarValor(Row(*f, "VALOR", "S"), "EXPORTAR", "S");
    f->CeldaPulsada(Row(*f, "VALOR", "M"), "EXPORTAR");
    QCOMPARE(V(*f, Row(*f, "VALOR", "S"), "EXPORTAR"), QString("N"));
    QCOMPARE(V(*f, Row(*f, "VALOR", "M"), "EXPORTAR"), QString("S"));
    QCOMPARE(V(*f, Row(*f, "VALOR", "ROJO"), "EXPORTAR"), QString("N"));
    f->TeclaEspacio(Row(*f, "VALOR", "ROJO"), "EXPORTAR");
    QCOMPARE(V(*f, Row(*f, "VALOR", "ROJO"), "EXPORTAR"), QString("S"));
    QCOMPARE(V(*f, Row(*f, "VALOR", "M"), "EXPORTAR"), QString("S"));

    // offers: Space flips a synchronised row, a click does not
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (40, 'A1', 'S', 'S')");
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (1, 1)");
    Exec("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, FECHAFIN, DTO) VALUES (1, '2026-01-01', CURRENT_DATE + 5, 10)");
    Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (1, 'ART', 1, 'A1')");
    // The price row is linked and synchronised. Unlike a synchronised product it arrives with N in
    // EXPORTAR, not empty.
    Exec("INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) VALUES (3, 1, 'A1', 'S')");
    f->ElegirTipo(kTipoPrecios);
    f->CeldaPulsada(0, "EXPORTAR");
    QCOMPARE(V(*f, 0, "EXPORTAR"), QString("N"));
    f->TeclaEspacio(0, "EXPORTAR");
    QCOMPARE(V(*f, 0, "EXPORTAR"), QString("S"));
  }

  void filtersAndSorting() {
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (41, 'A3', 'S', 'S')");
    // The name contains a percent sign and an apostrophe, which have a meaning in filter
    // expressions. The doubled apostrophe is SQL escaping, so the stored name is Caja 50% o'clock.
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, ARTWEB) VALUES ('B1', 'Caja 50% o''clock', 1, 3, 1)");
    // A stock of 12 lies outside the ranges that end at 10 and inside the one that ends at 20.
    Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('B1', 'WEB', 12)");
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    struct Caso {
      const char* texto;
      const char* campoTexto;
      const char* desde;
      const char* hasta;
      const char* campoRango;
      bool enlazados;
      QStringList codigos;
    };
    // Text is searched anywhere in the field without regard to case: "caja" finds Caja regalo,
    // CAJA grande and Caja 50% o'clock. A percent sign is an ordinary character, so "%" finds no
    // code. Stock is compared as a number: 8 lies between 5 and 10, while 0 and 12 do not. Codes
    // are compared as text, so A2 to A9 leaves out B1. Without "Desde" the range is open at the
    // start. The text, range and linked-only conditions apply together.
    const std::vector<Caso> casos{
        {"caja", "Nombre", "", "", "", false, {"A2", "A3", "B1"}},
        {"50% o'c", "Nombre", "", "", "", false, {"B1"}},
        {"%", "Codigo", "", "", "", false, {}},
        {"", "", "5", "10", "Stock", false, {"A1"}},
        {"", "", "0", "10", "Stock", false, {"A1", "A2", "A3"}},
        {"", "", "A2", "A9", "Codigo", false, {"A2", "A3"}},
        {"", "", "", "A1", "Codigo", false, {"A1"}},
        {"", "", "5", "", "Stock", false, {"A1", "A2", "A3", "B1"}},  // no "Hasta": no range
        {"", "", "", "", "", true, {"A3"}},
        {"caja", "Nombre", "0", "20", "Stock", false, {"A2", "A3", "B1"}},
        {"caja", "Nombre", "", "", "", true, {"A3"}},
        {"caja", "Campo que no hay", "", "", "", false, {"A1", "A2", "A3", "B1"}},
    };
    for (const Caso& c : casos) {
      f->edFiltro()->setText(QString::fromUtf8(c.texto));
      // findText() gives -1 for a text that is not in the list, and index -1 leaves the combo
      // without a selection. The case with an unknown field therefore searches with no field
      // chosen and shows all rows.
      f->cbCampoFiltro()->setCurrentIndex(f->cbCampoFiltro()->findText(QString::fromUtf8(c.campoTexto)));
      f->edRangoDesde()->setText(c.desde);
      f->edRangoHasta()->setText(c.hasta);
      f->cbCampoRango()->setCurrentIndex(f->cbCampoRango()->findText(c.campoRango));
      f->cbMostrarEnlazados()->setChecked(c.enlazados);
      f->AplicarFiltro();
      QStringList vistos;
      for (int r = 0; r < f->ClientDataSet1().FilasVisibles(); ++r) vistos << V(*f, r, "ARTICULO_");
      // The grid has an order of its own, while the expected lists are in code order.
      vistos.sort();
      QVERIFY2(vistos == c.codigos, qPrintable(QString::fromUtf8(c.texto) + " " + c.desde + " -> " + vistos.join(",")));
      QCOMPARE(f->StatusBar1()->text(), QString::number(c.codigos.size()) + " Productos");
    }
    // a whole-number "Desde" with a "Hasta" that is no number
    f->edFiltro()->clear();
    // The mismatch between a number and a text must end in exactly one error, not in an exception
    // that leaves the form.
    f->edRangoDesde()->setText("1");
    f->edRangoHasta()->setText("x");
    f->cbCampoRango()->setCurrentText("Stock");
    f->AplicarFiltro();
    QCOMPARE(errores_.size(), 1);
    // Takes the bad range away, so that the sorting checks below work on all four rows.
    f->edRangoHasta()->clear();
    f->cbMostrarEnlazados()->setChecked(false);
    f->AplicarFiltro();

    // sorting: ascending, then descending; a new field ascending again
    f->TituloPulsado("NOMBRE");
    // Names are ordered by character code, where capitals come before small letters: "CAJA grande"
    // therefore precedes "Caja 50% o'clock". An order that ignored case would put the latter
    // first.
    QCOMPARE(V(*f, 0, "NOMBRE"), QString("CAJA grande"));
    f->TituloPulsado("NOMBRE");
    QCOMPARE(V(*f, 0, "NOMBRE"), QString("Camiseta azul"));
    f->TituloPulsado("STOCK");
    // The last click sorted NOMBRE downwards. A change of field starts upwards again, so the
    // lowest stock, 0, is on top.
    QCOMPARE(V(*f, 0, "STOCK"), QString("0"));
    // the first column move after a sorting click goes back, the next stays
    QHeaderView* h = f->dbgPrestaShop()->horizontalHeader();
    // moveSection() takes visual positions. After the first move is taken back section 2 is at
    // place 2 again, and so the same call can be repeated and must now hold.
    h->moveSection(2, 5);
    QCOMPARE(h->visualIndex(2), 2);
    h->moveSection(2, 5);
    QCOMPARE(h->visualIndex(2), 5);
  }

  void layoutPerType() {
    const std::string layout = Dir() + "/Quiventa_Config.ini";
    {
      // The block ends the life of this IniFile before the form opens the same path. The entries
      // have to be there before ElegirTipo(), which is when the form applies the layout of a type.
      qv::IniFile ini(layout);
      const std::string sub = "FPrestaShopExportacion\\Productos\\TFPrestaShopExportaciondbgPrestaShop";
      ini.WriteString("FPrestaShopExportacion\\Productos", "ComboCampoFiltro", "Nombre");
      ini.WriteString("FPrestaShopExportacion\\Productos", "MostrarEnlazados", "1");
      // An entry holds the visual place and the width: "3,120" means place 3 and 120 pixels. The
      // section is built from the form, the title of the type and the grid, so each element type
      // has its own columns.
      ini.WriteString(sub, "dbgPrestaShop.NOMBRE", "3,120");
      ini.WriteString(sub, "dbgPrestaShop.MARCA_", "5,80");
      ini.WriteString(sub, "dbgPrestaShop.TARIFA", "14,33");   // outside the columns: ignored
      ini.WriteString(sub, "dbgPrestaShop.PESO", "x,70");      // keeps its place, takes the width
      ini.WriteString(sub, "dbgPrestaShop.TEXTO", "1,-1");     // moved and hidden
      ini.WriteString(sub, "dbgPrestaShop.STOCK", "2");        // no comma: nothing
    }
    auto f = Form();
    QHeaderView* h = f->dbgPrestaShop()->horizontalHeader();
    f->ElegirTipo(kTipoProductos);
    // Gives the logical index of a field, which does not change when columns are moved.
    // visualIndex() then tells where the column is shown.
    const auto col = [&](const char* campo) { return f->ClientDataSet1().IndiceCampo(campo); };
    QCOMPARE(f->cbCampoFiltro()->currentText(), QString("Nombre"));
    QVERIFY(f->cbMostrarEnlazados()->isChecked());
    // each entry applied in column order: NOMBRE to 3, MARCA_ to 5, then TEXTO
    // to 1 shifts both one place on
    QCOMPARE(h->sectionSize(col("NOMBRE")), 120);
    QCOMPARE(h->visualIndex(col("NOMBRE")), 4);
    QCOMPARE(h->visualIndex(col("MARCA_")), 6);
    // The grid has 14 fields, with places 0 to 13. Place 14 does not exist, so the whole entry is
    // dropped, its width of 33 included, and the column keeps 80.
    QCOMPARE(h->sectionSize(col("TARIFA")), 80);
    QCOMPARE(h->sectionSize(col("PESO")), 70);
    QCOMPARE(h->visualIndex(col("TEXTO")), 1);
    QVERIFY(h->isSectionHidden(col("TEXTO")));
    // (the type's width, widened where the title would not show whole)
    QCOMPARE(h->sectionSize(col("STOCK")), AnchoColumna(f->dbgPrestaShop(), "Stock", 50));
    // leaving the type stores its layout; "-- SELECCIONAR --" stores nothing
    h->resizeSection(col("ARTICULO_"), 99);
    // The place is read from the header and not written as a number, because the entries applied
    // above may have shifted this column.
    const std::string esperado = std::to_string(h->visualIndex(col("ARTICULO_"))) + ",99";
    // Two changes in a row: the first leaves "Productos" and must store its layout, the second
    // leaves the empty choice and must not create a section.
    f->ElegirTipo(kTipoNinguno);
    f->ElegirTipo(kTipoPropiedades);
    qv::IniFile ini(layout);
    const std::string sub = "FPrestaShopExportacion\\Productos\\TFPrestaShopExportaciondbgPrestaShop";
    QCOMPARE(ini.ReadString(sub, "dbgPrestaShop.ARTICULO_", ""), esperado);
    QVERIFY(!ini.SectionExists("FPrestaShopExportacion\\-- SELECCIONAR --"));
    QCOMPARE(ini.ReadString("FPrestaShopExportacion\\Productos", "MostrarEnlazados", ""), std::string("1"));
  }

  // Enter in a search box or in the grid runs the search only: the marks and
  // the search text stay (no reload through "Refrescar").
  void enterSearchesOnly() {
    auto f = Form();
    f->show();
    // Key events need a window that is really shown and can take the focus, so the test waits for
    // it first.
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    f->ElegirTipo(kTipoProductos);
    const int filas = f->ClientDataSet1().FilasVisibles();
    QVERIFY(filas >= 3);
    // The mark works as a tracer: a reload would set A1 back to N, as it has no link row.
    f->ClientDataSet1().AsignarValor(Row(*f, "ARTICULO_", "A1"), "EXPORTAR", "S");
    f->edFiltro()->setText("azul");
    f->cbCampoFiltro()->setCurrentIndex(f->cbCampoFiltro()->findText("Nombre"));
    f->edFiltro()->setFocus();
    QTest::keyClick(f->edFiltro(), Qt::Key_Return);
    QCOMPARE(f->edFiltro()->text(), QString("azul"));
    // Only "Camiseta azul" contains the text, so row 0 is A1.
    QCOMPARE(f->ClientDataSet1().FilasVisibles(), 1);
    QCOMPARE(V(*f, 0, "EXPORTAR"), QString("S"));
    // from the grid, with the keypad's Enter too
    f->edFiltro()->setText("");
    f->dbgPrestaShop()->setFocus();
    f->dbgPrestaShop()->setCurrentIndex(f->ClientDataSet1().index(0, 1));
    // Qt has separate codes for the two keys: Key_Return for the main one and Key_Enter for the
    // keypad. A handler that knows just one of them would fail here or above.
    QTest::keyClick(f->dbgPrestaShop(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f->ClientDataSet1().FilasVisibles(), filas);
    QCOMPARE(V(*f, Row(*f, "ARTICULO_", "A1"), "EXPORTAR"), QString("S"));
    // A QDialog presses its default button when Enter reaches it. If "Refrescar" were the default,
    // Enter would reload the grid and lose the marks.
    QVERIFY(!f->bRefresh()->isDefault());
    QVERIFY(f->isVisible());
  }

  // Esc, the close box and a close by code all run the close checks: not
  // while a run goes on, the pending-marks question (Cancel keeps the form
  // open), and the type's layout stored.
  void everyCloseRunsItsChecks() {
    const std::string layout = Dir() + "/Quiventa_Config.ini";
    auto f = Form();
    int preguntas = 0;
    // Captured by reference in Preguntar, so changing this variable later changes the next answer
    // without assigning a new function.
    QMessageBox::StandardButton respuesta = QMessageBox::Cancel;
    f->Preguntar = [&](const QString&, const QString& texto, QMessageBox::StandardButtons, QMessageBox::StandardButton) {
      ++preguntas;
      // QVERIFY leaves its function with a plain return, which does not compile in a lambda that
      // returns a button. The inner lambda without a result takes that return. The same wrapper
      // appears in other tests.
      [&] { QVERIFY(texto.startsWith("Hay elementos marcados para exportar.")); }();
      return respuesta;
    };
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    f->ElegirTipo(kTipoProductos);
    f->MarcarCambiosPendientes(true);
    QTest::keyClick(f->dbgPrestaShop(), Qt::Key_Escape);
    QCOMPARE(preguntas, 1);
    QVERIFY(f->isVisible());
    f->close();  // the close box
    QCOMPARE(preguntas, 2);
    QVERIFY(f->isVisible());
    // A close that was cancelled must not store the layout either.
    QVERIFY(!qv::IniFile(layout).SectionExists("FPrestaShopExportacion\\Productos"));
    // a run going on keeps it open without asking
    bool probado = false;
    // The timer cannot fire before control returns to an event loop, and that happens inside the
    // run started by Exportar() below.
    QTimer::singleShot(0, f.get(), [&] {
      probado = true;
      QTest::keyClick(f->dbgPrestaShop(), Qt::Key_Escape);
      [&] { QVERIFY(f->isVisible()); }();
    });
    respuesta = QMessageBox::No;
    // Without pending changes the question has no reason to appear, so the count must still be 2
    // after the run. That also proves that Esc during the run was refused without asking.
    f->MarcarCambiosPendientes(false);
    Exportar(*f, "ARTICULO_", {"A1"});
    QVERIFY(probado);
    QCOMPARE(preguntas, 2);
    f->MarcarCambiosPendientes(true);
    QTest::keyClick(f->dbgPrestaShop(), Qt::Key_Escape);
    // With the answer No the form closes although marks were pending, and this time the layout is
    // stored.
    QCOMPARE(preguntas, 3);
    QVERIFY(!f->isVisible());
    QVERIFY(qv::IniFile(layout).SectionExists("FPrestaShopExportacion\\Productos"));
  }

  // The window's place, size and state are kept under the form's name.
  void windowPlacementKept() {
    const std::string layout = Dir() + "/Quiventa_Config.ini";
    int ancho = 0, alto = 0;
    {
      auto f = Form();
      f->show();
      QVERIFY(QTest::qWaitForWindowExposed(f.get()));
      // Sizes are built on the form's minimum, so the window cannot be forced to another size than
      // the one asked for.
      f->resize(f->minimumWidth() + 60, f->minimumHeight() + 40);
      // reject() closes the form and stores its placement; the block then destroys it before the
      // file is read.
      f->reject();
      ancho = f->minimumWidth() + 60;
      alto = f->minimumHeight() + 40;
    }
    qv::IniFile ini(layout);
    QCOMPARE(ini.ReadInteger("FPrestaShopExportacion", "Width", 0), ancho);
    QCOMPARE(ini.ReadInteger("FPrestaShopExportacion", "Height", 0), alto);
    QCOMPARE(ini.ReadInteger("FPrestaShopExportacion", "WindowState", -1), 0);
    // The 10 extra pixels make the stored width different from the one saved before, so a match
    // proves that the value came from the file.
    ini.WriteInteger("FPrestaShopExportacion", "Width", ancho + 10);
    // State 2 opens the form maximised; the closed form above stored 0 for a normal window.
    ini.WriteInteger("FPrestaShopExportacion", "WindowState", 2);
    auto g = Form();
    g->show();
    QVERIFY(QTest::qWaitForWindowExposed(g.get()));
    QVERIFY(g->isMaximized());
    // While a window is maximised its own size is that of the screen. normalGeometry() gives the
    // size it will return to, and that is the one to compare with the stored width.
    QCOMPARE(g->normalGeometry().width(), ancho + 10);
  }

  // The column chooser of the grid's corner cell.
  void columnChooser() {
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    QTableView* grid = f->dbgPrestaShop();
    const int nombre = f->ClientDataSet1().IndiceCampo("NOMBRE");
    SelectorColumnas s(grid, std::vector<QString>(f->ClientDataSet1().Campos().begin(), f->ClientDataSet1().Campos().end()));
    QCOMPARE(s.windowTitle(), QString("Seleccione las columnas a mostrar"));
    QCOMPARE(s.lista()->count(), f->ClientDataSet1().columnCount());
    QCOMPARE(s.lista()->item(nombre)->text(), QString("Nombre"));
    // The list shows the column titles by default and the field names when this box is ticked. The
    // items stay in field order, which is why nombre works as an index in both cases.
    s.cbNombreReal()->setChecked(true);
    QCOMPARE(s.lista()->item(nombre)->text(), QString("NOMBRE"));
    // none ticked: the warning, nothing hidden
    struct Avisos : PanelDialogs {
      QStringList textos;
      void Warning(QWidget*, const QString&, const QString& t) override { textos << t; }
    };
    auto avisos = std::make_shared<Avisos>();
    auto antes = SetDialogs(avisos);
    for (int i = 0; i < s.lista()->count(); ++i) s.lista()->item(i)->setCheckState(Qt::Unchecked);
    s.Aceptar();
    // The previous dialogs are put back before the first check, because a failing QCOMPARE leaves
    // the function at once and later tests would go on with this object.
    SetDialogs(antes);
    QCOMPARE(avisos->textos, QStringList{"Debe seleccionar al menos una columna"});
    QVERIFY(!grid->isColumnHidden(nombre));
    // Ticks columns 0 and 2. Accepting then hides column 1 and the rest, and shows the ticked
    // ones.
    s.lista()->item(0)->setCheckState(Qt::Checked);
    s.lista()->item(2)->setCheckState(Qt::Checked);
    s.Aceptar();
    QCOMPARE(s.result(), int(QDialog::Accepted));
    QVERIFY(!grid->isColumnHidden(0));
    QVERIFY(grid->isColumnHidden(1));
    QVERIFY(!grid->isColumnHidden(2));
    // the corner cell opens it
    auto* esquina = grid->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(esquina);
    bool abierto = false;
    // The click below opens a modal chooser and does not return until it closes. The timer fires
    // inside the chooser's own event loop, notes that it is open and rejects it, which lets the
    // click return.
    QTimer::singleShot(0, f.get(), [&] {
      auto* d = qobject_cast<SelectorColumnas*>(QApplication::activeModalWidget());
      abierto = d != nullptr;
      if (d) d->reject();
    });
    esquina->click();
    QVERIFY(abierto);
  }

  void memoAndGridExport() {
    auto f = Form();
    f->MostrarInfo("uno");
    f->MostrarInfo("dos");
    f->MostrarInfo("tres");
    const QStringList lineas = Lineas(*f);
    QCOMPARE(lineas.size(), 3);
    // The newest message is on top, with the time before it. Later checks of Lineas()[0] depend on
    // this order.
    QVERIFY(lineas[0].endsWith(" - tres"));
    QVERIFY(lineas[2].endsWith(" - uno"));
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d - tres$").match(lineas[0]).hasMatch());

    // The new name contains a semicolon, quotes and a tag, the characters that need care in CSV
    // and in HTML.
    Exec("UPDATE ARTICULO SET NOMBRE='Caja; \"regalo\" <b>' WHERE ARTICULO_='A2'");
    f->ElegirTipo(kTipoProductos);
    f->ClientDataSet1().AsignarValor(Row(*f, "ARTICULO_", "A2"), "EXPORTAR", "S");
    const auto leer = [](const QString& p) {
      QFile file(p);
      file.open(QIODevice::ReadOnly);
      return QString::fromUtf8(file.readAll());
    };
    const QString base = QString::fromStdString(Dir()) + "/tabla";
    // The number chooses the format; this test pairs 3 with csv, 2 with html, 0 with xls and 4
    // with xml. The return value tells whether the file was written.
    QVERIFY(f->ExportarTabla(base + ".csv", 3));
    const QStringList csv = leer(base + ".csv").split("\n", Qt::SkipEmptyParts);
    // One header line and the three products of the catalogue.
    QCOMPARE(csv.size(), 4);
    QVERIFY(csv[0].startsWith("Exportar;Codigo;Nombre;"));
    // In CSV the field goes between quotes because it contains the separator, and the quotes
    // inside it are doubled. The angle brackets stay as they are, whereas the HTML below has to
    // escape them.
    QVERIFY(csv.filter("A2;\"Caja; \"\"regalo\"\" <b>\"").size() == 1);
    QVERIFY(csv.filter(QRegularExpression("^S;A2;")).size() == 1);
    QVERIFY(f->ExportarTabla(base + ".html", 2));
    QVERIFY(leer(base + ".html").contains("<td>Caja; &quot;regalo&quot; &lt;b&gt;</td>"));
    QVERIFY(f->ExportarTabla(base + ".xls", 0));
    // The xls file is written as an HTML table, so a cell can be searched as text.
    QVERIFY(leer(base + ".xls").contains("<td>A2</td>"));
    QVERIFY(f->ExportarTabla(base + ".xml", 4));
    QVERIFY(leer(base + ".xml").contains("<ARTICULO_>A2</ARTICULO_>"));
    QVERIFY(Lineas(*f)[0].endsWith("La tabla se ha exportado correctamente"));
    // The path goes through folders that do not exist, so the file cannot be opened. The failure
    // comes back as false and as a line in the memo, not as an exception.
    QVERIFY(!f->ExportarTabla(base + "/no/such/dir.csv", 3));
    QVERIFY(Lineas(*f)[0].endsWith("Ha ocurrido un error al exportar la tabla"));
    // the command asks for the file and exports to the chosen type
    QVERIFY(qv::guitest::RunExportCommand(*f, base + "-orden.xml", 4));
    QVERIFY(leer(base + "-orden.xml").contains("<ARTICULO_>A2</ARTICULO_>"));
    // The helper returns a description of what differs, and an empty text when the header is as
    // expected.
    QCOMPARE(qv::guitest::CheckGridHeader(*f, QString::fromUtf8("Exportación / Actualización"),
                                          QString::fromUtf8("Exportación")),
             QString());
  }

  // --- export runs --------------------------------------------------------------------

  // Properties with their values, a new product with stock and pictures, its
  // combinations, then an update of the changed product.
  void exportEndToEnd() {
    // With this option on, exporting a property also sends its values. That is why the four values
    // are in the shop below without a run of kTipoValores.
    Set("Automatizar valores", "1");
    const std::string fotos = Dir() + "/fotos";
    // The subfolder lies beside the pictures and must not count as one.
    fs::create_directories(fotos + "/A1/sub");
    WriteFile(fotos + "/A1/frente.jpg", ReferenceJpeg());
    // The extension is in capitals on purpose of the check: it has to be accepted like the small
    // one. The gif is refused for its extension and the th_fdra_ file for its name, which leaves
    // two pictures to send.
    WriteFile(fotos + "/A1/espalda.PNG", Png());
    WriteFile(fotos + "/A1/anim.gif", "GIF89a");
    WriteFile(fotos + "/A1/th_fdra_frente.jpg", ReferenceJpeg());
    // The pictures of an article are looked for in this folder plus its code, here fotos/A1.
    Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', '" + fotos + "')");
    auto f = Form();

    f->ElegirTipo(kTipoPropiedades);
    Exportar(*f, "PROPIEDAD_", {"TALLA", "COLOR"});
    QCOMPARE(ShopCount("product_options"), 2);
    QCOMPARE(ShopCount("product_option_values"), 4);
    QCOMPARE(One("SELECT COUNT(*) FROM PS_VALOR_PROP"), std::string("4"));
    const std::string talla = One("SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_='TALLA'");
    QCOMPARE(One("SELECT PS_SINC FROM PS_PROPIEDAD WHERE PROPIEDAD_='TALLA'"), std::string("S"));
    const auto grupo = Shop("/api/product_options/" + talla);
    // The public name comes from DESCRIPCION ("Talla de ropa") and not from NOMBRE ("Talla"). It
    // is searched in the XML of the node because the shop keeps such texts in one child per
    // language.
    QVERIFY(grupo.DocumentElement().FindNode("product_option").FindNode("public_name").Xml().find("Talla de ropa") !=
            std::string::npos);
    QCOMPARE(V(*f, Row(*f, "PROPIEDAD_", "TALLA"), "PS_SINC"), QString("S"));  // reloaded

    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    QVERIFY2(errores_.isEmpty(), qPrintable(errores_.join("|")));
    const std::string id = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    QVERIFY2(id != "<none>", qPrintable(Memo(*f)));
    // Joins both flags in one read: "SS" means linked and synchronised.
    QCOMPARE(One("SELECT ENLAZADO || PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("SS"));
    const auto productoDoc = Shop("/api/products/" + id);
    const auto producto = productoDoc.DocumentElement().FindNode("product");
    QCOMPARE(producto.FindNode("reference").Text(), std::string("A1"));
    // The option is "0", so the shop gets the sum of both warehouses, 5 + 3 = 8.
    QCOMPARE(StockOf("filter[id_product]=[" + id + "]&filter[id_product_attribute]=[0]"), std::string("8"));
    // two pictures sent, the thumbnail and the gif left out, each linked
    QCOMPARE(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT=" + id), std::string("2"));
    QCOMPARE(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='frente.jpg'"), std::string("1"));
    int imagenes = 0;
    shop_->WithStore([&](qv::shop::Store& s) { imagenes = static_cast<int>(s.ProductImages(std::stoll(id)).size()); });
    QCOMPARE(imagenes, 2);
    // The key went as the basic user, never in an upload's URL.
    int subidas = 0;
    for (const auto& r : shop_->Requests())
      if (r.method == "POST" && r.resource == "images/products") {
        ++subidas;
        QCOMPARE(r.keySource, std::string("basic"));
        QVERIFY2(r.target.find("ws_key") == std::string::npos, r.target.c_str());
        QCOMPARE(r.status, 200);
      }
    // Two pictures and exactly two uploads: none was sent twice, for instance after a first
    // request without the key.
    QCOMPARE(subidas, 2);
    QVERIFY(Memo(*f).contains("La imagen th_fdra_frente.jpg no se traspasa."));
    QVERIFY(Memo(*f).contains("La extensión de la imagen no es compatible."));
    QVERIFY(Memo(*f).contains("Producto enlazado a PrestaShop, con el ID " + QString::fromStdString(id)));
    QVERIFY(!Memo(*f).contains(kKey));
    QCOMPARE(f->pbCarga()->value(), 0);

    f->ElegirTipo(kTipoCombinaciones);
    // Only A1 is linked here, so the grid has its two variants and the numbers 1 and 2 are enough
    // to choose them. A3's variant 1 is not listed.
    QCOMPARE(f->ClientDataSet1().FilasVisibles(), 2);
    Exportar(*f, "DESGLOSE_", {"1", "2"});
    const std::string c1 = One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_='A1' AND DESGLOSE_=1");
    const std::string c2 = One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_='A1' AND DESGLOSE_=2");
    QVERIFY2(c1 != "<none>" && c2 != "<none>", qPrintable(Memo(*f)));
    QCOMPARE(One("SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_=1"), std::string("S"));
    QCOMPARE(StockOf("filter[id_product_attribute]=[" + c1 + "]"), std::string("4"));
    // Variant 2 has no stock row in the ERP, and the shop gets 0 for it.
    QCOMPARE(StockOf("filter[id_product_attribute]=[" + c2 + "]"), std::string("0"));
    const auto combDoc = Shop("/api/combinations/" + c1);
    const auto comb = combDoc.DocumentElement().FindNode("combination");
    QCOMPARE(comb.FindNode("id_product").Text(), id);
    QCOMPARE(comb.FindNode("associations").FindNode("product_option_values").ChildNodes().Count() > 0, true);

    // update of the changed product: PUT, synchronised, pictures not sent again
    Exec("UPDATE ARTICULO SET PESO=1.25 WHERE ARTICULO_='A1'");
    Exec("UPDATE PS_ARTICULO SET PS_SINC='N' WHERE ARTICULO_='A1'");
    Exec("UPDATE ARTALMACEN SET STOCK=20 WHERE ARTICULO_='A1' AND ALMACEN_='WEB'");
    // From here on the counts cover the update alone, so no POST means that nothing was created
    // again.
    shop_->ResetCounts();
    f->ElegirTipo(kTipoProductos);
    QCOMPARE(V(*f, Row(*f, "ARTICULO_", "A1"), "EXPORTAR"), QString("S"));
    Exportar(*f, "ARTICULO_", {"A1"});
    QCOMPARE(shop_->Count("PUT", "products"), 1);
    QCOMPARE(shop_->Count("POST", "products"), 0);
    QCOMPARE(shop_->Count("POST", "images/products"), 0);
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));
    const auto actualizado = Shop("/api/products/" + id);
    // Compared as numbers, since the shop may write the weight with more decimals than were sent.
    QCOMPARE(qv::TextToReal(actualizado.DocumentElement().FindNode("product").FindNode("weight").Text()), 1.25);
    QVERIFY(shop_->Count("PUT", "stock_availables") >= 1);
    QVERIFY(Memo(*f).contains("El producto " + QString::fromStdString(id) +
                              " ha sido sincronizado correctamente con PrestaShop."));
    QCOMPARE(ShopCount("products"), 1);
  }

  // The shop ids of a product's combinations.
  std::vector<std::string> CombinacionesDe(const std::string& producto) {
    std::vector<std::string> ids;
    // Without a display option the list gives one element per combination with its id as an
    // attribute, which is what is collected here.
    const auto doc = Shop("/api/combinations?filter[id_product]=[" + producto + "]");
    for (qv::XmlNode c : doc.DocumentElement().FindNode("combinations").ChildNodes())
      if (c.NodeType() == qv::XmlNodeType::Element) ids.push_back(c.Attribute("id"));
    return ids;
  }

  // An export whose connection drops at the moment the shop has answered
  // 201 (the reply lost, as after a crash), run again: one product, its
  // combinations once each, every stock sent, every link synchronised.
  void interruptedExportCreatesOnce() {
    Set("Automatizar valores", "1");
    // The variants get different stocks, 4 and 6, so a link to the wrong combination would show in
    // the checks below.
    Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('WEB', 2, 'A1', 6)");
    {
      // The properties go straight to the shop. The proxy is put in place afterwards, so its first
      // cut cannot fall on one of their creations.
      auto f = Form();
      f->ElegirTipo(kTipoPropiedades);
      Exportar(*f, "PROPIEDAD_", {"TALLA", "COLOR"});
    }
    qv::service::testing::ProxyTcp proxy("127.0.0.1", shop_->Port());
    Set("URL PrestaShop", "http://127.0.0.1:" + std::to_string(proxy.Puerto()));
    // A new form is opened after the address has changed, and its requests go through the proxy.
    auto f = Form();

    f->ElegirTipo(kTipoProductos);
    // Cuts the first answer that contains this status line. The shop has finished the creation by
    // then, but the form does not get to know the id.
    proxy.CortarRespuestas("HTTP/1.1 201", 1);
    Exportar(*f, "ARTICULO_", {"A1"});
    QCOMPARE(proxy.Cortes(), 1);
    QCOMPARE(ShopCount("products"), 1);  // created, and no draft: listed
    // Shop and link table now disagree: one product and no link. The second run has to settle this
    // without another creation.
    QCOMPARE(One("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("0"));
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    QVERIFY2(ShopCount("products") == 1, qPrintable(Memo(*f)));
    const std::string id = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    QVERIFY2(Memo(*f).contains("El producto A1 ya existe en PrestaShop con el ID " + QString::fromStdString(id)),
             qPrintable(Memo(*f)));
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));
    // The stock must arrive too when the product was found and not created.
    QCOMPARE(StockOf("filter[id_product]=[" + id + "]&filter[id_product_attribute]=[0]"), std::string("8"));

    f->ElegirTipo(kTipoCombinaciones);
    proxy.CortarRespuestas("HTTP/1.1 201", 1);
    Exportar(*f, "DESGLOSE_", {"1", "2"});
    // Cortes() adds up all the cuts of the test, one for the product and one here.
    QCOMPARE(proxy.Cortes(), 2);
    QCOMPARE(CombinacionesDe(id).size(), size_t(2));
    // Both combinations are in the shop but one of them has no link, so the run went on with the
    // other variant after the lost answer.
    QCOMPARE(One("SELECT COUNT(*) FROM PS_COMBINACION WHERE ARTICULO_='A1'"), std::string("1"));
    // The order in which the variants went out is not assumed: the variant without a link row is
    // the one to repeat.
    const QString sinEnlace =
        One("SELECT COUNT(*) FROM PS_COMBINACION WHERE ARTICULO_='A1' AND DESGLOSE_=1") == "0" ? "1" : "2";
    f->ElegirTipo(kTipoCombinaciones);
    Exportar(*f, "DESGLOSE_", {sinEnlace});
    const std::vector<std::string> enTienda = CombinacionesDe(id);
    QCOMPARE(enTienda.size(), size_t(2));
    const std::string c1 = One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_='A1' AND DESGLOSE_=1");
    const std::string c2 = One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_='A1' AND DESGLOSE_=2");
    // The ids must differ, and each must appear once in the shop's list. That rules out two
    // variants sharing a combination and a link to something that is not in the shop.
    QVERIFY2(c1 != c2 && std::count(enTienda.begin(), enTienda.end(), c1) == 1 &&
                 std::count(enTienda.begin(), enTienda.end(), c2) == 1,
             qPrintable(Memo(*f)));
    QCOMPARE(One("SELECT COUNT(*) FROM PS_COMBINACION WHERE ARTICULO_='A1' AND PS_SINC='S'"), std::string("2"));
    QCOMPARE(StockOf("filter[id_product_attribute]=[" + c1 + "]"), std::string("4"));
    QCOMPARE(StockOf("filter[id_product_attribute]=[" + c2 + "]"), std::string("6"));

    // A stock that does not go out leaves the new link pending: the next
    // export sends it and only then marks it synchronised.
    Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('WEB', 1, 'A3', 3)");
    Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A3', 'WEB', 7)");
    f->ElegirTipo(kTipoProductos);
    // The fault falls on the stock request after the product has been created. The product gets
    // its link row, but with N, so the missing stock is not forgotten.
    Fallo("PUT", "/api/stock_availables", 500, "<prestashop><errors><error><message>caido</message></error></errors></prestashop>");
    Exportar(*f, "ARTICULO_", {"A3"});
    const std::string p3 = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A3'");
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A3'"), std::string("N"));
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A3"});
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A3'"), std::string("S"));
    QCOMPARE(StockOf("filter[id_product]=[" + p3 + "]&filter[id_product_attribute]=[0]"), std::string("7"));
    f->ElegirTipo(kTipoCombinaciones);
    Fallo("PUT", "/api/stock_availables", 500, "<prestashop><errors><error><message>caido</message></error></errors></prestashop>");
    // Chosen by article, because the variant number 1 also exists for A1.
    Exportar(*f, "ARTICULO_", {"A3"});
    const std::string c3 = One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_='A3'");
    QCOMPARE(One("SELECT PS_SINC FROM PS_COMBINACION WHERE ARTICULO_='A3'"), std::string("N"));
    f->ElegirTipo(kTipoCombinaciones);
    Exportar(*f, "ARTICULO_", {"A3"});
    QCOMPARE(One("SELECT PS_SINC FROM PS_COMBINACION WHERE ARTICULO_='A3'"), std::string("S"));
    QCOMPARE(StockOf("filter[id_product_attribute]=[" + c3 + "]"), std::string("3"));
    // The repeated run completed the existing combination and did not add a second one.
    QCOMPARE(CombinacionesDe(p3).size(), size_t(1));
    QCOMPARE(ShopCount("products"), 2);
  }

  // The requests of a product export with six combinations: the key goes
  // with the first request of each exchange, so that no request is answered
  // 401 and sent again.
  void requestsOfASixCombinationExport() {
    Set("Automatizar valores", "1");
    // A third size makes 3 sizes by 2 colours = 6 variants for the new article A6.
    Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'L', 'Grande', 3)");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, TARIFA1, ARTWEB) "
         "VALUES ('A6', 'Sudadera', 1, 'CAMI', 30, 1)");
    Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('A6', 'TALLA')");
    Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('A6', 'COLOR')");
    int numero = 0;
    for (const char* talla : {"S", "M", "L"})
      for (const char* color : {"ROJO", "AZUL"}) {
        // Variant n gets price 30 + n and stock n, from 31 and 1 to 36 and 6, so no two variants
        // are alike.
        const std::string n = std::to_string(++numero);
        Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (" + n + ", 'A6', " +
             std::to_string(30 + numero) + ")");
        Exec("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', '" +
             std::string(talla) + "', " + n + ", 'A6')");
        Exec("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', '" +
             std::string(color) + "', " + n + ", 'A6')");
        Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('WEB', " + n + ", 'A6', " + n +
             ")");
      }
    {
      auto f = Form();
      f->ElegirTipo(kTipoPropiedades);
      Exportar(*f, "PROPIEDAD_", {"TALLA", "COLOR"});
    }
    // The requests for the properties are left out of the total reported below.
    shop_->ResetCounts();
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A6"});
    f->ElegirTipo(kTipoCombinaciones);
    Exportar(*f, "ARTICULO_", {"A6"});
    QCOMPARE(One("SELECT COUNT(*) FROM PS_COMBINACION WHERE ARTICULO_='A6' AND PS_SINC='S'"), std::string("6"));
    int retados = 0;
    for (const auto& r : shop_->Requests()) retados += r.status == 401 ? 1 : 0;
    int busquedas = 0;
    // Counts the look-ups by filter, leaving out those for stock rows, which are part of sending a
    // stock. The number is only reported; the test fails on a 401 or on a missing link.
    for (const auto& r : shop_->Requests())
      busquedas += r.method == "GET" && r.target.find("filter[") != std::string::npos &&
                           r.target.find("stock_availables") == std::string::npos
                       ? 1
                       : 0;
    qInfo("export of a product with 6 combinations: %d requests, %d answered 401, %d look-ups before creating",
          shop_->TotalCount(), retados, busquedas);
    QCOMPARE(retados, 0);
  }

  // A creation the shop refuses reaches the user log too, not only the memo.
  void refusedCreationIsLogged() {
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    // The body has the shape of a shop error, with its message in CDATA, so the test also shows
    // that the text is taken out of it.
    Fallo("POST", "/api/products", 400,
          "<prestashop><errors><error><code><![CDATA[85]]></code><message><![CDATA[Property Product->name is not "
          "valid]]></message></error></errors></prestashop>");
    Exportar(*f, "ARTICULO_", {"A2"});
    QVERIFY(Memo(*f).contains("El producto A2 no se ha insertado correctamente en PrestaShop: 400 - "));
    QVERIFY(!logs_.empty());
    QCOMPARE(logs_.back().nivel, 0);
    // A result of 0 means that the record begins with this text, not merely that it contains it.
    QVERIFY(logs_.back().mensaje.find("El producto A2 no se ha insertado correctamente en PrestaShop: 400 - ") == 0);
    QVERIFY(logs_.back().mensaje.find("Property Product->name is not valid") != std::string::npos);
  }

  void refusedAndFailedHalfway() {
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    // the template refused: one line, no export, marks kept
    Fallo("GET", "/api/products", 401,
          "401 Unauthorized");
    Exportar(*f, "ARTICULO_", {"A1"});
    QVERIFY(Lineas(*f)[0].endsWith("Error enviando petición al servicio web (401): 401 Unauthorized"));
    // The mark is still there because a run that stops at the template does not reload the grid.
    QCOMPARE(V(*f, Row(*f, "ARTICULO_", "A1"), "EXPORTAR"), QString("S"));
    // the creation refused: no link row, the next product goes on
    Fallo("POST", "/api/products", 500,
          "<prestashop><errors><error><message>caido</message></error></errors></prestashop>");
    Exportar(*f, "ARTICULO_", {"A1", "A2"});
    QVERIFY(Memo(*f).contains("El producto A1 no se ha insertado correctamente en PrestaShop: 500 - ") ||
            Memo(*f).contains("El producto A2 no se ha insertado correctamente en PrestaShop: 500 - "));
    QCOMPARE(One("SELECT COUNT(*) FROM PS_ARTICULO"), std::string("1"));
    QCOMPARE(ShopCount("products"), 1);
    // a link write that fails after the shop created the product names the shop id
    const std::string creado = One("SELECT ID_PRODUCT FROM PS_ARTICULO");
    const std::string enlazado = One("SELECT ARTICULO_ FROM PS_ARTICULO");
    const std::string otro = enlazado == "A1" ? "A2" : "A1";
    const std::string siguiente = std::to_string(std::stoi(creado) + 1);  // the shop's next product id
    // Takes the next shop id for A3 in advance. If the created product has id 5, this row uses 6;
    // the shop then gives 6 to the other article and its link row cannot be written.
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (" + siguiente + ", 'A3', 'S', 'S')");
    Exportar(*f, "ARTICULO_", {QString::fromStdString(otro)});
    // The product is in the shop although its link failed. Only the id in the message lets
    // somebody link it by hand, so the memo and the log both have to name it.
    QCOMPARE(ShopCount("products"), 2);
    QVERIFY2(Memo(*f).contains("Error al exportar el artículo " + QString::fromStdString(otro) +
                               ": el producto se ha creado en PrestaShop con el ID " + QString::fromStdString(siguiente)),
             qPrintable(Memo(*f)));
    QVERIFY(!logs_.empty() && logs_.back().mensaje.find("con el ID " + siguiente) != std::string::npos);
  }

  // "Url webservice" 1: every address carries the key, masked wherever shown;
  // a reply that starts with a tab is read from its second character.
  void keyInAddressAndTabbedReply() {
    Set("Url webservice", "1");
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    const std::string id = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    // Makes the link pending, so that the second run sends a PUT and the address of an update can
    // be checked as well.
    Exec("UPDATE PS_ARTICULO SET PS_SINC='N' WHERE ARTICULO_='A1'");
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    QStringList targets;
    // Joins method and address in one text, so that the expressions below can fix both at the
    // start of the line. They also fix the separator: the key follows & when the address already
    // has a parameter and ? when it has none.
    for (const auto& r : shop_->Requests()) targets << QString::fromStdString(r.method + " " + r.target);
    QVERIFY(targets.filter(QRegularExpression("^GET /api/products\\?schema=blank&ws_key=")).size() >= 1);
    QVERIFY(targets.filter(QRegularExpression("^POST /api/products\\?ws_key=")).size() == 1);
    QVERIFY(targets.filter(QRegularExpression("^PUT /api/products/" + QString::fromStdString(id) + "/\\?ws_key=")).size() == 1);
    QVERIFY(Memo(*f).contains("/api/products?schema=blank&ws_key="));
    // The addresses are shown in the memo with their ws_key parameter, but its value must be
    // masked.
    QVERIFY(!Memo(*f).contains(kKey));
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));

    // An XML declaration has to be the very first thing in a document, so a leading tab would
    // break the parsing. The fault answers in place of the shop, and the id 77 in the link row
    // shows that the reply was read.
    Fallo("POST", "/api/products", 201,
          "\t<?xml version=\"1.0\" encoding=\"UTF-8\"?><prestashop><product><id>77</id></product></prestashop>");
    Exportar(*f, "ARTICULO_", {"A2"});
    QCOMPARE(One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A2'"), std::string("77"));
  }

  // A linked property stays synchronised (the link table's trigger sets its
  // flag from its id), so its green row cannot be marked. What a user can
  // do is clear its shop id by hand (the association form) and export it
  // again: it is linked again to its group of that name, and once the shop
  // has lost the group too, to a new one; never a second group.
  void propertyRelinkedByHand() {
    auto f = Form();
    f->ElegirTipo(kTipoPropiedades);
    Exportar(*f, "PROPIEDAD_", {"TALLA"});
    const std::string id = One("SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_='TALLA'");
    QVERIFY(id != "<none>");
    // The update has no effect: the trigger sets the flag back to S as long as the row has a shop
    // id. The next check shows it.
    Exec("UPDATE PS_PROPIEDAD SET PS_SINC='N' WHERE PROPIEDAD_='TALLA'");
    QCOMPARE(One("SELECT PS_SINC FROM PS_PROPIEDAD WHERE PROPIEDAD_='TALLA'"), std::string("S"));
    f->ElegirTipo(kTipoPropiedades);
    int fila = Row(*f, "PROPIEDAD_", "TALLA");
    // Neither the mouse nor Space may mark this row; offers differ, as marking() shows for Space.
    f->CeldaPulsada(fila, "EXPORTAR");
    f->TeclaEspacio(fila, "EXPORTAR");
    QCOMPARE(V(*f, fila, "EXPORTAR"), QString("N"));
    f->TituloPulsado("EXPORTAR");  // marks every row but the synchronised one
    QCOMPARE(V(*f, fila, "EXPORTAR"), QString("N"));
    QCOMPARE(V(*f, Row(*f, "PROPIEDAD_", "COLOR"), "EXPORTAR"), QString("S"));

    // Marks the row with a click, as a user would, instead of going through Exportar(). It also
    // checks that the cleared link has made the row markable again. The counts are reset just
    // before the run, so what follows counts that run alone.
    const auto exportarTalla = [&] {
      f->ElegirTipo(kTipoPropiedades);
      fila = Row(*f, "PROPIEDAD_", "TALLA");
      QCOMPARE(V(*f, fila, "PS_SINC"), QString());  // grey: no shop id
      f->CeldaPulsada(fila, "EXPORTAR");
      QCOMPARE(V(*f, fila, "EXPORTAR"), QString("S"));
      shop_->ResetCounts();
      f->bExportarClick();
    };
    // Clearing the id makes the trigger empty the flag, and the row loads as unlinked.
    Exec("UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION=NULL WHERE PROPIEDAD_='TALLA'");
    exportarTalla();
    // The group was found by its name in the shop, so nothing is posted and the link gets its old
    // id back.
    QCOMPARE(shop_->Count("POST", "product_options"), 0);
    QCOMPARE(ShopCount("product_options"), 1);
    QCOMPARE(One("SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_='TALLA'"), id);
    QCOMPARE(One("SELECT PS_SINC FROM PS_PROPIEDAD WHERE PROPIEDAD_='TALLA'"), std::string("S"));
    QVERIFY2(Memo(*f).contains("Propiedad actualizada en la tabla de enlace a PrestaShop, con el ID " +
                               QString::fromStdString(id)),
             qPrintable(Memo(*f)));
    QCOMPARE(V(*f, Row(*f, "PROPIEDAD_", "TALLA"), "PS_SINC"), QString("S"));  // green after the reload

    // the group deleted in the shop, the link cleared: a new group, linked
    shop_->WithStore([&](qv::shop::Store& s) { s.Remove(*qv::shop::FindResource("product_options"), std::stoll(id)); });
    Exec("UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION=NULL WHERE PROPIEDAD_='TALLA'");
    exportarTalla();
    QCOMPARE(shop_->Count("POST", "product_options"), 1);
    const std::string nuevo = One("SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_='TALLA'");
    QVERIFY(nuevo != id && nuevo != "<null>");
    QCOMPARE(ShopCount("product_options"), 1);
    // The existing link row is updated with the new id; a second row for the same property would
    // be wrong.
    QCOMPARE(One("SELECT COUNT(*) FROM PS_PROPIEDAD WHERE PROPIEDAD_='TALLA'"), std::string("1"));
  }

  void valuesExport() {
    auto f = Form();
    f->ElegirTipo(kTipoValores);
    Exportar(*f, "VALOR", {"S"});  // its property has no group yet
    QVERIFY(Memo(*f).contains("Error al exportar el valor de propiedad S: Error al exportar el valor de propiedad S. "
                              "La propiedad no está enlazada a PrestaShop."));
    QCOMPARE(logs_.size(), size_t(1));
    f->ElegirTipo(kTipoPropiedades);
    // "Automatizar valores" is not set here, so this run sends the group alone and the value S is
    // still in the grid for the next step.
    Exportar(*f, "PROPIEDAD_", {"TALLA"});
    f->ElegirTipo(kTipoValores);
    Exportar(*f, "VALOR", {"S"});
    const std::string id = One("SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP WHERE VALOR='S'");
    QVERIFY(id != "<none>");
    const auto valorDoc = Shop("/api/product_option_values/" + id);
    const auto v = valorDoc.DocumentElement().FindNode("product_option_value");
    // The value must hang from the group that its property is linked to.
    QCOMPARE(v.FindNode("id_attribute_group").Text(),
             One("SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_='TALLA'"));
    QCOMPARE(Row(*f, "VALOR", "S"), -1);  // linked values drop out at the reload
  }

  // Combinations and specific prices whose shop objects are gone are created anew.
  void staleLinksAreCreatedAgain() {
    auto f = Form();
    f->ElegirTipo(kTipoPropiedades);
    Set("Automatizar valores", "1");
    Exportar(*f, "PROPIEDAD_", {"TALLA", "COLOR"});
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (1, 1)");
    Exec("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DTO, PRECIO) VALUES "
         "(1, '2026-01-01', '00:00:00', CURRENT_DATE + 30, '23:59:59', 15, 0)");
    Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (1, 'ART', 1, 'A1')");
    // combinations and price whose shop ids point at objects the shop deleted
    Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, ARTICULO_, DESGLOSE_, PS_SINC) VALUES (500, 'A1', 1, 'N')");
    Exec("INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) VALUES (600, 1, 'A1', 'N')");
    f->ElegirTipo(kTipoCombinaciones);
    Exportar(*f, "DESGLOSE_", {"1"});
    const std::string c = One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE DESGLOSE_=1");
    // The link row has been changed from 500 to the id of the new combination, and the stock has
    // gone to that one.
    QVERIFY2(c != "500" && c != "<none>", qPrintable(Memo(*f)));
    QCOMPARE(ShopCount("combinations"), 1);
    QCOMPARE(StockOf("filter[id_product_attribute]=[" + c + "]"), std::string("4"));
    f->ElegirTipo(kTipoPrecios);
    Exportar(*f, "OFERTA_", {"1"});
    const std::string p = One("SELECT ID_SPECIFIC_PRICE FROM PS_PRECIOESPECIFICO WHERE OFERTA_=1");
    QVERIFY2(p != "600", qPrintable(Memo(*f)));
    const auto precioDoc = Shop("/api/specific_prices/" + p);
    const auto precio = precioDoc.DocumentElement().FindNode("specific_price");
    // DTO 15 is sent as a percentage, which the shop keeps as a fraction: 15 / 100 = 0.15.
    QCOMPARE(precio.FindNode("reduction_type").Text(), std::string("percentage"));
    QCOMPARE(qv::TextToReal(precio.FindNode("reduction").Text()), 0.15);
    // a linked one is replaced in place (PUT), keeping one link row
    shop_->ResetCounts();
    // The row is synchronised by now. Exportar() marks it directly, so the run sends it again
    // although nothing has changed.
    Exportar(*f, "OFERTA_", {"1"});
    QCOMPARE(shop_->Count("PUT", "specific_prices"), 1);
    QCOMPARE(One("SELECT ID_SPECIFIC_PRICE FROM PS_PRECIOESPECIFICO WHERE OFERTA_=1"), p);
    QCOMPARE(One("SELECT COUNT(*) FROM PS_PRECIOESPECIFICO"), std::string("1"));
    // an overlapping validity refused by the shop is a warning
    Fallo("PUT", "/api/specific_prices", 500,
          "<prestashop><errors><error><message>Unable to save resource</message></error></errors></prestashop>");
    logs_.clear();
    Exportar(*f, "OFERTA_", {"1"});
    QCOMPARE(logs_.size(), size_t(1));
    QCOMPARE(logs_[0].nivel, 1);
    // an updated combination: PUT and one success record
    f->ElegirTipo(kTipoCombinaciones);
    Exec("UPDATE PS_COMBINACION SET PS_SINC='N'");
    logs_.clear();
    shop_->ResetCounts();
    f->ElegirTipo(kTipoCombinaciones);
    Exportar(*f, "DESGLOSE_", {"1"});
    QCOMPARE(shop_->Count("PUT", "combinations"), 1);
    QCOMPARE(logs_.size(), size_t(1));
    // Level 3 is the record of success.
    QCOMPARE(logs_[0].nivel, 3);
    QCOMPARE(One("SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_=1"), std::string("S"));
  }

  // A picture whose link cannot be written does not stay in the shop to be
  // sent again: no export leaves two images of one picture.
  void imageLinkFailureLeavesNoDuplicate() {
    const std::string fotos = Dir() + "/fotos";
    fs::create_directories(fotos + "/A1");
    WriteFile(fotos + "/A1/rota.jpg", ReferenceJpeg());
    // the link table refuses this picture's row
    Exec("CREATE EXCEPTION E_IMAGEN_ROTA 'imagen rechazada'");
    Exec("CREATE TRIGGER T_IMAGEN_ROTA FOR PS_IMAGEN_ARTICULO BEFORE INSERT AS BEGIN "
         "IF (NEW.NOMBRE_IMAGEN = 'rota.jpg') THEN EXCEPTION E_IMAGEN_ROTA; END");
    WriteFile(fotos + "/A1/bien.jpg", ReferenceJpeg());
    Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', '" + fotos + "')");
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    const std::string id = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    QVERIFY(Memo(*f).contains("Ha ocurrido un error al añadir la imagen en la tabla de enlace: "));
    // Each pass uploads rota.jpg again, because it has no link, and has to take it out of the shop
    // when the link is refused. One image remains, bien.jpg, however often this is repeated.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
      f->ExportarImagenesArticulo("A1");
      int imagenes = 0;
      shop_->WithStore([&](qv::shop::Store& s) { imagenes = static_cast<int>(s.ProductImages(std::stoll(id)).size()); });
      QCOMPARE(imagenes, 1);
      QCOMPARE(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), std::string("1"));
    }
    // "Imagen Stream" on: the other client, whose refusal arrives as its error
    Set("Imagen Stream", "1");
    WriteFile(fotos + "/A1/nueva.jpeg", ReferenceJpeg());
    // Fails the next upload only. The call after it sends the same picture again and succeeds.
    Fallo("POST", "/api/images/products", 500, "<html>caido</html>");
    f->ExportarImagenesArticulo("A1");
    QVERIFY2(Memo(*f).contains("Error al añadir la imagen nueva.jpeg: "), qPrintable(Memo(*f)));
    QVERIFY(!Memo(*f).contains(kKey));
    f->ExportarImagenesArticulo("A1");
    QVERIFY(Lineas(*f).filter("Imagen nueva.jpeg añadida correctamente").size() == 1);
    QCOMPARE(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='nueva.jpeg'"), std::string("1"));
    // an article code is never taken as a path
    f->ExportarImagenesArticulo("../A1");
    QVERIFY(Lineas(*f)[0].contains("Error al exportar imagen: "));
    // a missing folder option is reported once in the memo and the log
    Exec("DELETE FROM CONFIG WHERE OPTIONNAME='ArtDocsPath'");
    logs_.clear();
    // Without the option there is no folder to look in. A single log record shows that the text is
    // not repeated for each picture.
    f->ExportarImagenesArticulo("A1");
    QVERIFY(Lineas(*f)[0].endsWith("La ruta por defecto de imágenes se encuentra vacía. Vuelve a "
                                             "seleccionarla en Ordalis ERP"));
    QCOMPARE(logs_.size(), size_t(1));
  }

  // A picture whose upload the shop took but whose answer was lost keeps
  // its product pending, and the next export finds the image the shop got
  // and links it in place of posting a second copy: on the creation road
  // and the update road, with either upload client.
  void aPictureWhoseAnswerWasLostIsNotPostedAgain() {
    const std::string fotos = Dir() + "/fotos";
    fs::create_directories(fotos + "/A1");
    Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', '" + fotos + "')");
    const auto imagenes = [&](const std::string& producto) { return ImagenesDe(producto); };
    std::string producto;
    // The first round goes through the creation of the product, the second through its update, as
    // the product exists by then. The option changes the upload client at the same time.
    for (const char* stream : {"0", "1"}) {
      const std::string nombre = std::string(stream) == "0" ? "frontal.jpg" : "trasera.jpg";
      Set("Imagen Stream", stream);
      WriteFile(fotos + "/A1/" + nombre, ReferenceJpeg());
      // Skipped in the first round, when there is no link row to make pending yet.
      if (!producto.empty()) Exec("UPDATE PS_ARTICULO SET PS_SINC='N' WHERE ARTICULO_='A1'");
      // Takes away a fault that the previous round may have left unused, so that this round has
      // just its own.
      shop_->ClearFaults();
      PerderRespuestaDeSubida();
      auto form = ExportarProducto("A1");
      producto = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
      QVERIFY2(producto != "<none>", qPrintable(Memo(*form)));
      QVERIFY2(Memo(*form).contains(QString::fromStdString("Error al añadir la imagen " + nombre + ": ")),
               qPrintable(Memo(*form)));
      const std::vector<long long> tomadas = imagenes(producto);
      // The number of images grows by one per round although no answer arrived: 1 and then 2.
      QCOMPARE(tomadas.size(), size_t(std::string(stream) == "0" ? 1 : 2));  // the shop took it
      QCOMPARE(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='" + nombre + "'"), std::string("0"));
      // The product itself was sent correctly. It is left pending for the picture's sake, so that
      // the next run looks at it again.
      QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("N"));

      shop_->ResetCounts();
      auto otra = Form();  // the panel opened again
      otra->ElegirTipo(kTipoProductos);
      QCOMPARE(V(*otra, Row(*otra, "ARTICULO_", "A1"), "EXPORTAR"), QString("S"));
      Exportar(*otra, "ARTICULO_", {"A1"});
      QCOMPARE(shop_->Count("POST", "images/products"), 0);
      QCOMPARE(imagenes(producto), tomadas);
      // DECLINATION holds the shop's image id. The images come by position, so the last one is the
      // picture taken in this round.
      QCOMPARE(One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='" + nombre + "'"),
               std::to_string(tomadas.back()));
      QVERIFY(Memo(*otra).contains(QString::fromStdString("Imagen " + nombre + " añadida correctamente")));
      QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));
    }
    // The shop cannot say which images it holds: nothing is posted and the
    // product stays pending.
    WriteFile(fotos + "/A1/lateral.png", Png());
    Exec("UPDATE PS_ARTICULO SET PS_SINC='N' WHERE ARTICULO_='A1'");
    shop_->ClearFaults();
    // Without the list the form cannot tell whether the shop already has the picture. Posting it
    // could make a second copy, so it has to wait for another run.
    Fallo("GET", "/api/images/products", 503, "");
    shop_->ResetCounts();
    auto form = Form();
    form->ElegirTipo(kTipoProductos);
    Exportar(*form, "ARTICULO_", {"A1"});
    QCOMPARE(shop_->Count("POST", "images/products"), 0);
    QVERIFY2(Memo(*form).contains("Error al añadir la imagen lateral.png: "), qPrintable(Memo(*form)));
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("N"));
    shop_->ClearFaults();
    Exportar(*form, "ARTICULO_", {"A1"});
    // With the list available again the picture turns out to be missing in the shop, and now it is
    // posted once.
    QCOMPARE(shop_->Count("POST", "images/products"), 1);
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));
    // One image each for frontal.jpg, trasera.jpg and lateral.png.
    QCOMPARE(imagenes(producto).size(), size_t(3));
  }

  // A gateway in front of the shop: only an answer that is the shop's own
  // settles a picture's post. A gateway's 502, 503 or 504 after the shop
  // took the upload, or its 404 for the product's image list, keeps the
  // product pending, and the next export finds the image the shop took and
  // links it: no second copy, on the creation road and the update road,
  // with either upload client.
  void aGatewaysAnswerNeverHasAPicturePostedTwice() {
    const std::string fotos = Dir() + "/fotos";
    fs::create_directories(fotos + "/A1");
    Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', '" + fotos + "')");
    qv::service::testing::PasarelaTienda pasarela(shop_->Port());
    Set("URL PrestaShop", pasarela.BaseUrl());
    // Describes one way of losing the answer to an upload and what happens when the next export
    // asks for the images.
    struct Caso {
      const char* stream;
      int estado;         // the gateway's answer to the upload the shop took; 0: the answer lost
      bool listaPerdida;  // the next export's image list answered by the gateway's 404
    };
    // The rounds cover a 504, a 502 and a 503 from the gateway and one lost answer, with both
    // upload clients. The last two also answer the next image list with a 404. The first round
    // creates the product and the others update it.
    const std::vector<Caso> casos = {{"0", 504, false}, {"1", 502, false}, {"1", 0, true}, {"0", 503, true}};
    std::string producto;
    for (size_t n = 0; n < casos.size(); ++n) {
      const Caso& c = casos[n];
      const std::string nombre = "pasarela" + std::to_string(n) + ".jpg";
      // A named object, because the failure message uses a pointer to its characters.
      const QByteArray traza = QByteArray::fromStdString(nombre);
      Set("Imagen Stream", c.stream);
      WriteFile(fotos + "/A1/" + nombre, ReferenceJpeg());
      if (!producto.empty()) Exec("UPDATE PS_ARTICULO SET PS_SINC='N' WHERE ARTICULO_='A1'");
      shop_->ClearFaults();
      // The two ways differ in who spoils the answer: the gateway replaces it with its own status,
      // or the shop drops it. In both the upload has been stored.
      if (c.estado != 0)
        pasarela.FallarTrasSubida(c.estado, 1);
      else
        PerderRespuestaDeSubida();
      auto form = ExportarProducto("A1");
      producto = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
      QVERIFY2(producto != "<none>", qPrintable(Memo(*form)));
      const std::vector<long long> tomadas = ImagenesDe(producto);
      // Each round adds exactly one image, so after round n, counted from 0, the shop has n + 1.
      // One more would be a copy posted again.
      QVERIFY2(tomadas.size() == n + 1, traza.constData());  // the shop took it
      QCOMPARE(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='" + nombre + "'"), std::string("0"));
      QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("N"));
      // A 404 for the list could be taken for a product without images, and the picture would be
      // posted again. The run has to treat it as unknown: nothing posted, the product still
      // pending.
      if (c.listaPerdida) {
        pasarela.ListaNoEncontrada(1);
        shop_->ResetCounts();
        auto otra = ExportarProducto("A1");
        QVERIFY2(shop_->Count("POST", "images/products") == 0, qPrintable(Memo(*otra)));
        QCOMPARE(ImagenesDe(producto), tomadas);
        QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("N"));
      }
      shop_->ResetCounts();
      // This run gets the real list, finds the image taken earlier and only writes the missing
      // link.
      auto otra = ExportarProducto("A1");
      QVERIFY2(shop_->Count("POST", "images/products") == 0, qPrintable(Memo(*otra)));
      QCOMPARE(ImagenesDe(producto), tomadas);
      QCOMPARE(One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='" + nombre + "'"),
               std::to_string(tomadas.back()));
      QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));
    }
    QVERIFY(pasarela.Propias() > 0);
  }

  // An article's picture folder that cannot be read (a loop of links,
  // which no account can follow) is said, and the product, created and
  // linked all the same, stays pending; once the folder can be read its
  // pictures go and the product is synchronised.
  void anUnreadableFolderKeepsTheProductPending() {
    const std::string fotos = Dir() + "/fotos";
    fs::create_directories(fotos);
    // The target is relative to the folder of the link, so fotos/A1 points to itself and cannot be
    // resolved.
    fs::create_symlink("A1", fotos + "/A1");
    Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', '" + fotos + "')");
    auto f = ExportarProducto("A1");
    const std::string producto = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    QVERIFY2(producto != "<none>", qPrintable(Memo(*f)));
    // The message names the folder and the article; the reason follows in the bracket and is not
    // compared, as its wording depends on the system.
    QVERIFY2(Memo(*f).contains(QString::fromStdString("Error al exportar imagen: no se puede leer la carpeta de "
                                                      "imágenes " + fotos + "/A1 del artículo A1 (")),
             qPrintable(Memo(*f)));
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("N"));

    // remove() deletes the link itself and does not follow it, so a real folder of the same name
    // can take its place.
    fs::remove(fotos + "/A1");
    fs::create_directories(fotos + "/A1");
    WriteFile(fotos + "/A1/vuelta.jpg", ReferenceJpeg());
    auto g = ExportarProducto("A1");
    QCOMPARE(ImagenesDe(producto).size(), size_t(1));
    QCOMPARE(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='vuelta.jpg'"), std::string("1"));
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));
  }

  // The shop chooses no new cover when its cover image is deleted: with
  // "Eliminar Imagenes" on, the update of a product whose cover's file left
  // the ERP's folder gives the product its first remaining image as cover.
  void aDeletedCoverIsGivenToTheFirstRemainingPicture() {
    const std::string fotos = Dir() + "/fotos";
    fs::create_directories(fotos + "/A1");
    Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', '" + fotos + "')");
    const auto portada = [&](const std::string& producto) { return PortadaDe(producto); };
    WriteFile(fotos + "/A1/a.jpg", ReferenceJpeg());
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    const std::string producto = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    QVERIFY2(producto != "<none>", qPrintable(Memo(*f)));
    // The second picture arrives with an update, and the check below shows that a.jpg stays the
    // cover.
    WriteFile(fotos + "/A1/b.jpg", Png());
    Exec("UPDATE PS_ARTICULO SET PS_SINC='N' WHERE ARTICULO_='A1'");
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    const std::string a = One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='a.jpg'");
    const std::string b = One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='b.jpg'");
    QVERIFY2(b != "<none>", qPrintable(Memo(*f)));
    QCOMPARE(portada(producto), a);

    Set("Eliminar Imagenes", "1");
    // The file is gone but its link row remains. That difference is what tells the update which
    // image to delete in the shop.
    fs::remove(fotos + "/A1/a.jpg");
    Exec("UPDATE PS_ARTICULO SET PS_SINC='N' WHERE ARTICULO_='A1'");
    auto g = Form();
    g->ElegirTipo(kTipoProductos);
    Exportar(*g, "ARTICULO_", {"A1"});
    QCOMPARE(shop_->Count("DELETE", "images/products"), 1);
    QCOMPARE(portada(producto), b);
    const auto doc = Shop("/api/products/" + producto);
    QCOMPARE(doc.DocumentElement().FindNode("product").FindNode("id_default_image").Text(), b);
    // The cover is set by a PUT of the product, so this checks that its other fields were not
    // emptied on the way.
    QCOMPARE(doc.DocumentElement().FindNode("product").FindNode("reference").Text(), std::string("A1"));
    QCOMPARE(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), std::string("1"));
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));

    // The cover's PUT refused (the product's own PUT goes through first):
    // the product stays pending, and its next export gives it its cover.
    WriteFile(fotos + "/A1/c.jpg", ReferenceJpeg());
    Exec("UPDATE PS_ARTICULO SET PS_SINC='N' WHERE ARTICULO_='A1'");
    g->ElegirTipo(kTipoProductos);
    Exportar(*g, "ARTICULO_", {"A1"});
    const std::string c = One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN='c.jpg'");
    QVERIFY2(c != "<none>", qPrintable(Memo(*g)));
    fs::remove(fotos + "/A1/b.jpg");
    Exec("UPDATE PS_ARTICULO SET PS_SINC='N' WHERE ARTICULO_='A1'");
    // A fault without a status lets its request pass and is used up by it. The product's own PUT
    // takes this one, so the 500 prepared next falls on the second PUT, the one for the cover.
    qv::shop::Fault pasa;
    pasa.method = "PUT";
    pasa.pathPrefix = "/api/products/" + producto;
    shop_->AddFault(pasa);
    Fallo("PUT", ("/api/products/" + producto).c_str(), 500, "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>");
    g->ElegirTipo(kTipoProductos);
    Exportar(*g, "ARTICULO_", {"A1"});
    // The product has no cover at this moment: b.jpg has been deleted in the shop and c.jpg was
    // not made the cover.
    QCOMPARE(portada(producto), std::string("0"));
    QVERIFY2(Memo(*g).contains(QString::fromStdString("Error comprobando las imágenes del artículo " + producto + ": ")),
             qPrintable(Memo(*g)));
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("N"));
    // There is nothing left to delete now, so the run has to notice by itself that the cover is
    // missing.
    g->ElegirTipo(kTipoProductos);
    Exportar(*g, "ARTICULO_", {"A1"});
    QCOMPARE(portada(producto), c);
    QCOMPARE(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), std::string("1"));
    QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));
  }

  void fileTimeIsUtc() {
    const std::string p = Dir() + "/t.jpg";
    WriteFile(p, "x");
    const auto t = std::chrono::system_clock::now();
    const qv::TDateTime d = FechaModificacionArchivo(p);
    // A TDateTime counts days from 30 December 1899, and 25569 is the day number of 1 January
    // 1970. Seconds are divided by the 86400 of a day: noon on 2 January 1970 is 1.5 + 25569 =
    // 25570.5.
    const double esperado = std::chrono::duration<double>(t.time_since_epoch()).count() / 86400.0 + 25569.0;
    // Five seconds of margin cover the time between writing the file and reading the clock. A
    // local time one hour away from UTC would be off by 3600 seconds and fail.
    QVERIFY(std::abs(d - esperado) < 5.0 / 86400.0);
    // A file that does not exist gives 1 January 1601, the zero of Windows file times, and not an
    // exception.
    QCOMPARE(FechaModificacionArchivo(Dir() + "/no-hay"), qv::EncodeDateTime(1601, 1, 1, 0, 0, 0));
  }

  // While a run goes on the commands are off and a second run is refused.
  void busyDuringRun() {
    auto f = Form();
    f->ElegirTipo(kTipoPropiedades);
    bool comprobado = false;
    // Fires while the run below handles events. If it did not fire during the run, comprobado
    // would still be false after it.
    QTimer::singleShot(0, f.get(), [&] {
      comprobado = true;
      QVERIFY(f->Ocupado());
      QVERIFY(!f->bExportar()->isEnabled());
      QVERIFY(!f->bRefresh()->isEnabled());
      QVERIFY(!f->bBuscar()->isEnabled());
      f->bExportarClick();  // refused while the first runs
      // The type must not change either: a load of products now would replace the rows that the
      // run is working on.
      f->ElegirTipo(kTipoProductos);
    });
    shop_->ResetCounts();
    Exportar(*f, "PROPIEDAD_", {"TALLA", "COLOR"});
    QVERIFY(comprobado);
    int plantillas = 0;  // the template, not the look-ups of groups by name
    for (const auto& r : shop_->Requests())
      if (r.method == "GET" && r.resource == "product_options" && r.status == 200 &&
          r.target.find("schema=blank") != std::string::npos)
        ++plantillas;
    QCOMPARE(plantillas, 1);
    // One group for each property; a second run let through would have sent more requests.
    QCOMPARE(shop_->Count("POST", "product_options"), 2);
    QCOMPARE(f->TipoElemento(), kTipoPropiedades);
    QVERIFY(f->bExportar()->isEnabled());
    QVERIFY(!f->Ocupado());
  }

  void subfamilyQuestion() {
    // With this option on, the form asks before sending products whose subfamily has no shop
    // category.
    Set("Subfamilia asociada", "1");
    auto f = Form();
    int preguntas = 0;
    f->Preguntar = [&](const QString& titulo, const QString&, QMessageBox::StandardButtons botones,
                       QMessageBox::StandardButton porDefecto) {
      ++preguntas;
      [&] {
        QCOMPARE(titulo, QString("PrestaShop - Exportación / Actualización"));
        QCOMPARE(botones, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(porDefecto, QMessageBox::No);
      }();
      return QMessageBox::No;
    };
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1", "A2"});  // A2's subfamily has no category
    // One question for the whole run, not one per product. The answer No stops all of it, so A1
    // does not go out either although its subfamily has a category.
    QCOMPARE(preguntas, 1);
    QCOMPARE(ShopCount("products"), 0);
    // The marks made for the run are gone after the reload, because A1 still has no link row.
    QCOMPARE(V(*f, Row(*f, "ARTICULO_", "A1"), "EXPORTAR"), QString("N"));  // reloaded
  }

  // Places a shop order, not imported into the ERP, of one unit of each
  // (product id, combination id or "0").
  void PedidoEnTienda(const std::vector<std::pair<std::string, std::string>>& filas) {
    // The order and its lines are inserted within one WithStore() call, so the whole order is in
    // place when the call ends.
    shop_->WithStore([&](qv::shop::Store& s) {
      const long long id = s.Insert("orders", {{"id_customer", "1"}, {"id_address_delivery", "1"},
                                               {"id_address_invoice", "1"}, {"id_carrier", "1"},
                                               {"current_state", "2"}, {"module", "ps_wirepayment"},
                                               {"id_currency", "1"}, {"id_lang", "1"}, {"id_cart", "1"}});
      for (const auto& [producto, combinacion] : filas)
        s.Insert("order_details", {{"id_order", std::to_string(id)}, {"product_id", producto},
                                   {"product_attribute_id", combinacion}, {"product_quantity", "1"},
                                   {"product_name", "Pedido " + producto}, {"product_price", "1"}});
    });
  }

  // An order placed in the shop while a run goes on holds back the products
  // it contains from the next check on, as the service's timer does: their
  // shop stock keeps the units sold and the link row stays pending.
  void orderPlacedDuringRunHoldsProductBack() {
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1", "A2"});
    // The shop ids are read once, as the links do not change in the rest of the test.
    const std::map<std::string, std::string> productos{
        {"A1", One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'")},
        {"A2", One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A2'")}};
    QCOMPARE(One("SELECT COUNT(*) FROM PS_ARTICULO WHERE PS_SINC='S'"), std::string("2"));
    const auto stockTienda = [&](const std::string& articulo) {
      return StockOf("filter[id_product]=[" + productos.at(articulo) + "]&filter[id_product_attribute]=[0]");
    };
    const std::map<std::string, std::string> antes{{"A1", stockTienda("A1")}, {"A2", stockTienda("A2")}};
    // The ERP's stock changes after the first export. A run that ignored the order would send
    // these numbers, 20 + 3 = 23 for A1 and 9 for A2.
    Exec("UPDATE ARTALMACEN SET STOCK=20 WHERE ARTICULO_='A1' AND ALMACEN_='WEB'");
    Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A2', 'WEB', 9)");
    Exec("UPDATE PS_ARTICULO SET PS_SINC='N'");
    // While the first product goes out, a customer orders both.
    qv::shop::Fault pedido;
    pedido.method = "PUT";
    pedido.pathPrefix = "/api/products/";
    // Called while the PUT of the first product is being held. The order thus enters the shop
    // after the run has begun and before the second product is checked.
    pedido.hold = [&] { PedidoEnTienda({{productos.at("A1"), "0"}, {productos.at("A2"), "0"}}); };
    shop_->AddFault(pedido);
    f->ElegirTipo(kTipoProductos);
    shop_->ResetCounts();
    Exportar(*f, "ARTICULO_", {"A1", "A2"});
    // Only the first product went out; the second one was checked after the order and held back.
    QCOMPARE(shop_->Count("PUT", "products"), 1);
    QCOMPARE(One("SELECT COUNT(*) FROM PS_ARTICULO WHERE PS_SINC='S'"), std::string("1"));
    // Either article can be the first, so the one held back is read from its link row.
    const std::string retenido = One("SELECT ARTICULO_ FROM PS_ARTICULO WHERE PS_SINC='N'");
    QVERIFY2(Memo(*f).contains(QString::fromStdString("El producto " + productos.at(retenido) + " (" + retenido +
                                                      ") no se ha podido actualizar debido a que existen pedidos")),
             qPrintable(Memo(*f)));
    // The shop keeps the stock it had before. Sending the ERP's number would put the units just
    // ordered on sale again.
    QCOMPARE(stockTienda(retenido), antes.at(retenido));
    const std::string enviado = retenido == "A1" ? "A2" : "A1";
    QCOMPARE(stockTienda(enviado), std::string(enviado == "A1" ? "23" : "9"));

    // The same for combinations: an order of both placed while the first goes out.
    Set("Automatizar valores", "1");
    f->ElegirTipo(kTipoPropiedades);
    Exportar(*f, "PROPIEDAD_", {"TALLA", "COLOR"});
    f->ElegirTipo(kTipoCombinaciones);
    Exportar(*f, "DESGLOSE_", {"1", "2"});
    const std::map<std::string, std::string> combinaciones{
        {"1", One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_='A1' AND DESGLOSE_=1")},
        {"2", One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_='A1' AND DESGLOSE_=2")}};
    QCOMPARE(One("SELECT COUNT(*) FROM PS_COMBINACION WHERE PS_SINC='S'"), std::string("2"));
    Exec("UPDATE DESG_ALMACEN SET STOCK=11 WHERE ARTICULO_='A1' AND DESGLOSE_=1");
    Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('WEB', 2, 'A1', 6)");
    Exec("UPDATE PS_COMBINACION SET PS_SINC='N'");
    // The same fault is used again with another path and another order, now for the two
    // combinations.
    pedido.pathPrefix = "/api/combinations/";
    pedido.hold = [&] {
      PedidoEnTienda({{productos.at("A1"), combinaciones.at("1")}, {productos.at("A1"), combinaciones.at("2")}});
    };
    shop_->AddFault(pedido);
    f->ElegirTipo(kTipoCombinaciones);
    shop_->ResetCounts();
    Exportar(*f, "DESGLOSE_", {"1", "2"});
    QCOMPARE(shop_->Count("PUT", "combinations"), 1);
    QCOMPARE(One("SELECT COUNT(*) FROM PS_COMBINACION WHERE PS_SINC='S'"), std::string("1"));
    const std::string retenida = One("SELECT DESGLOSE_ FROM PS_COMBINACION WHERE PS_SINC='N'");
    QVERIFY2(Memo(*f).contains(QString::fromStdString("La combinación " + combinaciones.at(retenida) +
                                                      " no se ha podido actualizar debido a que existen pedidos")),
             qPrintable(Memo(*f)));
    const std::string enviada = retenida == "1" ? "2" : "1";
    QCOMPARE(StockOf("filter[id_product_attribute]=[" + combinaciones.at(enviada) + "]"),
             std::string(enviada == "1" ? "11" : "6"));
    // These are the stocks of the first combination export: 4 for variant 1 and 0 for variant 2,
    // which had no stock row then.
    QCOMPARE(StockOf("filter[id_product_attribute]=[" + combinaciones.at(retenida) + "]"),
             std::string(retenida == "1" ? "4" : "0"));
  }

  // The stock goes as the ERP holds it when it is sent, after the run's
  // pending-order listing, never as the grid read it when it loaded: an
  // order the service imported meanwhile has taken its units, and the shop
  // must not get them back to sell. Creations and updates, products and
  // combinations, all warehouses and the shop's alone.
  void stockIsReadWhenItIsSent() {
    Set("Automatizar valores", "1");
    auto f = Form();
    f->ElegirTipo(kTipoPropiedades);
    Exportar(*f, "PROPIEDAD_", {"TALLA", "COLOR"});
    // Created: the grid loaded (A1 5 + 3, its variant 1 4), then an order imported.
    f->ElegirTipo(kTipoProductos);
    QCOMPARE(V(*f, Row(*f, "ARTICULO_", "A1"), "STOCK"), QString("8"));
    // Changes the stock after the grid has loaded. The grid still says 8, but the shop must get 4
    // + 3 = 7.
    Exec("UPDATE ARTALMACEN SET STOCK=4 WHERE ARTICULO_='A1' AND ALMACEN_='WEB'");
    Exportar(*f, "ARTICULO_", {"A1"});
    const std::string producto = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    const auto stockProducto = [&] {
      return StockOf("filter[id_product]=[" + producto + "]&filter[id_product_attribute]=[0]");
    };
    QCOMPARE(stockProducto(), std::string("7"));
    f->ElegirTipo(kTipoCombinaciones);
    Exec("UPDATE DESG_ALMACEN SET STOCK=3 WHERE ARTICULO_='A1' AND DESGLOSE_=1");
    Exportar(*f, "DESGLOSE_", {"1"});
    const std::string combinacion = One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE DESGLOSE_=1");
    QCOMPARE(StockOf("filter[id_product_attribute]=[" + combinacion + "]"), std::string("3"));

    // Updated: an order imported while the run's pending-order listing is
    // on its way (the grid loaded before it).
    const auto importadoDuranteLaLista = [&](const std::string& sql) {
      qv::shop::Fault f;
      f.method = "GET";
      f.pathPrefix = "/api/orders";
      // The statement is captured by value, since the function runs later, when the shop receives
      // the request. The request waits meanwhile, so the stock changes while the list of orders is
      // on its way.
      f.hold = [this, sql] { Exec(sql); };
      // Removes a change prepared for an earlier run that may not have been used, so it cannot
      // take units off twice.
      shop_->ClearFaults();
      shop_->AddFault(f);
    };
    for (const char* stock : {"0", "1"}) {
      Set("Stock a Exportar", stock);
      const bool web = std::string(stock) == "1";
      Exec("UPDATE PS_ARTICULO SET PS_SINC='N'");
      Exec("UPDATE PS_COMBINACION SET PS_SINC='N'");
      auto g = Form();
      g->ElegirTipo(kTipoProductos);
      // In the first round AL2 goes from 3 to 1, and with WEB at 4 the sum is 5. In the second
      // only WEB counts, and it goes from 4 to 2.
      importadoDuranteLaLista(web ? "UPDATE ARTALMACEN SET STOCK=STOCK-2 WHERE ARTICULO_='A1' AND ALMACEN_='WEB'"
                                  : "UPDATE ARTALMACEN SET STOCK=STOCK-2 WHERE ARTICULO_='A1' AND ALMACEN_='AL2'");
      Exportar(*g, "ARTICULO_", {"A1"});
      QCOMPARE(stockProducto(), std::string(web ? "2" : "5"));
      QCOMPARE(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_='A1'"), std::string("S"));
      g->ElegirTipo(kTipoCombinaciones);
      // The variant loses one unit per round: from 3 to 2 and then from 2 to 1. It has stock in
      // WEB alone, so the option makes no difference here.
      importadoDuranteLaLista("UPDATE DESG_ALMACEN SET STOCK=STOCK-1 WHERE ARTICULO_='A1' AND DESGLOSE_=1");
      Exportar(*g, "DESGLOSE_", {"1"});
      QCOMPARE(StockOf("filter[id_product_attribute]=[" + combinacion + "]"), std::string(web ? "1" : "2"));
      QCOMPARE(One("SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_=1"), std::string("S"));
    }
  }

  // An offer without an end date (none stored, or the ERP's empty date) has
  // no end: it is listed, and exported it is applied by the shop from its
  // start on with no limit.
  void offerWithoutEndDateIsListedAndExported() {
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    const std::string producto = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (1, 1)");
    Exec("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, HORAINI, DTO, PRECIO) VALUES (1, CURRENT_DATE - 10, "
         "'00:00:00', 15, 0)");
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (2, 1)");
    // 30 December 1899 is day zero of a TDateTime, the way the ERP stores an empty date. Read as a
    // real date it would have ended long ago and the offer would be left out.
    Exec("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, FECHAFIN, DTO) VALUES (2, '2020-01-01', '30.12.1899', 5)");
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (3, 1)");
    Exec("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, FECHAFIN, DTO) VALUES (3, '2020-01-01', CURRENT_DATE - 1, 5)");
    for (const char* o : {"1", "2", "3"})
      Exec(std::string("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (") + o + ", 'ART', 1, 'A1')");
    f->ElegirTipo(kTipoPrecios);
    QStringList ofertas;
    for (int r = 0; r < f->ClientDataSet1().FilasVisibles(); ++r) ofertas << V(*f, r, "OFERTA_");
    ofertas.sort();
    QCOMPARE(ofertas, QStringList({"1", "2"}));  // the one ended yesterday is not
    Exportar(*f, "OFERTA_", {"1"});
    const std::string id = One("SELECT ID_SPECIFIC_PRICE FROM PS_PRECIOESPECIFICO WHERE OFERTA_=1");
    QVERIFY2(id != "<none>", qPrintable(Memo(*f)));
    const auto precioDoc = Shop("/api/specific_prices/" + id);
    // For the shop a date made of zeros in "to" means that the price has no end.
    QCOMPARE(precioDoc.DocumentElement().FindNode("specific_price").FindNode("to").Text(),
             std::string("0000-00-00 00:00:00"));
    // an order placed today gets the reduction
    long long pedido = 0;
    shop_->WithStore([&](qv::shop::Store& st) {
      // The order is made from a cart with one unit of the product, so the shop itself works out
      // the price, and not the test.
      const long long carrito = st.Insert("carts", {{"id_customer", "1"}, {"id_currency", "1"}, {"id_lang", "1"}});
      st.SetAssoc("carts", carrito, "cart_rows",
                  {{{"id_product", producto}, {"id_product_attribute", "0"}, {"quantity", "1"}}});
      pedido = st.PlaceOrder(carrito, {{"id_customer", "1"}, {"id_currency", "1"}, {"id_lang", "1"},
                                       {"module", "ps_wirepayment"}, {"payment", "Transferencia"},
                                       {"conversion_rate", "1"}});
    });
    const auto ordenDoc = Shop("/api/orders/" + std::to_string(pedido));
    const auto fila =
        ordenDoc.DocumentElement().FindNode("order").FindNode("associations").FindNode("order_rows").FindNode("order_row");
    const double antes = qv::TextToReal(fila.FindNode("product_price").Text());
    QVERIFY(antes > 0);
    // 15 percent off leaves a factor of 0.85. The margin covers the rounding of prices sent as
    // text.
    QVERIFY(std::abs(qv::TextToReal(fila.FindNode("unit_price_tax_excl").Text()) - antes * 0.85) < 1e-4);
  }

  // A run exports the marked rows as they stood when it began; the controls
  // that change the row set are off while it goes on, and a change of them
  // then does not reach the run.
  void runKeepsTheRowsItBeganWith() {
    struct Caso {
      const char* nombre;
      QString busqueda;  // the search before the run
      std::function<void(TFPrestaShopExportacion&)> durante;
      QStringList enviados;
    };
    const std::vector<Caso> casos{
        {"linked only clicked", "",
         [](TFPrestaShopExportacion& f) { f.cbMostrarEnlazados()->click(); },
         {"A1", "A2"}},
        {"search emptied", "caja",
         [](TFPrestaShopExportacion& f) {
           QTest::keyClick(f.edFiltro(), Qt::Key_A, Qt::ControlModifier);
           QTest::keyClick(f.edFiltro(), Qt::Key_Backspace);
           f.cbMostrarEnlazados()->click();
           f.cbMostrarEnlazados()->click();
         },
         {"A2"}},
    };
    for (size_t i = 0; i < casos.size(); ++i) {
      const Caso& c = casos[i];
      if (i > 0) {  // a fresh database and shop for each case
        // The form of the previous round was local to the loop body and is already gone, so
        // nothing uses the database that is dropped here.
        cleanup();
        init();
      }
      auto f = Form();
      f->ElegirTipo(kTipoProductos);
      f->cbCampoFiltro()->setCurrentIndex(f->cbCampoFiltro()->findText("Nombre"));
      // Both are marked before the filter is applied. In the second case A1 therefore keeps its S
      // while it is out of sight.
      for (const char* a : {"A1", "A2"}) f->ClientDataSet1().AsignarValor(Row(*f, "ARTICULO_", a), "EXPORTAR", "S");
      f->edFiltro()->setText(c.busqueda);
      f->AplicarFiltro();
      bool comprobado = false;
      QTimer::singleShot(0, f.get(), [&] {
        comprobado = true;
        const std::vector<std::pair<const char*, QWidget*>> controles{
            {"Mostrar sólo enlazados", f->cbMostrarEnlazados()}, {"Buscar", f->edFiltro()},
            {"Campo", f->cbCampoFiltro()}, {"Desde", f->edRangoDesde()}, {"Hasta", f->edRangoHasta()},
            {"Campo del rango", f->cbCampoRango()}, {"acBuscar", f->bBuscar()}, {"bRefresh", f->bRefresh()},
            {"Tipo de elemento", f->cbTipoElemento()}};
        // Each check sits in a lambda of its own, so a control found enabled is reported and the
        // remaining ones are still looked at.
        for (const auto& [nombre, w] : controles)
          [&] { QVERIFY2(!w->isEnabled(), qPrintable(QString(c.nombre) + ": " + QString::fromUtf8(nombre))); }();
        c.durante(*f);
      });
      f->bExportarClick();
      QVERIFY(comprobado);
      QStringList enlazados;
      // A3 was not marked and is included to show that nothing else was exported.
      for (const char* a : {"A1", "A2", "A3"})
        if (One(std::string("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_='") + a + "'") == "1") enlazados << a;
      QVERIFY2(enlazados == c.enviados, qPrintable(QString(c.nombre) + ": " + enlazados.join(",") + "\n" + Memo(*f)));
      QCOMPARE(ShopCount("products"), static_cast<int>(c.enviados.size()));
      QVERIFY(f->cbMostrarEnlazados()->isEnabled());
      QVERIFY(f->edFiltro()->isEnabled());
    }
  }

  // A combination or specific price whose product the shop deleted is not
  // created again for the missing product: the run says so and leaves the
  // element pending, its link as it was.
  void deletedProductLeavesCombinationAndPricePending() {
    Set("Automatizar valores", "1");
    auto f = Form();
    f->ElegirTipo(kTipoPropiedades);
    Exportar(*f, "PROPIEDAD_", {"TALLA", "COLOR"});
    f->ElegirTipo(kTipoProductos);
    Exportar(*f, "ARTICULO_", {"A1"});
    const std::string producto = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    f->ElegirTipo(kTipoCombinaciones);
    Exportar(*f, "DESGLOSE_", {"1"});
    const std::string combinacion = One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE DESGLOSE_=1");
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (1, 1)");
    Exec("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, FECHAFIN, DTO) VALUES (1, '2026-01-01', CURRENT_DATE + 30, 15)");
    Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (1, 'ART', 1, 'A1')");
    f->ElegirTipo(kTipoPrecios);
    Exportar(*f, "OFERTA_", {"1"});
    const std::string precio = One("SELECT ID_SPECIFIC_PRICE FROM PS_PRECIOESPECIFICO WHERE OFERTA_=1");
    QVERIFY2(combinacion != "<none>" && precio != "<none>", qPrintable(Memo(*f)));

    // the product deleted in the shop takes its combinations and prices along
    shop_->WithStore([&](qv::shop::Store& s) { s.Remove(*qv::shop::FindResource("products"), std::stoll(producto)); });
    Exec("UPDATE PS_COMBINACION SET PS_SINC='N'");
    Exec("UPDATE PS_PRECIOESPECIFICO SET PS_SINC='N'");
    shop_->ResetCounts();
    logs_.clear();
    f->ElegirTipo(kTipoCombinaciones);
    Exportar(*f, "DESGLOSE_", {"1"});
    f->ElegirTipo(kTipoPrecios);
    Exportar(*f, "OFERTA_", {"1"});
    QCOMPARE(shop_->Count("POST", "combinations"), 0);
    QCOMPARE(shop_->Count("POST", "specific_prices"), 0);
    QCOMPARE(ShopCount("combinations"), 0);
    QCOMPARE(ShopCount("specific_prices"), 0);
    // Joins id and flag: for a combination with id 12 the text must be "12N", the same id as
    // before and still pending.
    QCOMPARE(One("SELECT ID_COMBINACION || PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_=1"), combinacion + "N");
    QCOMPARE(One("SELECT ID_SPECIFIC_PRICE || PS_SINC FROM PS_PRECIOESPECIFICO WHERE OFERTA_=1"), precio + "N");
    const QString sinProducto = QString::fromStdString(" ya no existe en PrestaShop y su producto " + producto +
                                                       " tampoco");
    QVERIFY2(Memo(*f).contains("La combinación " + QString::fromStdString(combinacion) + sinProducto), qPrintable(Memo(*f)));
    QVERIFY2(Memo(*f).contains("El precio específico " + QString::fromStdString(precio) + sinProducto),
             qPrintable(Memo(*f)));
    QVERIFY(!Memo(*f).contains("se crea de nuevo"));
    // One record for the combination and one for the price.
    QCOMPARE(logs_.size(), size_t(2));
    QCOMPARE(V(*f, Row(*f, "OFERTA_", "1"), "PS_SINC"), QString("N"));  // orange after the reload

    // An unlinked variant or offer of that article is not created for the
    // missing product either, which the shop would take: said, nothing linked.
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (2, 1)");
    // This offer has a fixed price of 9.99 and no discount, the other kind of offer than the 15
    // percent one above.
    Exec("INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, FECHAFIN, DTO, PRECIO) VALUES "
         "(2, '2026-01-01', CURRENT_DATE + 30, 0, 9.99)");
    Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (2, 'ART', 1, 'A1')");
    shop_->ResetCounts();
    logs_.clear();
    f->ElegirTipo(kTipoCombinaciones);
    Exportar(*f, "DESGLOSE_", {"2"});
    f->ElegirTipo(kTipoPrecios);
    Exportar(*f, "OFERTA_", {"2"});
    // Neither count can be negative, so a sum of 0 means that both are 0.
    QCOMPARE(shop_->Count("POST", "combinations") + shop_->Count("POST", "specific_prices"), 0);
    QCOMPARE(ShopCount("combinations") + ShopCount("specific_prices"), 0);
    QCOMPARE(One("SELECT COUNT(*) FROM PS_COMBINACION WHERE DESGLOSE_=2"), std::string("0"));
    QCOMPARE(One("SELECT COUNT(*) FROM PS_PRECIOESPECIFICO WHERE OFERTA_=2"), std::string("0"));
    const QString falta = QString::fromStdString(" no se envía: su producto " + producto +
                                                 " ya no existe en PrestaShop; queda pendiente hasta que el "
                                                 "artículo A1 vuelva a estar en PrestaShop.");
    QVERIFY2(Memo(*f).contains("El desglose 2 del artículo A1" + falta), qPrintable(Memo(*f)));
    QVERIFY2(Memo(*f).contains("El precio específico de la oferta 2 para el artículo A1" + falta), qPrintable(Memo(*f)));
    QCOMPARE(logs_.size(), size_t(2));
    QCOMPARE(V(*f, Row(*f, "OFERTA_", "2"), "PS_SINC"), QString());  // still unlinked after the reload
  }

  // The subfamily question, answered with Enter, keeps the products home.
  void subfamilyQuestionDefaultsToNo() {
    Set("Subfamilia asociada", "1");
    // Built without Form(), so Preguntar keeps its own behaviour and the real message box appears.
    auto f = std::make_unique<TFPrestaShopExportacion>(nullptr, Entorno());
    f->MostrarError = [this](const QString& t) { errores_ << t; };
    f->ElegirTipo(kTipoProductos);
    bool porDefectoNo = false;
    QString texto;
    QTimer espera;
    int vueltas = 0;
    // Polls for the box, since the moment at which it opens is not known. The timer goes on
    // working inside the box's event loop, where the line that started the export is waiting.
    QObject::connect(&espera, &QTimer::timeout, f.get(), [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        if (++vueltas > 2400) espera.stop();  // a minute at most
        return;
      }
      espera.stop();
      texto = box->text();
      // Checked before the key is sent, as Enter closes the box by pressing its default button.
      porDefectoNo = box->defaultButton() == box->button(QMessageBox::No);
      QTest::keyClick(box, Qt::Key_Return);
    });
    espera.start(25);
    Exportar(*f, "ARTICULO_", {"A2"});  // its subfamily has no category
    QVERIFY(texto.startsWith("Existen productos que no tienen asociada la subfamilia"));
    QVERIFY(porDefectoNo);
    QCOMPARE(ShopCount("products"), 0);
    QCOMPARE(One("SELECT COUNT(*) FROM PS_ARTICULO"), std::string("0"));
  }

  // The reload that ends a run forgets the last sort: the next title click
  // sorts ascending.
  void reloadAfterRunForgetsTheSort() {
    auto f = Form();
    f->ElegirTipo(kTipoProductos);
    f->TituloPulsado("NOMBRE");
    QCOMPARE(V(*f, 0, "NOMBRE"), QString("CAJA grande"));
    Exportar(*f, "ARTICULO_", {});  // nothing marked: the grid is reloaded
    // The template is asked for even when no row is marked, so an empty run still goes through the
    // shop and ends with a reload.
    QVERIFY(Memo(*f).contains("Plantilla para insertar elementos recibida correctamente."));
    f->TituloPulsado("NOMBRE");
    // If the sort had been remembered, this second click on the same title would have sorted
    // downwards and shown "Camiseta azul".
    QCOMPARE(V(*f, 0, "NOMBRE"), QString("CAJA grande"));
    f->TituloPulsado("NOMBRE");
    QCOMPARE(V(*f, 0, "NOMBRE"), QString("Camiseta azul"));
  }

  // What the shop refuses during a run is in the memo as in the log: the
  // stock of a new product and of a linked one, a combination's stock.
  void everyRefusalIsInTheMemo() {
    Set("Automatizar valores", "1");
    auto f = Form();
    f->ElegirTipo(kTipoPropiedades);
    Exportar(*f, "PROPIEDAD_", {"TALLA", "COLOR"});
    logs_.clear();
    const std::string caido = "<prestashop><errors><error><message>caido</message></error></errors></prestashop>";
    f->ElegirTipo(kTipoProductos);
    // Three refusals follow, one per run: the stock of the product just created, the reading of
    // the stock row of the linked product, and the stock of a combination.
    Fallo("PUT", "/api/stock_availables", 500, caido);
    Exportar(*f, "ARTICULO_", {"A1"});
    const std::string id = One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='A1'");
    f->ElegirTipo(kTipoProductos);
    Fallo("GET", "/api/stock_availables", 500, caido);
    Exportar(*f, "ARTICULO_", {"A1"});
    f->ElegirTipo(kTipoCombinaciones);
    Fallo("PUT", "/api/stock_availables", 500, caido);
    Exportar(*f, "DESGLOSE_", {"1"});
    QVERIFY(logs_.size() >= 3);
    // rfind() with position 0 is a test for the beginning of the text. The order of the records is
    // not assumed.
    QVERIFY(std::any_of(logs_.begin(), logs_.end(), [&](const Registro& r) {
      return r.mensaje.rfind("Error actualizando stock del producto " + id, 0) == 0;
    }));
    // The texts must be the same in both places, so each logged message is searched whole in the
    // memo.
    for (const Registro& r : logs_)
      QVERIFY2(Memo(*f).contains(QString::fromStdString(r.mensaje)), r.mensaje.c_str());
  }

  void screenshots() {
    // QV_EXPORT_SHOTS names a folder where the pictures are kept for a look
    const QString out = qEnvironmentVariableIsSet("QV_EXPORT_SHOTS") ? qEnvironmentVariable("QV_EXPORT_SHOTS")
                                                                     : QString::fromStdString(Dir()) + "/shots";
    // A1 is pending, A2 unlinked and A3 synchronised, so the pictures show the three row colours,
    // and the combinations grid has variants to list.
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (40, 'A1', 'S', 'N')");
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (41, 'A3', 'S', 'S')");
    // The environment is given explicitly, so the pictures come from this test's database and not
    // from the data module.
    CapturarExportacion(out, nullptr, Entorno());
    for (const char* n : {"export-0-ninguno.png", "export-1-productos.png", "export-5-precios.png"})
      QVERIFY(QFile::exists(out + "/" + n));
  }
};

// Creates the QApplication that widgets need and runs the private slots as tests. The moc file is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(ExportFormTest)
#include "ExportFormTest.moc"
