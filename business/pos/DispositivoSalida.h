// Output devices of the point of sale: TDispositivoSalida, the base of the
// places where tickets, kitchen orders and other documents are printed or
// shown (code, description, routing table, routed articles), and
// TImpresora, a printer (a row of IMPRESORA). Articles are routed to
// printers through ARTIMPRE; kitchen monitors are in MonitorCocina.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TArticulo;
class TListaArticulosPropios;

class TDispositivoSalida : public TObjetoGestion {
 public:
  TDispositivoSalida();
  // Frees the routed articles (LimpiarArticulos).
  ~TDispositivoSalida() override;
  TDispositivoSalida(const TDispositivoSalida&) = delete;
  TDispositivoSalida& operator=(const TDispositivoSalida&) = delete;

  std::string Codigo;       // the subclass's key column (at most 8 characters)
  std::string Descripcion;  // the subclass's description column
  // Routed articles, each owned together with its own supplier, family,
  // subfamily, unit and VAT type; created with the device, never null.
  const std::unique_ptr<TListaArticulosPropios> Articulos;
  // The table that routes articles to devices of this kind; not stored.
  std::string TablaRutas;

  // Code and description empty, the routed articles freed; new 1,
  // modified 0, updated 0.
  void Limpiar() override;
  // The code as text.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The description.
  std::string GetDescripcion() override;

  // The routed article at index; EListError outside the list.
  TArticulo* GetArticulo(int32_t index) const;
  // Frees every routed article with its sub-objects, in order, and empties
  // the list.
  void LimpiarArticulos();
  // Frees the routed articles, then loads the row of the code; the rows
  // found (new and modified cleared when found).
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the row of the code; flags cleared. Rows affected.
  int32_t Eliminar(TIBSQL* sql) override;
  // Looks the device up, by the subclass's second field when the flag is
  // set, else by its code; when found the code becomes the stored one.
  virtual bool BuscarCodigo(TIBQuery* query, bool porSegundoCampo) = 0;

 protected:
  // BuscarCodigo over the device's table: the rows whose column holds the
  // value; when there is one, the code becomes the first row's code column.
  bool BuscarCodigoEn(TIBQuery* query, const std::string& tabla, const std::string& columnaCodigo,
                      const std::string& columna, const std::string& valor);
};

class TImpresora : public TDispositivoSalida {
 public:
  TImpresora();
  ~TImpresora() override;
  TImpresora(const TImpresora&) = delete;
  // Copies the code, the description and every stored field; the
  // receiver's routed articles are freed and its flags stay.
  TImpresora& operator=(const TImpresora& o);

  // Codigo is CODIMPRE_, Descripcion is DESCICOM.
  std::string ImpSistema;            // IMPSISTEMA, the system printer's name
  std::string PuertoCajon;           // PUERTOCAJON
  std::string FmtTicket;             // FMTTICKET
  std::string FmtTicketBorrador;     // FMTTICKETBORRADOR
  std::string FmtTicketRegalo;       // FMTTICKETREGALO
  std::string FmtResumenTicket;      // FMTRESUMENTICKET
  std::string FmtVale;               // FMTVALE
  std::string FmtFactura;            // FMTFACTURA
  std::string FmtMvtoCaja;           // FMTMVTOCAJA
  std::string FmtComanda;            // FMTCOMANDA
  std::string FmtComandaEnvioOrden;  // FMTCOMANDAENVIOORDEN
  std::string FmtComandaCambioLoc;   // FMTCOMANDACAMBIOLOC
  std::string FmtBonoCliente;        // FMTBONOCLIENTE
  std::string FmtResumenCierreTurno; // FMTRESUMENCIERRETURNO
  std::string FmtResumenCierreCaja;  // FMTRESUMENCIERRECAJA
  std::string FmtResumenIVA;         // FMTRESUMENIVA
  std::string FmtCita;               // FMTCITA
  int16_t CopiasTicket = 1;          // COPIASTICKET
  // Drawer-open and paper-cut command sequences, decimal bytes joined by
  // commas, kept as written.
  std::string SecuenciaCajon = "27,112,48,25,255";  // SECUENCIACAJON
  bool AbrirCajonCierreTicket = false;              // ABRIRCAJONCIERRETICKET (1/0)
  std::string SecuenciaCortePapel = "29,86,48";     // SECUENCIACORTEPAPEL
  bool CortarPapelFinTicket = false;                // CORTARPAPELFINTICKET (1/0)
  std::string FmtCecabank;                          // FMTCECABANK
  int32_t Salon = 0;  // SALON_, the room served; 0 = none (NULL in the table)

  // Empties the system printer's name and the room, then the device's
  // Limpiar; port, formats, copies, sequences and flags stay.
  void Limpiar() override;
  // Reads every IMPRESORA column (flags on when not 0, a NULL room as 0);
  // the routed articles stay.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the IMPRESORA row (room NULL when 0); flags cleared.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the row of the code; updated 1.
  int32_t Update(TIBSQL* sql) override;
  // Looks the printer up by its system printer name (porSistema) or by its
  // code; when found the code becomes the stored one. Whether found.
  bool BuscarCodigo(TIBQuery* query, bool porSistema) override;
};

}  // namespace qv::business
