#include "business/commercial/TarjetaFidelizacion.h"

#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TTarjetaFidelizacion::TTarjetaFidelizacion()
    : TipoTarjeta(std::make_unique<TTipoTarjetaFidelizacion>()) {
  NombreObjeto = "Tarjeta fidelización";
  CodigoObjeto = "TARFID";
  Tabla = "CLIENTE";
  CamposClave = "TFIDE_NUMERO_";
  ClaveNumerica = 0;
  LongitudCodigo = 15;
}

TTarjetaFidelizacion::~TTarjetaFidelizacion() { TipoTarjeta.reset(); }

void TTarjetaFidelizacion::operator=(const TTarjetaFidelizacion& o) {
  if (this == &o) return;
  Numero = o.Numero;
  Saldo = o.Saldo;
  SaldoConsol = o.SaldoConsol;
  FechaConsol = o.FechaConsol;
  Activa = o.Activa;
  CodigoCliente = o.CodigoCliente;
  *TipoTarjeta = *o.TipoTarjeta;
}

void TTarjetaFidelizacion::Limpiar() {
  Numero.clear();
  Saldo = 0;
  SaldoConsol = 0;
  FechaConsol = 0;
  Activa = true;
  CodigoCliente = 0;
  TipoTarjeta->Limpiar();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TTarjetaFidelizacion::LeerCampos(TDataSet* dataset) {
  try {
    if (auto* f = dataset->FindField("TFIDE_NUMERO_")) Numero = f->AsString();
    if (auto* f = dataset->FindField("TFIDE_SALDO")) Saldo = f->AsInteger();
    if (auto* f = dataset->FindField("TFIDE_SALDO_CONSOL")) SaldoConsol = f->AsInteger();
    if (auto* f = dataset->FindField("TFIDE_FECHA_CONSOL")) FechaConsol = f->AsDateTime();
    if (auto* f = dataset->FindField("TFIDE_ACTIVA")) Activa = !f->IsNull() && f->AsString() == "S";
    if (auto* f = dataset->FindField("CLIENTE_")) CodigoCliente = f->AsInteger();
    if (auto* f = dataset->FindField("TFIDE_TIPO_")) {
      TipoTarjeta->Codigo = f->AsInteger();
      // The type reads its own columns of the joined row; a joined
      // FIDE_TT_TIPO_ (0 when no type row matched) replaces the code.
      TipoTarjeta->LeerCampos(dataset);
    }
  } catch (const qv::Exception&) {
    // A row the data layer cannot convert keeps what was read; flags stay.
    return;
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TTarjetaFidelizacion::GetClave() { return Variant(Numero); }
void TTarjetaFidelizacion::SetClave(Variant clave) { Numero = clave.ToString(); }

}  // namespace qv::business
