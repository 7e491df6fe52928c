// TLineaVenta: the base line of every commercial document. Plain sales lines
// are the lines of the point-of-sale ticket and POS invoice; the warehouse
// line (TLineaAlmacen) derives from it. A line embeds the article it sells
// (with the five reference objects the article points at: subfamily, family,
// VAT type, unit and supplier, which the line creates and frees) and its
// salesperson, may own a set menu, a kit and an applied offer, and points
// back at the document that owns it without owning it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TArticulo;
class TSubFamilia;
class TFamilia;
class TIva;
class TMagnitud;
class TProveedor;
class TMenuTPV;
class TKit;
class TVendedor;
class TDocumento;
class TOferta;

class TLineaVenta {
 public:
  // A new article and salesperson, the article's five reference objects
  // created and attached (the subfamily's family is the line's family), no
  // menu, kit, offer, cancelled line or documents; NUM_LIN -1, every amount,
  // count and flag 0.
  TLineaVenta();
  // Frees the article's five reference objects, the menu, the kit and the
  // offer, the salesperson and the article; never the documents nor the
  // cancelled line.
  virtual ~TLineaVenta();
  TLineaVenta(const TLineaVenta&) = delete;
  // Copies the article (its own deep copy into this line's article), NUM_LIN,
  // the menu and the kit as new objects of the origin's class, the
  // salesperson, the amounts and flags, both document pointers and the
  // cancelled-line pointer (shared, not owned), ID_TERMINAL_LIN, a new offer
  // of the origin's kind carrying only its code and promotion code,
  // TFIDE_PUNTOS_CANJEADOS and CITA_. RAPEL_GENERADO, RAPEL_CODIGO and
  // AfectadaOferta keep the target's values.
  TLineaVenta& operator=(const TLineaVenta& o);

  // The comments used before with the article's family (with every family
  // when the family code is empty), distinct and in ascending order; leaves
  // the query open on them and returns their count.
  virtual int32_t ConsultaComentarios(qv::db::TIBQuery* query);
  // The amounts of a point-of-sale line: base from the units and price less
  // the discount per unit, VAT and surcharge by the sales document's
  // customer, total = base. Nothing changes for an article without code;
  // without a sales document the total is kept. No rounding.
  virtual void Calcular();
  // Appends one stored extra row (positioned dataset) to the article's
  // extras: a comment extra when ARTICULO_ is NULL (nothing when CONCEPTO is
  // NULL too), else an article extra that reads its own columns (a read
  // error is ignored). Always 1.
  virtual int32_t AgregarExtra(qv::db::TDataSet* extra, TArticulo* articulo);
  // Stores the rebate fields of a ticket line; the rows affected.
  int32_t ActualizarRapel(qv::db::TIBSQL* sql);
  // IMPCOMI = BASE x PORCOMI / 100, returned.
  double CalcularComision();

  // Point-of-sale writes. The owning document (DocumentoVenta) gives the
  // key: its Numero, the code of its shift's till and of that till's series;
  // each row written takes its ContadorLineas as NUM_LIN and advances it.
  // Nothing is caught: an error goes to the caller with the rows written so
  // far left in its transaction. A table name that is not one of the five
  // ticket tables, or a line without a sales document with a shift, raises
  // qv::Exception before anything is written.
  //
  // Writes the line into LINEAVENTA, LINEAFACTURA, LINEAVENTA_TEMP,
  // LINEAVENTA_APARCADO or LINEAVENTA_RESERVADO, then its variant's property
  // values (storing a new variant first), the courses of its set menu, the
  // extras of its article and, on a new ticket or invoice, the customer
  // vouchers it sells. Returns the rows affected by the line's own row.
  virtual int32_t InsertarLineaVenta(qv::db::TIBSQL* sql, const std::string& tabla);
  // Issues one customer voucher for the prepaid voucher the line sells;
  // returns TBono::InsertarCliBono's result (0 when the kit is no voucher).
  int32_t GenerarBonoCliente(qv::db::TIBSQL* sql);
  // One row per course article of the menu, in course and article order,
  // each with its variant's property values and its extras; the rows
  // affected by the last statement, 0 without a menu.
  int32_t InsertarLineasMenu(qv::db::TIBSQL* sql, const std::string& tabla);
  // One row per extra of the article (the line's own or a course's), in
  // list order, pointing at the row numLinRef with the course-group name
  // grupo (empty for the line's own extras); the rows affected by the last
  // statement.
  int32_t InsertarExtras(qv::db::TIBSQL* sql, const std::string& tabla, TArticulo* articulo,
                         int32_t numLinRef, const std::string& grupo);

  // Kitchen-order rows (LINEACOMANDA) of a line of a parked ticket for the
  // monitor and the dispatch: the line's row, or the course rows the
  // monitor prepares for a set menu, then the extras. The owning document
  // must be a ticket (its parked key). Returns the rows of the line's row,
  // or what InsertarComandaMenu returns.
  virtual int32_t InsertarComanda(qv::db::TIBSQL* sql, const std::string& monitor, int32_t envio);
  // The course rows of the menu whose article the monitor prepares and
  // whose kitchen order is not printed yet; the rows affected by the last
  // statement, 0 without a menu.
  int32_t InsertarComandaMenu(qv::db::TIBSQL* sql, const std::string& monitor, int32_t envio);
  // One row per extra of the article, sharing the identifier of the kitchen
  // row written just before; the rows affected by the last statement.
  int32_t InsertarComandaExtras(qv::db::TIBSQL* sql, const std::string& monitor, int32_t envio,
                                TArticulo* articulo, int32_t numLin, const std::string& grupo);

