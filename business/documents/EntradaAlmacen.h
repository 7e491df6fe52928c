// TEntradaAlmacen: the purchase-side warehouse document, one row of
// ENTRADAALMACEN keyed by TIPO_, SERIE_ and NUMEROENTRADA_, with its lines
// (LINEAENTRADA) and its two advance lists. The twin of TSalidaAlmacen and
// the base of the purchase delivery note, order and quote, which read and
// write the header row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "business/documents/Documento.h"
#include "business/documents/DocumentoAlmacenComun.h"
#include "business/framework/ObjectList.h"

namespace qv::business {

class TAlmacen;
class TProveedor;
class TVendedor;
class TIva;
class TVtoAnticipoPago;
class TFormaPago;
class TLineaAlmacen;
class TFacturaEntradaAlmacen;

// The counter of the series that numbers purchase documents of the type:
// 8 SIGPRESUPUESTOCOMPRA, 9 SIGPEDIDOCOMPRA, 10 the greater of
// SIGALBARANCOMPRA and INIALBARANCOMPRA, 20, 21 and 22 the transfer,
// inventory and manufacturing counters, 1 for any other type.
int32_t ContadorSerieCompra(const TSerie& serie, int32_t tipo);

class TEntradaAlmacen : public TDocumento {
 public:
  // Creates the owned warehouse, supplier, salesperson, both VAT types and
  // the payment method; FECHA is the moment of construction, NUMBULTOS 1,
  // COBRADO 0, MueveStock and EsAlbaran 1.
  TEntradaAlmacen();
  // Frees both advance lists, the owned objects and the lines (through
  // LimpiarLineas).
  ~TEntradaAlmacen() override;

  std::unique_ptr<TAlmacen> Almacen;      // ALMACEN_
  std::unique_ptr<TProveedor> Proveedor;  // PROVEEDOR_
  std::unique_ptr<TVendedor> Vendedor;    // VENDEDOR_, NOMVENDEDOR
  double TOTALIVA = 0;
  double TOTALRECARGO = 0;
  TDateTime FECHA = 0;
  double IMPORTEDTO = 0;
  std::string NOMPROVEEDOR;
  int32_t NUMBULTOS = 1;
  double PORDTO = 0;
  double PORTES = 0;
  std::string REFERENCIA;
  double SUBTOTAL = 0;
  double TOTALBASE = 0;
  std::unique_ptr<TIva> IvaPortes;  // CODIVAPORTES
  double IVAPORTES = 0;
  double RECPORTES = 0;
  TDateTime FECHAFAC = 0;
  std::string OBSERVACIONES;
  double IMPRETENCION = 0;
  double TOTALTASAS = 0;
  double PORIMPESPECIAL = 0;
  double TOTALIMPESPECIAL = 0;
  double IMPIVAIMPESPECIAL = 0;
  double RECIMPESPECIAL = 0;
  std::unique_ptr<TIva> IvaImpEspecial;  // PORIVAIMPESPECIAL
  double ANTICIPO = 0;
  double ANTICIPOTOTAL = 0;
  bool FINALIZADO = false;
  double TOTALIVA_TASAS = 0;
  double TOTALRECARGO_TASAS = 0;
  // Advances of other documents applied to this one; owned with the items.
  TObjectList<TVtoAnticipoPago> AnticiposAplicados;
  // The lines in line order; owned with the items.
  TObjectList<TLineaAlmacen> Lineas;
  std::unique_ptr<TFormaPago> FormaPago;  // FORMAPAGO_
  // Advances paid on this document; owned with the items.
  TObjectList<TVtoAnticipoPago> Anticipos;
  int32_t TIPO_ = 0;  // reached through GetTipo / SetTipo
  double BASE1 = 0;
  double BASE2 = 0;
  double BASE3 = 0;
  double BASEEXENTA = 0;
  std::string VENDEDOR_;
  double IVA1 = 0;
  double IVA2 = 0;
  double IVA3 = 0;
  int32_t NUMLINEAS = 0;
  double RECARGO1 = 0;
  double RECARGO2 = 0;
  double RECARGO3 = 0;
  int32_t SERIEFAC_ = 0;
  int32_t FACTURA_ = 0;
  // The purchase invoice holding this document; not owned, set by the invoice.
  TFacturaEntradaAlmacen* Factura = nullptr;

