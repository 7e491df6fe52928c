// The element grid of the export form: the five element types with their
// columns and the statements that list them, and the in-memory row set the
// grid shows (every value held as text, the user's marks living only here),
// with its case-insensitive search, range and linked-only filter, its sort by
// any field and its link-state colours.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

namespace qv::gui {

// Element types by index (the list position minus one).
inline constexpr int kTipoNinguno = -1;
inline constexpr int kTipoProductos = 0;
inline constexpr int kTipoPropiedades = 1;
inline constexpr int kTipoValores = 2;
inline constexpr int kTipoCombinaciones = 3;
inline constexpr int kTipoPrecios = 4;

// The entries of the type list, "-- SELECCIONAR --" first.
const QStringList& EntradasTipoElemento();
// The webservice resource of a type ("products" ...); empty for none.
std::string RecursoTipo(int tipo);

struct ColumnaExportacion {
  const char* campo;
  const char* titulo;
  int ancho;
};
// The columns of a type, "Exportar" first; for -1 the single empty column.
const std::vector<ColumnaExportacion>& ColumnasTipo(int tipo);

// The listing statement of a type as lines, for the price column of "Tarifa
// exportar" (0 to 5; any other value leaves the price out, which the
// database refuses), "Stock a Exportar" (0 every warehouse, 1 the shop's)
// and "Productos Visibles" (the products' ACTIVO).
// The ERP's number of decimals travels as :DECIMALES and the warehouse code
// as :ALMACEN where the statement needs them.
std::vector<std::string> SentenciaTipo(int tipo, int tarifa, int stock, bool productosVisibles = false);

// Colours of the link states.
inline const QColor kColorSincronizado{49, 171, 70};
inline const QColor kColorPendiente{239, 121, 31};
inline const QColor kColorNoEnlazado{244, 244, 244};
QColor ColorEstado(const QString& psSinc);

// What the row set lets through.
struct FiltroExportacion {
  QString campoBusqueda, texto;           // field contains text (case ignored)
  QString campoRango, desde, hasta;       // desde <= field <= hasta
  bool soloEnlazados = false;             // PS_SINC 'N' or 'S'
  bool soloMarcados = false;              // EXPORTAR 'S' (the export run)
  bool Vacio() const;
};

// The row set. Rows keep their load order until sorted; the visible rows are
// those that pass the filter, in the current order.
class TFilasExportacion : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TFilasExportacion(QObject* parent = nullptr);

  // Drops every row, the filter and the sort, and takes the new fields.
  void CrearDataSet(int tipo, const std::vector<ColumnaExportacion>& columnas);
  bool Activo() const { return activo_; }
  void Cerrar();
  int Tipo() const { return tipo_; }
  const QStringList& Campos() const { return campos_; }
  int IndiceCampo(const QString& campo) const { return static_cast<int>(campos_.indexOf(campo)); }
  bool TieneCampo(const QString& campo) const { return campos_.contains(campo); }

  // Appends a row (values by field position); it is visible until the next
  // filter is applied.
  void AgregarFila(QStringList valores);
  int TotalFilas() const { return static_cast<int>(filas_.size()); }
  int FilasVisibles() const { return static_cast<int>(visibles_.size()); }
  // Values of a visible row by field; empty text for an unknown field.
  QString Valor(int visible, const QString& campo) const;
  void AsignarValor(int visible, const QString& campo, const QString& valor);
  // Values of any row, visible or not, by its load position.
  QString ValorFila(int fila, const QString& campo) const;
  // The load position of a visible row.
  int FilaDeVisible(int visible) const { return visibles_.at(static_cast<size_t>(visible)); }

  // Applies the filter; raises qv::Exception when a whole-number "Desde"
  // meets a "Hasta" that is no number.
  void AplicarFiltro(const FiltroExportacion& filtro);
  const FiltroExportacion& Filtro() const { return filtro_; }
  // Orders the rows by the field's text (descending when asked) and keeps
  // that order until the next rebuild.
  void Ordenar(const QString& campo, bool descendente);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void Recalcular();

  bool activo_ = false;
  int tipo_ = kTipoNinguno;
  QStringList campos_, titulos_;
  std::vector<QStringList> filas_;
  std::vector<int> orden_;     // every row, in display order
  std::vector<int> visibles_;  // the rows that pass the filter, in display order
  FiltroExportacion filtro_;
};

// Draws the mark columns as check boxes over the row's colour: checked for
// 'S'; greyed and unchecked for a synchronised product or combination.
class TDelegadoMarca : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace qv::gui
