#include "business/purchases/Proveedor.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/commercial/Vendedor.h"
#include "business/framework/Sentencia.h"
#include "business/customers/Contacto.h"
#include "business/treasury/Banco.h"
#include "business/treasury/Cartera.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// The first character of a column's text; an empty text gives 0.
char PrimeraLetra(const qv::db::TField& f) {
  const std::string s = f.AsString();
  return s.empty() ? '\0' : s[0];
}

// Entity and branch of the bank an account hangs on.
void CopiarClaveBanco(TCuentaBancaria& destino, const TCuentaBancaria& origen) {
  if (destino.Banco == nullptr || origen.Banco == nullptr) return;
  destino.Banco->Entidad = origen.Banco->Entidad;
  destino.Banco->Sucursal = origen.Banco->Sucursal;
}

}  // namespace

TProveedor::TProveedor()
    : Provincia(std::make_unique<TProvincia>()),
      Pais(std::make_unique<TPais>()),
      FormaPago(std::make_unique<TFormaPago>()),
      CuentaBancaria(std::make_unique<TCuentaBancaria>()),
      BancoCuenta(std::make_unique<TBanco>()),
      CuentaBancariaPago(std::make_unique<TCuentaBancaria>()),
      BancoCuentaPago(std::make_unique<TBanco>()),
      CarteraPagos(std::make_unique<TCarteraPagos>()),
      Vendedor(std::make_unique<TVendedor>()) {
  Tabla = "PROVEEDOR";
  CamposClave = "PROVEEDOR_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  NombreObjeto = "Proveedor";
  CodigoObjeto = "PROV";
  CuentaBancaria->Banco = BancoCuenta.get();
  CuentaBancariaPago->Banco = BancoCuentaPago.get();
  CarteraPagos->Proveedor = this;
  Pais->Limpiar();
}

TProveedor::~TProveedor() {
  FormaPago.reset();
  if (CuentaBancaria) CuentaBancaria->Banco = nullptr;
  BancoCuenta.reset();
  CuentaBancaria.reset();
  if (CuentaBancariaPago) CuentaBancariaPago->Banco = nullptr;
  BancoCuentaPago.reset();
  CuentaBancariaPago.reset();
  CarteraPagos.reset();
  Vendedor.reset();
  LimpiarContactos();
}

TProveedor& TProveedor::operator=(const TProveedor& o) {
  if (this == &o) return *this;
  PROVEEDOR_ = o.PROVEEDOR_;
  NOMBRE = o.NOMBRE;
  NIF = o.NIF;
  DIRECCION = o.DIRECCION;
  POBLACION = o.POBLACION;
  PROVINCIA = o.PROVINCIA;
  CPOSTAL = o.CPOSTAL;
  PAIS = o.PAIS;
  TLFFIJO = o.TLFFIJO;
  TLFMOVIL = o.TLFMOVIL;
  FAX = o.FAX;
  EMAIL = o.EMAIL;
  WWW = o.WWW;
  CEE = o.CEE;
  OBSERVACIONES = o.OBSERVACIONES;
  TIPOIVA = o.TIPOIVA;
  DTO = o.DTO;
  CTACON = o.CTACON;
  TIPOOPER = o.TIPOOPER;
  ACTIVO = o.ACTIVO;
  FECHAALTA = o.FECHAALTA;
  DEBE = o.DEBE;
  HABER = o.HABER;
  SALDO = o.SALDO;
  DIAPAGO1 = o.DIAPAGO1;
  DIAPAGO2 = o.DIAPAGO2;
  DIAPAGO3 = o.DIAPAGO3;
  RECFINANCIERO = o.RECFINANCIERO;
  OBS_ESTADO = o.OBS_ESTADO;
  PORRETENCION = o.PORRETENCION;
  TIPORETENCION = o.TIPORETENCION;
  LIMITECOMPRA = o.LIMITECOMPRA;
  PORIMPESPECIAL = o.PORIMPESPECIAL;
  CTACONANTICIPOS = o.CTACONANTICIPOS;
  ANTICIPOS = o.ANTICIPOS;
  PRVVALIDADO = o.PRVVALIDADO;
  PATH_CARPETA_DOCUMENTACION = o.PATH_CARPETA_DOCUMENTACION;
  INTST_CONDICIONES_ = o.INTST_CONDICIONES_;
  INTST_NATURALEZA_ = o.INTST_NATURALEZA_;
  INTST_TRANSPORTE_ = o.INTST_TRANSPORTE_;
  INTST_PUERTO_ = o.INTST_PUERTO_;
  INTST_REG_ = o.INTST_REG_;
  INTST_TIPO = o.INTST_TIPO;
  CONTROL_RIESGO = o.CONTROL_RIESGO;
  CONTROL_RIESGO_EN = o.CONTROL_RIESGO_EN;
  CRITERIOCAJA = o.CRITERIOCAJA;
  *Vendedor = *o.Vendedor;
  *FormaPago = *o.FormaPago;
  *CuentaBancaria = *o.CuentaBancaria;
  *CuentaBancariaPago = *o.CuentaBancariaPago;
  // The account's copy keeps its own bank; the supplier's ENTIDAD, SUCURSAL
  // and their _PAGO pair live in the banks it owns, so they come along.
  CopiarClaveBanco(*CuentaBancaria, *o.CuentaBancaria);
  CopiarClaveBanco(*CuentaBancariaPago, *o.CuentaBancariaPago);
  *Provincia = *o.Provincia;
  *Pais = *o.Pais;
  return *this;
}

