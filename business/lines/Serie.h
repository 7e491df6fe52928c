// TSerie: a numbering series of commercial documents, one row of SERIE. It
// carries the issuer's fiscal identity, the series' accounting accounts, one
// next-number counter per document kind (and first numbers for some kinds),
// the report format and printer of each kind and a set of fiscal flags.
// Every document and every till owns one series object; the series owns its
// province and country objects and nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TProvincia;
class TPais;

class TSerie : public TObjetoGestion {
 public:
  // Table SERIE, numeric key SERIE_, display name "Serie", object code
  // "SERIE"; every field at its cleared value (see Limpiar), new flag on.
  TSerie();
  // Frees the province and the country.
  ~TSerie() override;
  TSerie(const TSerie&) = delete;
  // Copies every field except SIGMOVIMIENTOCAJA, FmtUdsClienteArticulo and
  // PrinterFmtUdsClienteArticulo, which keep their values; the province and
  // the country through their own copies (into the receiver's objects). The
  // receiver no longer counts as holding a loaded row.
  TSerie& operator=(const TSerie& o);

  int32_t SERIE_ = 0;
  std::string PREFIJO;
  std::string SUFIJO;
  bool RECTIFICATIVA = false;
  bool RETENCIONES = false;
  std::string DESCRIPCION;
  std::string NIF;
  std::string NOMBRE_FISCAL;
  std::string NOMBRE_COMERCIAL;
  std::string DIRECCION;
  std::string POBLACION;
  // The province name as read from the row; writes take Provincia's name.
  std::string PROVINCIA;
  std::string CPOSTAL;
  std::string EMAIL;
  std::string WWW;
  std::string TELEFONO1;
  std::string TELEFONO2;
  std::string FAX;
  std::string CTACON_VENTAS;
  std::string CTACON_IVA_REP;
  std::string CTACON_RETENCIONES;
  std::string CTACON_COMPRAS;
  std::string CTACON_IVA_SOP;
  std::string CTACON_RETEN_COMPRAS;
  std::string REG_MERCANTIL;

  // Counters (next numbers) and first numbers; 1 each after construction.
  int32_t SIGUIENTETICKET = 1;
  int32_t SIGUIENTEFACTURA = 1;
  int32_t SIGFACTURACOMPRA = 1;
  int32_t SIGALBARANVENTA = 1;
  int32_t SIGALBARANCOMPRA = 1;
  int32_t SIGPEDIDOVENTA = 1;
  int32_t SIGPEDIDOCOMPRA = 1;
  int32_t SIGPRESUPUESTOVENTA = 1;
  int32_t SIGPRESUPUESTOCOMPRA = 1;
  int32_t SIGPARTEENTRADA = 1;
  int32_t SIGPARTESALIDA = 1;
  int32_t SIGPARTETRANSFERENCIA = 1;
  int32_t SIGPARTEINVENTARIO = 1;
  int32_t SIGPARTEFABRICACION = 1;
  int32_t INIFACTURAVENTA = 1;
  int32_t INIFACTURACOMPRA = 1;
  int32_t INIALBARANVENTA = 1;
  int32_t INIALBARANCOMPRA = 1;
  int32_t SIGMOVIMIENTOCAJA = 1;
  int32_t SIGNUMCOMANDA = 1;
  int32_t SIGORDENREPARACION = 1;
  int32_t INIPEDIDOCLI = 1;
  int32_t INIPEDIDOCOM = 1;
  int32_t INIOFERTACOM = 1;
  int32_t INIOFERTACLI = 1;

  // Report format per document kind.
  std::string FmtAlbaranVenta;
  std::string FmtAlbaranCompra;
  std::string FmtFacturaVenta;
  std::string FmtFacturaCompra;
  std::string FmtParteInventario;
  std::string FmtParteSalida;
  std::string FmtParteEntrada;
  std::string FmtPedidoProveedor;
  std::string FmtPedidoCliente;
  std::string FmtPresupuestoVenta;
  std::string FmtPropuestaCompra;
  std::string FmtParteTransferencia;
  std::string FmtFormulaFabricacion;
  std::string FmtParteFabricacion;
  std::string FmtOrdenReparacion;
  std::string FmtUdsClienteArticulo;

  // Printer per document kind.
  std::string PrinterFmtAlbaranVenta;
  std::string PrinterFmtAlbaranCompra;
  std::string PrinterFmtFacturaVenta;
  std::string PrinterFmtFacturaCompra;
  std::string PrinterFmtParteInventario;
  std::string PrinterFmtParteSalida;
  std::string PrinterFmtParteEntrada;
  std::string PrinterFmtPedidoProveedor;
  std::string PrinterFmtParteTransferencia;
  std::string PrinterFmtFormulaFabricacion;
  std::string PrinterFmtParteFabricacion;
  std::string PrinterFmtPedidoCliente;
  std::string PrinterFmtPresupuestoVenta;
  std::string PrinterFmtPropuestaCompra;
  std::string PrinterFmtOrdenReparacion;
  std::string PrinterFmtUdsClienteArticulo;

