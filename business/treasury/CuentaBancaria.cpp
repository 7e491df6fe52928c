#include "business/treasury/CuentaBancaria.h"

namespace qv::business {

TCuentaBancaria::TCuentaBancaria() {
  NombreObjeto = "Cuenta Bancaria";
  CodigoObjeto = "CTABAN";
}

TCuentaBancaria::~TCuentaBancaria() = default;

TCuentaBancaria& TCuentaBancaria::operator=(const TCuentaBancaria& o) {
  if (this == &o) return *this;
  Cuenta = o.Cuenta;
  DC = o.DC;
  CtaContable = o.CtaContable;
  Propia = o.Propia;
  IBAN = o.IBAN;
  return *this;
}

void TCuentaBancaria::Limpiar() {
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
  Cuenta = 0;
  DC = 0;
  CtaContable.clear();
  IBAN.clear();
  Propia = false;
}

void TCuentaBancaria::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("cuenta_")) Cuenta = f->AsDouble();
  if (auto* f = dataset->FindField("DC")) DC = f->AsInteger();
  if (auto* f = dataset->FindField("ctacontable1")) {
    CtaContable = f->AsString();
  } else if (auto* g = dataset->FindField("ctacontable")) {
    CtaContable = g->AsString();
  }
  if (auto* f = dataset->FindField("Propia")) Propia = f->AsString() == "S";
  if (auto* f = dataset->FindField("IBAN")) IBAN = f->AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

}  // namespace qv::business
