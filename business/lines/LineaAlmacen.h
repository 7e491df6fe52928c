// TLineaAlmacen: the line of every warehouse document, a row of LINEASALIDA
// (its owner is a sales document, TSalidaAlmacen) or of LINEAENTRADA (a
// purchase document, TEntradaAlmacen). On top of the sales line it keeps its
// warehouse, the served, ordered and bought quantities and states, three more
// discounts, the withholding, boxes, an extra tax, the labour flag with its
// salesperson, a barcode and a picture of its own, the price list, the
// public-administration e-invoice references, the extended texts and the
// links to lines of other documents (each linked entry owns a shell document
// that carries only its type, series and number).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/framework/ObjectList.h"
#include "business/lines/LineaVenta.h"
#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TAlmacen;
class TConjuntoTextos;
class TTasa;
class TSalidaAlmacen;
class TEntradaAlmacen;

class TLineaAlmacen : public TLineaVenta {
 public:
  // The base line, a new empty warehouse, a new empty text set owned by this
  // line, no links, an empty picture, no owner; CANTIDAD 1, IVA, RECARGO,
  // BULTOSLIN and TFIDE_PUNTOS_CANJEADOS 0, NUM_LIN -1.
  TLineaAlmacen();
  // Frees the warehouse, the extra tax, the texts, every linked entry with its
  // shell document, and the picture; never the owners nor LineaVinculada.
  ~TLineaAlmacen() override;
  TLineaAlmacen(const TLineaAlmacen&) = delete;
  // Copies the base part, PrecioConTasa, the warehouse (into this line's own),
  // both owner pointers (shared), the texts (into this line's own set, owned
  // by this line), the discounts, withholding and extra-tax amounts, a new
  // copy of the extra tax, SERVIDO and PEDIDO only when the new owner tracks
  // them, the linked entries of the owner's side with new shell documents
  // (quote, order or delivery note for types 8, 9 and 10; any other type is
  // kept in the shell as given), the barcode, boxes, e-invoice data,
  // Desglosada, the picture and TARIFA. CANT_SERVIDA, CANT_PEDIDA, CANT_COMPRADA,
  // es_mano_obra, vendedor_ and LineaVinculada keep the target's values.
  TLineaAlmacen& operator=(const TLineaAlmacen& o);

