// The variant-selection window on the stand-in's demo articles: the grid
// layout of a one-property article with its quantities, their cap and the
// total check; the control layout of a two-property article with its
// filtering combo boxes; a new value of a dynamic property inserted and
// numbered as a new variant; generation from a first value; the window reached through
// the business layer's chooser as the serving of orders asks it.
#include <QComboBox>
#include <QLineEdit>
#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QtTest>
#include <functional>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/documents/SeleccionDesglose.h"
#include "business/lines/LineaAlmacen.h"
#include "gui/shell/PanelDialogs.h"
#include "gui/shell/SeleccionarDesglose.h"
#include "gui/tests/GuiTestSupport.h"
#include "platform/runtime/IniFile.h"
#include "standins/erp/testing/ErpTestDb.h"

using namespace qv::gui;
using qv::business::TArticulo;

namespace {

// Takes the place of the panel's message boxes, so that a refusal or a question is recorded and
// answered at once instead of opening a modal box that would block the test.
class RecordedDialogs : public PanelDialogs {
 public:
  void Error(QWidget*, const QString& t) override { texts << t; }
  // Caption and text are joined with a bar, so one comparison checks both, as in "Advertencia|La
  // cantidad total ...".
  void Warning(QWidget*, const QString& c, const QString& t) override { texts << c + QStringLiteral("|") + t; }
  void Information(QWidget*, const QString& t) override { texts << t; }
  int Question(QWidget*, const QString& t) override {
    texts << t;
    return answer;
  }
  QStringList texts;
  // The reply Question gives at once. 6 is the one that confirms a deletion in
  // RowsDeletedOnlyWhileGenerating; 7 and 2 keep the row there.
  int answer = 6;
};

// An article with its properties (each with its values) and its stored
// variants with their stock.
std::unique_ptr<TArticulo> Cargar(qv::testing::ErpTestDb& db, const std::string& codigo) {
  auto a = std::make_unique<TArticulo>();
  // CargarPropiedades is passed nothing but the query, so the article must have its code before
  // the loading starts.
  a->Codigo = codigo;
  a->Nombre = "Artículo " + codigo;
  auto q = db.NewQuery();
  a->CargarPropiedades(q.get());
  // The values hang from the properties, so this can run only after CargarPropiedades has filled
  // the list.
  for (auto* p : a->Propiedades->Elementos) p->CargarValores(q.get(), codigo);
  a->Desgloses->Cargar(q.get(), true);
  q->Close();
  return a;
}

// Runs `paso` once the window shows, then presses "Aceptar" unless the
// step closed the window itself.
int Ejecutar(TFSeleccionarDesglose& f, TArticulo* a, qv::business::TAlmacen* alm, bool generar,
             const std::function<void()>& paso, const QString& titulo = {}) {
  // Queued before the window opens because f.Ejecutar does not return until it closes: the timer
  // fires inside the window's own loop. A QCOMPARE that fails within `paso` leaves only `paso`, so
  // the buttons below are still pressed and the loop still ends.
  QTimer::singleShot(0, &f, [&f, paso] {
    paso();
    if (f.isVisible()) f.btnOk()->click();
    // When "Aceptar" is refused the window stays open. Closing it here makes the run return 2
    // (cancelled) instead of leaving the test waiting for ever.
    if (f.isVisible()) f.btnClose()->click();
  });
  return f.Ejecutar(nullptr, a, alm, generar, titulo, false, false);
}

// Writes a number under the edit role, so the cell holds a double and not a text. The item must
// exist already: nothing is created for a missing row or column.
void Poner(QStandardItemModel* m, int row, int col, const QVariant& v) {
  m->item(row, col)->setData(v, Qt::EditRole);
}

}  // namespace