void TProveedor::Limpiar() {
  PROVEEDOR_.clear();
  NOMBRE.clear();
  NIF.clear();
  DIRECCION.clear();
  POBLACION.clear();
  PROVINCIA.clear();
  CPOSTAL.clear();
  PAIS.clear();
  TLFFIJO.clear();
  TLFMOVIL.clear();
  FAX.clear();
  EMAIL.clear();
  WWW.clear();
  CEE = 'N';
  OBSERVACIONES.clear();
  TIPOIVA = 1;
  DTO = 0;
  CTACON.clear();
  TIPOOPER = "01";
  ACTIVO = 'S';
  FECHAALTA = qv::Now();
  DEBE = 0;
  HABER = 0;
  SALDO = 0;
  DIAPAGO1 = 0;
  DIAPAGO2 = 0;
  DIAPAGO3 = 0;
  RECFINANCIERO = 0;
  OBS_ESTADO.clear();
  PORRETENCION = 0;
  TIPORETENCION = 0;
  LIMITECOMPRA = 0;
  PORIMPESPECIAL = 0;
  CTACONANTICIPOS.clear();
  ANTICIPOS = 0;
  PRVVALIDADO = false;
  PATH_CARPETA_DOCUMENTACION.clear();
  INTST_CONDICIONES_.clear();
  INTST_NATURALEZA_ = 0;
  INTST_TRANSPORTE_ = 0;
  INTST_PUERTO_ = 0;
  INTST_REG_ = 0;
  CONTROL_RIESGO = 'N';
  CONTROL_RIESGO_EN = 'F';
  CRITERIOCAJA = 'N';

  Provincia->Limpiar();
  Pais->Limpiar();
  FormaPago->Limpiar();
  FormaPago->SetCodigo(0);
  Vendedor->Limpiar();
  CuentaBancaria->Limpiar();
  if (CuentaBancaria->Banco != nullptr) CuentaBancaria->Banco->Limpiar();
  CuentaBancariaPago->Limpiar();
  if (CuentaBancariaPago->Banco != nullptr) CuentaBancariaPago->Banco->Limpiar();
  CarteraPagos->Limpiar();
  LimpiarContactos();

  Actualizado = 0;
  Nuevo = 1;
  Modificado = 0;
}