  // The line's warehouse (its code is ALMACEN_); owned, never null.
  std::unique_ptr<TAlmacen> Almacen;
  double CANT_SERVIDA = 0;
  double CANT_PEDIDA = 0;
  double CANT_COMPRADA = 0;
  // Unit price including the article's extra tax; never stored.
  double PrecioConTasa = 0;
  // The NUM_LIN under which its document last stored this line object's
  // rows; -1 for a line never stored. Not taken over by operator=.
  int32_t NumLinGuardada = -1;
  double DTO2 = 0;
  double IMPDTO2 = 0;
  double DTO3 = 0;
  double IMPDTO3 = 0;
  double DTO4 = 0;
  double IMPDTO4 = 0;
  double PORRETENCION = 0;
  double IMPRETENCION = 0;
  double CAJAS = 0;  // boxes stored in the line row
  bool es_mano_obra = false;
  double num_lin_pedido = 0;
  bool indicar_sernum_alb = false;
  bool indicar_num_alb = false;
  bool indicar_ref_alb = false;
  double IMPORTETASAS = 0;
  double IVA_TASAS = 0;
  double IMPIVA_TASAS = 0;
  double RECARGO_TASAS = 0;
  double IMPRECARGO_TASAS = 0;
  std::string descripcion_tasa;
  double porcentaje_tasa = 0;
  double importe_tasa = 0;
  // The line's picture: the bytes of an image file, empty for none.
  std::string LSIMG;
  // LSIMG holds the picture stored under the line's key: set by the line's
  // load and by ConsultaImagen. A copy starts without it (its key is its own).
  bool ImagenLeida = false;
  // Already split into one line per variant while serving; never stored.
  int32_t Desglosada = 0;
  std::string TARIFA;
  // The owning purchase document; not owned.
  TEntradaAlmacen* EntradaAlmacen = nullptr;
  // A line of another document paired with this one; not owned.
  TLineaAlmacen* LineaVinculada = nullptr;
  // The line's extended texts; owned, never null, owned back by this line.
  std::unique_ptr<TConjuntoTextos> Textos;
  // The extra tax applied to the line (its code is tasa_); owned, optional.
  std::unique_ptr<TTasa> Tasa;
  // The owning sales document; not owned.
  TSalidaAlmacen* SalidaAlmacen = nullptr;
  // Lines of other documents linked to this one; owned, and each entry's
  // shell document (its SalidaAlmacen or EntradaAlmacen) is freed with it by
  // LimpiarReferencias. Empty it only through LimpiarReferencias.
  TObjectList<TLineaAlmacen> Referencias;
  int32_t SERVIDO = 0;  // 0 nothing, 1 all, 2 part
  int32_t PEDIDO = 0;
  int32_t COMPRADO = 0;
  std::string CODBARRAS;  // barcode stored in the line row
  std::string vendedor_;  // salesperson of a labour line
  std::string REF_CONTRATO_EMI;
  qv::TDateTime FECHA_CONTRATO_EMI = 0;
  std::string REF_OPE_EMI;
  qv::TDateTime FECHA_OPE_EMI = 0;
  std::string REF_CONTRATO_REC;
  qv::TDateTime FECHA_CONTRATO_REC = 0;
  std::string REF_OPE_REC;
  qv::TDateTime FECHA_OPE_REC = 0;
  std::string REF_EXPEDIENTE;
  qv::TDateTime FECHA_EXPEDIENTE = 0;
  std::string INFO_ADICIONAL;

  // Frees every linked entry with its shell documents and empties the list;
  // returns the former number of entries.
  int32_t LimpiarReferencias();

  // Storage. The owner pointer (SalidaAlmacen, else EntradaAlmacen) picks
  // the tables; the row key is the owner's type, series code and number and
  // NUM_LIN. Every statement runs on the caller's statement or query, in the
  // caller's transaction; nothing commits and every failure reaches the
  // caller as an exception (the rows written before it stay in the
  // transaction).

  // Inserts the line row, then its variant (when new and missing), the
  // variant's property values, the texts, the Intrastat row and, on the
  // sales side, the e-invoice references. Returns the line rows inserted.
  virtual int32_t Save(qv::db::TIBSQL* sql);
  // The same, with the rows that hang on the line (variant, property values,
  // texts, Intrastat, e-invoice references) sent on a second statement of the
  // same transaction: a document storing its lines on one statement keeps the
  // line insert prepared from one line to the next. `documentoNuevo`: the
  // line belongs to a document whose header was inserted under a new number
  // in the same store, so no e-invoice row can be stored under its key yet
  // and none is deleted before the insert (the document deletes remove the
  // e-invoice rows with their lines).
  int32_t Save(qv::db::TIBSQL* sql, qv::db::TIBSQL* dependientes, bool documentoNuevo = false);
  // Recomputes SERVIDO from CANT_SERVIDA and CANTIDAD, updates the line row,
  // then rewrites the property values, texts, Intrastat row and e-invoice
  // references. Returns the line rows updated. A failure raises an exception
  // whose message starts with "Update - Línea: ".
  virtual int32_t Update(qv::db::TIBSQL* sql);
  // Loads the line of its owner and NUM_LIN: the row's columns (picture,
  // packages, factor and a purchase row's VAT type included, so that a later
  // Update writes back what is stored),
  // the offer, the links when asked, the article's properties and variants
  // with the line's variant selected, the texts and, on the sales side, the
  // e-invoice references. Returns the rows of the line query (0: not found).
  virtual int32_t Consulta(qv::db::TIBQuery* query, bool cargarReferencias);
  // True when the line's row exists.
  bool Existe(qv::db::TIBQuery* query);

