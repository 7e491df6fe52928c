#include "business/pos/DispositivoSalida.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ArticuloPropio.h"

namespace qv::business {

// ---- TDispositivoSalida ----

TDispositivoSalida::TDispositivoSalida() : Articulos(std::make_unique<TListaArticulosPropios>()) {
  LongitudCodigo = 8;
}

TDispositivoSalida::~TDispositivoSalida() { LimpiarArticulos(); }

void TDispositivoSalida::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  LimpiarArticulos();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

Variant TDispositivoSalida::GetClave() { return Variant(Codigo); }
void TDispositivoSalida::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TDispositivoSalida::GetDescripcion() { return Descripcion; }

TArticulo* TDispositivoSalida::GetArticulo(int32_t index) const { return Articulos->Items(index); }

void TDispositivoSalida::LimpiarArticulos() { Articulos->Clear(); }

// ---- TImpresora ----

TImpresora::TImpresora() {
  Tabla = "IMPRESORA";
  CamposClave = "CODIMPRE_";
  ClaveNumerica = 0;
  NombreObjeto = "Impresora";
  CodigoObjeto = "IMPRE";
  TablaRutas = "ARTIMPRE";
}

TImpresora::~TImpresora() = default;

TImpresora& TImpresora::operator=(const TImpresora& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  ImpSistema = o.ImpSistema;
  PuertoCajon = o.PuertoCajon;
  FmtTicket = o.FmtTicket;
  FmtTicketBorrador = o.FmtTicketBorrador;
  FmtTicketRegalo = o.FmtTicketRegalo;
  FmtResumenTicket = o.FmtResumenTicket;
  FmtVale = o.FmtVale;
  FmtFactura = o.FmtFactura;
  FmtMvtoCaja = o.FmtMvtoCaja;
  FmtComanda = o.FmtComanda;
  FmtComandaEnvioOrden = o.FmtComandaEnvioOrden;
  FmtComandaCambioLoc = o.FmtComandaCambioLoc;
  FmtBonoCliente = o.FmtBonoCliente;
  FmtResumenCierreTurno = o.FmtResumenCierreTurno;
  FmtResumenCierreCaja = o.FmtResumenCierreCaja;
  FmtResumenIVA = o.FmtResumenIVA;
  FmtCita = o.FmtCita;
  CopiasTicket = o.CopiasTicket;
  SecuenciaCajon = o.SecuenciaCajon;
  AbrirCajonCierreTicket = o.AbrirCajonCierreTicket;
  SecuenciaCortePapel = o.SecuenciaCortePapel;
  CortarPapelFinTicket = o.CortarPapelFinTicket;
  Salon = o.Salon;
  FmtCecabank = o.FmtCecabank;
  LimpiarArticulos();
  return *this;
}

void TImpresora::Limpiar() {
  ImpSistema.clear();
  Salon = 0;
  TDispositivoSalida::Limpiar();
}

void TImpresora::LeerCampos(TDataSet* dataset) {
  auto texto = [dataset](const char* columna) { return dataset->FieldByName(columna).AsString(); };
  Codigo = texto("CODIMPRE_");
  Descripcion = texto("DESCICOM");
  ImpSistema = texto("IMPSISTEMA");
  PuertoCajon = texto("PUERTOCAJON");
  FmtTicket = texto("FMTTICKET");
  FmtTicketBorrador = texto("FMTTICKETBORRADOR");
  FmtTicketRegalo = texto("FMTTICKETREGALO");
  FmtResumenTicket = texto("FMTRESUMENTICKET");
  FmtVale = texto("FMTVALE");
  FmtFactura = texto("FMTFACTURA");
  FmtMvtoCaja = texto("FMTMVTOCAJA");
  FmtComanda = texto("FMTCOMANDA");
  FmtComandaEnvioOrden = texto("FMTCOMANDAENVIOORDEN");
  FmtComandaCambioLoc = texto("FMTCOMANDACAMBIOLOC");
  FmtBonoCliente = texto("FMTBONOCLIENTE");
  FmtResumenCierreTurno = texto("FMTRESUMENCIERRETURNO");
  FmtResumenCierreCaja = texto("FMTRESUMENCIERRECAJA");
  FmtResumenIVA = texto("FMTRESUMENIVA");
  FmtCita = texto("FMTCITA");
  CopiasTicket = static_cast<int16_t>(dataset->FieldByName("COPIASTICKET").AsInteger());
  SecuenciaCajon = texto("SECUENCIACAJON");
  AbrirCajonCierreTicket = dataset->FieldByName("ABRIRCAJONCIERRETICKET").AsInteger() != 0;
  SecuenciaCortePapel = texto("SECUENCIACORTEPAPEL");
  CortarPapelFinTicket = dataset->FieldByName("CORTARPAPELFINTICKET").AsInteger() != 0;
  Salon = dataset->FieldByName("SALON_").AsInteger();  // NULL reads as 0
  FmtCecabank = texto("FMTCECABANK");
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

}  // namespace qv::business