void TProveedor::LeerCampos(TDataSet* dataset) {
  TDataSet& ds = *dataset;
  try {
    PROVEEDOR_ = ds.FieldByName("proveedor_").AsString();
    NOMBRE = ds.FieldByName("nombre").AsString();
    NIF = ds.FieldByName("nif").AsString();
    DIRECCION = ds.FieldByName("direccion").AsString();
    POBLACION = ds.FieldByName("poblacion").AsString();
    CPOSTAL = ds.FieldByName("cpostal").AsString();
    try {
      PROVINCIA = ds.FieldByName("provincia").AsString();
      PAIS = ds.FieldByName("pais").AsString();
      Provincia->SetCodigo(ds.FieldByName("PROVINCIA_").AsInteger());
      const int32_t pais = ds.FieldByName("PAIS_").AsInteger();
      Provincia->Pais->SetCodigo(pais);
      Pais->SetCodigo(pais);
    } catch (const qv::Exception&) {
      // Province and country are optional for a supplier row.
    }
    TLFFIJO = ds.FieldByName("tlffijo").AsString();
    TLFMOVIL = ds.FieldByName("tlfmovil").AsString();
    FAX = ds.FieldByName("fax").AsString();
    EMAIL = ds.FieldByName("email").AsString();
    WWW = ds.FieldByName("www").AsString();
    CEE = PrimeraLetra(ds.FieldByName("cee"));
    OBSERVACIONES = ds.FieldByName("observaciones").AsString();
    TIPOIVA = ds.FieldByName("tipoiva").AsInteger();
    DTO = ds.FieldByName("dto").AsDouble();
    RECFINANCIERO = ds.FieldByName("recfinanciero").AsDouble();
    CTACON = ds.FieldByName("ctacon").AsString();
    SALDO = ds.FieldByName("saldo").AsDouble();
    DEBE = ds.FieldByName("debe").AsDouble();
    HABER = ds.FieldByName("haber").AsDouble();
    TIPOOPER = ds.FieldByName("tipooper").AsString();
    FECHAALTA = ds.FieldByName("fechaalta").AsDateTime();
    ACTIVO = PrimeraLetra(ds.FieldByName("activo"));
    PRVVALIDADO = LeerSN(ds.FieldByName("PRVVALIDADO"));

    FormaPago->LeerCampos(dataset);

    DIAPAGO1 = static_cast<int16_t>(ds.FieldByName("DIAPAGO1").AsInteger());
    DIAPAGO2 = static_cast<int16_t>(ds.FieldByName("DIAPAGO2").AsInteger());
    DIAPAGO3 = static_cast<int16_t>(ds.FieldByName("DIAPAGO3").AsInteger());
    if (auto* f = ds.FindField("VENDEDOR_PRO")) Vendedor->SetVendedor(f->AsString());
    {
      auto& f = ds.FieldByName("OBS_ESTADO");
      OBS_ESTADO = f.IsNull() ? std::string() : f.AsString();
    }
    PORRETENCION = ds.FieldByName("PORRETENCION").AsDouble();
    TIPORETENCION = ds.FieldByName("TIPORETENCION").AsInteger();
    LIMITECOMPRA = ds.FieldByName("LIMITECOMPRA").AsDouble();
    {
      auto& f = ds.FieldByName("CONTROL_RIESGO");
      CONTROL_RIESGO = f.IsNull() ? 'N' : PrimeraLetra(f);
      auto& g = ds.FieldByName("CONTROL_RIESGO_EN");
      CONTROL_RIESGO_EN = g.IsNull() ? 'F' : PrimeraLetra(g);
    }
    PORIMPESPECIAL = ds.FieldByName("PORIMPESPECIAL").AsDouble();
    CTACONANTICIPOS = ds.FieldByName("CTACONANTICIPOS").AsString();
    ANTICIPOS = ds.FieldByName("ANTICIPOS").AsDouble();
    {
      const int32_t entidad = ds.FieldByName("Entidad_pago").AsInteger();
      const int32_t sucursal = ds.FieldByName("Sucursal_pago").AsInteger();
      if (TBanco* banco = CuentaBancariaPago->Banco) {
        banco->Entidad = entidad;
        banco->Sucursal = sucursal;
      }
      CuentaBancariaPago->Cuenta = ds.FieldByName("cuenta_pago").AsDouble();
    }

    CuentaBancaria->LeerCampos(dataset);
    if (CuentaBancaria->Banco != nullptr) CuentaBancaria->Banco->LeerCampos(dataset);

    if (auto* f = ds.FindField("PATH_CARPETA_DOCUMENTACION")) PATH_CARPETA_DOCUMENTACION = f->AsString();
    if (auto* f = ds.FindField("INTST_CONDICIONES_")) INTST_CONDICIONES_ = f->AsString();
    if (auto* f = ds.FindField("INTST_NATURALEZA_")) INTST_NATURALEZA_ = f->AsInteger();
    if (auto* f = ds.FindField("INTST_TRANSPORTE_")) INTST_TRANSPORTE_ = f->AsInteger();
    if (auto* f = ds.FindField("INTST_PUERTO_")) INTST_PUERTO_ = f->AsInteger();
    if (auto* f = ds.FindField("INTST_REG_")) INTST_REG_ = f->AsInteger();
    INTST_TIPO = 'I';
    if (auto* f = ds.FindField("CRITERIOCAJA")) CRITERIOCAJA = PrimeraLetra(*f);
  } catch (const qv::Exception&) {
    // The read ends at the failing column; what was read stays.
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TProveedor::GetClave() { return Variant(PROVEEDOR_); }
void TProveedor::SetClave(Variant clave) { PROVEEDOR_ = clave.ToString(); }
std::string TProveedor::GetDescripcion() { return NOMBRE; }
std::string TProveedor::GetImagen() { return {}; }

TProveedor& TProveedor::AsignarPosibleProveedor(const TPosibleProveedor& p) {
  PROVEEDOR_ = p.Codigo;
  NOMBRE = p.Nombre;
  NIF = p.Nif;
  DIRECCION = p.Direccion;
  POBLACION = p.Poblacion;
  PROVINCIA = p.NomProvincia;
  CPOSTAL = p.CPostal;
  PAIS = p.NomPais;
  TLFFIJO = p.TlfFijo;
  TLFMOVIL = p.TlfMovil;
  FAX = p.Fax;
  EMAIL = p.Email;
  OBSERVACIONES = p.Observaciones;
  *Vendedor = *p.Vendedor;
  FECHAALTA = qv::Date();
  *Provincia = p.Provincia;
  *Pais = p.Pais;
  return *this;
}

int32_t TProveedor::LimpiarContactos() { return Contactos.Clear(); }

int32_t TRefProveedor::Save(qv::db::TIBSQL* sql) {
  if (REFARTICULO_.empty() || Articulo == nullptr) return 0;
  const TArticulo& a = *Articulo;
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO REFSPROVEEDOR VALUES (:articulo_, :proveedor_, :refarticulo_, :magnitud_, "
      ":iva_, :subfamilia_, :familia_, :proveedorhabitual_)");
  sql->ParamByName("articulo_").SetString(a.Codigo);
  sql->ParamByName("proveedor_").SetString(PROVEEDOR_);
  sql->ParamByName("refarticulo_").SetString(REFARTICULO_);
  CodigoONulo(sql->ParamByName("magnitud_"), a.Magnitud != nullptr ? a.Magnitud->Codigo : "");
  auto& iva = sql->ParamByName("iva_");
  if (a.Iva != nullptr && a.Iva->Codigo > 0) {
    iva.SetInteger(a.Iva->Codigo);
  } else {
    iva.SetNull();
  }
  const TSubFamilia* sf = a.SubFamilia;
  CodigoONulo(sql->ParamByName("subfamilia_"), sf != nullptr ? sf->Codigo : "");
  CodigoONulo(sql->ParamByName("familia_"),
              sf != nullptr && sf->Familia != nullptr ? sf->Familia->Codigo : "");
  CodigoONulo(sql->ParamByName("proveedorhabitual_"),
              a.Proveedor != nullptr ? a.Proveedor->PROVEEDOR_ : "");
  return Ejecutar(sql);
}

bool TRefProveedor::Existe(qv::db::TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT * FROM REFSPROVEEDOR WHERE (articulo_ = :articulo_ AND proveedor_ = :proveedor_ AND "
      "refarticulo_= :refarticulo_);");
  query->ParamByName("articulo_").SetString(Articulo != nullptr ? Articulo->Codigo : ARTICULO_);
  query->ParamByName("proveedor_").SetString(PROVEEDOR_);
  query->ParamByName("refarticulo_").SetString(REFARTICULO_);
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

}  // namespace qv::business
