/*
 * Turns an element type index into its grid columns and its listing statement, and holds the
 * listed rows as text behind a Qt table model. Loaded rows never move in filas_: orden_ is a
 * permutation of their positions and visibles_ the filtered part of it, so sorting and filtering
 * only rewrite index lists. CrearDataSet has to run before rows are added, because it sets the
 * fields that every lookup by name goes through. PS_SINC and EXPORTAR drive the filters, PS_SINC
 * also the row colours, and the delegate at the end paints the mark cells from what the model's
 * roles return.
 */
#include "gui/export/ExportGrid.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "platform/runtime/Exception.h"

namespace qv::gui {

// The order must follow the kTipo constants: "Combinaciones - Desgloses" stands at position 4 and
// is type 3.
const QStringList& EntradasTipoElemento() {
  static const QStringList entradas{QStringLiteral("-- SELECCIONAR --"),
                                    QStringLiteral("Productos"),
                                    QStringLiteral("Propiedades"),
                                    QStringLiteral("Valores de propiedades"),
                                    QStringLiteral("Combinaciones - Desgloses"),
                                    QStringLiteral("Precios específicos (Ofertas Dto.)")};
  return entradas;
}

std::string RecursoTipo(int tipo) {
  switch (tipo) {
    case kTipoProductos: return "products";
    case kTipoPropiedades: return "product_options";
    case kTipoValores: return "product_option_values";
    case kTipoCombinaciones: return "combinations";
    case kTipoPrecios: return "specific_prices";
    default: return {};
  }
}

// The lists are local statics, built on the first call, so the returned reference stays valid. The
// campo texts become the model's lookup keys, so renaming "EXPORTAR" or "PS_SINC" here would
// silently turn off the marks, colours and filters that search for them. AgregarFila takes its
// values in this order, which is not the order of the select lists.
const std::vector<ColumnaExportacion>& ColumnasTipo(int tipo) {
  static const std::vector<ColumnaExportacion> ninguno{{"", "Seleccionar tipo de elemento", 758}};
  static const std::vector<ColumnaExportacion> productos{
      {"EXPORTAR", "Exportar", 50},        {"ARTICULO_", "Codigo", 80},
      {"NOMBRE", "Nombre", 200},           {"SUBFAMILIA_", "Subfamilia", 60},
      {"MARCA_", "Marca", 60},             {"TARIFA", "Tarifa", 80},
      {"STOCK", "Stock", 50},              {"IVA_", "Iva", 80},
      {"TASA_", "Tasa", 45},               {"PESO", "Peso", 40},
      {"TEXTOAMPLIADO", "Descripción", 80}, {"TEXTO", "Descripción corta", 80},
      {"PS_SINC", "Sincronizado", 80},     {"ACTIVO", "Activo", 20}};
  static const std::vector<ColumnaExportacion> propiedades{{"EXPORTAR", "Exportar", 50},
                                                           {"PROPIEDAD_", "Cód. Propiedad", 80},
                                                           {"NOMBRE", "Nombre", 150},
                                                           {"DESCRIPCION", "Descripción", 150},
                                                           {"PS_SINC", "Sincronizado", 80}};
  // Has no PS_SINC column, so these rows get no state colour and the linked-only filter lets them
  // all through.
  static const std::vector<ColumnaExportacion> valores{{"EXPORTAR", "Exportar", 50},
                                                       {"PROPIEDAD_", "Cód. Propiedad", 80},
                                                       {"NOMBRE_PROPIEDAD", "Nombre Propiedad", 100},
                                                       {"VALOR", "Cód. Valor", 80},
                                                       {"DESCRIPCION", "Descripción", 120}};
  static const std::vector<ColumnaExportacion> combinaciones{
      {"EXPORTAR", "Exportar", 50},      {"ARTICULO_", "Cód. Artículo", 80},
      {"NOMBRE", "Nombre", 100},         {"IVA_", "IVA", 80},
      {"DESGLOSE_", "Desglose", 80},     {"PROPIEDAD1", "Propiedad 1", 80},
      {"VALOR1", "Valor 1", 80},         {"PROPIEDAD2", "Propiedad 2", 80},
      {"VALOR2", "Valor 2", 80},         {"TARIFA", "Tarifa", 80},
      {"STOCK", "Stock", 80},            {"IMAGEN", "Imagen", 60},
      {"IMPACTO", "Impacto en precio", 80}, {"PS_SINC", "Sincronizado", 60}};
  static const std::vector<ColumnaExportacion> precios{
      {"EXPORTAR", "Exportar", 50},   {"OFERTA_", "Cód. Oferta", 80},   {"FECHAINI", "Fecha desde", 80},
      {"HORAINI", "Hora desde", 80},  {"FECHAFIN", "Fecha hasta", 80},  {"HORAFIN", "Hora hasta", 80},
      {"PRECIO", "Precio", 60},       {"DTO", "Descuento", 60},         {"ARTICULO", "Cód. Artículo", 80},
      {"NOMBRE", "Nombre", 150},      {"PS_SINC", "Sincronizado", 80}};
  switch (tipo) {
    case kTipoProductos: return productos;
    case kTipoPropiedades: return propiedades;
    case kTipoValores: return valores;
    case kTipoCombinaciones: return combinaciones;
    case kTipoPrecios: return precios;
    default: return ninguno;
  }
}

namespace {

// A column name cannot be a bound parameter, so it is spliced into the statement text, and only
// these six literals can get there. Index 3 gives TARIFA2S; anything outside 0 to 5 gives null.
const char* ColumnaTarifa(int tarifa) {
  static const char* const columnas[] = {"TARIFA1", "TARIFA1S", "TARIFA2", "TARIFA2S", "TARIFA3", "TARIFA3S"};
  return tarifa >= 0 && tarifa <= 5 ? columnas[tarifa] : nullptr;
}

// Appends the body of the product listing to l. :DECIMALES appears only when tarifa is 0 to 5 and
// :ALMACEN only when stock is 1, so the parameters to bind vary with the arguments.
void LineasProductos(std::vector<std::string>& l, int tarifa, int stock, bool visibles) {
  // The initial mark: a linked product not yet synchronised comes out as 'S', a linked and
  // synchronised one as blank, and one not linked, or without a PS_ARTICULO row, as 'N'.
  l.push_back(
      "SELECT CAST(iif(PSA.ENLAZADO='S',iif(PSA.PS_SINC='S','','S'),'N') as char(1)) as EXPORTAR , A.ARTICULO_, "
      "A.SUBFAMILIA_,A.MARCA_, A.FECHABAJA, A.NOMBRE, I.IVA_,CAST(substring(A.textoampliado from 1 for 1000) AS "
      "VARCHAR(1000)) as TEXTOAMPLIADO,A.TEXTO,PSA.PS_SINC,A.PESO,");
  l.push_back(visibles ? "'S' as ACTIVO" : "'N' as ACTIVO");
  if (const char* c = ColumnaTarifa(tarifa))
    l.push_back(std::string(",ROUND(A.") + c + ",CAST(:DECIMALES AS INTEGER)) as TARIFA ");
  l.push_back(",A.TASA_,SUM(AA.STOCK) AS STOCK");
  l.push_back("FROM ARTICULO A ");
  // The warehouse test sits in the ON clause, not in the WHERE, so that a product without stock
  // rows in that warehouse is still listed.
  l.push_back(stock == 1 ? "LEFT JOIN ARTALMACEN AA ON AA.ARTICULO_=A.ARTICULO_ and AA.ALMACEN_=:ALMACEN"
                         : "LEFT JOIN ARTALMACEN AA ON AA.ARTICULO_=A.ARTICULO_");
  l.push_back("LEFT JOIN PS_ARTICULO PSA ON PSA.ARTICULO_ = A.ARTICULO_ ");
  l.push_back("LEFT JOIN IVA I ON I.IVA_=A.IVA_");
  // The date 30.12.1899 counts as no date, so only products with a real FECHABAJA are dropped.
  l.push_back("WHERE CHAR_LENGTH(a.NOMBRE)>0 AND (A.FECHABAJA IS null OR A.FECHABAJA='30.12.1899')");
  l.push_back("AND A.ARTWEB=1");
  // The positions cover the 14 plain columns, with TARIFA as 13 and the STOCK sum as 15. Adding or
  // removing a column above means renumbering here and in the ORDER BY, whose 10 is PS_SINC.
  // Without the price column position 14 would fall on the sum, which cannot be grouped by.
  l.push_back("GROUP BY 1,2,3,4,5,6,7,8,9,10,11,12,13,14");
  l.push_back("ORDER BY 10 DESC");
}

// Lists one row per combination, with its own price or else the article's, and its first and last
// property. The same arguments decide which parameters appear as in LineasProductos.
void LineasCombinaciones(std::vector<std::string>& l, int tarifa, int stock) {
  // A combination pending synchronisation starts marked; a synchronised one, or one without a
  // PS_COMBINACION row, starts unmarked.
  l.push_back(
      "SELECT iif(PSC.PS_SINC='N','S',CAST('N' AS CHAR(1))) AS EXPORTAR,A.NOMBRE, dp.ARTICULO_, "
      "A.IVA_,dp.DESGLOSE_");
  const char* c = ColumnaTarifa(tarifa);
  // A combination price of 0 means it has none of its own. With 12 on the combination and 10 on
  // the article, TARIFA is 12 and IMPACTO below is 2; with 0 on the combination, TARIFA is 10 and
  // IMPACTO 0.
  if (c)
    l.push_back(std::string(",iif(D.") + c + "!=0,ROUND(D." + c + ",CAST(:DECIMALES AS INTEGER)),ROUND(A." + c +
                ",CAST(:DECIMALES AS INTEGER))) as TARIFA ");
  l.push_back(",PSC.PS_SINC,");
  l.push_back(stock == 1 ? "(SELECT SUM(STOCK) FROM DESG_ALMACEN DA WHERE DA.ARTICULO_=DP.ARTICULO_ AND "
                           "DA.DESGLOSE_=DP.DESGLOSE_ and DA.ALMACEN_=:ALMACEN) AS STOCK,"
                         : "(SELECT SUM(STOCK) FROM DESG_ALMACEN DA WHERE DA.ARTICULO_=DP.ARTICULO_ AND "
                           "DA.DESGLOSE_=DP.DESGLOSE_) AS STOCK,");
  // The STOCK line ends in a comma and the IMAGEN line starts with one, so this column has to
  // stand between them.
  if (c)
    l.push_back(std::string("iif(D.") + c + "!=0,Round(D." + c + "-A." + c +
                ",CAST(:DECIMALES AS INTEGER)),0) as IMPACTO ");
  l.push_back(",D.IMAGEN");
  // Properties are ranked by code, and only the lowest and the highest are reported. A combination
  // with properties 3 and 7 gives PROPIEDAD1 3 and PROPIEDAD2 7; with property 3 alone, both ends
  // coincide and the second pair is left blank.
  const std::string primera =
      "(Select first 1 propiedad_ from desg_prop_val d where d.ARTICULO_=dp.ARTICULO_ and "
      "d.DESGLOSE_=dp.DESGLOSE_ order by propiedad_ asc)";
  const std::string ultima =
      "(Select first 1 propiedad_ from desg_prop_val d2 where d2.ARTICULO_=dp.ARTICULO_ and "
      "d2.DESGLOSE_=dp.DESGLOSE_ order by propiedad_ desc)";
  const std::string ultimaD =
      "(Select first 1 propiedad_ from desg_prop_val d where d.ARTICULO_=dp.ARTICULO_ and "
      "d.DESGLOSE_=dp.DESGLOSE_ order by propiedad_ desc)";
  const std::string valorUltima =
      "(Select first 1 valor_ from desg_prop_val d where d.ARTICULO_=dp.ARTICULO_ and "
      "d.DESGLOSE_=dp.DESGLOSE_ order by propiedad_ desc)";
  l.push_back("," + primera + " as PROPIEDAD1,");
  l.push_back(
      "(Select first 1 valor_ from desg_prop_val d where d.ARTICULO_=dp.ARTICULO_ and d.DESGLOSE_=dp.DESGLOSE_ "
      "order by propiedad_ asc) as VALOR1,");
  l.push_back("iif(" + ultima + "=" + primera + ",''," + ultimaD + ") as PROPIEDAD2,");
  l.push_back("iif(" + ultima + "=" + primera + ",''," + valorUltima + ") as VALOR2");
  // DESG_PROP_VAL holds a row for each property of a combination. The grouping below folds them
  // into one, since none of the ten grouped columns depends on the property.
  l.push_back("FROM DESG_PROP_VAL dp");
  l.push_back("INNER JOIN ARTICULO A ON A.ARTICULO_=dp.ARTICULO_");
  l.push_back("LEFT JOIN PS_COMBINACION PSC ON PSC.ARTICULO_=DP.ARTICULO_ AND PSC.DESGLOSE_=DP.DESGLOSE_");
  l.push_back("INNER JOIN DESGLOSE D ON D.DESGLOSE_=dp.DESGLOSE_ AND D.ARTICULO_=dp.ARTICULO_");
  l.push_back("INNER JOIN VALOR_PROP VP ON VP.PROPIEDAD_=dp.PROPIEDAD_ AND VP.VALOR=dp.VALOR_");
  // Only combinations of articles that already have a shop product id are listed.
  l.push_back(
      "WHERE DP.articulo_ in (select articulo_ from ps_articulo p where p.ID_PRODUCT is not null) AND "
      "(A.FECHABAJA IS null OR A.FECHABAJA='30.12.1899')");
  l.push_back("and A.ARTWEB=1");
  // Counts the columns up to IMAGEN; the property and value subqueries after it depend only on the
  // grouped article and combination codes. Position 7 in the ORDER BY is PS_SINC.
  l.push_back("GROUP BY 1,2,3,4,5,6,7,8,9,10");
  l.push_back("ORDER BY 7 DESC");
}

}  // namespace

// Wraps the type's select in the common table expression T1, so that the outer select can filter
// on computed columns by their alias.
std::vector<std::string> SentenciaTipo(int tipo, int tarifa, int stock, bool productosVisibles) {
  std::vector<std::string> l{"WITH T1 AS ( "};
  switch (tipo) {
    case kTipoProductos:
      LineasProductos(l, tarifa, stock, productosVisibles);
      break;
    case kTipoPropiedades:
      l.insert(l.end(), {"SELECT CAST('N' AS CHAR(1)) AS EXPORTAR, P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION,PSP.PS_SINC",
                         "FROM PROPIEDAD P ", "LEFT JOIN PS_PROPIEDAD PSP ON PSP.PROPIEDAD_=P.PROPIEDAD_",
                         "WHERE P.VALORESDINAMICOS=0", "ORDER BY PSP.PS_SINC DESC"});
      break;
    case kTipoValores:
      // The left join with the IS NULL test keeps only values that have no shop id recorded yet.
      l.insert(l.end(),
               {"SELECT CAST('N' AS CHAR(1)) AS EXPORTAR, VP.PROPIEDAD_, P.NOMBRE AS NOMBRE_PROPIEDAD, VP.VALOR, "
                "VP.DESCRIPCION ",
                "FROM VALOR_PROP VP ", "JOIN PROPIEDAD P ON P.PROPIEDAD_ = VP.PROPIEDAD_ ",
                "LEFT JOIN PS_VALOR_PROP PSVP ON PSVP.PROPIEDAD_ = VP.PROPIEDAD_ AND PSVP.VALOR = VP.VALOR ",
                "WHERE PSVP.ID_PRODUCT_OPTION_VALUE IS NULL AND P.VALORESDINAMICOS=0",
                "ORDER BY VP.PROPIEDAD_,VP.DESCRIPCION DESC"});
      break;
    case kTipoCombinaciones:
      LineasCombinaciones(l, tarifa, stock);
      break;
    case kTipoPrecios:
      // The inner join on PS_ARTICULO and the ID_PRODUCT test limit the offers to articles that
      // already have a product in the shop.
      l.insert(l.end(), {"SELECT CAST('N' AS CHAR(1)) AS EXPORTAR,O.TIPO_,O.OFERTA_,",
                         "O.FECHAINI,O.HORAINI,O.FECHAFIN,O.HORAFIN,PRECIO,DTO,OD.ARTICULO,A.NOMBRE", ",PSP.PS_SINC",
                         "FROM OFERTA_DTO O", "INNER JOIN OFERTADETALLE OD ON OD.OFERTA_=O.OFERTA_",
                         "INNER JOIN ARTICULO A ON A.ARTICULO_=OD.ARTICULO",
                         "INNER JOIN PS_ARTICULO PSA ON PSA.ARTICULO_=A.ARTICULO_",
                         "LEFT JOIN PS_PRECIOESPECIFICO PSP ON PSP.ARTICULO_=OD.ARTICULO AND PSP.OFERTA_=OD.OFERTA_",
                         "WHERE ARTICULO IS NOT NULL AND ID_PRODUCT IS NOT NULL",
                         // an offer without an end date (none, or the ERP's empty date) never ends
                         "AND (FECHAFIN >= 'NOW' OR FECHAFIN IS NULL OR FECHAFIN = '30.12.1899') "});
      break;
    default:
      // An unknown type drops the opening WITH line too, so the caller gets an empty list and not
      // half a statement.
      return {};
  }
  l.push_back(") ");
  l.push_back("SELECT * FROM T1 ");
  // PROPIEDAD1 is a subquery alias, which the inner WHERE cannot name, so combinations led by a
  // property with dynamic values are removed out here.
  if (tipo == kTipoCombinaciones)
    l.push_back("WHERE T1.PROPIEDAD1 NOT IN (SELECT PROPIEDAD_ FROM PROPIEDAD WHERE VALORESDINAMICOS=1)");
  return l;
}

// Any text other than 'S' or 'N', the empty one included, counts as not linked.
QColor ColorEstado(const QString& psSinc) {
  if (psSinc == QLatin1String("S")) return kColorSincronizado;
  if (psSinc == QLatin1String("N")) return kColorPendiente;
  return kColorNoEnlazado;
}

// Mirrors the conditions under which AplicarFiltro uses each criterion: a search needs both text
// and field, and a range hangs on "hasta", so "desde" filled in alone filters nothing.
bool FiltroExportacion::Vacio() const {
  return (texto.isEmpty() || campoBusqueda.isEmpty()) && (hasta.isEmpty() || campoRango.isEmpty()) &&
         !soloEnlazados && !soloMarcados;
}

// --- Row set ------------------------------------------------------------------

TFilasExportacion::TFilasExportacion(QObject* parent) : QAbstractTableModel(parent) {}

void TFilasExportacion::CrearDataSet(int tipo, const std::vector<ColumnaExportacion>& columnas) {
  beginResetModel();
  tipo_ = tipo;
  campos_.clear();
  titulos_.clear();
  for (const auto& c : columnas) {
    campos_ << QString::fromUtf8(c.campo);
    titulos_ << QString::fromUtf8(c.titulo);
  }
  filas_.clear();
  orden_.clear();
  visibles_.clear();
  filtro_ = {};
  // The row set counts as open only with a real type, which is how Cerrar, passing kTipoNinguno,
  // leaves it inactive.
  activo_ = tipo != kTipoNinguno;
  endResetModel();
}

void TFilasExportacion::Cerrar() { CrearDataSet(kTipoNinguno, ColumnasTipo(kTipoNinguno)); }

// Needs the fields set by CrearDataSet: short rows are padded to that count because the readers
// index by column without checking the row's length. The row goes to the end of both index lists,
// whatever the current sort or filter.
void TFilasExportacion::AgregarFila(QStringList valores) {
  while (valores.size() < campos_.size()) valores << QString();
  const int fila = static_cast<int>(filas_.size());
  // The view knows only visible rows, so the insertion is announced at the position in visibles_,
  // which can be lower than the one in filas_.
  const int pos = static_cast<int>(visibles_.size());
  beginInsertRows({}, pos, pos);
  filas_.push_back(std::move(valores));
  orden_.push_back(fila);
  visibles_.push_back(fila);
  endInsertRows();
}

// A position out of range also gives empty text, so the result does not tell a missing row or
// field from an empty cell.
QString TFilasExportacion::Valor(int visible, const QString& campo) const {
  if (visible < 0 || visible >= FilasVisibles()) return {};
  return ValorFila(visibles_[static_cast<size_t>(visible)], campo);
}

QString TFilasExportacion::ValorFila(int fila, const QString& campo) const {
  const int c = IndiceCampo(campo);
  if (c < 0 || fila < 0 || fila >= TotalFilas()) return {};
  return filas_[static_cast<size_t>(fila)].at(c);
}

// Neither filters nor sorts again: a row unmarked under the marked-only filter stays visible until
// AplicarFiltro runs. Unknown fields and positions out of range are ignored.
void TFilasExportacion::AsignarValor(int visible, const QString& campo, const QString& valor) {
  const int c = IndiceCampo(campo);
  if (c < 0 || visible < 0 || visible >= FilasVisibles()) return;
  filas_[static_cast<size_t>(visibles_[static_cast<size_t>(visible)])][c] = valor;
  // The whole row is announced, not just the cell, because a change of PS_SINC recolours every
  // column.
  emit dataChanged(index(visible, 0), index(visible, columnCount() - 1));
}

namespace {

bool EsEntero(const QString& s, qlonglong& v) {
  bool ok = false;
  v = s.trimmed().toLongLong(&ok);
  return ok;
}

}  // namespace

// Tests every row afresh, so a new filter replaces the previous one and does not narrow it. A
// search or range field that the row set lacks switches that criterion off.
void TFilasExportacion::AplicarFiltro(const FiltroExportacion& f) {
  const int busqueda = f.texto.isEmpty() ? -1 : IndiceCampo(f.campoBusqueda);
  const int rango = f.hasta.isEmpty() ? -1 : IndiceCampo(f.campoRango);
  const int sinc = IndiceCampo(QStringLiteral("PS_SINC"));
  const int marca = IndiceCampo(QStringLiteral("EXPORTAR"));
  qlonglong desdeN = 0, hastaN = 0;
  // "Desde" alone picks the mode: a whole number compares as numbers, anything else, empty
  // included, as text. From 5 to 10, a cell "7.5" passes and "abc" does not; by text, "10" sorts
  // before "9".
  const bool numerico = rango >= 0 && EsEntero(f.desde, desdeN);
  // Raised before any member changes, so the earlier filter and its visible rows stay in force.
  if (numerico && !EsEntero(f.hasta, hastaN))
    throw qv::Exception("'" + f.hasta.toStdString() + "' no es un valor entero válido");
  std::vector<int> visibles;
  // Walking orden_ rather than filas_ carries the current sort over into the new visible list.
  for (int fila : orden_) {
    const QStringList& v = filas_[static_cast<size_t>(fila)];
    if (busqueda >= 0 && !v.at(busqueda).contains(f.texto, Qt::CaseInsensitive)) continue;
    if (rango >= 0) {
      if (numerico) {
        bool ok = false;
        const double d = v.at(rango).trimmed().toDouble(&ok);
        if (!ok || d < static_cast<double>(desdeN) || d > static_cast<double>(hastaN)) continue;
      } else {
        const QString& x = v.at(rango);
        if (QString::compare(x, f.desde, Qt::CaseInsensitive) < 0 ||
            QString::compare(x, f.hasta, Qt::CaseInsensitive) > 0)
          continue;
      }
    }
    if (f.soloEnlazados && sinc >= 0 && v.at(sinc) != QLatin1String("N") && v.at(sinc) != QLatin1String("S"))
      continue;
    // Without an EXPORTAR field no row passes, unlike the linked-only test above, which is skipped
    // when its field is absent.
    if (f.soloMarcados && (marca < 0 || v.at(marca) != QLatin1String("S"))) continue;
    visibles.push_back(fila);
  }
  beginResetModel();
  filtro_ = f;
  visibles_ = std::move(visibles);
  endResetModel();
}

// Compares as case-sensitive text, so "10" comes before "9". The sort is stable: ordering by one
// field and then by another keeps the first as the tie-break.
void TFilasExportacion::Ordenar(const QString& campo, bool descendente) {
  const int c = IndiceCampo(campo);
  if (c < 0) return;
  std::stable_sort(orden_.begin(), orden_.end(), [&](int a, int b) {
    const int r = QString::compare(filas_[static_cast<size_t>(a)].at(c), filas_[static_cast<size_t>(b)].at(c));
    // Descending swaps the strict comparison instead of negating it, which keeps equal rows in
    // their previous order and gives stable_sort the strict ordering it requires.
    return descendente ? r > 0 : r < 0;
  });
  std::vector<int> visibles;
  // Flags the rows now visible and collects them in the new order, without running the filter
  // again. With orden_ {2, 0, 1} and rows 0 and 2 visible, the result is {2, 0}.
  std::vector<char> dentro(filas_.size(), 0);
  for (int v : visibles_) dentro[static_cast<size_t>(v)] = 1;
  for (int f : orden_)
    if (dentro[static_cast<size_t>(f)]) visibles.push_back(f);
  beginResetModel();
  visibles_ = std::move(visibles);
  endResetModel();
}

int TFilasExportacion::rowCount(const QModelIndex& parent) const {
  // A flat table: Qt expects no children under a valid parent.
  return parent.isValid() ? 0 : FilasVisibles();
}

int TFilasExportacion::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(campos_.size());
}

