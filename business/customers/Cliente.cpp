#include "business/customers/Cliente.h"

#include "business/catalogue/Automovil.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/commercial/TarifaVenta.h"
#include "business/commercial/TarjetaFidelizacion.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Contacto.h"
#include "business/customers/DireccionEnvio.h"
#include "business/customers/GrupoCliente.h"
#include "business/documents/Documento.h"
#include "business/framework/Seguimiento.h"
#include "business/treasury/Banco.h"
#include "business/treasury/Cartera.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// Column readers that leave the field alone when the row lacks the column.
class Fila {
 public:
  explicit Fila(TDataSet* ds) : ds_(ds) {}

  qv::db::TField* Campo(const char* columna) const { return ds_->FindField(columna); }
  void Texto(const char* columna, std::string& v) const {
    if (auto* f = Campo(columna)) v = f->AsString();
  }
  void Entero(const char* columna, int32_t& v) const {
    if (auto* f = Campo(columna)) v = f->AsInteger();
  }
  void Entero16(const char* columna, int16_t& v) const {
    if (auto* f = Campo(columna)) v = static_cast<int16_t>(f->AsInteger());
  }
  void Real(const char* columna, double& v) const {
    if (auto* f = Campo(columna)) v = f->AsDouble();
  }
  void Fecha(const char* columna, qv::TDateTime& v) const {
    if (auto* f = Campo(columna)) v = f->AsDateTime();
  }
  // 'S' is true; anything else (lower case, 'N', empty, NULL) is false.
  void SN(const char* columna, bool& v) const {
    if (auto* f = Campo(columna)) v = LeerSN(*f);
  }
  // The text's first character; an empty text gives the character 0.
  void Letra(const char* columna, char& v) const {
    if (auto* f = Campo(columna)) v = PrimeraLetra(*f);
  }
  static char PrimeraLetra(const qv::db::TField& f) {
    const std::string s = f.AsString();
    return s.empty() ? '\0' : s[0];
  }

 private:
  TDataSet* ds_;
};

// Entity and branch of the bank an account hangs on.
void CopiarClaveBanco(TCuentaBancaria& destino, const TCuentaBancaria& origen) {
  if (destino.Banco == nullptr || origen.Banco == nullptr) return;
  destino.Banco->Entidad = origen.Banco->Entidad;
  destino.Banco->Sucursal = origen.Banco->Sucursal;
}

std::string SinBlancos(const std::string& s) {
  const auto ini = s.find_first_not_of(" \t\r\n");
  if (ini == std::string::npos) return {};
  const auto fin = s.find_last_not_of(" \t\r\n");
  return s.substr(ini, fin - ini + 1);
}

}  // namespace

TCliente::TCliente()
    : Provincia(std::make_unique<TProvincia>()),
      Pais(std::make_unique<TPais>()),
      Vendedor(std::make_unique<TVendedor>()),
      Ruta(std::make_unique<TRuta>()),
      CentrosAdministrativos(std::make_unique<TCentrosAdministrativos>()),
      TarifaVenta(std::make_unique<TTarifaVenta>()),
      GrupoCliente(std::make_unique<TGrupoCliente>()),
      TarjetaFidelizacion(std::make_unique<TTarjetaFidelizacion>()),
      FormaPago(std::make_unique<TFormaPago>()),
      CuentaBancaria(std::make_unique<TCuentaBancaria>()),
      BancoCuenta(std::make_unique<TBanco>()),
      CarteraCobros(std::make_unique<TCarteraCobros>()),
      CuentaBancariaCobro(std::make_unique<TCuentaBancaria>()),
      BancoCuentaCobro(std::make_unique<TBanco>()) {
  Tabla = "CLIENTE";
  CamposClave = "CLIENTE_";
  ClaveNumerica = 1;
  NombreObjeto = "Cliente";
  CodigoObjeto = "CLIEN";
  CuentaBancaria->Banco = BancoCuenta.get();
  CuentaBancariaCobro->Banco = BancoCuentaCobro.get();
  CarteraCobros->Cliente = this;
  Pais->Limpiar();
}