// Each test builds its own database and article; the recorder of the dialogs is the only state
// they share. A run of the window gives 1 when accepted and 2 when cancelled.
class SeleccionarDesgloseTest : public QObject {
  Q_OBJECT
 private:
  // Shared with the panel through SetDialogs; the test keeps its own reference to read the texts
  // and to set the next answer.
  std::shared_ptr<RecordedDialogs> dialogs_ = std::make_shared<RecordedDialogs>();
  // The functions returned hold a reference to `db`, so the database must outlive the window that
  // uses them. The tests declare it first for that reason: locals are destroyed in reverse order.
  AccesoDesglose Acceso(qv::testing::ErpTestDb& db) {
    return {[&db] { return &db.Db(); }, [&db] { return &db.Tr(); }, [] { return nullptr; }};
  }

 private slots:
  // Installed once for the whole run, so texts pile up from one test to the next: look at the last
  // one, or clear the list first.
  void initTestCase() { SetDialogs(dialogs_); }

  void GridLayoutQuantitiesCapAndTotal() {
    qv::testing::ErpTestDb db(true);
    auto a = Cargar(db, "GOR001");
    qv::business::TAlmacen alm;
    alm.Codigo = "001";
    TFSeleccionarDesglose f(Acceso(db));
    // The cap of this test: quantities adding up to 5 are accepted, more than 5 are refused.
    f.CantidadSeleccionar = 5;
    f.CantidadPendiente = 5;
    QStringList filas;
    int alto = 0;
    bool warned = false;
    const int r = Ejecutar(f, a.get(), &alm, false, [&] {
      alto = f.height();
      auto* m = f.mdsValores();
      for (int i = 0; i < m->rowCount(); ++i) filas << m->item(i, TFSeleccionarDesglose::VALOR_PROP)->text();
      QCOMPARE(m->item(0, TFSeleccionarDesglose::STOCK)->data(Qt::EditRole).toDouble(), 4.0);
      Poner(m, 0, TFSeleccionarDesglose::CANTIDAD, 3.0);
      Poner(m, 1, TFSeleccionarDesglose::CANTIDAD, 2.5);
      // 5 less the 3 + 2.5 entered gives -0.5. This label writes the decimal comma, while the
      // warning checked further down writes its figures with a point.
      QCOMPARE(f.LStockTeorico()->text(), QStringLiteral("-0,50"));
      f.btnOk()->click();  // 5.5 above 5: refused, the window stays
      warned = f.isVisible();
      // 3 + 2 is exactly the cap, so the "Aceptar" that the helper presses after this step goes
      // through.
      Poner(m, 1, TFSeleccionarDesglose::CANTIDAD, 2.0);
    });
    // Starts as false, so it also proves that the step ran and that the first "Aceptar" left the
    // window open.
    QVERIFY(warned);
    QCOMPARE(dialogs_->texts.last(),
             QStringLiteral("Advertencia|La cantidad total seleccionada es de 5.50 y no puede exceder de 5.00"));
    QCOMPARE(r, 1);
    // The fixed height of the grid layout; the control layout of the next test has to stay below
    // it.
    QCOMPARE(alto, 600);
    QCOMPARE(filas, (QStringList{"NEGRO", "AZUL", "ROJO"}));
    QCOMPARE(f.windowTitle(), QStringLiteral("Seleccionar Desglose"));
    // The chosen variants carry their numbers, quantities and stock; the
    // stored ones stay unselected beside them.
    auto* d = a->Desgloses->GetPrimerSeleccionado();
    QVERIFY(d);
    QCOMPARE(d->Codigo, 1);
    QCOMPARE(d->CantidadSeleccionada, 3.0);
    QCOMPARE(d->Stocks.Count(), 2);
    QCOMPARE(a->Desgloses->GetCantidadSeleccionada(), 5.0);
    // The three stored variants plus one entry for each of the three grid rows, whatever its
    // quantity.
    QCOMPARE(a->Desgloses->NumDesgloses(), 3 + 3);  // ROJO, at 0, is there unselected

    // Cancelled: the article keeps what it had.
    auto b = Cargar(db, "GOR001");
    TFSeleccionarDesglose g(Acceso(db));
    // Has to be queued before the run, as the call below blocks until the window is closed.
    QTimer::singleShot(0, &g, [&g] { g.btnClose()->click(); });
    QCOMPARE(g.Ejecutar(nullptr, b.get(), &alm, false, QStringLiteral("Otro"), false, false), 2);
    QCOMPARE(g.windowTitle(), QStringLiteral("Otro"));
    QVERIFY(!b->Desgloses->GetPrimerSeleccionado());
    QCOMPARE(b->Desgloses->NumDesgloses(), 3);
    // Without an article: cancelled at once.
    QCOMPARE(g.Ejecutar(nullptr, nullptr, nullptr, false, {}, false, false), 2);
  }

