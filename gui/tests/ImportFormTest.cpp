// The import form over real HTTP against the demo shop and on the
// stand-in's demo database with the link tables: the lists without the
// linked elements, each import type with its link rows read back, a second
// import of a linked element refused, the attribute group's values that
// follow it, the marks, filter, sorting and stored layout, and the busy
// state that keeps a second command out of a running load.
#include <QHeaderView>
#include <QtTest>
#include <filesystem>

#include "core/LogFiles.h"
#include "core/Settings.h"
#include "gui/import/ImportForm.h"
#include "gui/tests/GridFormChecks.h"
#include "gui/tests/ShopWorld.h"
#include "platform/runtime/IniFile.h"
#include "service/schema/LinkSchema.h"
#include "standins/shop/ShopServer.h"

using namespace qv::gui;

namespace {

constexpr const char* kKey = "IMPORTKEY0123456789IMPORTKEY0123";

struct Mundo : qv::guitest::ShopWorld {
  Mundo() : ShopWorld("import", kKey) {}
  ContextoImportacion Ctx() {
    ContextoImportacion c{settings};
    c.database = &db.Db();
    c.layoutFile = dir + "/Quiventa_Config.ini";
    c.decimales = [] { return 2; };
    c.tienda = [this] { return Tienda(); };
    return c;
  }
};

void Elegir(TFPrestaShopImportacion& f, int tipo) {
  f.cbTipoElemento()->setCurrentIndex(tipo + 1);
  f.CambiarTipoElemento();
}

QStringList Ids(TFPrestaShopImportacion& f) {
  QStringList ids;
  for (int r = 0; r < f.Vista().rowCount(); ++r)
    ids << f.Campo(f.Vista().mapToSource(f.Vista().index(r, 0)).row(), "id");
  return ids;
}

int FilaDe(TFPrestaShopImportacion& f, const QString& id) {
  for (int r = 0; r < f.Filas().rowCount(); ++r)
    if (f.Campo(r, "id") == id) return r;
  return -1;
}

bool MemoTiene(TFPrestaShopImportacion& f, const QString& text) { return f.mInfo()->toPlainText().contains(text); }

}  // namespace