  bool TASAS = false;
  bool IMPESPECIALES = false;
  std::string EAN13;
  std::string FmtRecibo;
  std::string PrinterFmtRecibo;
  std::string FmtPagare;
  std::string PrinterFmtPagare;
  // The issuer's province (PROVINCIA_ is its code); owned, never null.
  std::unique_ptr<TProvincia> Provincia;
  // The issuer's country (PAIS_ is its code); owned, never null.
  std::unique_ptr<TPais> Pais;
  bool FIELDORA = false;
  std::string IDDISPOSITIVO;
  bool RetSobreTotal = false;
  // The cash-accounting VAT criterion, one character; '\0' when the stored
  // text is empty.
  char CRITERIOCAJA = 'N';
  std::string TEXTORGPD;

  // Code 0, texts empty, flags false, counters and first numbers 1,
  // CRITERIOCAJA 'N', province and country cleared; new on, modified and
  // updated off.
  void Limpiar() override;
  // Reads the current row (see the .cpp for the column groups): a missing
  // column of the fixed part raises; the two optional groups stop silently
  // at their first missing column. Sets updated on, new and modified off.
  void LeerCampos(TDataSet* dataset) override;
  // The base load by key; when found, the country loads itself too (724
  // "España" when its code names none). Returns the rows found.
  int32_t Consulta(TIBQuery* query) override;
  // The load of a document's store and load steps: a series that holds its
  // row from a load by this same code (Consulta) re-reads only its counters
  // and first numbers, the columns that those steps take afresh; the rest of
  // the row stays as that load read it. Any other series loads whole
  // (Consulta), as does one whose table lacks a counter column. The rows
  // found; a code with no row leaves the fields as they were.
  int32_t ConsultaContadores(TIBQuery* query);
  // Takes every field of a series that holds its row from a load by its
  // code (the three a plain copy leaves included), and with them that mark,
  // so that a later ConsultaContadores re-reads only the counters; false,
  // copying nothing, when the other series holds no such load.
  bool CopiarCarga(const TSerie& o);
  // Inserts the series; the long statement when the table has the optional
  // columns, else the short one. A failure raises an exception whose message
  // starts with "Save - Series de facturación: "; the series stays new.
  int32_t Save(TIBSQL* sql) override;
  // Updates the series the same way ("Update - Series de facturación: ").
  int32_t Update(TIBSQL* sql) override;

  // Counter write-backs: each stores the value given (no increment in the
  // database) and takes it into the field when a row changed; returns the
  // rows changed (0, field unchanged, for a code with no row). A counter
  // that another transaction is writing at the same time raises
  // ESerieBloqueada instead of waiting for ever or overwriting its number.
  int32_t UpdateSiguienteFactura(TIBSQL* sql, int32_t valor);
  int32_t UpdateSigFacturaCompra(TIBSQL* sql, int32_t valor);
  int32_t UpdateSigAlbaranVenta(TIBSQL* sql, int32_t valor);
  int32_t UpdateSigAlbaranCompra(TIBSQL* sql, int32_t valor);
  int32_t UpdateSigPedidoCompra(TIBSQL* sql, int32_t valor);
  int32_t UpdateSigMovimientoCaja(TIBSQL* sql, int32_t valor);
  int32_t UpdateSigPedidoVenta(TIBSQL* sql, int32_t valor);
  int32_t UpdateSigPresupuestoVenta(TIBSQL* sql, int32_t valor);
  int32_t UpdateSigPresupuestoCompra(TIBSQL* sql, int32_t valor);

  // SERIE_ as an integer.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // DESCRIPCION.
  std::string GetDescripcion() override;
  // Always empty.
  std::string GetImagen() override;

  // Sets SERIE_ and nothing else.
  void SetSerie(int32_t serie) { SERIE_ = serie; }

 private:
  // The code whose whole row the fields hold (Consulta), or nothing.
  bool filaCargada_ = false;
  int32_t claveCargada_ = 0;

  int32_t Guardar(TIBSQL* sql, bool nueva);
  int32_t ActualizarContador(TIBSQL* sql, const char* columna, int32_t valor, int32_t& campo);
};

// A series counter that another transaction holds: the document being
// numbered must be rolled back and stored again. Carries Firebird's code.
class ESerieBloqueada : public qv::db::EIBError {
 public:
  using qv::db::EIBError::EIBError;
};

}  // namespace qv::business