  void ControlLayoutFiltersAndPicksTheVariant() {
    qv::testing::ErpTestDb db(true);
    auto a = Cargar(db, "CAM001");
    TFSeleccionarDesglose f(Acceso(db));
    int alto = 0, left0 = 0, left1 = 0;
    QStringList tallasNegro;
    // Begins with the value that would fail, so the check further down passes only if the step
    // really read the button's state.
    bool habilitadoVacio = true;
    const int r = Ejecutar(f, a.get(), nullptr, false, [&] {
      alto = f.height();
      QCOMPARE(f.Controles().size(), size_t(2));
      auto* color = qobject_cast<QComboBox*>(f.Controles()[0]);
      auto* talla = qobject_cast<QComboBox*>(f.Controles()[1]);
      QVERIFY(color && talla);
      left0 = color->x();
      left1 = talla->x();
      habilitadoVacio = f.AceptarHabilitado();
      color->setCurrentIndex(color->findText("NEGRO"));
      // In Qt, setCurrentIndex does not emit `activated`, which is kept for a choice made by the
      // user. The test emits it by hand so that the window reacts as it would to a real selection.
      emit color->activated(color->currentIndex());
      // Read after the colour is chosen, so these are the sizes left by the filter and not the
      // full list.
      for (int i = 0; i < talla->count(); ++i) tallasNegro << talla->itemText(i);
      talla->setCurrentIndex(talla->findText("M"));
      emit talla->activated(talla->currentIndex());
    });
    QCOMPARE(r, 1);
    QVERIFY(alto >= 375 && alto < 600);  // the control layout, tall enough for its controls
    QCOMPARE(left0, 8);
    QCOMPARE(left1, 206);
    QVERIFY(!habilitadoVacio);
    QVERIFY(tallasNegro.contains("M"));
    QVERIFY(!tallasNegro.contains("XL") || tallasNegro.size() > 1);
    // The filtered list still opens with a blank entry, so choosing a colour does not pick a size
    // by itself.
    QCOMPARE(tallasNegro.front(), QString());
    auto* d = a->Desgloses->GetPrimerSeleccionado();
    QVERIFY(d);
    // The stored variant of these values (CAM001: COLOR, TALLA).
    auto q = db.NewQuery();
    // DESG_PROP_VAL has one row per variant and property, so the table is joined to itself: C
    // finds the colour, T the size, and both must belong to the same variant of the article.
    q->SQL().Add("SELECT C.DESGLOSE_ FROM DESG_PROP_VAL C JOIN DESG_PROP_VAL T ON T.ARTICULO_ = C.ARTICULO_ AND "
                 "T.DESGLOSE_ = C.DESGLOSE_ WHERE C.ARTICULO_ = 'CAM001' AND C.PROPIEDAD_ = 'COLOR' AND "
                 "C.VALOR_ = 'NEGRO' AND T.PROPIEDAD_ = 'TALLA' AND T.VALOR_ = 'M'");
    q->Open();
    QVERIFY(!q->IsEmpty());
    QCOMPARE(d->Codigo, q->Fields(0).AsInteger());
  }