TCliente::~TCliente() {
  LimpiarObservaciones();
  LimpiarDireccionesEnvio();
  LimpiarContactos();
  LimpiarSubcuentas();
  LimpiarAutomoviles();
  LiberarDocumentos();
  Vendedor.reset();
  Ruta.reset();
  CentrosAdministrativos.reset();
  TarifaVenta.reset();
  GrupoCliente.reset();
  TarjetaFidelizacion.reset();
  FormaPago.reset();
  if (CuentaBancaria) CuentaBancaria->Banco = nullptr;
  BancoCuenta.reset();
  CuentaBancaria.reset();
  CarteraCobros.reset();
  if (CuentaBancariaCobro) CuentaBancariaCobro->Banco = nullptr;
  BancoCuentaCobro.reset();
  CuentaBancariaCobro.reset();
}

TCliente& TCliente::operator=(const TCliente& o) {
  if (this == &o) return *this;
  CLIENTE_ = o.CLIENTE_;
  FECHAALTA = o.FECHAALTA;
  NIF = o.NIF;
  NOMBRE = o.NOMBRE;
  APELLIDO2 = o.APELLIDO2;
  APELLIDO1 = o.APELLIDO1;
  DIRECCION = o.DIRECCION;
  POBLACION = o.POBLACION;
  PROVINCIA = o.PROVINCIA;
  PAIS = o.PAIS;
  EMAIL = o.EMAIL;
  WWW = o.WWW;
  NOMCOMERCIAL = o.NOMCOMERCIAL;
  CPOSTAL = o.CPOSTAL;
  DTO = o.DTO;
  SALDO = o.SALDO;
  TARIFA = o.TARIFA;
  TLFFIJO = o.TLFFIJO;
  TLFMOVIL = o.TLFMOVIL;
  FAX = o.FAX;
  FECHAULTFACTURA = o.FECHAULTFACTURA;
  OBSERVACIONES = o.OBSERVACIONES;
  ACTIVO = o.ACTIVO;
  CEE = o.CEE;
  TIPOOPER = o.TIPOOPER;
  IMPRIESGO = o.IMPRIESGO;
  CTACONTABLE = o.CTACONTABLE;
  CONRECARGO = o.CONRECARGO;
  EXENTOIVA = o.EXENTOIVA;
  DEBE = o.DEBE;
  HABER = o.HABER;
  DIAPAGO1 = o.DIAPAGO1;
  DIAPAGO2 = o.DIAPAGO2;
  DIAPAGO3 = o.DIAPAGO3;
  RECFINANCIERO = o.RECFINANCIERO;
  OBS_ESTADO = o.OBS_ESTADO;
  NCOPIASDOCS = o.NCOPIASDOCS;
  PORRETENCION = o.PORRETENCION;
  CLIVALIDADO = o.CLIVALIDADO;
  INCREMENTO = o.INCREMENTO;
  EAN13 = o.EAN13;
  CTACONANTICIPOS = o.CTACONANTICIPOS;
  ANTICIPOS = o.ANTICIPOS;
  EFACTURABLE = o.EFACTURABLE;
  TIPOEFACTURA = o.TIPOEFACTURA;
  FECHA_NAC = o.FECHA_NAC;
  AVISO_CUMPLE = o.AVISO_CUMPLE;
  AGRUPAR_SCTA = o.AGRUPAR_SCTA;
  ROMPER_ALB = o.ROMPER_ALB;
  PATH_CARPETA_DOCUMENTACION = o.PATH_CARPETA_DOCUMENTACION;
  TIPOCLIENTE_HEINEKEN = o.TIPOCLIENTE_HEINEKEN;
  TIPOESTABLECIMIENTO_HEINEKEN = o.TIPOESTABLECIMIENTO_HEINEKEN;
  CODIGO_HEINEKEN = o.CODIGO_HEINEKEN;
  DTO_MAT = o.DTO_MAT;
  DTO_MO = o.DTO_MO;
  DTO_MAQ = o.DTO_MAQ;
  DTO_ITEMS = o.DTO_ITEMS;
  CODIGO_ESTRELLAGALICIA = o.CODIGO_ESTRELLAGALICIA;
  TIPOCLIENTE_ESTRELLAGALICIA = o.TIPOCLIENTE_ESTRELLAGALICIA;
  CATEGORIA_ESTRELLAGALICIA = o.CATEGORIA_ESTRELLAGALICIA;
  CODIGO_CLAS = o.CODIGO_CLAS;
  TIMEUPDATE = o.TIMEUPDATE;
  SINCRONIZADO = o.SINCRONIZADO;
  *Provincia = *o.Provincia;
  *Pais = *o.Pais;
  INTST_CONDICIONES_ = o.INTST_CONDICIONES_;
  INTST_NATURALEZA_ = o.INTST_NATURALEZA_;
  INTST_TRANSPORTE_ = o.INTST_TRANSPORTE_;
  INTST_PUERTO_ = o.INTST_PUERTO_;
  INTST_REG_ = o.INTST_REG_;
  INTST_TIPO = o.INTST_TIPO;
  CONTROL_RIESGO = o.CONTROL_RIESGO;
  CONTROL_RIESGO_EN = o.CONTROL_RIESGO_EN;
  TARIFA_REP = o.TARIFA_REP;
  ROMPER_POR_ORDEN = o.ROMPER_POR_ORDEN;
  ORDENRUTA = o.ORDENRUTA;
  AGRUPAR_POR_MATRICULA = o.AGRUPAR_POR_MATRICULA;
  LONGITUD = o.LONGITUD;
  LATITUD = o.LATITUD;
  ENVIO_DOCS_EMAIL = o.ENVIO_DOCS_EMAIL;
  LOPD_FIRMADO = o.LOPD_FIRMADO;
  LOPD_FECFIRMA = o.LOPD_FECFIRMA;
  SEXO = o.SEXO;
  ENVIO_FELICITACIONES = o.ENVIO_FELICITACIONES;
  ENVIO_PROMOCIONES = o.ENVIO_PROMOCIONES;
  ENVIO_RECORDCITAS = o.ENVIO_RECORDCITAS;

  *GrupoCliente = *o.GrupoCliente;
  *Vendedor = *o.Vendedor;
  *TarifaVenta = *o.TarifaVenta;
  *TarjetaFidelizacion = *o.TarjetaFidelizacion;
  *FormaPago = *o.FormaPago;
  *CuentaBancaria = *o.CuentaBancaria;
  *CuentaBancariaCobro = *o.CuentaBancariaCobro;
  // The account's copy keeps its own bank; the entity and branch the
  // customer stands for (ENTIDAD, SUCURSAL and their _COBRO pair) live in the
  // banks this customer owns, so they come along, or the copied account
  // number would hang on another bank.
  CopiarClaveBanco(*CuentaBancaria, *o.CuentaBancaria);
  CopiarClaveBanco(*CuentaBancariaCobro, *o.CuentaBancariaCobro);
  *Ruta = *o.Ruta;
  *CentrosAdministrativos = *o.CentrosAdministrativos;

  LimpiarDireccionesEnvio();
  for (const TDireccionEnvio* d : o.DireccionesEnvio) {
    auto* copia = new TDireccionEnvio();
    DireccionesEnvio.Add(copia);
    *copia = *d;
    copia->Cliente = this;
  }
  LimpiarSubcuentas();
  for (const TSubcuenta* s : o.Subcuentas) {
    auto* copia = new TSubcuenta();
    Subcuentas.Add(copia);
    *copia = *s;
    copia->Cliente->SetCliente(s->Cliente->CLIENTE_);
  }
  LimpiarAutomoviles();
  for (const TAutomovil* a : o.Automoviles) {
    auto* copia = new TAutomovil();
    Automoviles.Add(copia);
    *copia = *a;
  }
  SubcuentasCargadas = o.SubcuentasCargadas;
  AutomovilesCargados = o.AutomovilesCargados;
  return *this;
}

