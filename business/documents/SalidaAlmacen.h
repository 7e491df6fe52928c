// TSalidaAlmacen: the sales-side warehouse document, one row of
// SALIDAALMACEN keyed by TIPO_, SERIE_ and NUMEROSALIDA_, with its lines
// (LINEASALIDA) and its two advance lists. The base of the sales delivery
// note, and through it of the customer order and the sales quote, which
// read and write the header row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/documents/Documento.h"
#include "business/documents/DocumentoAlmacenComun.h"
#include "business/framework/ObjectList.h"

namespace qv::business {

class TAlmacen;
class TCliente;
class TVendedor;
class TIva;
class TVtoAnticipoCobro;
class TFormaPago;
class TLineaAlmacen;
class TFacturaSalidaAlmacen;

// The counter of the series that numbers documents of the type (8, 9, 10,
// 20, 21, 22; 1 for any other type); for delivery notes the greater of the
// counter and the first number.
int32_t ContadorSerie(const TSerie& serie, int32_t tipo);

class TSalidaAlmacen : public TDocumento {
 public:
  // Creates the owned warehouse, customer, salesperson, carriage VAT type
  // and payment method; FECHA is the moment of construction, NUMBULTOS 1,
  // COBRADO 0, MueveStock and EsAlbaran 1.
  TSalidaAlmacen();
  // Frees both advance lists, the owned objects and the lines (through
  // LimpiarLineas).
  ~TSalidaAlmacen() override;

  std::unique_ptr<TAlmacen> Almacen;    // ALMACEN_
  std::unique_ptr<TCliente> Cliente;    // CLIENTE_
  std::unique_ptr<TVendedor> Vendedor;  // VENDEDOR_, NOMVENDEDOR
  double TOTALIVA = 0;
  double TOTALRECARGO = 0;
  TDateTime FECHA = 0;
  double IMPORTEDTO = 0;
  std::string NOMCLI;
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
  double ANTICIPO = 0;
  double ANTICIPOTOTAL = 0;
  bool FINALIZADO = false;
  double TOTALIVA_TASAS = 0;
  double TOTALRECARGO_TASAS = 0;
  // Advances of other documents applied to this one; owned with the items.
  TObjectList<TVtoAnticipoCobro> AnticiposAplicados;
  std::unique_ptr<TFormaPago> FormaPago;  // FORMAPAGO_
  // Advances received on this document; owned with the items.
  TObjectList<TVtoAnticipoCobro> Anticipos;
  // The lines in line order; owned with the items.
  TObjectList<TLineaAlmacen> Lineas;
  int32_t TIPO_ = 0;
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
  int32_t NUMEROFAC_ = 0;
  // The sales invoice holding this document; not owned, set and cleared by
  // the invoice.
  TFacturaSalidaAlmacen* Factura = nullptr;

  // Copies the header, the owned objects (each by its own copy) and a deep
  // copy of the lines, which point back to this document; not the advances,
  // ANTICIPO, ANTICIPOTOTAL, the invoice fields, ENVIADO_EMAIL, the
  // signature nor Nuevo/Modificado.
  TSalidaAlmacen& operator=(const TSalidaAlmacen& o);

  void LimpiarLineas() override;
  std::string GetDescripcion() override;
  void LimpiarAnticipos();
  void LimpiarAnticiposAplicados();

  // Operations the concrete documents provide; nothing here.
  virtual int32_t SetDatos(qv::db::TDataSet* dataset);
  virtual int32_t RecargarCabecera(qv::db::TIBQuery* query);
  virtual int32_t UpdateServido(qv::db::TIBSQL* sql, TObjectList<TSalidaAlmacen>* pedidos);
  virtual int32_t ConsultaReferencias(qv::db::TIBSQL* sql, TObjectList<TSalidaAlmacen>* documentos);
  // Writes ENVIADO_EMAIL ('S'/'N'); the rows affected.
  virtual int32_t UpdateEnviadoEmail(qv::db::TIBSQL* sql);
  virtual int32_t CargarLineas(qv::db::TIBQuery* query);
  // Numbers the lines from 0, gives each a copy of the document's warehouse
  // and inserts it; the number of lines.
  virtual int32_t InsertarLineas(qv::db::TIBSQL* sql);
  // Makes the stored lines match the list. A line keeps its own stored rows:
  // the rows of lines no longer in the list go with everything stored under
  // their number (property values, texts, Intrastat and e-invoice rows,
  // links in both directions); a line whose position changed takes its own
  // rows to its new number; then every line is updated, or inserted when it
  // was never stored. The number of lines.
  virtual int32_t GuardarLineas(qv::db::TIBSQL* sql);

