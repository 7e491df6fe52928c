#include "business/commercial/Vendedor.h"

#include "business/catalogue/LineaTarifaVenta.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Pais.h"
#include "business/pos/Departamento.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

// ---- TTablaComision ----

TTablaComision::TTablaComision() {
  ClaveNumerica = 1;
  NombreObjeto = "Tabla de comisiones";
  CodigoObjeto = "TCOMIS";
  Tabla = "COMISIONVENDEDOR";
  CamposClave = "TABLACOMISION_";
}

TTablaComision::~TTablaComision() { LimpiarLineas(); }

TTablaComision& TTablaComision::operator=(const TTablaComision& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  LimpiarLineas();
  for (const TLineaTablaComision* origen : o.Lineas) {
    auto linea = std::make_unique<TLineaTablaComision>();
    *linea = *origen;
    AnadirLinea(linea.release());
  }
  return *this;
}

int32_t TTablaComision::LimpiarLineas() { return Lineas.Clear(); }

void TTablaComision::AnadirLinea(TLineaTablaComision* linea) {
  if (linea == nullptr) return;
  linea->Tabla = this;
  Lineas.Add(linea);
  linea->SetNumLinea(Lineas.Count() - 1);
}

void TTablaComision::Limpiar() {
  Codigo = 0;
  LimpiarLineas();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TTablaComision::LeerCampos(TDataSet* dataset) {
  Codigo = static_cast<int16_t>(dataset->FieldByName("tablacomision_").AsInteger());
  LimpiarLineas();
  if (dataset->FindField("ARTICULO_") != nullptr) {
    while (!dataset->Eof()) {
      if (dataset->FieldByName("NUM_LIN").AsInteger() >= 0) {
        auto linea = std::make_unique<TLineaTablaComision>();
        linea->LeerCampos(dataset);
        AnadirLinea(linea.release());
      }
      dataset->Next();
    }
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TTablaComision::GetClave() { return Variant(Codigo); }
void TTablaComision::SetClave(Variant clave) { Codigo = static_cast<int16_t>(clave.ToInt()); }
std::string TTablaComision::GetDescripcion() { return std::string(); }
std::string TTablaComision::GetImagen() { return std::string(); }

// ---- TVendedor ----

TVendedor::TVendedor()
    : ObjProvincia(std::make_unique<TProvincia>()),
      ObjPais(std::make_unique<TPais>()),
      FechaAlta(qv::Now()) {
  NombreObjeto = "Vendedor";
  CodigoObjeto = "VEND";
  Tabla = "VENDEDOR";
  CamposClave = "VENDEDOR_";
  ClaveNumerica = 0;
  LongitudCodigo = 4;
  TablaComision = std::make_unique<TTablaComision>();
  Magnitud = std::make_unique<TMagnitud>();
  Magnitud2 = std::make_unique<TMagnitud>();
  Departamento = std::make_unique<TDepartamento>();
}

TVendedor::~TVendedor() {
  LimpiarLista();
  TablaComision.reset();
  Magnitud.reset();
  Magnitud2.reset();
  Departamento.reset();
  ObjPais.reset();
  ObjProvincia.reset();
}

TVendedor& TVendedor::operator=(const TVendedor& o) {
  if (this == &o) return *this;
  TUsuario::operator=(o);
  SetVendedor(o.Vendedor);
  SetNombre(o.Nombre);
  FechaAlta = o.FechaAlta;
  FechaBaja = o.FechaBaja;
  Comision = o.Comision;
  Imagen = o.Imagen;
  CosteMO = o.CosteMO;
  *TablaComision = *o.TablaComision;
  *Magnitud = *o.Magnitud;
  Categoria = o.Categoria;
  NIF = o.NIF;
  NombreCompleto = o.NombreCompleto;
  Direccion = o.Direccion;
  Poblacion = o.Poblacion;
  Provincia = o.Provincia;
  CPostal = o.CPostal;
  Pais = o.Pais;
  TlfFijo = o.TlfFijo;
  TlfMovil = o.TlfMovil;
  Email = o.Email;
  Puesto = o.Puesto;
  CosteMO2 = o.CosteMO2;
  TarifaMO1 = o.TarifaMO1;
  TarifaMO2 = o.TarifaMO2;
  *ObjProvincia = *o.ObjProvincia;
  *ObjPais = *o.ObjPais;
  *Magnitud2 = *o.Magnitud2;
  *Departamento = *o.Departamento;
  GoogleCalendarId = o.GoogleCalendarId;
  AvisoAcciones = o.AvisoAcciones;
  AvisoAntelacionMin = o.AvisoAntelacionMin;
  EmailCC = o.EmailCC;
  Repartidor = o.Repartidor;
  CtaContable = o.CtaContable;
  return *this;
}

void TVendedor::LimpiarLista() { Lista.Clear(); }

void TVendedor::Limpiar() {
  Vendedor.clear();
  Login.clear();
  Pass.clear();
  Nombre.clear();
  Comision = 0;
  Imagen.clear();
  CosteMO = 0;
  for (std::string* s : {&Categoria, &NIF, &NombreCompleto, &Direccion, &Poblacion, &Provincia,
                         &CPostal, &Pais, &TlfFijo, &TlfMovil, &Email, &Puesto, &GoogleCalendarId,
                         &EmailCC, &CtaContable}) {
    s->clear();
  }
  CosteMO2 = 0;
  TarifaMO1 = 0;
  TarifaMO2 = 0;
  ObjProvincia->Limpiar();
  ObjPais->Limpiar();
  AvisoAcciones = false;
  AvisoAntelacionMin = 0;
  FechaBaja = 0;
  Repartidor = false;
  TablaComision->Limpiar();
  Departamento->Limpiar();
  Magnitud->Limpiar();
  Magnitud2->Limpiar();
  TUsuario::Limpiar();
  FechaAlta = qv::Now();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

namespace {

// A unit from the row: cleared, then (ignoring a failure of the data layer)
// its code when the code column is not NULL, with both flags.
void LeerMagnitud(TDataSet* ds, TMagnitud& m, const char* codigo, const char* sexagesimal,
                  const char* porCajas) {
  m.Limpiar();
  try {
    auto& f = ds->FieldByName(codigo);
    if (!f.IsNull()) {
      m.SetCodigo(f.AsString());
      m.Sexagesimal = ds->FieldByName(sexagesimal).AsString() == "S";
      m.SetPorCajas(ds->FieldByName(porCajas).AsString() == "S");
    }
  } catch (const qv::Exception&) {
    // A row without the unit's columns leaves the unit as far as it got.
  }
}

}  // namespace

void TVendedor::LeerCampos(TDataSet* dataset) {
  auto texto = [dataset](const char* nombre) { return dataset->FieldByName(nombre).AsString(); };
  auto real = [dataset](const char* nombre) { return dataset->FieldByName(nombre).AsDouble(); };
  Vendedor = texto("VENDEDOR_");
  Nombre = texto("NOMBRE");
  Comision = real("COMISION");
  TUsuario::LeerCampos(dataset);
  Imagen = texto("IMAGEN");
  TablaComision->Codigo = static_cast<int16_t>(dataset->FieldByName("TABLACOMISION").AsInteger());
  CosteMO = real("COSTEMO");
  CosteMO2 = real("COSTEMO_2");
  TarifaMO1 = real("TARIFAMO_1");
  TarifaMO2 = real("TARIFAMO_2");
  Categoria = texto("CATEGORIA");
  NombreCompleto = texto("NOMBRE_COMPLETO");
  NIF = texto("NIF");
  Direccion = texto("DIRECCION");
  Poblacion = texto("POBLACION");
  CPostal = texto("CPOSTAL");
  Provincia = texto("PROVINCIA");
  Pais = texto("PAIS");
  ObjProvincia->Codigo = dataset->FieldByName("PROVINCIA_").AsInteger();
  const int32_t pais = dataset->FieldByName("PAIS_").AsInteger();
  ObjProvincia->Pais->Codigo = pais;
  ObjPais->Codigo = pais;
  TlfFijo = texto("TLFFIJO");
  TlfMovil = texto("TLFMOVIL");
  Email = texto("EMAIL");
  Puesto = texto("PUESTO");

  LeerMagnitud(dataset, *Magnitud, "MAGNITUD_", "sexagesimal", "porcajas");
  LeerMagnitud(dataset, *Magnitud2, "MAGNITUD2_", "sexagesimal1", "porcajas1");
  Departamento->Limpiar();
  try {
    auto& f = dataset->FieldByName("DEPARTAMENTO_");
    if (!f.IsNull()) Departamento->SetCodigo(f.AsString());
  } catch (const qv::Exception&) {
    // A row without the department leaves it cleared.
  }

  if (auto* f = dataset->FindField("USRTAGID")) UsrTagId = f->AsString();
  if (auto* f = dataset->FindField("GOOGLE_CALENDAR_ID")) GoogleCalendarId = f->AsString();
  if (auto* f = dataset->FindField("AVISO_ACCIONES")) AvisoAcciones = f->AsString() == "S";
  if (auto* f = dataset->FindField("AVISO_ANTELACION_MIN")) AvisoAntelacionMin = f->AsInteger();
  if (auto* f = dataset->FindField("EMAILCC")) EmailCC = f->AsString();
  if (auto* f = dataset->FindField("FECHAALTA")) FechaAlta = f->AsDateTime();
  if (auto* f = dataset->FindField("FECHABAJA")) FechaBaja = f->AsDateTime();
  if (auto* f = dataset->FindField("ctacontable")) CtaContable = f->AsString();
  if (auto* f = dataset->FindField("REPARTIDOR")) Repartidor = f->AsInteger() == 1;
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TVendedor::GetClave() { return Variant(Vendedor); }
void TVendedor::SetClave(Variant clave) { Vendedor = clave.ToString(); }
std::string TVendedor::GetDescripcion() { return Nombre; }
std::string TVendedor::GetImagen() { return Imagen; }

}  // namespace qv::business
