#include "business/treasury/Banco.h"

#include <vector>

#include "business/catalogue/Pais.h"
#include "business/framework/Sentencia.h"
#include "business/treasury/CuentaBancaria.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

void LeerTexto(TDataSet* ds, const char* nombre, std::string& destino) {
  if (auto* f = ds->FindField(nombre)) destino = f->AsString();
}

void LeerEntero(TDataSet* ds, const char* nombre, int32_t& destino) {
  if (auto* f = ds->FindField(nombre)) destino = f->AsInteger();
}

}  // namespace

TBanco::TBanco()
    : ObjProvincia(std::make_unique<TProvincia>()), ObjPais(std::make_unique<TPais>()) {
  Tabla = "BANCO";
  CamposClave = "ENTIDAD;SUCURSAL";
  ClaveNumerica = 1;
  NombreObjeto = "Banco";
  CodigoObjeto = "BANCO";
  ObjPais->Limpiar();
}

TBanco::~TBanco() { LimpiarCuentas(); }

void TBanco::LimpiarCuentas() { Cuentas.Clear(); }

void TBanco::Limpiar() {
  LimpiarCuentas();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
  Entidad = 0;
  Sucursal = 0;
  IdCedenteCuaderno32 = 0;
  CodigoABA = 0;
  for (std::string* s :
       {&NombreEntidad, &NombreSucursal, &Direccion, &Poblacion, &Provincia, &Telefono, &Fax,
        &Email, &NombreContacto1, &CargoContacto1, &TelefonoContacto1, &EmailContacto1,
        &NombreContacto2, &CargoContacto2, &TelefonoContacto2, &EmailContacto2,
        &SufijoCuaderno19, &SufijoCuaderno58, &CtaContable, &BIC}) {
    s->clear();
  }
  ObjProvincia->Limpiar();
  ObjPais->Limpiar();
}

void TBanco::LeerCampos(TDataSet* dataset) {
  LeerEntero(dataset, "Entidad", Entidad);
  LeerEntero(dataset, "Sucursal", Sucursal);
  LeerTexto(dataset, "NombreEntidad", NombreEntidad);
  LeerTexto(dataset, "NombreSucursal", NombreSucursal);
  LeerTexto(dataset, "Direccion", Direccion);
  LeerTexto(dataset, "Poblacion", Poblacion);
  LeerTexto(dataset, "Provincia", Provincia);
  LeerTexto(dataset, "Telefono", Telefono);
  LeerTexto(dataset, "Fax", Fax);
  LeerTexto(dataset, "Email", Email);
  LeerTexto(dataset, "nombrecontacto1", NombreContacto1);
  LeerTexto(dataset, "cargocontacto1", CargoContacto1);
  LeerTexto(dataset, "telefonocontacto1", TelefonoContacto1);
  LeerTexto(dataset, "emailcontacto1", EmailContacto1);
  LeerTexto(dataset, "nombrecontacto2", NombreContacto2);
  LeerTexto(dataset, "cargocontacto2", CargoContacto2);
  LeerTexto(dataset, "telefonocontacto2", TelefonoContacto2);
  LeerTexto(dataset, "emailcontacto2", EmailContacto2);
  LeerEntero(dataset, "idcedentecuaderno32", IdCedenteCuaderno32);
  LeerTexto(dataset, "sufijocuaderno19", SufijoCuaderno19);
  LeerTexto(dataset, "sufijocuaderno58", SufijoCuaderno58);
  LeerTexto(dataset, "ctacontable", CtaContable);
  LeerTexto(dataset, "BIC", BIC);
  LeerEntero(dataset, "CODIGO_ABA", CodigoABA);
  if (auto* f = dataset->FindField("PROVINCIA_")) ObjProvincia->Codigo = f->AsInteger();
  if (auto* f = dataset->FindField("PAIS_")) {
    const int32_t pais = f->AsInteger();
    ObjProvincia->Pais->Codigo = pais;
    ObjPais->Codigo = pais;
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TBanco::GetClave() { return Variant(std::vector<Variant>{Variant(Entidad), Variant(Sucursal)}); }

void TBanco::SetClave(Variant clave) {
  if (!clave.IsArray() || clave.Count() == 0) throw EVariantError("Variant is not an array");
  Entidad = clave.Items().front().ToInt();
  Sucursal = clave.Items().back().ToInt();
}

std::string TBanco::GetDescripcion() { return NombreEntidad; }

int32_t TBanco::ActualizarBIC(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE BANCO SET BIC=:BIC WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL");
  sql->ParamByName("ENTIDAD").SetInteger(Entidad);
  sql->ParamByName("SUCURSAL").SetInteger(Sucursal);
  sql->ParamByName("BIC").SetString(BIC);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

}  // namespace qv::business