void TCliente::Limpiar() {
  SINCRONIZADO = false;
  TIMEUPDATE = qv::Now();
  CLIENTE_ = 0;
  FECHAALTA = qv::Now();
  NIF.clear();
  NOMBRE.clear();
  APELLIDO2.clear();
  APELLIDO1.clear();
  DIRECCION.clear();
  POBLACION.clear();
  PROVINCIA.clear();
  PAIS.clear();
  EMAIL.clear();
  WWW.clear();
  NOMCOMERCIAL.clear();
  CPOSTAL.clear();
  DTO = 0;
  SALDO = 0;
  TARIFA = "1";
  TLFFIJO.clear();
  TLFMOVIL.clear();
  FAX.clear();
  FECHAULTFACTURA = 0;
  OBSERVACIONES.clear();
  ACTIVO = 'S';
  CEE = 'N';
  TIPOOPER = "01";
  IMPRIESGO = 0;
  CTACONTABLE.clear();
  CONRECARGO = false;
  EXENTOIVA = false;
  DEBE = 0;
  HABER = 0;
  DIAPAGO1 = 0;
  DIAPAGO2 = 0;
  DIAPAGO3 = 0;
  RECFINANCIERO = 0;
  OBS_ESTADO.clear();
  NCOPIASDOCS = 1;
  PORRETENCION = 0;
  CLIVALIDADO = false;
  INCREMENTO = 0;
  EAN13.clear();
  CTACONANTICIPOS.clear();
  ANTICIPOS = 0;
  EFACTURABLE = false;
  TIPOEFACTURA = 0;
  FECHA_NAC = 0;
  AVISO_CUMPLE = false;
  AGRUPAR_SCTA = false;
  ROMPER_ALB = false;
  PATH_CARPETA_DOCUMENTACION.clear();
  TIPOCLIENTE_HEINEKEN.clear();
  TIPOESTABLECIMIENTO_HEINEKEN.clear();
  CODIGO_HEINEKEN.clear();
  DTO_MAT = 0;
  DTO_MO = 0;
  DTO_MAQ = 0;
  DTO_ITEMS = 0;
  CODIGO_ESTRELLAGALICIA.clear();
  TIPOCLIENTE_ESTRELLAGALICIA.clear();
  CATEGORIA_ESTRELLAGALICIA.clear();
  CODIGO_CLAS.clear();
  INTST_CONDICIONES_.clear();
  INTST_NATURALEZA_ = 0;
  INTST_TRANSPORTE_ = 0;
  INTST_PUERTO_ = 0;
  INTST_REG_ = 0;
  CONTROL_RIESGO = 'N';
  CONTROL_RIESGO_EN = 'F';
  TARIFA_REP = 1;
  ROMPER_POR_ORDEN = false;
  ORDENRUTA.clear();
  AGRUPAR_POR_MATRICULA = false;
  LONGITUD = 0;
  LATITUD = 0;
  ENVIO_DOCS_EMAIL = false;
  LOPD_FIRMADO = false;
  LOPD_FECFIRMA = 0;
  SEXO.clear();
  ENVIO_FELICITACIONES = true;
  ENVIO_PROMOCIONES = false;
  ENVIO_RECORDCITAS = true;
  ULT_FELICITACION = 0;

  Provincia->Limpiar();
  Pais->Limpiar();
  GrupoCliente->Limpiar();

  LimpiarObservaciones();
  LimpiarDireccionesEnvio();
  LimpiarContactos();
  LimpiarSubcuentas();

  FormaPago->Limpiar();
  FormaPago->SetCodigo(0);
  Vendedor->Limpiar();
  Ruta->Limpiar();
  CuentaBancaria->Limpiar();
  if (CuentaBancaria->Banco != nullptr) CuentaBancaria->Banco->Limpiar();

  try {
    CarteraCobros->Limpiar();
  } catch (const qv::Exception& e) {
    qv::ReportError("", e.what());
  }

  TarifaVenta->Limpiar();
  LimpiarAutomoviles();
  CentrosAdministrativos->Limpiar();
  CuentaBancariaCobro->Limpiar();
  if (CuentaBancariaCobro->Banco != nullptr) CuentaBancariaCobro->Banco->Limpiar();
  TarjetaFidelizacion->Limpiar();

  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TCliente::LeerCampos(TDataSet* dataset) {
  const Fila r(dataset);
  try {
    r.Entero("CLIENTE_", CLIENTE_);
    r.Texto("NIF", NIF);
    r.Texto("NOMBRE", NOMBRE);
    r.Texto("APELLIDO1", APELLIDO1);
    r.Texto("APELLIDO2", APELLIDO2);
    r.Texto("DIRECCION", DIRECCION);
    r.Texto("POBLACION", POBLACION);
    r.Texto("CPOSTAL", CPOSTAL);
    r.Texto("PROVINCIA", PROVINCIA);
    r.Texto("PAIS", PAIS);
    if (auto* f = r.Campo("PROVINCIA_")) Provincia->SetCodigo(f->AsInteger());
    if (auto* f = r.Campo("PAIS_")) {
      const int32_t pais = f->AsInteger();
      Provincia->Pais->SetCodigo(pais);
      Pais->SetCodigo(pais);
    }
    r.Texto("EMAIL", EMAIL);
    r.SN("CONRECARGO", CONRECARGO);
    r.SN("EXENTOIVA", EXENTOIVA);
    r.Fecha("FECHAALTA", FECHAALTA);
    r.Real("DTO", DTO);
    r.Real("SALDO", SALDO);
    r.Real("DEBE", DEBE);
    r.Real("HABER", HABER);
    r.Texto("WWW", WWW);
    r.Texto("NOMCOMERCIAL", NOMCOMERCIAL);
    r.Texto("TARIFA", TARIFA);
    r.Texto("TLFFIJO", TLFFIJO);
    r.Texto("TLFMOVIL", TLFMOVIL);
    r.Texto("FAX", FAX);
    r.Fecha("FECHAULTFACTURA", FECHAULTFACTURA);

    GrupoCliente->LeerCampos(dataset);

    r.Letra("ACTIVO", ACTIVO);
    r.Texto("OBS_ESTADO", OBS_ESTADO);
    r.Letra("CEE", CEE);
    if (auto* f = r.Campo("TIPOOPER")) TIPOOPER = SinBlancos(f->AsString());
    r.Real("IMPRIESGO", IMPRIESGO);

    if (auto* f = r.Campo("CONTROL_RIESGO")) {
      if (f->IsNull()) {
        CONTROL_RIESGO = 'N';
        CONTROL_RIESGO_EN = 'F';
      } else {
        CONTROL_RIESGO = Fila::PrimeraLetra(*f);
        r.Letra("CONTROL_RIESGO_EN", CONTROL_RIESGO_EN);
      }
    }

    r.Texto("OBSERVACIONES", OBSERVACIONES);
    r.Texto("CTACONTABLE", CTACONTABLE);
    r.Real("RECFINANCIERO", RECFINANCIERO);
    if (auto* f = r.Campo("NCOPIASDOCS")) NCOPIASDOCS = static_cast<uint16_t>(f->AsInteger());
    r.Entero16("DIAPAGO1", DIAPAGO1);
    r.Entero16("DIAPAGO2", DIAPAGO2);
    r.Entero16("DIAPAGO3", DIAPAGO3);
    r.SN("CLIVALIDADO", CLIVALIDADO);
    r.Texto("ORDENRUTA", ORDENRUTA);

    if (auto* f = r.Campo("VENDEDOR_CLI")) Vendedor->SetVendedor(f->AsString());
    if (auto* f = r.Campo("TABLA_DTOS")) TarifaVenta->SetCodigo(f->AsInteger());

    r.Real("PORRETENCION", PORRETENCION);
    r.Real("INCREMENTO", INCREMENTO);
    r.Texto("EAN13", EAN13);

    CuentaBancaria->LeerCampos(dataset);
    if (CuentaBancaria->Banco != nullptr) CuentaBancaria->Banco->LeerCampos(dataset);
    FormaPago->LeerCampos(dataset);
    Ruta->LeerCampos(dataset);

    r.Texto("CTACONANTICIPOS", CTACONANTICIPOS);
    r.Real("ANTICIPOS", ANTICIPOS);
    r.SN("EFACTURABLE", EFACTURABLE);
    r.Entero("TIPOEFACTURA", TIPOEFACTURA);
    r.SN("AGRUPAR_SCTA", AGRUPAR_SCTA);
    r.SN("ROMPER_ALB", ROMPER_ALB);

    r.Texto("TIPOCLIENTE_HEINEKEN", TIPOCLIENTE_HEINEKEN);
    r.Texto("TIPOESTABLECIMIENTO_HEINEKEN", TIPOESTABLECIMIENTO_HEINEKEN);
    r.Texto("CODIGO_HEINEKEN", CODIGO_HEINEKEN);
    r.Texto("CODIGO_ESTRELLAGALICIA", CODIGO_ESTRELLAGALICIA);
    r.Texto("TIPOCLIENTE_ESTRELLAGALICIA", TIPOCLIENTE_ESTRELLAGALICIA);
    r.Texto("CATEGORIA_ESTRELLAGALICIA", CATEGORIA_ESTRELLAGALICIA);
    r.Texto("CODIGO_CLAS", CODIGO_CLAS);

    r.SN("SINCRONIZADO", SINCRONIZADO);
    r.Fecha("TIMEUPDATE", TIMEUPDATE);
    r.Fecha("FECHA_NAC", FECHA_NAC);
    r.SN("AVISO_CUMPLE", AVISO_CUMPLE);
    r.Texto("PATH_CARPETA_DOCUMENTACION", PATH_CARPETA_DOCUMENTACION);
    r.Fecha("ULT_FELICITACION", ULT_FELICITACION);

    r.Real("DTO_MAT", DTO_MAT);
    r.Real("DTO_MO", DTO_MO);
    r.Real("DTO_MAQ", DTO_MAQ);
    r.Real("DTO_ITEMS", DTO_ITEMS);
    r.Entero("TARIFA_REP", TARIFA_REP);
    r.SN("ROMPER_POR_ORDEN", ROMPER_POR_ORDEN);
    r.SN("AGRUPAR_POR_MATRICULA", AGRUPAR_POR_MATRICULA);

    r.Texto("INTST_CONDICIONES_", INTST_CONDICIONES_);
    r.Entero("INTST_NATURALEZA_", INTST_NATURALEZA_);
    r.Entero("INTST_TRANSPORTE_", INTST_TRANSPORTE_);
    r.Entero("INTST_PUERTO_", INTST_PUERTO_);
    r.Entero("INTST_REG_", INTST_REG_);
    INTST_TIPO = 'E';

    r.Real("LONGITUD", LONGITUD);
    r.Real("LATITUD", LATITUD);

    r.Texto("OC_CODIGO", CentrosAdministrativos->OC_CODIGO);
    r.Texto("OG_CODIGO", CentrosAdministrativos->OG_CODIGO);
    r.Texto("UT_CODIGO", CentrosAdministrativos->UT_CODIGO);
    CentrosAdministrativos->LeerCampos(dataset);

    if (TBanco* banco = CuentaBancariaCobro->Banco) {
      r.Entero("ENTIDAD_COBRO", banco->Entidad);
      r.Entero("SUCURSAL_COBRO", banco->Sucursal);
    }
    r.Real("CUENTA_COBRO", CuentaBancariaCobro->Cuenta);

    r.SN("ENVIO_DOCS_EMAIL", ENVIO_DOCS_EMAIL);
    if (auto* f = r.Campo("LOPD_FIRMADO")) LOPD_FIRMADO = f->AsInteger() > 0;
    r.Fecha("LOPD_FECFIRMA", LOPD_FECFIRMA);

    TarjetaFidelizacion->LeerCampos(dataset);
    TarjetaFidelizacion->Cliente = this;

    r.Texto("SEXO", SEXO);
    r.SN("ENVIO_FELICITACIONES", ENVIO_FELICITACIONES);
    r.SN("ENVIO_PROMOCIONES", ENVIO_PROMOCIONES);
    r.SN("ENVIO_RECORDCITAS", ENVIO_RECORDCITAS);
  } catch (const qv::Exception&) {
    // The read stops at the failing field: what was read stays and the
    // flags do not claim a read.
    return;
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TCliente::GetClave() { return Variant(CLIENTE_); }
void TCliente::SetClave(Variant clave) { CLIENTE_ = clave.ToInt(); }
std::string TCliente::GetDescripcion() { return NOMBRE; }
std::string TCliente::GetImagen() { return {}; }

TCliente& TCliente::AsignarPosibleCliente(const TPosibleCliente& p) {
  NIF = p.Nif;
  NOMBRE = p.Nombre;
  DIRECCION = p.Direccion;
  POBLACION = p.Poblacion;
  PROVINCIA = p.NomProvincia;
  PAIS = p.NomPais;
  EMAIL = p.Email;
  NOMCOMERCIAL = p.NomComercial;
  CPOSTAL = p.CPostal;
  TLFFIJO = p.TlfFijo;
  TLFMOVIL = p.TlfMovil;
  FAX = p.Fax;
  OBSERVACIONES = p.Observaciones;
  *Vendedor = *p.Vendedor;
  FECHAALTA = qv::Date();
  *Provincia = p.Provincia;
  *Pais = p.Pais;
  return *this;
}

void TCliente::LimpiarObservaciones() { Observaciones.Clear(); }
void TCliente::LimpiarDireccionesEnvio() { DireccionesEnvio.Clear(); }
void TCliente::LimpiarContactos() { Contactos.Clear(); }

void TCliente::LimpiarSubcuentas() {
  Subcuentas.Clear();
  SubcuentasCargadas = false;
}

void TCliente::LimpiarAutomoviles() {
  Automoviles.Clear();
  AutomovilesCargados = false;
}

void TCliente::LiberarDocumentos() { Documentos.Clear(); }

}  // namespace qv::business