  // Links. ConsultaReferencias refills Referencias with the lines linked to
  // this one (each owning a shell of its document) and returns their count,
  // leaving the query open; InsertarReferencias writes the row "linea is
  // linked with vinculada" in linea's side table (nothing when either is
  // null); ActualizarReferencias rewrites this line's link rows from
  // Referencias (nothing when the list is empty).
  virtual int32_t ConsultaReferencias(qv::db::TIBQuery* query);
  virtual void InsertarReferencias(qv::db::TIBSQL* sql, TLineaAlmacen* linea,
                                   TLineaAlmacen* vinculada);
  // Both rows of a pair: "linea is linked with vinculada" and "vinculada is
  // linked with linea", as InsertarReferencias writes each (nothing when
  // either is null). Lines of one side share their table and get both rows
  // from one insert, so that neither row is written when the other fails;
  // lines of different sides get one insert each.
  void InsertarReferenciasMutuas(qv::db::TIBSQL* sql, TLineaAlmacen* linea,
                                 TLineaAlmacen* vinculada);
  virtual void ActualizarReferencias(qv::db::TIBSQL* sql);

  // Single-column updates; each returns the rows affected. The served and
  // ordered quantities are added to the stored ones (the line's fields stay);
  // the bought quantity and state and the rebate are sales-line data (0 and
  // nothing written on a purchase line).
  int32_t ActualizarCantServida(qv::db::TIBSQL* sql, double cantidad);
  // The same, with the stored state (SERVIDO) set in the same write to the
  // one that follows the new served quantity (EstadoServidoSegun), as an
  // order's served state is recomputed after serving.
  int32_t ServirCantidad(qv::db::TIBSQL* sql, double cantidad);
  int32_t ActualizarCantPedida(qv::db::TIBSQL* sql, double cantidad);
  int32_t ActualizarComprado(qv::db::TIBSQL* sql, double cantidad);
  int32_t ActualizarRapel(qv::db::TIBSQL* sql);
  // Reads the stored picture into LSIMG (a NULL one leaves it); returns 1
  // when the row exists, else 0.
  int32_t ConsultaImagen(qv::db::TIBQuery* query);

  // Amounts. The calculations leave the calling thread's floating-point
  // rounding direction as they found it.

  // The line's recalculation: base, four cascaded discounts, VAT, surcharge,
  // extra-tax amounts, withholding and total from the document type, the
  // party and the article.
  void Calcular() override;
  // The older amount calculation: the discounts as percentages of the gross
  // plus fixed amounts per unit, not cascaded; IMPDTO kept when asked.
  virtual void CalcularImportes(bool conservarImpDto);
  // Reads the stored discounts and total back; the record count, 0 on any
  // failure (nothing reported).
  virtual int32_t ConsultaDescuentos(qv::db::TIBQuery* query);
  // Gives the line a copy of its article's extra tax and takes an included
  // tax out of the price (from PrecioConTasa). The query is not used.
  void AplicarTasa(qv::db::TIBQuery* query);
  // The line's units: CANTIDAD, by the stock formula of the selected variant
  // and, for a unit sold by boxes, by the sales or purchase factor (rounded
  // to cents).
  double CalcularUnidades() const;
  // The whole boxes of the line (0 unless the unit is sold by boxes; also 0
  // for a box factor of 0); stored in CAJAS and returned.
  double CalcularCajas();

