#include "business/catalogue/Automovil.h"

#include "business/customers/Cliente.h"

namespace qv::business {

// ---- TRuta ----

TRuta::TRuta() {
  NombreObjeto = "Ruta";
  CodigoObjeto = "RUTA";
  Tabla = "RUTA";
  CamposClave = "RUTA_";
  ClaveNumerica = 0;
  LongitudCodigo = 5;
}

TRuta::~TRuta() = default;

TRuta& TRuta::operator=(const TRuta& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  return *this;
}

void TRuta::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TRuta::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("RUTA_")) Codigo = f->AsString();
  if (auto* f = dataset->FindField("DESCRIPCION_RUTA")) Nombre = f->AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TRuta::GetClave() { return Variant(Codigo); }
void TRuta::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TRuta::GetDescripcion() { return Nombre; }

// ---- TSubcuenta ----

TSubcuenta::TSubcuenta() : Cliente(std::make_unique<TCliente>()), Ruta(std::make_unique<TRuta>()) {
  Provincia.Limpiar();
  Pais.Limpiar();
}

TSubcuenta::~TSubcuenta() {
  Ruta.reset();
  Cliente.reset();
}

TSubcuenta& TSubcuenta::operator=(const TSubcuenta& o) {
  if (this == &o) return *this;
  Numero = o.Numero;
  Nif = o.Nif;
  Descripcion = o.Descripcion;
  Direccion = o.Direccion;
  Poblacion = o.Poblacion;
  NomProvincia = o.NomProvincia;
  CPostal = o.CPostal;
  NomPais = o.NomPais;
  TlfFijo = o.TlfFijo;
  TlfMovil = o.TlfMovil;
  Fax = o.Fax;
  Email = o.Email;
  Observaciones = o.Observaciones;
  Ean13 = o.Ean13;
  Referencia = o.Referencia;
  Provincia = o.Provincia;
  Pais = o.Pais;
  Ruta->SetCodigo(o.Ruta->Codigo);
  Longitud = o.Longitud;
  Latitud = o.Latitud;
  return *this;
}

namespace {

void LeerTexto(TDataSet* ds, const char* columna, std::string& destino) {
  if (auto* f = ds->FindField(columna)) destino = f->AsString();
}

}  // namespace

void TSubcuenta::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("CLIENTE_")) Cliente->SetCliente(f->AsInteger());
  if (auto* f = dataset->FindField("NUMERO")) Numero = f->AsInteger();
  LeerTexto(dataset, "REFERENCIA", Referencia);
  LeerTexto(dataset, "DESCRIPCION", Descripcion);
  LeerTexto(dataset, "NIF", Nif);
  LeerTexto(dataset, "DIRECCION", Direccion);
  LeerTexto(dataset, "POBLACION", Poblacion);
  LeerTexto(dataset, "CPOSTAL", CPostal);
  LeerTexto(dataset, "PROVINCIA", NomProvincia);
  LeerTexto(dataset, "PAIS", NomPais);
  if (auto* f = dataset->FindField("PROVINCIA_")) Provincia.SetCodigo(f->AsInteger());
  if (auto* f = dataset->FindField("PAIS_")) {
    const int32_t pais = f->AsInteger();
    Provincia.Pais->SetCodigo(pais);
    Pais.SetCodigo(pais);
  }
  LeerTexto(dataset, "TLFFIJO", TlfFijo);
  LeerTexto(dataset, "TLFMOVIL", TlfMovil);
  LeerTexto(dataset, "FAX", Fax);
  LeerTexto(dataset, "EMAIL", Email);
  if (auto* f = dataset->FindField("OBSERVACIONES")) Observaciones = f->AsVariant().ToString();
  LeerTexto(dataset, "EAN13", Ean13);
  if (auto* f = dataset->FindField("RUTA_"); f != nullptr && !f->IsNull()) {
    Ruta->SetCodigo(f->AsString());
  }
  if (auto* f = dataset->FindField("LONGITUD")) Longitud = f->AsDouble();
  if (auto* f = dataset->FindField("LATITUD")) Latitud = f->AsDouble();
}

