#include "business/treasury/CuentaBancaria.h"

#include "business/framework/Sentencia.h"
#include "business/treasury/Banco.h"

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

int32_t TCuentaBancaria::ActualizarIBAN(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE CUENTABANCARIA SET IBAN=:IBAN, DC=:DC ");
  sql->SQL().Add("WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL AND CUENTA_=:CUENTA_");
  sql->ParamByName("IBAN").SetString(IBAN);
  sql->ParamByName("DC").SetInteger(DC);
  sql->ParamByName("ENTIDAD").SetInteger(Banco != nullptr ? Banco->Entidad : 0);
  sql->ParamByName("SUCURSAL").SetInteger(Banco != nullptr ? Banco->Sucursal : 0);
  sql->ParamByName("CUENTA_").SetInt64(static_cast<int64_t>(Cuenta));
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

}  // namespace qv::business