  void SetServido(int32_t v) { SERVIDO = v; }
  void SetPedido(int32_t v) { PEDIDO = v; }
  void SetCantServida(double v) { CANT_SERVIDA = v; }
  void SetCantPedida(double v) { CANT_PEDIDA = v; }
  void SetComprado(int32_t v) { COMPRADO = v; }
  void SetCantComprada(double v) { CANT_COMPRADA = v; }
  void SetDto2(double v) { DTO2 = v; }
  void SetImpDto2(double v) { IMPDTO2 = v; }
  void SetDto3(double v) { DTO3 = v; }
  void SetImpDto3(double v) { IMPDTO3 = v; }
  void SetDto4(double v) { DTO4 = v; }
  void SetImpDto4(double v) { IMPDTO4 = v; }
  void SetPorRetencion(double v) { PORRETENCION = v; }
  void SetImpRetencion(double v) { IMPRETENCION = v; }
  // The warehouse line's own barcode and boxes (the base's stay untouched).
  void SetCodBarras(const std::string& v) { CODBARRAS = v; }
  void SetCajas(double v) { CAJAS = v; }
  void SetEsManoObra(bool v) { es_mano_obra = v; }
  void SetVendedor(const std::string& v) { vendedor_ = v; }
  void SetRefContratoEmi(const std::string& v) { REF_CONTRATO_EMI = v; }
  void SetFechaContratoEmi(qv::TDateTime v) { FECHA_CONTRATO_EMI = v; }
  void SetRefOpeEmi(const std::string& v) { REF_OPE_EMI = v; }
  void SetFechaOpeEmi(qv::TDateTime v) { FECHA_OPE_EMI = v; }
  void SetRefContratoRec(const std::string& v) { REF_CONTRATO_REC = v; }
  void SetFechaContratoRec(qv::TDateTime v) { FECHA_CONTRATO_REC = v; }
  void SetRefOpeRec(const std::string& v) { REF_OPE_REC = v; }
  void SetFechaOpeRec(qv::TDateTime v) { FECHA_OPE_REC = v; }
  void SetRefExpediente(const std::string& v) { REF_EXPEDIENTE = v; }
  void SetFechaExpediente(qv::TDateTime v) { FECHA_EXPEDIENTE = v; }
  void SetInfoAdicional(const std::string& v) { INFO_ADICIONAL = v; }
  void SetNumLinPedido(double v) { num_lin_pedido = v; }
  void SetIndicarSerNumAlb(bool v) { indicar_sernum_alb = v; }
  void SetIndicarNumAlb(bool v) { indicar_num_alb = v; }
  void SetIndicarRefAlb(bool v) { indicar_ref_alb = v; }
  void SetImporteTasas(double v) { IMPORTETASAS = v; }
  void SetIvaTasas(double v) { IVA_TASAS = v; }
  void SetImpIvaTasas(double v) { IMPIVA_TASAS = v; }
  void SetRecargoTasas(double v) { RECARGO_TASAS = v; }
  void SetImpRecargoTasas(double v) { IMPRECARGO_TASAS = v; }
  void SetDescripcionTasa(const std::string& v) { descripcion_tasa = v; }
  void SetPorcentajeTasa(double v) { porcentaje_tasa = v; }
  void SetImporteTasa(double v) { importe_tasa = v; }
  void SetDesglosada(int32_t v) { Desglosada = v; }
  void SetTarifa(const std::string& v) { TARIFA = v; }
};

// The text of one insert that writes several rows of `tabla` at once
// (INSERT ... SELECT ... FROM RDB$DATABASE UNION ALL SELECT ...): each row
// names, column by column, the parameter that carries its value (one name may
// serve several rows and columns). Every value is cast to its column's type,
// so the engine knows the parameters' types as it does for VALUES; the rows
// are written, or none is, as one statement.
std::string InsercionDeFilas(const std::string& tabla, const std::vector<std::string>& columnas,
                             const std::vector<std::vector<std::string>>& filas);

// The served state that a stored line's quantities give, as SQL over the
// row: `servida` is the served quantity's expression (CANT_SERVIDA, or what
// an update adds to it); 1 all served (a line of quantity 0 counts as
// served), 0 nothing, 2 part.
std::string EstadoServidoSegun(const std::string& servida);

}  // namespace qv::business