// ---- TAutomovil ----

TAutomovil::TAutomovil() : Cliente(std::make_unique<TCliente>()) {
  NombreObjeto = "Automóvil";
  CodigoObjeto = "AUTOM";
  Tabla = "AUTOMOVIL";
  CamposClave = "MATRICULA_";
  ClaveNumerica = 0;
  LongitudCodigo = 18;
}

TAutomovil::~TAutomovil() {
  Subcuenta.reset();
  Cliente.reset();
}

TAutomovil& TAutomovil::operator=(const TAutomovil& o) {
  if (this == &o) return *this;
  Matricula = o.Matricula;
  Modelo = o.Modelo;
  Bastidor = o.Bastidor;
  FechaCompra = o.FechaCompra;
  FechaIniGarantia = o.FechaIniGarantia;
  FechaFinGarantia = o.FechaFinGarantia;
  TextoGarantia = o.TextoGarantia;
  Aseguradora = o.Aseguradora;
  AgenteSeg = o.AgenteSeg;
  TlfSeg = o.TlfSeg;
  FaxSeg = o.FaxSeg;
  EmailSeg = o.EmailSeg;
  Cliente->SetCliente(o.Cliente->CLIENTE_);
  if (o.Subcuenta) {
    auto sc = std::make_unique<TSubcuenta>();
    sc->Cliente->SetCliente(o.Subcuenta->Cliente->CLIENTE_);
    sc->SetNumero(o.Subcuenta->Numero);
    Subcuenta = std::move(sc);
  }
  return *this;
}

void TAutomovil::Limpiar() {
  Matricula.clear();
  Modelo.clear();
  Bastidor.clear();
  FechaCompra = 0;
  FechaIniGarantia = 0;
  FechaFinGarantia = 0;
  TextoGarantia.clear();
  Aseguradora.clear();
  AgenteSeg.clear();
  TlfSeg.clear();
  FaxSeg.clear();
  EmailSeg.clear();
  Cliente->Limpiar();
  Subcuenta.reset();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TAutomovil::LeerCampos(TDataSet* dataset) {
  LeerTexto(dataset, "MATRICULA_", Matricula);
  LeerTexto(dataset, "MODELO", Modelo);
  LeerTexto(dataset, "BASTIDOR", Bastidor);
  if (auto* f = dataset->FindField("FECHACOMPRA")) FechaCompra = f->AsDateTime();
  if (auto* f = dataset->FindField("FECHA_INI_GARANTIA")) FechaIniGarantia = f->AsDateTime();
  if (auto* f = dataset->FindField("FECHA_FIN_GARANTIA")) FechaFinGarantia = f->AsDateTime();
  if (auto* f = dataset->FindField("TEXTO_GARANTIA")) TextoGarantia = f->AsVariant().ToString();
  LeerTexto(dataset, "ASEGURADORA", Aseguradora);
  LeerTexto(dataset, "AGENTE_SEG", AgenteSeg);
  LeerTexto(dataset, "TLF_SEG", TlfSeg);
  LeerTexto(dataset, "FAX_SEG", FaxSeg);
  LeerTexto(dataset, "EMAIL_SEG", EmailSeg);
  Subcuenta.reset();
  auto* cliente = dataset->FindField("CLIENTE_");
  if (auto* numero = dataset->FindField("NUMERO"); numero != nullptr && !numero->IsNull()) {
    auto sc = std::make_unique<TSubcuenta>();
    if (cliente != nullptr) sc->Cliente->SetCliente(cliente->AsInteger());
    sc->SetNumero(numero->AsInteger());
    sc->LeerCampos(dataset);
    Subcuenta = std::move(sc);
  }
  Cliente->SetCliente(0);
  if (!Subcuenta && cliente != nullptr && !cliente->IsNull()) {
    Cliente->SetCliente(cliente->AsInteger());
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TAutomovil::GetClave() { return Variant(Matricula); }
void TAutomovil::SetClave(Variant clave) { Matricula = clave.ToString(); }
std::string TAutomovil::GetDescripcion() { return Modelo; }

}  // namespace qv::business
