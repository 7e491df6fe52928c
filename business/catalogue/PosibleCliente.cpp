#include "business/catalogue/PosibleCliente.h"

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

// ---- TPosibleCliente ----

TPosibleCliente::TPosibleCliente()
    : Vendedor(std::make_unique<TVendedor>()), Cliente(std::make_unique<TCliente>()) {
  NombreObjeto = "Posible Cliente";
  CodigoObjeto = "POSCLI";
  Tabla = "POSIBLECLIENTE";
  CamposClave = "POSIBLECLIENTE_";
  ClaveNumerica = 1;
  LongitudCodigo = 0;
  Provincia.Limpiar();
  Pais.Limpiar();
}

TPosibleCliente::~TPosibleCliente() {
  Vendedor.reset();
  Cliente.reset();
}

TPosibleCliente& TPosibleCliente::operator=(const TPosibleCliente& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  Nif = o.Nif;
  Direccion = o.Direccion;
  Poblacion = o.Poblacion;
  NomProvincia = o.NomProvincia;
  CPostal = o.CPostal;
  NomPais = o.NomPais;
  Email = o.Email;
  NomComercial = o.NomComercial;
  TlfFijo = o.TlfFijo;
  TlfMovil = o.TlfMovil;
  Fax = o.Fax;
  Observaciones = o.Observaciones;
  *Vendedor = *o.Vendedor;
  FechaAlta = o.FechaAlta;
  *Cliente = *o.Cliente;
  Provincia = o.Provincia;
  Pais = o.Pais;
  return *this;
}

void TPosibleCliente::Limpiar() {
  Codigo = 0;
  Nombre.clear();
  Nif.clear();
  Direccion.clear();
  Poblacion.clear();
  NomProvincia.clear();
  CPostal.clear();
  NomPais.clear();
  Email.clear();
  NomComercial.clear();
  TlfFijo.clear();
  TlfMovil.clear();
  Fax.clear();
  Observaciones.clear();
  Provincia.Limpiar();
  Pais.Limpiar();
  Vendedor->Limpiar();
  Cliente->Limpiar();
  FechaAlta = qv::Now();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TPosibleCliente::LeerCampos(TDataSet* dataset) {
  try {
    Codigo = dataset->FieldByName("POSIBLECLIENTE_").AsInteger();
    Nif = dataset->FieldByName("NIF").AsString();
    Nombre = dataset->FieldByName("NOMBRE").AsString();
    Direccion = dataset->FieldByName("DIRECCION").AsString();
    Poblacion = dataset->FieldByName("POBLACION").AsString();
    CPostal = dataset->FieldByName("CPOSTAL").AsString();
    NomProvincia = dataset->FieldByName("PROVINCIA").AsString();
    NomPais = dataset->FieldByName("PAIS").AsString();
    Provincia.SetCodigo(dataset->FieldByName("PROVINCIA_").AsInteger());
    const int32_t pais = dataset->FieldByName("PAIS_").AsInteger();
    Provincia.Pais->SetCodigo(pais);
    Pais.SetCodigo(pais);
    Email = dataset->FieldByName("EMAIL").AsString();
    NomComercial = dataset->FieldByName("NOMCOMERCIAL").AsString();
    TlfFijo = dataset->FieldByName("TLFFIJO").AsString();
    TlfMovil = dataset->FieldByName("TLFMOVIL").AsString();
    Fax = dataset->FieldByName("FAX").AsString();
    Observaciones = dataset->FieldByName("OBSERVACIONES").AsVariant().ToString();
    Vendedor->SetVendedor(dataset->FieldByName("VENDEDOR_CLI").AsString());
    FechaAlta = dataset->FieldByName("FECHAALTA").AsDateTime();
    const auto& cliente = dataset->FieldByName("CLIENTE_");
    if (!cliente.IsNull()) Cliente->SetCliente(cliente.AsInteger());
  } catch (const qv::Exception&) {
    // A row that lacks a column or holds a bad value ends the read here.
    return;
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TPosibleCliente::GetClave() { return Variant(Codigo); }
void TPosibleCliente::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TPosibleCliente::GetDescripcion() { return Nombre; }

// ---- TPosibleProveedor ----

TPosibleProveedor::TPosibleProveedor()
    : Vendedor(std::make_unique<TVendedor>()), Proveedor(std::make_unique<TProveedor>()) {
  NombreObjeto = "Posible Proveedor";
  CodigoObjeto = "POSPRV";
  Tabla = "POSIBLEPROVEEDOR";
  CamposClave = "POSIBLEPROVEEDOR_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  Provincia.Limpiar();
  Pais.Limpiar();
}

TPosibleProveedor::~TPosibleProveedor() {
  Vendedor.reset();
  Proveedor.reset();
}

TPosibleProveedor& TPosibleProveedor::operator=(const TPosibleProveedor& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  Nif = o.Nif;
  Direccion = o.Direccion;
  Poblacion = o.Poblacion;
  NomProvincia = o.NomProvincia;
  CPostal = o.CPostal;
  NomPais = o.NomPais;
  Email = o.Email;
  TlfFijo = o.TlfFijo;
  TlfMovil = o.TlfMovil;
  Fax = o.Fax;
  Observaciones = o.Observaciones;
  *Vendedor = *o.Vendedor;
  FechaAlta = o.FechaAlta;
  *Proveedor = *o.Proveedor;
  Provincia = o.Provincia;
  Pais = o.Pais;
  return *this;
}

void TPosibleProveedor::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Nif.clear();
  Direccion.clear();
  Poblacion.clear();
  NomProvincia.clear();
  CPostal.clear();
  NomPais.clear();
  Email.clear();
  TlfFijo.clear();
  TlfMovil.clear();
  Fax.clear();
  Observaciones.clear();
  Provincia.Limpiar();
  Pais.Limpiar();
  Vendedor->Limpiar();
  Proveedor->Limpiar();
  FechaAlta = qv::Now();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TPosibleProveedor::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("POSIBLEPROVEEDOR_").AsString();
  Nombre = dataset->FieldByName("NOMBRE").AsString();
  Nif = dataset->FieldByName("NIF").AsString();
  Direccion = dataset->FieldByName("DIRECCION").AsString();
  Poblacion = dataset->FieldByName("POBLACION").AsString();
  CPostal = dataset->FieldByName("CPOSTAL").AsString();
  NomProvincia = dataset->FieldByName("PROVINCIA").AsString();
  NomPais = dataset->FieldByName("PAIS").AsString();
  Provincia.SetCodigo(dataset->FieldByName("PROVINCIA_").AsInteger());
  const int32_t pais = dataset->FieldByName("PAIS_").AsInteger();
  Provincia.Pais->SetCodigo(pais);
  Pais.SetCodigo(pais);
  TlfFijo = dataset->FieldByName("TLFFIJO").AsString();
  TlfMovil = dataset->FieldByName("TLFMOVIL").AsString();
  Fax = dataset->FieldByName("FAX").AsString();
  Email = dataset->FieldByName("EMAIL").AsString();
  Observaciones = dataset->FieldByName("OBSERVACIONES").AsString();
  Vendedor->SetVendedor(dataset->FieldByName("VENDEDOR_PRO").AsString());
  FechaAlta = dataset->FieldByName("FECHAALTA").AsDateTime();
  const auto& proveedor = dataset->FieldByName("PROVEEDOR_");
  if (!proveedor.IsNull()) Proveedor->SetCodigo(proveedor.AsString());
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TPosibleProveedor::GetClave() { return Variant(Codigo); }
void TPosibleProveedor::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TPosibleProveedor::GetDescripcion() { return Nombre; }

}  // namespace qv::business