QVariant TFilasExportacion::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FilasVisibles()) return {};
  const QStringList& v = filas_[static_cast<size_t>(visibles_[static_cast<size_t>(index.row())])];
  const QString& campo = campos_.at(index.column());
  const bool marca = campo == QLatin1String("EXPORTAR") || campo == QLatin1String("ACTIVO");
  switch (role) {
    case Qt::DisplayRole:
      return v.at(index.column());
    case Qt::EditRole:
      return v.at(index.column());
    case Qt::CheckStateRole:
      // The invalid value tells TDelegadoMarca that this is an ordinary column to be drawn the
      // standard way.
      if (!marca) return {};
      return v.at(index.column()) == QLatin1String("S") ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole: {
      const int sinc = IndiceCampo(QStringLiteral("PS_SINC"));
      // Values carry no link state, so they keep the view's own background and, below, its own
      // text colour.
      if (tipo_ == kTipoValores || sinc < 0) return {};
      return ColorEstado(v.at(sinc));
    }
    case Qt::ForegroundRole:
      return tipo_ == kTipoValores ? QVariant() : QVariant(QColor(Qt::black));
    default:
      return {};
  }
}

QVariant TFilasExportacion::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titulos_.size())
    return titulos_.at(section);
  // Gives the field name behind a section, which is what Ordenar and Valor take, as the title
  // shown can differ from it.
  if (o == Qt::Horizontal && role == Qt::UserRole && section >= 0 && section < campos_.size())
    return campos_.at(section);
  if (o == Qt::Horizontal && role == Qt::TextAlignmentRole) return Qt::AlignCenter;
  return QAbstractTableModel::headerData(section, o, role);
}