  // The database errors are caught so that the test fails with their message instead of ending the
  // whole program.
  void NewDynamicValueInsertsValueAndVariant() {
    try {
      qv::testing::ErpTestDb db(true);
      // LOTE has both variable and dynamic values, and no value of it is inserted here: the one
      // typed in the window has to be created by the window itself.
      db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESVARIABLES, VALORESNUMERICOS, "
              "VALORESDINAMICOS, VALORESFECHA, VALORESFECHACAD, CONTADOR_GA, NUMDIGITCONTADOR) VALUES "
              "('LOTE', 'Lote', 'Lote de fabricación', 1, 0, 1, 0, 0, 1, 4)");
      // This second property takes GOR001 out of the grid layout that it has with its colour
      // alone; the window then builds one control per property.
      db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('GOR001', 'LOTE')");
      db.Tr().Commit();
      auto a = Cargar(db, "GOR001");
      TFSeleccionarDesglose f(Acceso(db));
      f.CantidadSeleccionar = 4;
      const int r = Ejecutar(f, a.get(), nullptr, false, [&] {
        QCOMPARE(f.Controles().size(), size_t(3));  // colour, lot, quantity
        auto* color = qobject_cast<QComboBox*>(f.Controles()[0]);
        auto* lote = qobject_cast<QLineEdit*>(f.Controles()[1]);
        QVERIFY(color && lote);
        QCOMPARE(f.Controles()[2]->objectName(), QStringLiteral("e_cantsel_"));
        color->setCurrentIndex(color->findText("AZUL"));
        // Typed in lower case on purpose: the edit turns it into capitals, and "L99" is also what
        // the table must hold.
        QTest::keyClicks(lote, "l99");
        QCOMPARE(lote->text(), QStringLiteral("L99"));
        // 2.5 out of the 4 to select: a quantity below the cap is accepted as it is.
        qobject_cast<QDoubleSpinBox*>(f.Controles()[2])->setValue(2.5);
      });
      QCOMPARE(r, 1);
      auto* d = a->Desgloses->GetPrimerSeleccionado();
      QVERIFY(d);
      QCOMPARE(d->Codigo, 4);  // one above the highest stored variant
      QCOMPARE(d->CantidadSeleccionada, 2.5);
      // (A variant holding a lot, a value of a variable property, is not
      // stored as a DESGLOSE row by the business layer; its value is.)
      auto q = db.NewQuery();
      q->SQL().Add("SELECT COUNT(*) FROM VALOR_PROP WHERE PROPIEDAD_ = 'LOTE' AND VALOR = 'L99'");
      q->Open();
      QCOMPARE(q->Fields(0).AsInteger(), 1);
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }

  void GeneratesFromTheFirstValue() {
    qv::testing::ErpTestDb db(true);
    auto a = Cargar(db, "GOR001");
    struct Caso {
      QString primero;
      double cantidad;
      QStringList filas;
    };
    // "lote0097" with 3 counts on from its final digits and keeps their width: LOTE0097, LOTE0098,
    // LOTE0099. "A12B" does not end in a digit, so the second value gets a 1 added at its end:
    // A12B1.
    const Caso casos[] = {{"lote0097", 3, {"LOTE0097", "LOTE0098", "LOTE0099"}}, {"A12B", 2, {"A12B", "A12B1"}}};
    for (const Caso& c : casos) {
      TFSeleccionarDesglose f(Acceso(db));
      QStringList filas;
      QTimer::singleShot(0, &f, [&] {
        // The option must be on before the quantity is written, as it is that entry which produces
        // the rows.
        f.cbGenAuto()->setChecked(true);
        f.AnadirFila();
        auto* m = f.mdsValores();
        m->item(0, TFSeleccionarDesglose::VALOR_PROP)->setText(c.primero);
        // Written after the value, which is the start of the series. A quantity of 3 becomes three
        // rows of one unit each, the first row included, as the loop below checks.
        Poner(m, 0, TFSeleccionarDesglose::CANTIDAD, c.cantidad);
        for (int i = 0; i < m->rowCount(); ++i) {
          filas << m->item(i, TFSeleccionarDesglose::VALOR_PROP)->text();
          QCOMPARE(m->item(i, TFSeleccionarDesglose::CANTIDAD)->data(Qt::EditRole).toDouble(), 1.0);
        }
        f.btnClose()->click();
      });
      // The window is closed without accepting, so the same article can serve for the next case.
      QCOMPARE(f.Ejecutar(nullptr, a.get(), nullptr, true, {}, false, false), 2);
      QCOMPARE(filas, c.filas);
    }
  }