class ImportFormTest : public QObject {
  Q_OBJECT
 private slots:
  void NoTypeAndColumns() {
    Mundo m;
    TFPrestaShopImportacion f(m.Ctx());
    QCOMPARE(f.TipoActual(), -1);
    QCOMPARE(f.Filas().columnCount(), 1);
    QCOMPARE(f.Filas().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Seleccionar tipo de elemento"));
    QCOMPARE(m.shop->TotalCount(), 0);  // no type: no request
    QCOMPARE(TFPrestaShopImportacion::ColumnasTipo(6).size(), size_t(13));
    QCOMPARE(TFPrestaShopImportacion::ColumnasTipo(5).size(), size_t(11));
    // Nothing chosen: the import button only runs through.
    f.bImportarClick();
    QVERIFY(f.bImportar()->isEnabled());
  }

  void CategoriesImportAndDropOut() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (2, 'CAMI')");
    m.db.Tr().Commit();
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 4);
    const QStringList ids = Ids(f);
    QVERIFY(!ids.contains("2"));  // linked already
    QVERIFY(ids.contains("3"));
    QVERIFY(MemoTiene(f, QStringLiteral("Datos cargados correctamente.")));
    QVERIFY(m.shop->Requests().back().target.find("display=[id,name]&sort=[id_ASC]") != std::string::npos);
    QCOMPARE(f.Campo(FilaDe(f, "3"), "name"), QStringLiteral("Clothes"));
    QCOMPARE(f.Marca(FilaDe(f, "3")), QStringLiteral("N"));
    // A lower-case mark is no mark.
    f.PonerMarca(FilaDe(f, "4"), QStringLiteral("s"));
    f.dbgPrestaShopCellClick(f.Vista().mapFromSource(f.Filas().index(FilaDe(f, "3"), 0)).row(), 0);
    QCOMPARE(f.Marca(FilaDe(f, "3")), QStringLiteral("S"));
    f.bImportarClick();
    const std::string sub = m.One("SELECT SUBFAMILIA_ FROM PS_CATEGORIA WHERE ID_CATEGORIA = 3");
    QVERIFY(sub != "<none>");
    const std::string nombre = m.One("SELECT NOMBRE FROM SUBFAMILIA WHERE SUBFAMILIA_ = '" + sub + "'");
    QVERIFY(MemoTiene(f, QString::fromStdString("Categoría 3 añadida como subfamilia " + nombre)));
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_CATEGORIA WHERE ID_CATEGORIA = 4"), std::string("0"));
    QVERIFY(!Ids(f).contains("3"));
    QVERIFY(Ids(f).contains("4"));
    const auto log = m.UserLog();
    QCOMPARE(log.back(), "Categoría 3 añadida como subfamilia " + nombre);
  }

  void CustomersAndASecondImportRefused() {
    Mundo m;
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 3);
    QCOMPARE(Ids(f), (QStringList{"1", "2", "3"}));
    f.PonerMarca(FilaDe(f, "1"), "S");
    f.PonerMarca(FilaDe(f, "2"), "S");
    // Customer 2 is linked meanwhile (by the service, say).
    m.db.Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (2, 1, 'S')");
    m.db.Tr().Commit();
    // The run shows its progress: the element in hand with the bar's place.
    QStringList enMano;
    int alFinal = -1;
    QObject::connect(f.StatusBar1(), &QStatusBar::messageChanged, &f, [&](const QString& t) {
      if (t.startsWith(QStringLiteral("Importando")))
        enMano << t + QStringLiteral(" @") + QString::number(f.pbCarga()->value()) + QLatin1Char('/') +
                      QString::number(f.pbCarga()->maximum());
      else if (!enMano.isEmpty() && alFinal < 0)
        alFinal = f.pbCarga()->value();
    });
    f.bImportarClick();
    QCOMPARE(enMano, (QStringList{"Importando Clientes 1 (1/2) @0/2", "Importando Clientes 2 (2/2) @1/2"}));
    QCOMPARE(alFinal, 0);
    QCOMPARE(f.pbCarga()->value(), 0);
    const std::string codigo = m.One("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = 1");
    QVERIFY(codigo != "<none>");
    const std::string nombre = m.One("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = " + codigo);
    QVERIFY2(nombre.find("Fern") != std::string::npos && nombre.find("Luc") != std::string::npos, nombre.c_str());
    QVERIFY(MemoTiene(f, QString::fromUtf8("Cliente 1 añadido correctamente a Ordalis ERP.")));
    QVERIFY(MemoTiene(f, QString::fromUtf8("Error al importar el cliente 2: El cliente ya existe en Ordalis ERP")));
    QCOMPARE(Ids(f), (QStringList{"3"}));
  }

  void AttributeGroupWithItsValuesAndTheValueMarks() {
    Mundo m;
    m.Set("Automatizar valores", "1");
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 1);
    QCOMPARE(Ids(f), (QStringList{"1", "2"}));
    f.PonerMarca(FilaDe(f, "2"), "S");
    // The values import shows the busy cursor until the list is back.
    QList<int> cursores;
    QObject::connect(f.mInfo(), &QPlainTextEdit::textChanged, &f, [&] {
      if (f.mInfo()->toPlainText().section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral(" - Valor de propiedad '")))
        cursores << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
    });
    f.bImportarClick();
    QVERIFY(!cursores.isEmpty());
    for (int c : cursores) QCOMPARE(c, int(Qt::WaitCursor));
    QVERIFY(!QApplication::overrideCursor());
    const std::string prop = m.One("SELECT PROPIEDAD_ FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = 2");
    QVERIFY(prop != "<none>");
    // Its three colours follow it, each linked, in order after the others.
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_VALOR_PROP WHERE PROPIEDAD_ = '" + prop + "'"), std::string("3"));
    QCOMPARE(m.One("SELECT VALOR FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = 6"), std::string("Black"));
    QCOMPARE(m.One("SELECT ORDEN FROM VALOR_PROP WHERE PROPIEDAD_ = '" + prop + "' AND VALOR = 'Red'"),
             std::string("3"));
    QVERIFY(MemoTiene(f, QString::fromUtf8("Valor de propiedad 'White' añadido satisfactoriamente a Ordalis ERP.")));
    QVERIFY(MemoTiene(f, QString::fromUtf8("Propiedad 2 añadida a Ordalis ERP correctamente.")));
    QCOMPARE(Ids(f), (QStringList{"1"}));
    // The value request never carries the key, whatever the key mode.
    for (const auto& r : m.shop->Requests()) QVERIFY(r.target.find(kKey) == std::string::npos);

    // Values: a click on one value's mark flips every value of its group.
    Elegir(f, 2);
    QVERIFY(!Ids(f).contains("5"));  // linked with the group
    const QStringList valores = Ids(f);
    QVERIFY(valores.contains("1") && valores.contains("2"));
    f.PonerMarca(FilaDe(f, "2"), "S");
    f.dbgPrestaShopCellClick(f.Vista().mapFromSource(f.Filas().index(FilaDe(f, "1"), 0)).row(), 0);
    for (int r = 0; r < f.Filas().rowCount(); ++r)
      if (f.Campo(r, "id_attribute_group") == "1")
        QCOMPARE(f.Marca(r), f.Campo(r, "id") == "2" ? QStringLiteral("N") : QStringLiteral("S"));
    // The mark-all title click, twice.
    f.MarcarTodos();
    for (int r = 0; r < f.Filas().rowCount(); ++r) QCOMPARE(f.Marca(r), QStringLiteral("S"));
    f.MarcarTodos();
    for (int r = 0; r < f.Filas().rowCount(); ++r) QCOMPARE(f.Marca(r), QStringLiteral("N"));
  }

  void OrdersListedAndImported() {
    Mundo m;
    m.EnlazarPrimerPedido();
    m.Set("Url webservice", "1");
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 6);
    QCOMPARE(Ids(f), (QStringList{"1", "2", "3"}));
    const int r1 = FilaDe(f, "1");
    QCOMPARE(f.Marca(r1), QString());  // orders start unmarked, without a mark
    QVERIFY(f.Campo(r1, "current_state").startsWith("2 - "));
    QVERIFY(f.Campo(r1, "date_add").startsWith("2024/11/05"));
    QVERIFY(f.Campo(r1, "total_paid_tax_incl").contains('.'));
    // The key masked in the memo, present in the request.
    QVERIFY(!f.mInfo()->toPlainText().contains(kKey));
    f.dbgPrestaShopCellClick(f.Vista().mapFromSource(f.Filas().index(r1, 0)).row(), 0);
    QCOMPARE(f.Marca(r1), QStringLiteral("S"));
    f.bImportarClick();
    const std::string numero = m.One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = 1");
    QVERIFY(numero != "<none>");
    QCOMPARE(m.One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9 AND NUMEROSALIDA_ = " + numero),
             std::string("1"));
    QVERIFY(MemoTiene(f, QString::fromStdString("Pedido 1 importado correctamente a Ordalis ERP. (01/" +
                                                std::string(7 - numero.size(), '0') + numero + ")")));
    bool conClave = false;
    for (const auto& r : m.shop->Requests())
      conClave = conClave || r.target.find("/api/orders/1/?ws_key=") != std::string::npos;
    QVERIFY(conClave);
    QCOMPARE(Ids(f), (QStringList{"2", "3"}));
  }

  // A refused product is named once in the memo, the import's reason after
  // one prefix; a combination imported without stock says why in the memo
  // too, beside its success. So with "Importar Stock" on and no warehouse
  // in "Almacen PrestaShop" (the panel's default).
  void MemoOfARefusedProductAndOfACombinationWithoutStock() {
    Mundo m;
    for (int i = 1; i <= 3; ++i)
      m.db.Exec("INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ")");
    // The shop's t-shirt is CAM001, its sizes and colours the ERP's: its
    // combination 2 (S, Black) is the ERP's variant 1.
    for (const char* sql :
         {"INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('CAM001', 1, 'N', '2024-01-01')",
          "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (1, 'TALLA')",
          "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (2, 'COLOR')",
          "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (1, 'TALLA', 'S')",
          "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (6, 'COLOR', 'NEGRO')"})
      m.db.Exec(sql);
    m.db.Tr().Commit();
    m.Set("Importar Stock", "1");
    m.Set("Almacen PrestaShop", "");
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 0);
    f.PonerMarca(FilaDe(f, "5"), "S");
    f.PonerMarca(FilaDe(f, "6"), "S");
    // Product 5 is linked meanwhile (by another panel, say).
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('MOC001', 5, 'S', '2024-01-01')");
    m.db.Tr().Commit();
    f.bImportarClick();
    QVERIFY2(MemoTiene(f, QString::fromUtf8(" - Error al importar el producto 5: el producto ya existe en Ordalis ERP.")),
             qPrintable(f.mInfo()->toPlainText()));
    const QString rechazo = QString::fromUtf8(
        "Error al importar el producto 6: \"Importar Stock\" está activado y no hay almacén asignado en "
        "\"Almacen PrestaShop\".");
    QVERIFY2(MemoTiene(f, QStringLiteral(" - ") + rechazo), qPrintable(f.mInfo()->toPlainText()));
    QVERIFY2(!MemoTiene(f, QStringLiteral("Error al importar el producto: ")), qPrintable(f.mInfo()->toPlainText()));
    QCOMPARE(QString::fromStdString(m.UserLog().back()), rechazo);
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_ARTICULO WHERE ID_PRODUCT = 6"), std::string("0"));

    f.mInfo()->clear();
    Elegir(f, 5);
    f.PonerMarca(FilaDe(f, "2"), "S");
    f.bImportarClick();
    const QString memo = f.mInfo()->toPlainText();
    QVERIFY2(MemoTiene(f, QString::fromUtf8("Combinación 2 añadida correctamente a Ordalis ERP.")), qPrintable(memo));
    QVERIFY2(MemoTiene(f, QString::fromUtf8("La combinación 2 se importa sin stock: no hay almacén asignado en "
                                            "\"Almacen PrestaShop\".")),
             qPrintable(memo));
    QCOMPARE(m.One("SELECT ARTICULO_ || DESGLOSE_ FROM PS_COMBINACION WHERE ID_COMBINACION = 2"), std::string("CAM0011"));
  }

  void CombinationsOfLinkedProductsOnly() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('PAN001', 2, 'N', '2024-01-01')");
    m.db.Tr().Commit();
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 5);
    QCOMPARE(Ids(f), (QStringList{"6", "7", "8"}));  // product 2's three
    const int r = FilaDe(f, "6");
    QCOMPARE(f.Campo(r, "id_product"), QStringLiteral("2"));
    QCOMPARE(f.Campo(r, "valor1"), QStringLiteral("S"));
    QCOMPARE(f.Campo(r, "valor2"), QStringLiteral("White"));
    QCOMPARE(f.Campo(r, "quantity"), QStringLiteral("4"));
    QCOMPARE(f.Campo(FilaDe(f, "8"), "price"), QStringLiteral("2"));
  }

  void FilterSortAndLayout() {
    Mundo m;
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 0);
    QCOMPARE(f.Filas().rowCount(), 6);
    QCOMPARE(f.Campo(FilaDe(f, "1"), "price"), QStringLiteral("23.9"));
    // Search on "Nombre", case-insensitive; a quote is an ordinary character.
    f.cbCampoFiltro()->setCurrentIndex(f.cbCampoFiltro()->findText("Nombre"));
    f.edFiltro()->setText("HUMMINGBIRD");
    f.AplicarFiltro();
    QCOMPARE(Ids(f), (QStringList{"1", "2", "5"}));
    QCOMPARE(f.StatusBar1()->currentMessage(), QStringLiteral("3 Productos"));
    f.edFiltro()->setText("yet to come'");
    f.AplicarFiltro();
    QCOMPARE(Ids(f), (QStringList{"3"}));
    // A search on "ID" that is no number applies nothing; a range on "ID".
    f.cbCampoFiltro()->setCurrentIndex(f.cbCampoFiltro()->findText("ID"));
    f.edFiltro()->setText("x");
    f.cbCampoRango()->setCurrentIndex(f.cbCampoRango()->findText("ID"));
    f.edRangoDesde()->setText("");
    f.edRangoHasta()->setText("4");
    f.AplicarFiltro();
    QCOMPARE(Ids(f), (QStringList{"1", "2", "3", "4"}));
    f.edRangoHasta()->clear();
    f.edFiltro()->clear();
    f.AplicarFiltro();
    // Sorting by name twice: ascending, then descending.
    f.OrdenarPorCampo("name");
    const QString primero = Ids(f).front();
    f.OrdenarPorCampo("name");
    QCOMPARE(Ids(f).back(), primero);
    f.OrdenarPorCampo("id");
    QCOMPARE(Ids(f).front(), QStringLiteral("1"));

    // The layout of the type left is stored; entries are applied column by
    // column (11 columns for products).
    auto* h = f.dbgPrestaShop()->horizontalHeader();
    f.dbgPrestaShop()->setColumnWidth(2, 222);
    Elegir(f, -1);
    qv::IniFile ini(m.dir + "/Quiventa_Config.ini");
    const std::string sub = "FPrestaShopImportacion\\Productos\\TFPrestaShopImportaciondbgPrestaShop";
    QCOMPARE(ini.ReadString(sub, "dbgPrestaShop.name", ""), std::string("2,222"));
    QCOMPARE(ini.ReadString("FPrestaShopImportacion\\Productos", "ComboCampoFiltro", ""), std::string("ID"));
    ini.WriteString(sub, "dbgPrestaShop.name", "3,120");
    ini.WriteString(sub, "dbgPrestaShop.price", "12,80");
    ini.WriteString(sub, "dbgPrestaShop.ecotax", "x,81");
    ini.WriteString(sub, "dbgPrestaShop.weight", "7,-1");
    ini.WriteString(sub, "dbgPrestaShop.description", "sin coma");
    Elegir(f, 0);
    QCOMPARE(h->visualIndex(2), 3);
    QCOMPARE(f.dbgPrestaShop()->columnWidth(2), 120);
    QCOMPARE(f.dbgPrestaShop()->columnWidth(3), 60);  // position 12 is outside: ignored whole
    QCOMPARE(f.dbgPrestaShop()->columnWidth(4), 81);
    QVERIFY(f.dbgPrestaShop()->isColumnHidden(7));
    QCOMPARE(f.cbCampoFiltro()->currentText(), QStringLiteral("ID"));
  }

  // The row set holds 255 characters a field (1000 the description),
  // counted in characters: a two-byte letter is never split. A refused list
  // request shows the exception with the shop's body.
  void FieldsCutByCharactersAndTheRefusedList() {
    Mundo m;
    std::string nombre, descripcion = std::string(999, 'a') + "\xC3\xA9" + "bbb", corto;
    for (int i = 0; i < 300; ++i) nombre += "\xC3\xB1";  // 600 bytes
    for (int i = 0; i < 255; ++i) corto += "\xC3\xB1";
    const std::string apellido = std::string(254, 'x') + "\xE2\x82\xAC" + "yz";  // a three-byte euro at 255
    m.shop->WithStore([&](qv::shop::Store& s) {
      s.SetValue("products", 1, "name", nombre, 1);
      s.SetValue("products", 1, "description", descripcion, 1);
      s.SetValue("customers", 1, "lastname", apellido);
    });
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 0);
    const int r = FilaDe(f, "1");
    QCOMPARE(f.Campo(r, "name"), QString::fromStdString(corto));
    QCOMPARE(f.Campo(r, "description"), QString::fromStdString(std::string(999, 'a') + "\xC3\xA9"));
    Elegir(f, 3);
    QCOMPARE(f.Campo(FilaDe(f, "1"), "lastname"), QString::fromStdString(std::string(254, 'x') + "\xE2\x82\xAC"));

    m.shop->AddFault({"GET", "/api/categories", 1, 0, 500, "caido por mantenimiento", "text/plain", false});
    f.mInfo()->clear();
    Elegir(f, 4);
    m.shop->ClearFaults();
    const QString memo = f.mInfo()->toPlainText();
    QVERIFY2(memo.contains(QString::fromUtf8("Excepción enviando petición al servicio web: ")), qPrintable(memo));
    QVERIFY2(memo.contains(QStringLiteral(" - caido por mantenimiento")), qPrintable(memo));
    QVERIFY(!memo.contains(QStringLiteral("Error enviando")));
    QCOMPARE(f.Filas().rowCount(), 0);
  }

  // Enter in the search box or in the grid runs the search and keeps the
  // marks: it never reloads through "Refrescar".
  void EnterSearchesOnly() {
    Mundo m;
    TFPrestaShopImportacion f(m.Ctx());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Elegir(f, 0);
    const int peticiones = m.shop->TotalCount();
    f.PonerMarca(FilaDe(f, "1"), "S");
    f.cbCampoFiltro()->setCurrentIndex(f.cbCampoFiltro()->findText("Nombre"));
    f.edFiltro()->setText("HUMMINGBIRD");
    f.edFiltro()->setFocus();
    QTest::keyClick(f.edFiltro(), Qt::Key_Return);
    QCOMPARE(Ids(f), (QStringList{"1", "2", "5"}));
    f.edFiltro()->setText("");
    f.dbgPrestaShop()->setFocus();
    QTest::keyClick(f.dbgPrestaShop(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.Filas().rowCount(), 6);
    QCOMPARE(Ids(f).size(), 6);
    QCOMPARE(f.Marca(FilaDe(f, "1")), QStringLiteral("S"));
    QCOMPARE(m.shop->TotalCount(), peticiones);  // no reload
  }

  void HeaderAndColumnMoveAfterTitleClick() {
    Mundo m;
    TFPrestaShopImportacion f(m.Ctx());
    QCOMPARE(qv::guitest::CheckGridHeader(f, QString::fromUtf8("Importación"), QString::fromUtf8("Importación")),
             QString());
    Elegir(f, 0);
    // a sorting click ("Nombre") takes the next move back
    QCOMPARE(qv::guitest::CheckMoveUndoneAfterTitleClick(f.dbgPrestaShop(), 2), QString());
    // the mark column's title marks every row and arms nothing
    QHeaderView* h = f.dbgPrestaShop()->horizontalHeader();
    const int moved = h->logicalIndex(1);
    emit h->sectionClicked(0);
    h->moveSection(1, 3);
    QCOMPARE(h->visualIndex(moved), 3);
  }

  // A run takes the marked rows that the search lets through, in the
  // grid's order: a marked row hidden by the search is not imported.
  void MarkedRowsHiddenBySearchStayOut() {
    Mundo m;
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 3);
    for (const char* id : {"1", "2", "3"}) f.PonerMarca(FilaDe(f, id), "S");
    f.OrdenarPorCampo("id");
    f.OrdenarPorCampo("id");  // descending: 3, 2, 1
    f.cbCampoRango()->setCurrentIndex(f.cbCampoRango()->findText("ID"));
    f.edRangoDesde()->setText("2");
    f.edRangoHasta()->setText("3");
    f.AplicarFiltro();
    QCOMPARE(Ids(f), (QStringList{"3", "2"}));
    f.bImportarClick();
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = 1"), std::string("0"));
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT IN (2, 3)"), std::string("2"));
    std::vector<std::string> hechos;
    for (const auto& l : m.UserLog())
      if (l.rfind("Cliente ", 0) == 0) hechos.push_back(l);
    QCOMPARE(hechos, (std::vector<std::string>{"Cliente 3 añadido correctamente a Ordalis ERP.",
                                               "Cliente 2 añadido correctamente a Ordalis ERP."}));
  }

  // A list with nothing to show leaves the bar idle, not busy (0..0).
  void EmptyListLeavesTheBarIdle() {
    Mundo m;
    TFPrestaShopImportacion f(m.Ctx());
    Elegir(f, 5);  // no product is linked: no combination to list
    QCOMPARE(f.Filas().rowCount(), 0);
    QVERIFY(MemoTiene(f, QStringLiteral("Datos cargados correctamente.")));
    QVERIFY(f.pbCarga()->maximum() > f.pbCarga()->minimum());
    QCOMPARE(f.pbCarga()->value(), f.pbCarga()->minimum());
  }

  // The database connection drops during a list load (while a value
  // request is held): the form says so, becomes usable again, closes, and
  // is freed without a throw.
  void LostConnectionDuringALoad() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('PAN001', 2, 'N', '2024-01-01')");
    m.db.Tr().Commit();
    auto conexion = m.OtraConexion();
    auto ctx = m.Ctx();
    ctx.database = conexion.get();
    qv::shop::Fault corte{"GET", "/api/product_option_values", 1, 0, 0, "", "", false};
    corte.hold = [&] { m.Cortar(*conexion); };
    m.shop->AddFault(corte);
    {
      TFPrestaShopImportacion f(ctx);
      f.show();
      Elegir(f, 5);
      QVERIFY(!f.Ocupado());
      QVERIFY(f.cbTipoElemento()->isEnabled());
      QVERIFY(f.bRefresh()->isEnabled());
      QVERIFY(f.dbgPrestaShop()->isEnabled());
      QVERIFY(QApplication::overrideCursor() == nullptr);
      QVERIFY2(MemoTiene(f, QStringLiteral("shutdown")), qPrintable(f.mInfo()->toPlainText()));
      f.reject();
      QVERIFY(!f.isVisible());
    }
    m.shop->ClearFaults();
  }

  // The database connection drops while the shop's customer list comes:
  // the memo tells a database failure, never the shop's reply (the
  // customers' names and e-mails).
  void ALostDatabaseIsToldAsOneWithoutTheShopsReply() {
    Mundo m;
    auto conexion = m.OtraConexion();
    auto ctx = m.Ctx();
    ctx.database = conexion.get();
    qv::shop::Fault corte{"GET", "/api/customers", 1, 0, 0, "", "", false};
    corte.hold = [&] { m.Cortar(*conexion); };
    m.shop->AddFault(corte);
    {
      TFPrestaShopImportacion f(ctx);
      f.mInfo()->clear();
      Elegir(f, 3);
      const QString memo = f.mInfo()->toPlainText();
      QVERIFY2(memo.contains(QStringLiteral("Error en la base de datos: ")), qPrintable(memo));
      QVERIFY2(!memo.contains(QStringLiteral("Excepción enviando")) && !memo.contains(QStringLiteral("@")) &&
                   !memo.contains(QStringLiteral("<customer")) && !memo.contains(QStringLiteral("<?xml")),
               qPrintable(memo));
      QVERIFY(!f.Ocupado());
      f.reject();
    }
    m.shop->ClearFaults();
  }

  void BusyWhileALoadRuns() {
    Mundo m;
    TFPrestaShopImportacion f(m.Ctx());
    bool ocupado = false, importarHabilitado = true, tipoHabilitado = true;
    int peticiones = -1;
    QTimer::singleShot(0, &f, [&] {
      ocupado = f.Ocupado();
      importarHabilitado = f.bImportar()->isEnabled();
      tipoHabilitado = f.cbTipoElemento()->isEnabled();
      peticiones = m.shop->TotalCount();
      f.bImportarClick();  // ignored while the list loads
      f.CambiarTipoElemento();
    });
    Elegir(f, 0);
    QVERIFY(ocupado);
    QVERIFY(!importarHabilitado);
    QVERIFY(!tipoHabilitado);
    QCOMPARE(m.shop->TotalCount(), peticiones);  // nothing more was sent meanwhile
    QVERIFY(!f.Ocupado());
    QVERIFY(f.bImportar()->isEnabled());
  }
};

QTEST_MAIN(ImportFormTest)
#include "ImportFormTest.moc"