// Cells are not user-checkable either, so Qt does not toggle a mark on a click; marks change
// through AsignarValor.
Qt::ItemFlags TFilasExportacion::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // no cell is edited by typing
}

// --- Mark delegate --------------------------------------------------------------

void TDelegadoMarca::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QVariant estado = index.data(Qt::CheckStateRole);
  if (!estado.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QVariant fondo = index.data(Qt::BackgroundRole);
  // The base paint is skipped for mark cells, which keeps the raw 'S' or 'N' from being drawn, so
  // the row colour has to be filled in here.
  painter->fillRect(option.rect, fondo.isValid() ? fondo.value<QColor>() : option.palette.base().color());
  // Null when the view sits on another model, such as a proxy; the box is then drawn as active.
  const auto* modelo = qobject_cast<const TFilasExportacion*>(index.model());
  bool inactiva = false;
  if (modelo && (modelo->Tipo() == kTipoProductos || modelo->Tipo() == kTipoCombinaciones))
    inactiva = modelo->Valor(index.row(), QStringLiteral("PS_SINC")) == QLatin1String("S");
  QStyleOptionButton caja;
  caja.rect = option.rect;
  caja.state = QStyle::State_Enabled;
  // Plain assignment is deliberate here: it drops State_Enabled, which is what makes the style
  // draw the box greyed.
  if (inactiva)
    caja.state = QStyle::State_Off;
  else
    caja.state |= estado.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
  const int lado = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
  // Centres a square of the style's indicator width: in a cell 50 pixels wide starting at 0 the
  // centre is 24, so a box of 13 starts at 18.
  caja.rect = QRect(option.rect.center().x() - lado / 2, option.rect.center().y() - lado / 2, lado, lado);
  const QWidget* w = option.widget;
  (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_CheckBox, &caja, painter, w);
}

}  // namespace qv::gui