  // The stock option and the two check boxes come back at the next use.
  void OptionsKeptBetweenUses() {
    qv::testing::ErpTestDb db(true);
    // A settings file in a folder of its own, so the first window finds nothing saved and shows
    // its defaults.
    const QString ini = QString::fromStdString(qv::guitest::TempDir("variant") + "/KestraMaestros.ini");
    auto a = Cargar(db, "GOR001");
    qv::business::TAlmacen alm;
    alm.Codigo = "001";
    {
      TFSeleccionarDesglose f(Acceso(db), nullptr, ini);
      QCOMPARE(f.rgOpciones()->checkedId(), 2);
      QTimer::singleShot(0, &f, [&f] {
        // Clicked rather than set, so the button group goes through the same signals as with the
        // mouse.
        f.rgOpciones()->button(1)->click();
        f.cbEnterNextField()->setChecked(false);
        f.cbGenAuto()->setChecked(true);
        f.btnClose()->click();
      });
      QCOMPARE(f.Ejecutar(nullptr, a.get(), &alm, false, {}, false, false), 2);
    }
    qv::IniFile file(ini.toStdString());
    // Read once the first window is gone. The option is stored by its button id, the check boxes
    // as the words TRUE and FALSE.
    QCOMPARE(file.ReadString("FSeleccionarDesglose", "rgOpciones.ItemIndex", ""), std::string("1"));
    QCOMPARE(file.ReadString("FSeleccionarDesglose", "cbEnterNextField.Checked", ""), std::string("FALSE"));
    QCOMPARE(file.ReadString("FSeleccionarDesglose", "cbGenAuto.Checked", ""), std::string("TRUE"));
    TFSeleccionarDesglose g(Acceso(db), nullptr, ini);
    // Each one starts with a value other than the expected, so a step that never ran cannot pass
    // the checks.
    int opcion = -1;
    bool enter = true, gen = false;
    QTimer::singleShot(0, &g, [&] {
      opcion = g.rgOpciones()->checkedId();
      enter = g.cbEnterNextField()->isChecked();
      gen = g.cbGenAuto()->isChecked();
      g.btnClose()->click();
    });
    g.Ejecutar(nullptr, a.get(), &alm, false, {}, false, false);
    QCOMPARE(opcion, 1);
    QVERIFY(!enter);
    QVERIFY(gen);
  }

  // What a variant has taken already in the line's document: the other
  // lines of a delivery note, the line's own variants on an order.
  void QuantityAlreadyTakenInTheDocument() {
    qv::testing::ErpTestDb db(true);
    auto a = Cargar(db, "GOR001");
    qv::business::TSalidaAlmacen nota;
    nota.TIPO_ = 10;
    // Adds to the note a line with one variant selected. The line points back to the note, which
    // is how the window can reach the other lines of the document from the one it is given.
    auto linea = [&](int num, int desglose, double cantidad) {
      auto* l = new qv::business::TLineaAlmacen;
      l->NUM_LIN = num;
      l->CANTIDAD = cantidad;
      l->SalidaAlmacen = &nota;
      *l->Articulo->Desgloses = *a->Desgloses;
      l->Articulo->Desgloses->GetDesglose(desglose)->Seleccionado = true;
      l->Articulo->Desgloses->GetDesglose(desglose)->CantidadSeleccionada = cantidad;
      nota.Lineas.Add(l);
      return l;
    };
    // The line being edited. With the next three, variant 0 has 2 here and 3 and 1.5 elsewhere,
    // and variant 1 has 7 in another line.
    qv::business::TLineaAlmacen* mia = linea(1, 0, 2);
    linea(2, 0, 3);
    linea(3, 1, 7);
    linea(4, 0, 1.5);
    TFSeleccionarDesglose f(Acceso(db));
    struct Caso {
      int tipo;
      double primero, segundo;
    };
    // Type 10 adds up the other lines and leaves out the line's own 2: 3 + 1.5 = 4.5 for the first
    // variant, 7 for the second. Type 9 counts the line alone: 2 and 0. Type 8 counts nothing.
    for (const Caso& c : {Caso{10, 4.5, 7}, Caso{9, 2, 0}, Caso{8, 0, 0}}) {
      nota.TIPO_ = c.tipo;
      double primero = -1, segundo = -1;
      // Asked while the window runs, since it knows its line only during Ejecutar.
      QTimer::singleShot(0, &f, [&] {
        primero = f.CantidadYaSeleccionada(a->Desgloses->GetDesglose(0));
        segundo = f.CantidadYaSeleccionada(a->Desgloses->GetDesglose(1));
        f.btnClose()->click();
      });
      f.Ejecutar(mia, a.get(), nullptr, false, {}, false, false);
      QCOMPARE(primero, c.primero);
      QCOMPARE(segundo, c.segundo);
    }
    QCOMPARE(f.CantidadYaSeleccionada(a->Desgloses->GetDesglose(0)), 0.0);  // no line outside a run
  }