  // Copies the header, the owned objects (each by its own copy) and a deep
  // copy of the lines, which point back to this document; keeps its own
  // OBSERVACIONES and PORIMPESPECIAL; not the advances, ANTICIPO,
  // ANTICIPOTOTAL, the invoice fields, the signature nor Nuevo/Modificado.
  TEntradaAlmacen& operator=(const TEntradaAlmacen& o);

  void LimpiarLineas() override;
  std::string GetDescripcion() override;
  virtual int32_t GetTipo() { return TIPO_; }
  virtual void SetTipo(int32_t v) { TIPO_ = v; }
  void LimpiarAnticipos();
  void LimpiarAnticiposAplicados();

  // Operations the concrete documents provide; nothing here.
  virtual void SetDatos(qv::db::TDataSet* dataset);
  virtual int32_t RecargarCabecera(qv::db::TIBQuery* query);
  virtual int32_t UpdateServido(qv::db::TIBSQL* sql, TObjectList<TEntradaAlmacen>* pedidos);
  virtual int32_t ConsultaReferencias(qv::db::TIBSQL* sql, TObjectList<TEntradaAlmacen>* documentos);
  // Numbers the lines from 0, gives each a copy of the document's warehouse
  // and inserts it; the number of lines.
  virtual int32_t InsertarLineas(qv::db::TIBSQL* sql);
  // Makes the stored lines match the list. A line keeps its own stored rows:
  // the rows of lines no longer in the list go with everything stored under
  // their number (property values, texts, Intrastat rows, links in both
  // directions); a line whose position changed takes its own rows to its
  // new number; then every line is updated, or inserted when it was never
  // stored. The number of lines.
  virtual int32_t GuardarLineas(qv::db::TIBSQL* sql);

  // Deletes the document's Intrastat rows and every stored line with what
  // is stored under it; the LINEAENTRADA rows deleted.
  int32_t EliminarLineas(qv::db::TIBSQL* sql);
  // The first number of this type (GetTipo) and series, at or above the
  // series' counter of the type, that no stored document uses; stored in
  // Numero and returned. The query is left open. Raises ESinNumeroLibre
  // when even 2147483647 is taken.
  int32_t NuevoNumero(qv::db::TIBQuery* query);
  // States from the lines' SERVIDO and PEDIDO: 0 all 0 (or no lines), 1 all
  // 1, else 2.
  int32_t CalcularServido() const;
  int32_t CalcularPedido() const;

  // Advances (VTOANTIPAGO, REFERENCIASVTO with ES 'E').
  // Reloads both lists (goods receipts and orders; other types load none).
  void CargarAnticipos(qv::db::TIBQuery* query);
  // Deletes the advance due dates of the document and all its reference rows.
  int32_t EliminarAnticipos(qv::db::TIBSQL* sql);
  int32_t EliminarReferenciasVto(qv::db::TIBSQL* sql);
  // Stores the own advances ("Anticipo Pedido 0003/0000025" and kin), the
  // references of the applied ones and one payable movement per advance.
  void GuardarAnticipos(qv::db::TIBSQL* sql);
  // Inserts the references of AnticiposAplicados whose amount is not 0; the
  // rows inserted.
  int32_t InsertarReferenciasVto(qv::db::TIBSQL* sql);

  // The lines as they stand stored now: each line with the NUM_LIN its rows
  // carry. Kept by the line load and the line stores.
  void RecordarLineasGuardadas() { guardadas_.Recordar(Lineas); }
  void OlvidarLineasGuardadas() { guardadas_.Olvidar(); }
  // The key (GetTipo, series code, Numero) the stored rows carry.
  TClaveAlmacen Clave();

  void SetFecha(TDateTime v) { FECHA = v; }
  void SetNomProveedor(std::string v) { NOMPROVEEDOR = std::move(v); }
  void SetNumBultos(int32_t v) { NUMBULTOS = v; }
  void SetPorDto(double v) { PORDTO = v; }
  void SetPortes(double v) { PORTES = v; }
  void SetObservaciones(std::string v) { OBSERVACIONES = std::move(v); }
  void SetAnticipo(double v) { ANTICIPO = v; }
  void SetAnticipoTotal(double v) { ANTICIPOTOTAL = v; }
  void SetFinalizado(bool v) { FINALIZADO = v; }

 protected:
  // The NUM_LIN under which the line's rows are stored, -1 when never stored.
  int32_t NumeroGuardado(const TLineaAlmacen* linea) const { return guardadas_.Numero(linea); }

 private:
  TLineasGuardadas guardadas_;
};

}  // namespace qv::business