  // Deletes the document's Intrastat rows and every stored line with what
  // is stored under it; the LINEASALIDA rows deleted.
  int32_t EliminarLineas(qv::db::TIBSQL* sql);
  // The first number of this type and series, at or above the series'
  // counter of the type, that no stored document uses; stored in Numero and
  // returned. The query is left open. Raises ESinNumeroLibre when even
  // 2147483647 is taken.
  int32_t NuevoNumero(qv::db::TIBQuery* query);
  // States from the lines: served, ordered (0 all 0, 1 all 1, else 2) and
  // bought (2 all 2 or no lines, else 1 when one is 1, else 0).
  int32_t CalcularServido() const;
  int32_t CalcularPedido() const;
  int32_t CalcularComprado() const;
  int32_t EstadoPedidoLineas() const { return CalcularPedido(); }

  // Advances (VTOANTICOBRO, REFERENCIASVTO with ES 'S').
  int32_t EliminarAnticipos(qv::db::TIBSQL* sql);
  int32_t EliminarReferenciasVto(qv::db::TIBSQL* sql);
  int32_t InsertarReferenciasVto(qv::db::TIBSQL* sql);
  // Reloads both advance lists (delivery notes and orders).
  void CargarAnticipos(qv::db::TIBQuery* query);
  // Stores the own advances (text "Anticipo Pedido 0003/0000025" and kin)
  // and the references of the applied ones.
  void GuardarAnticipos(qv::db::TIBSQL* sql);

  // The lines as they stand stored now: each line with the NUM_LIN its rows
  // carry. Kept by the line load and the line stores.
  void RecordarLineasGuardadas() { guardadas_.Recordar(Lineas); }
  void OlvidarLineasGuardadas() { guardadas_.Olvidar(); }
  // The key (TIPO_, series code, Numero) the stored rows carry.
  TClaveAlmacen Clave() const;

 protected:
  // The NUM_LIN under which the line's rows are stored, -1 when it was never
  // stored (or is not the line that was).
  int32_t NumeroGuardado(const TLineaAlmacen* linea) const { return guardadas_.Numero(linea); }

 private:
  TLineasGuardadas guardadas_;

 public:

  void SetTipo(int32_t v) { TIPO_ = v; }
  void SetFecha(TDateTime v) { FECHA = v; }
  void SetNomCli(std::string v) { NOMCLI = std::move(v); }
  void SetNumBultos(int32_t v) { NUMBULTOS = v; }
  void SetPorDto(double v) { PORDTO = v; }
  void SetPortes(double v) { PORTES = v; }
  void SetReferencia(std::string v) { REFERENCIA = std::move(v); }
  void SetSubtotal(double v) { SUBTOTAL = v; }
  void SetObservaciones(std::string v) { OBSERVACIONES = std::move(v); }
  void SetImpRetencion(double v) { IMPRETENCION = v; }
  void SetTotalTasas(double v) { TOTALTASAS = v; }
  void SetAnticipo(double v) { ANTICIPO = v; }
  void SetAnticipoTotal(double v) { ANTICIPOTOTAL = v; }
  void SetFinalizado(bool v) { FINALIZADO = v; }
  void SetTotalIvaTasas(double v) { TOTALIVA_TASAS = v; }
  void SetTotalRecargoTasas(double v) { TOTALRECARGO_TASAS = v; }
};

}  // namespace qv::business