  // Rows go only while generating (Ctrl+Del in the grid), and only once the
  // user confirms "¿Eliminar el registro?": No and Cancel keep the row; not
  // generating, nothing is asked and nothing goes.
  void RowsDeletedOnlyWhileGenerating() {
    qv::testing::ErpTestDb db(true);
    auto a = Cargar(db, "GOR001");
    const QStringList pregunta{QString::fromUtf8("¿Eliminar el registro?")};
    struct Caso {
      bool generar;
      int answer;
    };
    // The answers are No, Cancel and Yes while generating. The last case has Yes ready but is not
    // generating, so only the window's own rule can keep the row.
    for (const Caso c : {Caso{true, 7}, Caso{true, 2}, Caso{true, 6}, Caso{false, 6}}) {
      TFSeleccionarDesglose f(Acceso(db));
      // The recorder is shared by all the tests; without this the comparison below would find the
      // questions of earlier cases too.
      dialogs_->texts.clear();
      dialogs_->answer = c.answer;
      int antes = -1, despues = -1;
      QTimer::singleShot(0, &f, [&] {
        f.AnadirFila();
        f.AnadirFila();
        antes = f.mdsValores()->rowCount();
        // Keyboard focus takes effect only in the active window, and the deletion needs a current
        // row: the window is activated, the grid focused and row 0 made current before the key is
        // sent.
        QApplication::setActiveWindow(&f);
        f.dbgValores()->setFocus();
        f.dbgValores()->setCurrentIndex(f.mdsValores()->index(0, TFSeleccionarDesglose::CANTIDAD));
        QTest::keyClick(f.dbgValores(), Qt::Key_Delete, Qt::ControlModifier);
        despues = f.mdsValores()->rowCount();
        f.btnClose()->click();
      });
      f.Ejecutar(nullptr, a.get(), nullptr, c.generar, {}, false, false);
      QCOMPARE(dialogs_->texts, c.generar ? pregunta : QStringList{});
      // Generating and confirmed, the two rows become one; in the other three cases the count
      // stays as it was.
      QCOMPARE(despues, c.generar && c.answer == 6 ? antes - 1 : antes);
      QCOMPARE(antes, c.generar ? 2 : 3);  // the loaded values, no new rows
    }
    // Back to the default, as the recorder goes on to the tests that follow.
    dialogs_->answer = 6;
  }