  // The article sold; owned, never null.
  std::unique_ptr<TArticulo> Articulo;
  // The set menu the line sells; owned, may be null.
  std::unique_ptr<TMenuTPV> MenuTPV;
  bool EsMenu = false;
  bool PARTEDEMENU = false;
  // The combined article, pack or prepaid voucher the line sells; owned,
  // may be null.
  std::unique_ptr<TKit> Kit;
  bool EsKit = false;
  // The salesperson of the line; owned, never null.
  std::unique_ptr<TVendedor> Vendedor;
  std::string CONCEPTO;
  double CANTIDAD = 0;
  double PRECIO = 0;
  double BASE = 0;
  std::string COMENTARIO;
  double IMPORTETOTAL = 0;
  double DTO = 0;
  double IMPDTO = 0;      // discount amount per unit
  double IMPORTEDTO = 0;  // total discount of the line
  qv::TDateTime HORA = 0;
  double IVA = 0;
  double IMPORTEIVA = 0;
  double RECARGO = 0;
  double IMPORTERECARGO = 0;
  bool ENOFERTA = false;
  bool INVITACION = false;
  int32_t BULTOSLIN = 0;
  bool COMANDAIMPRESA = false;
  double UDS_COMANDA = 0;
  int32_t NUM_LIN = -1;  // -1: never numbered
  double CAJAS = 0;      // boxes of a ticket line
  int32_t SERIE_TICKET = 0;
  int32_t NUM_TICKET = 0;
  bool TieneTicket = false;
  double RAPEL_GENERADO = 0;
  int32_t RAPEL_CODIGO = 0;
  uint8_t ORDENVIADO = 0;
  bool Aparcada = false;
  uint8_t LIN_ANULADA = 0;
  // The line of the same document that this line cancels; not owned.
  TLineaVenta* LineaAnulada = nullptr;
  std::string ID_TERMINAL_LIN;
  bool AfectadaOferta = false;
  int32_t TFIDE_PUNTOS_CANJEADOS = 0;
  int32_t CITA_ = 0;
  // The owning sales-side and purchase-side documents; not owned.
  TDocumento* DocumentoVenta = nullptr;
  TDocumento* DocumentoCompra = nullptr;
  // The offer applied to the line; owned, may be null.
  std::unique_ptr<TOferta> Oferta;
  double PORCOMI = 0;
  double IMPCOMI = 0;
  std::string CODBARRAS;  // barcode of a ticket line

  void SetConcepto(const std::string& v) { CONCEPTO = v; }
  void SetCantidad(double v) { CANTIDAD = v; }
  void SetPrecio(double v) { PRECIO = v; }
  void SetBase(double v) { BASE = v; }
  void SetComentario(const std::string& v) { COMENTARIO = v; }
  void SetImporteTotal(double v) { IMPORTETOTAL = v; }
  void SetDto(double v) { DTO = v; }
  void SetImpDto(double v) { IMPDTO = v; }
  void SetImporteDto(double v) { IMPORTEDTO = v; }
  void SetHora(qv::TDateTime v) { HORA = v; }
  void SetIva(double v) { IVA = v; }
  void SetImporteIva(double v) { IMPORTEIVA = v; }
  void SetRecargo(double v) { RECARGO = v; }
  void SetImporteRecargo(double v) { IMPORTERECARGO = v; }
  void SetEnOferta(bool v) { ENOFERTA = v; }
  void SetInvitacion(bool v) { INVITACION = v; }
  void SetBultosLin(int32_t v) { BULTOSLIN = v; }
  // Besides the flag, UDS_COMANDA becomes CANTIDAD when set and 0 when
  // cleared.
  void SetComandaImpresa(bool v) {
    COMANDAIMPRESA = v;
    UDS_COMANDA = v ? CANTIDAD : 0;
  }
  void SetUdsComanda(double v) { UDS_COMANDA = v; }
  void SetNumLin(int32_t v) { NUM_LIN = v; }
  void SetPorComision(double v) { PORCOMI = v; }
  void SetCodBarras(const std::string& v) { CODBARRAS = v; }
  void SetCajas(double v) { CAJAS = v; }
  void SetRapelGenerado(double v) { RAPEL_GENERADO = v; }
  void SetRapelCodigo(int32_t v) { RAPEL_CODIGO = v; }
  void SetOrdenEnviado(uint8_t v) { ORDENVIADO = v; }
  void SetLinAnulada(uint8_t v) { LIN_ANULADA = v; }
  std::string GetIdTerminalLin() const { return ID_TERMINAL_LIN; }
  void SetIdTerminalLin(const std::string& v) { ID_TERMINAL_LIN = v; }
  void SetTFidePuntosCanjeados(int32_t v) { TFIDE_PUNTOS_CANJEADOS = v; }

 private:
  // The article's reference objects, owned by the line and attached to the
  // article by the constructor.
  std::unique_ptr<TSubFamilia> subFamilia_;
  std::unique_ptr<TFamilia> familia_;
  std::unique_ptr<TIva> iva_;
  std::unique_ptr<TMagnitud> magnitud_;
  std::unique_ptr<TProveedor> proveedor_;
};

}  // namespace qv::business
