#include "gui/shell/GridForms.h"

#include <QFile>
#include <QFontMetrics>
#include <algorithm>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <QTextStream>
#include <QTime>

#include "platform/runtime/IniFile.h"

namespace qv::gui {

ControlesFiltro CrearControlesFiltro(QWidget* parent) {
  auto edit = [parent](const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  auto combo = [parent](const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  return {edit("edFiltro"), combo("cbCampoFiltro"), edit("edRangoDesde"), edit("edRangoHasta"),
          combo("cbCampoRango")};
}

QWidget* CabeceraPrestaShop(QWidget* parent, const QString& subtitulo) {
  auto* header = new QWidget(parent);
  header->setObjectName(QStringLiteral("pnCabecera"));
  header->setStyleSheet(QStringLiteral("#pnCabecera { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                       "stop:0 #0b6e4f, stop:1 #7fc8a9); }"));
  auto* hl = new QVBoxLayout(header);
  auto* t1 = new QLabel(QStringLiteral("PrestaShop"), header);
  QFont tf = t1->font();
  tf.setPixelSize(22);
  tf.setBold(true);
  t1->setFont(tf);
  t1->setStyleSheet(QStringLiteral("color: white;"));
  auto* t2 = new QLabel(subtitulo, header);
  t2->setStyleSheet(QStringLiteral("color: white;"));
  hl->addWidget(t1);
  hl->addWidget(t2);
  return header;
}

int AnchoColumna(const QTableView* grid, const QString& titulo, int ancho) {
  const QFontMetrics fm(grid->horizontalHeader()->font());
  return std::max(ancho, fm.horizontalAdvance(titulo) + 18);
}

void AnadirLineaInfo(QPlainTextEdit* memo, const QString& text) {
  const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + text;
  const QString old = memo->toPlainText();
  memo->setPlainText(old.isEmpty() ? line : line + QStringLiteral("\r\n") + old);
}

namespace {
std::string Seccion(const DisposicionGrid& d) { return d.form + "\\" + d.caption; }
std::string Columnas(const DisposicionGrid& d) { return Seccion(d) + "\\T" + d.form + "dbgPrestaShop"; }
}  // namespace

void GuardarDisposicion(const DisposicionGrid& d) {
  if (d.file.empty() || !d.grid) return;
  qv::IniFile ini(d.file);
  ini.WriteString(Seccion(d), "ComboCampoFiltro", d.campoFiltro ? d.campoFiltro->currentText().toStdString() : "");
  ini.WriteString(Seccion(d), "ComboCampoRango", d.campoRango ? d.campoRango->currentText().toStdString() : "");
  auto* h = d.grid->horizontalHeader();
  for (size_t i = 0; i < d.fields.size(); ++i) {
    const int l = static_cast<int>(i);
    const int ancho = d.grid->isColumnHidden(l) ? -1 : d.grid->columnWidth(l);
    ini.WriteString(Columnas(d), "dbgPrestaShop." + d.fields[i].toStdString(),
                    std::to_string(h->visualIndex(l)) + "," + std::to_string(ancho));
  }
}

void LeerDisposicion(const DisposicionGrid& d) {
  if (d.file.empty() || !d.grid) return;
  qv::IniFile ini(d.file);
  auto elegir = [&](QComboBox* cb, const char* key) {
    if (!cb) return;
    const QString t = QString::fromStdString(ini.ReadString(Seccion(d), key, ""));
    cb->setCurrentIndex(t.isEmpty() ? -1 : cb->findText(t));
  };
  elegir(d.campoFiltro, "ComboCampoFiltro");
  elegir(d.campoRango, "ComboCampoRango");
  auto* h = d.grid->horizontalHeader();
  const int n = static_cast<int>(d.fields.size());
  for (int v = 0; v < n; ++v) {
    const int l = h->logicalIndex(v);
    if (l < 0 || l >= n) continue;
    const QString entrada = QString::fromStdString(
        ini.ReadString(Columnas(d), "dbgPrestaShop." + d.fields[static_cast<size_t>(l)].toStdString(), ""));
    const int coma = entrada.indexOf(QLatin1Char(','));
    if (coma < 0) continue;
    bool posOk = false, anchoOk = false;
    const int pos = entrada.left(coma).trimmed().toInt(&posOk);
    const int ancho = entrada.mid(coma + 1).trimmed().toInt(&anchoOk);
    if (posOk && (pos < 0 || pos >= n)) continue;
    if (posOk) h->moveSection(h->visualIndex(l), pos);
    if (anchoOk) {
      d.grid->setColumnHidden(l, ancho == -1);
      if (ancho != -1) d.grid->setColumnWidth(l, ancho);
    }
  }
}

bool ExportarModelo(const QAbstractItemModel& model, const std::vector<QString>& fields, const QString& path,
                    int kind) {
  if (kind < 0 || kind > 4) return false;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&f);
  auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
  auto celda = [&](int r, int c) {
    const QModelIndex i = model.index(r, c);
    const QVariant check = i.data(Qt::CheckStateRole);
    if (check.isValid() && i.data().toString().isEmpty())
      return check.toInt() == Qt::Checked ? QStringLiteral("S") : QStringLiteral("N");
    return i.data().toString();
  };
  const int rows = model.rowCount(), cols = model.columnCount();
  if (kind == 3) {
    QStringList h;
    for (int c = 0; c < cols; ++c) h << model.headerData(c, Qt::Horizontal).toString();
    out << h.join(QLatin1Char(';')) << "\n";
    for (int r = 0; r < rows; ++r) {
      QStringList line;
      for (int c = 0; c < cols; ++c) {
        QString v = celda(r, c);
        if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')))
          v = '"' + v.replace("\"", "\"\"") + '"';
        line << v;
      }
      out << line.join(QLatin1Char(';')) << "\n";
    }
  } else if (kind == 4) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n";
    for (int r = 0; r < rows; ++r) {
      out << "  <row>";
      for (int c = 0; c < cols && c < static_cast<int>(fields.size()); ++c) {
        const QString name = fields[static_cast<size_t>(c)].isEmpty() ? QStringLiteral("campo")
                                                                      : fields[static_cast<size_t>(c)];
        out << "<" << name << ">" << esc(celda(r, c)) << "</" << name << ">";
      }
      out << "</row>\n";
    }
    out << "</rows>\n";
  } else {
    out << "<html><head><meta charset=\"utf-8\"><title>Grid to HTML Export</title></head><body><table border=\"1\"><tr>";
    for (int c = 0; c < cols; ++c) out << "<th>" << esc(model.headerData(c, Qt::Horizontal).toString()) << "</th>";
    out << "</tr>\n";
    for (int r = 0; r < rows; ++r) {
      out << "<tr>";
      for (int c = 0; c < cols; ++c) out << "<td>" << esc(celda(r, c)) << "</td>";
      out << "</tr>\n";
    }
    out << "</table></body></html>\n";
  }
  out.flush();
  return f.error() == QFile::NoError;
}

}  // namespace qv::gui