  // A numeric value typed with the full stop or the keypad's decimal key
  // takes the decimal comma, whatever the desktop's locale, and is stored
  // with the point.
  void DecimalKeyInANumericValue() {
    qv::testing::ErpTestDb db(true);
    // PESO is numeric and not dynamic, so the window gives it a spin box instead of the free text
    // edit that LOTE gets.
    db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESVARIABLES, VALORESNUMERICOS, "
            "VALORESDINAMICOS, VALORESFECHA, VALORESFECHACAD) VALUES ('PESO', 'Peso', 'Peso neto', 1, 1, 0, 0, 0)");
    db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('GOR001', 'PESO')");
    db.Tr().Commit();
    auto a = Cargar(db, "GOR001");
    TFSeleccionarDesglose f(Acceso(db));
    QString texto;
    double valor = 0;
    const int r = Ejecutar(f, a.get(), nullptr, false, [&] {
      auto* color = qobject_cast<QComboBox*>(f.Controles()[0]);
      auto* peso = qobject_cast<QDoubleSpinBox*>(f.Controles()[1]);
      QVERIFY(color && peso);
      color->setCurrentIndex(color->findText("AZUL"));
      QTest::qWait(50);
      color->hidePopup();  // the first combo's list drops down when it is empty
      // The dropped list had taken the activation. The window must be active again before the spin
      // box can have the focus.
      QApplication::setActiveWindow(&f);
      QVERIFY(f.isActiveWindow());
      peso->setFocus();
      // What is typed next replaces the initial figure instead of being inserted into it.
      peso->selectAll();
      QTest::keyClick(peso, Qt::Key_2);
      QTest::keyClick(peso, Qt::Key_Period, Qt::KeypadModifier);
      QTest::keyClick(peso, Qt::Key_7);
      QTest::keyClick(peso, Qt::Key_5);
      texto = peso->text();
      valor = peso->value();
    });
    QCOMPARE(r, 1);
    // Only the beginning is compared, so the spin box is free to show more decimals after "2,75".
    QVERIFY2(texto.startsWith(QStringLiteral("2,75")), qPrintable(texto));
    QCOMPARE(valor, 2.75);
    auto* d = a->Desgloses->GetPrimerSeleccionado();
    QVERIFY(d);
    // The second value of the variant is the weight, after the colour: "2,75" on the screen,
    // "2.75" in the data.
    QCOMPARE(QString::fromStdString(d->Valores[1]->Valor), QStringLiteral("2.75"));
  }

  void TheServingAsksThroughTheChooser() {
    qv::testing::ErpTestDb db(true);
    auto a = Cargar(db, "GOR001");
    qv::business::TAlmacen alm;
    alm.Codigo = "001";
    auto selector = std::make_shared<SelectorDesglosePanel>(Acceso(db), nullptr);
    QString titulo;
    // The chooser makes the window itself, so this hook is the test's only way to it. The step is
    // queued here and runs once the window is in its loop.
    selector->antesDeMostrar = [&](TFSeleccionarDesglose& f) {
      QTimer::singleShot(0, &f, [&f, &titulo] {
        titulo = f.windowTitle();
        // Row 2 is ROJO, the variant with code 3. Its quantity is negative because the line being
        // served is -1, and the total must come to the same -1.
        f.mdsValores()->item(2, TFSeleccionarDesglose::CANTIDAD)->setData(-1.0, Qt::EditRole);
        f.btnOk()->click();
      });
    };
    // The chooser is global to the business layer. The previous one is put back after the call
    // because this one refers to locals of the test: the database and `titulo`.
    auto previo = qv::business::SetSelectorDesglose(selector);
    const std::string caption = "Sirviendo Pedido 0001/0000042 (Línea negativa). Introduzca valores para el artículo ...";
    QVERIFY(qv::business::SeleccionarDesglose(nullptr, a.get(), &alm, -1, -1, caption));
    qv::business::SetSelectorDesglose(previo);
    QCOMPARE(titulo, QString::fromStdString(caption));
    auto* d = a->Desgloses->GetPrimerSeleccionado();
    QVERIFY(d);
    QCOMPARE(d->Codigo, 3);
    QCOMPARE(a->Desgloses->GetCantidadSeleccionada(), -1.0);
  }
};

// Creates the application and runs the private slots in the order they are declared, initTestCase
// first. The .moc include after it is needed because a class with Q_OBJECT is defined in this
// .cpp.
QTEST_MAIN(SeleccionarDesgloseTest)
#include "SeleccionarDesgloseTest.moc"
