/*
 * Keeps a customer and its dependent rows in step with the database. Consulta reads one joined row
 * through LeerFila, then reuses the same query for the units, the geography and the lists of
 * addresses, contacts and notes, so whatever it needs from the first row must be taken before.
 * Save inserts the customer and its notes; Update rewrites the row and replaces the dependent rows
 * by deleting and inserting them. Sub-accounts and vehicles take part only while their loaded
 * flags are set. Both writes share EnlazarParametros, which has to agree with the two SQL texts.
 * The customer owns its accounts and their banks separately, joined by plain pointers.
 */
#include "business/customers/Cliente.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "business/catalogue/Automovil.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/commercial/TarifaVenta.h"
#include "business/commercial/TarjetaFidelizacion.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Contacto.h"
#include "business/customers/DireccionEnvio.h"
#include "business/customers/GrupoCliente.h"
#include "business/documents/Documento.h"
#include "business/framework/Seguimiento.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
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
  // Keeps a plain pointer to the dataset, so it must not outlive it; LeerFila makes one on the
  // stack for a single row.
  explicit Fila(TDataSet* ds) : ds_(ds) {}

  // Gives null for a column that is not in the row, which every reader below takes as "leave the
  // member alone". This lets rows from narrower selects be read with the same code.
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
  // Shared by Letra and by the CONTROL_RIESGO branch of LeerFila, which has to test for NULL
  // before taking the character.
  static char PrimeraLetra(const qv::db::TField& f) {
    const std::string s = f.AsString();
    return s.empty() ? '\0' : s[0];
  }

 private:
  TDataSet* ds_;
};

// Entity and branch of the bank an account hangs on.
void CopiarClaveBanco(TCuentaBancaria& destino, const TCuentaBancaria& origen) {
  // Without a bank on both sides there is nothing to copy from or to, and the target keeps what it
  // has.
  if (destino.Banco == nullptr || origen.Banco == nullptr) return;
  destino.Banco->Entidad = origen.Banco->Entidad;
  destino.Banco->Sucursal = origen.Banco->Sucursal;
}

// Strips blanks, tabs and line ends from both ends and leaves inner ones. For " 01 " the first
// kept position is 1 and the last is 2, so two characters, "01", are returned. A text of blanks
// alone gives an empty one, and the early return keeps npos out of the subtraction below.
std::string SinBlancos(const std::string& s) {
  const auto ini = s.find_first_not_of(" \t\r\n");
  if (ini == std::string::npos) return {};
  const auto fin = s.find_last_not_of(" \t\r\n");
  return s.substr(ini, fin - ini + 1);
}

}  // namespace

// Creates every owned object up front, so the rest of the class uses them without null checks. The
// Banco pointers inside the accounts are the exception and are tested at each use.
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
  // The accounts only borrow their banks; BancoCuenta and BancoCuentaCobro are the owners. Code
  // that reads or writes the entity and branch reaches them through these pointers.
  CuentaBancaria->Banco = BancoCuenta.get();
  CuentaBancariaCobro->Banco = BancoCuentaCobro.get();
  CarteraCobros->Cliente = this;
  Pais->Limpiar();
}

// The lists go first, while the customer that their elements point back to is still whole. The
// explicit resets fix the order of the rest instead of leaving it to the order of the member
// declarations.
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
  // The account is cut off from its bank before the bank is freed, so at no moment does it hold a
  // pointer to a deleted object. The collection account below gets the same treatment.
  if (CuentaBancaria) CuentaBancaria->Banco = nullptr;
  BancoCuenta.reset();
  CuentaBancaria.reset();
  CarteraCobros.reset();
  if (CuentaBancariaCobro) CuentaBancariaCobro->Banco = nullptr;
  BancoCuentaCobro.reset();
  CuentaBancariaCobro.reset();
}

// Copies the fields, the owned reference objects by value, and three lists by making new elements.
// Observaciones, Contactos and Documentos are not assigned, nor are the flags Nuevo, Modificado
// and Actualizado. The object's own sub-objects stay in place, so its internal pointers remain
// valid.
TCliente& TCliente::operator=(const TCliente& o) {
  // Needed for more than speed: the lists are emptied below before the source's are read, so
  // assigning an object to itself would lose them.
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
  // Has to follow the assignment of the account, like the line above, because it completes that
  // copy with the bank's key.
  CopiarClaveBanco(*CuentaBancariaCobro, *o.CuentaBancariaCobro);
  *Ruta = *o.Ruta;
  *CentrosAdministrativos = *o.CentrosAdministrativos;

  // The old elements are dropped before the copies go in, so the list ends with exactly the
  // source's addresses in the source's order.
  LimpiarDireccionesEnvio();
  for (const TDireccionEnvio* d : o.DireccionesEnvio) {
    auto* copia = new TDireccionEnvio();
    // The list receives the element before it is filled, so an exception in the assignment does
    // not leave it without an owner. The two loops below do the same.
    DireccionesEnvio.Add(copia);
    *copia = *d;
    // Set after the assignment, so that the copy points to this customer whatever the assignment
    // brought from the source.
    copia->Cliente = this;
  }
  LimpiarSubcuentas();
  for (const TSubcuenta* s : o.Subcuentas) {
    auto* copia = new TSubcuenta();
    Subcuentas.Add(copia);
    *copia = *s;
    // A sub-account reaches its customer through an object of its own, so it is given the code
    // instead of a pointer to this one.
    copia->Cliente->SetCliente(s->Cliente->CLIENTE_);
  }
  LimpiarAutomoviles();
  for (const TAutomovil* a : o.Automoviles) {
    auto* copia = new TAutomovil();
    Automoviles.Add(copia);
    *copia = *a;
  }
  // Copied after the clearing methods have set both flags to false. The copy thus keeps the
  // source's distinction between a list that is empty because it was loaded so and one that was
  // not loaded, which Update depends on.
  SubcuentasCargadas = o.SubcuentasCargadas;
  AutomovilesCargados = o.AutomovilesCargados;
  return *this;
}

// Brings the object to the state of a new customer. Not everything becomes empty or zero: it is
// active, has tariff "1", operation type "01" and one document copy, and accepts greetings and
// appointment reminders but not promotions.
void TCliente::Limpiar() {
  SINCRONIZADO = false;
  TIMEUPDATE = qv::Now();
  CLIENTE_ = 0;
  // A cleared customer already has a creation date, so Save fills one in only when it was set to 0
  // afterwards.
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
  // The same pair that LeerFila uses when the stored CONTROL_RIESGO is NULL; keep the two places
  // equal.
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
  // Sets the code explicitly after the clearing, since 0 is the value that both the insert and the
  // update write as NULL.
  FormaPago->SetCodigo(0);
  Vendedor->Limpiar();
  Ruta->Limpiar();
  CuentaBancaria->Limpiar();
  // The bank is a separate object, so its key is cleared here as well; otherwise the old entity
  // and branch would be written with the next customer.
  if (CuentaBancaria->Banco != nullptr) CuentaBancaria->Banco->Limpiar();

  // A failure here is reported and swallowed so that the remaining objects and the flags below are
  // still reset; without this the object would be left half cleared.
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

// Drops the result of LeerFila, so a failed read does not show here. A caller that has to know
// must use LeerFila and test for 1.
void TCliente::LeerCampos(TDataSet* dataset) { LeerFila(dataset); }

// Fills the object from the current row and gives 1, or 0 when a field raised a qv::Exception.
// Columns missing from the row leave their members alone, so values of an earlier customer stay
// unless Limpiar ran first. The dependent lists are not read here; Consulta loads addresses,
// contacts and notes after it.
int32_t TCliente::LeerFila(TDataSet* dataset) {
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
    // One column feeds two objects: the customer's country and the country of its province, which
    // must not differ after a read.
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

    // Group, account, bank, payment terms, route and loyalty card all read from this same row,
    // which is why the query in Consulta joins their tables.
    GrupoCliente->LeerCampos(dataset);

    r.Letra("ACTIVO", ACTIVO);
    r.Texto("OBS_ESTADO", OBS_ESTADO);
    r.Letra("CEE", CEE);
    // Trimmed so that the code compares equal to "01" and the like even when the column pads it
    // with blanks.
    if (auto* f = r.Campo("TIPOOPER")) TIPOOPER = SinBlancos(f->AsString());
    r.Real("IMPRIESGO", IMPRIESGO);

    // A NULL resets both letters to their defaults, and CONTROL_RIESGO_EN is then not read at all.
    // For any other value the second letter is taken from its own column, if the row has it.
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
    // The bank takes its columns from the same row as the account, through the borrowed pointer,
    // and is skipped when the account has none.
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
    // Fixed, not read: both SQL texts also write the literal 'E' for this column.
    INTST_TIPO = 'E';

    r.Real("LONGITUD", LONGITUD);
    r.Real("LATITUD", LATITUD);

    r.Texto("OC_CODIGO", CentrosAdministrativos->OC_CODIGO);
    r.Texto("OG_CODIGO", CentrosAdministrativos->OG_CODIGO);
    r.Texto("UT_CODIGO", CentrosAdministrativos->UT_CODIGO);
    // Reads the remaining columns of the units when the row has them. The customer row supplies
    // the three codes, which Consulta then uses as the key for loading the full row.
    CentrosAdministrativos->LeerCampos(dataset);

    // The collection account has no join of its own; its entity, branch and number come from three
    // columns of the customer row.
    if (TBanco* banco = CuentaBancariaCobro->Banco) {
      r.Entero("ENTIDAD_COBRO", banco->Entidad);
      r.Entero("SUCURSAL_COBRO", banco->Sucursal);
    }
    r.Real("CUENTA_COBRO", CuentaBancariaCobro->Cuenta);

    r.SN("ENVIO_DOCS_EMAIL", ENVIO_DOCS_EMAIL);
    // Stored as a number and not as 'S' or 'N' like the other switches: anything above 0 is true.
    // EnlazarParametros writes 1 or NULL.
    if (auto* f = r.Campo("LOPD_FIRMADO")) LOPD_FIRMADO = f->AsInteger() > 0;
    r.Fecha("LOPD_FECFIRMA", LOPD_FECFIRMA);

    TarjetaFidelizacion->LeerCampos(dataset);
    // Repeated after each read so that the card points to the customer that holds it.
    TarjetaFidelizacion->Cliente = this;

    r.Texto("SEXO", SEXO);
    r.SN("ENVIO_FELICITACIONES", ENVIO_FELICITACIONES);
    r.SN("ENVIO_PROMOCIONES", ENVIO_PROMOCIONES);
    r.SN("ENVIO_RECORDCITAS", ENVIO_RECORDCITAS);
  } catch (const qv::Exception&) {
    // The read stops at the failing field: what was read stays and the
    // flags do not claim a read.
    return 0;
  }
  // Reached only when every field was read, so Actualizado at 1 means a complete read.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return 1;
}

// The key is the integer code, in line with ClaveNumerica being 1 in the constructor.
Variant TCliente::GetClave() { return Variant(CLIENTE_); }
void TCliente::SetClave(Variant clave) { CLIENTE_ = clave.ToInt(); }
std::string TCliente::GetDescripcion() { return NOMBRE; }
std::string TCliente::GetImagen() { return {}; }

// Takes over a prospect's identity, address, telephones, notes text, seller and geography.
// CLIENTE_ and the commercial settings are left as they are, so the caller chooses the code and
// clears the object first if older values must not show through.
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
  // The day without a time, whereas Limpiar and Save use the current moment.
  FECHAALTA = qv::Date();
  *Provincia = p.Provincia;
  *Pais = p.Pais;
  return *this;
}

void TCliente::LimpiarObservaciones() { Observaciones.Clear(); }
void TCliente::LimpiarDireccionesEnvio() { DireccionesEnvio.Clear(); }
void TCliente::LimpiarContactos() { Contactos.Clear(); }

// Emptying the list also withdraws the loaded flag. Were it left true, the next Update would
// delete the stored sub-accounts and have none to insert.
void TCliente::LimpiarSubcuentas() {
  Subcuentas.Clear();
  SubcuentasCargadas = false;
}

// Clears the flag for the same reason as LimpiarSubcuentas, here for the AUTOMOVIL rows.
void TCliente::LimpiarAutomoviles() {
  Automoviles.Clear();
  AutomovilesCargados = false;
}

void TCliente::LiberarDocumentos() { Documentos.Clear(); }

// ---- loads, writes and dependent rows ----

namespace {

// Replaces the whole text of a statement with the given pieces. It clears first, so nothing
// remains of the statement that ran before on the same object.
void PonerSQL(qv::db::TSQLText& sql, std::initializer_list<const char*> lineas) {
  sql.Clear();
  for (const char* l : lineas) sql.Add(l);
}

// The reverse of Fila::PrimeraLetra: character 0 becomes an empty text, so a column read as empty
// is written back as empty and not as a text holding a zero character.
std::string Letra(char c) { return c == '\0' ? std::string() : std::string(1, c); }

// What is written back are the names held by an address's or contact's
// province and country objects, and an element read row by row (LeerCampos)
// holds only their codes: a missing name is looked up by code (falling back
// on the text stored with the element), so a stored name is never blanked.
// Names already held stay. The lookups run on a query of the statement's
// own database and transaction.
template <typename T>
void CompletarNombres(TIBSQL* sql, const TObjectList<T>& lista) {
  // Created at the first element that lacks a name; a list with all its names runs no lookup.
  std::unique_ptr<TIBQuery> consulta;
  for (T* e : lista) {
    // Copies, not references, because CargarNombres may replace both names when only one is
    // missing. An element with a province name but no country gets the country looked up and its
    // province name put back.
    const std::string provincia = e->Provincia->Nombre;
    const std::string pais = e->Pais->Nombre;
    if (!provincia.empty() && !pais.empty()) continue;
    if (!consulta) consulta = std::make_unique<TIBQuery>(sql->Database(), sql->Transaction());
    e->CargarNombres(consulta.get());
    if (!provincia.empty()) e->Provincia->Nombre = provincia;
    if (!pais.empty()) e->Pais->Nombre = pais;
  }
}

// Binds the one `cliente_` parameter of a delete and runs it.
int32_t BorrarDelCliente(TIBSQL* sql, const char* texto, int32_t cliente) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(texto);
  sql->ParamByName("cliente_").SetInteger(cliente);
  Ejecutar(sql);
  return 0;
}

// Runs one row of a list insert; the statement is closed once, after the
// last row.
void EjecutarFila(TIBSQL* sql) {
  // The statement is prepared for the first row and then run again for the later ones with new
  // parameter values. The callers must therefore not change its text inside their loops.
  if (!sql->Prepared()) sql->Prepare();
  sql->ExecQuery();
}

}  // namespace

// Loads the customer whose code is in CLIENTE_ and gives the number of rows found. Without a row
// the object keeps its contents. All joins are outer ones, so a customer without payment terms,
// route, account, group or card type is still found.
int32_t TCliente::Consulta(TIBQuery* query) {
  query->Close();
  PonerSQL(query->SQL(),
           {"SELECT C.*, FP.*, RT.*, CB.*, B.*, GC.*, FTT.* ", "FROM CLIENTE C ",
            "LEFT OUTER JOIN FORMAPAGO FP ON C.FORMAPAGO_=FP.FORMAPAGO_ ",
            "LEFT OUTER JOIN RUTA RT ON C.RUTA_=RT.RUTA_ ",
            "LEFT OUTER JOIN CUENTABANCARIA CB ON C.CUENTA_=CB.CUENTA_ AND C.ENTIDAD=CB.ENTIDAD AND "
            "C.SUCURSAL=CB.SUCURSAL ",
            "LEFT OUTER JOIN BANCO B ON CB.ENTIDAD=B.ENTIDAD AND CB.SUCURSAL=B.SUCURSAL ",
            "LEFT OUTER JOIN GRUPO_CLIENTE GC ON GC.GRUPO_CLIENTE_=C.GRUPO",
            "LEFT OUTER JOIN FIDE_TIPO_TARJETA FTT ON FTT.FIDE_TT_TIPO_=C.TFIDE_TIPO_",
            "WHERE C.cliente_ = :cliente_"});
  query->ParamByName("cliente_").SetInteger(CLIENTE_);
  // Kept in a variable because the query is reused below and could no longer give the customer's
  // count.
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    // Must come before any of the loads below, since they replace the result set that holds the
    // customer row.
    LeerCampos(query);
    CentrosAdministrativos->Consulta(query);
    // A code without a row keeps what the customer row holds (its code and
    // its text), so that an update writes the geography back unchanged
    // instead of the loads' defaults.
    const int32_t codigoProvincia = Provincia->Codigo;
    // Taken before the lookups, which run on this same object and may change its code even when
    // they find nothing.
    const int32_t codigoPais = Pais->Codigo;
    if (Provincia->Consulta(query) == 0) {
      Provincia->Codigo = codigoProvincia;
      Provincia->Nombre = PROVINCIA;
    }
    if (Pais->ConsultaSinProvincias(query) == 0) {
      Pais->Codigo = codigoPais;
      Pais->Nombre = PAIS;
      // The ISO codes have no counterpart in the customer row, so they are emptied instead of
      // being left to describe a country other than the one restored.
      Pais->Iso3166_2.clear();
      Pais->Iso3166_3.clear();
    }
    CargarDireccionesEnvio(query);
    CargarContactos(query);
    // Consulta does not load these two lists. With the flags at false, Update leaves the SUBCUENTA
    // and AUTOMOVIL rows alone.
    SubcuentasCargadas = false;
    AutomovilesCargados = false;
    CargarObservaciones(query);
    Nuevo = 0;
    Modificado = 0;
  }
  query->Close();
  return filas;
}

// The notes carry the customer's code, so they go before the row they refer to. The base class
// then deletes the customer row itself.
int32_t TCliente::Eliminar(TIBSQL* sql) {
  EliminarObservaciones(sql);
  return TObjetoGestion::Eliminar(sql);
}

// Finds the lowest unused code between the two limits, both included. With inicial 10 and codes
// 10, 11 and 13 stored, the candidate goes from 10 to 11 to 12, and 13 then ends the search, so 12
// is the result. It reserves nothing: the code is taken only once a customer is inserted with it.
int32_t TCliente::NuevoCodigoRango(TIBQuery* query, int32_t inicial, int32_t final) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT cliente_ FROM cliente where cliente_>=:inicial and cliente_<=:final ORDER BY "
      "cliente_ ASC;");
  query->ParamByName("inicial").SetInteger(inicial);
  query->ParamByName("final").SetInteger(final);
  Abrir(query);
  // Codes come in ascending order from `inicial` on: the first one that
  // skips the candidate leaves it free.
  int64_t c = inicial;
  query->First();
  while (!query->IsEmpty() && !query->Eof()) {
    const int64_t usado = query->FieldByName("cliente_").AsInteger();
    if (usado > c) break;
    if (usado == c) ++c;
    query->Next();
  }
  // Every code of the range is in use, as the candidate has moved past the end; a range whose
  // start lies above its end also arrives here.
  if (c > final) {
    query->Close();
    char texto[128];
    std::snprintf(texto, sizeof texto, "No hay ningún código de cliente libre en el rango %d-%d",
                  inicial, final);
    throw qv::Exception(texto);
  }
  return static_cast<int32_t>(c);
}

// Writes this one column without touching the rest of the row or the object's flags, unlike
// Update, which rewrites everything.
int32_t TCliente::ActualizarSaldo(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE CLIENTE SET SALDO = :SALDO WHERE CLIENTE_ = :CLIENTE_");
  sql->ParamByName("CLIENTE_").SetInteger(CLIENTE_);
  sql->ParamByName("SALDO").SetDouble(SALDO);
  return Ejecutar(sql);
}

// Stores the two arguments, not the members DEBE and HABER, which keep their values; a caller that
// goes on to call Update has to set them too, or the old amounts are written back.
int32_t TCliente::ActualizarDebeHaber(TIBSQL* sql, double debe, double haber) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE CLIENTE SET DEBE = :DEBE, HABER = :HABER WHERE CLIENTE_ = :CLIENTE_");
  sql->ParamByName("CLIENTE_").SetInteger(CLIENTE_);
  sql->ParamByName("DEBE").SetDouble(debe);
  sql->ParamByName("HABER").SetDouble(haber);
  return Ejecutar(sql);
}

// Builds both ledger accounts from the customer code, stores them in the members and gives them
// back joined by a comma. For code 123 and 9 digits, six characters are left for the prefix, so
// the results are "430000123" and "438000123".
std::string TCliente::GenerarCuentasContables(int32_t digitos) {
  const std::string codigo = std::to_string(CLIENTE_);
  auto cuenta = [&](const char* raiz) {
    const std::string prefijo = std::string(raiz) + "000000000";
    // The room left before the code. When the code fills or exceeds the length it stands alone,
    // uncut; with too little room the root itself is shortened, so code 123 with 4 digits gives
    // "4123".
    const int64_t n = static_cast<int64_t>(digitos) - static_cast<int64_t>(codigo.size());
    // The prefix has 12 characters, three of root and nine zeros, so that is the most that can be
    // taken. With 20 digits asked for and code 123, the account has 15.
    const size_t toma = n <= 0 ? 0 : (n >= 12 ? 12 : static_cast<size_t>(n));
    return prefijo.substr(0, toma) + codigo;
  };
  CTACONTABLE = cuenta("430");
  CTACONANTICIPOS = cuenta("438");
  return CTACONTABLE + "," + CTACONANTICIPOS;
}

// ---- insert and update ----

namespace {

// Columns and values are matched by position, so a new column needs its parameter at the same
// place in the second half, plus a binding in EnlazarParametros. The list may be used at any time,
// because the array behind a namespace-scope initializer_list lives as long as the list.
constexpr std::initializer_list<const char*> kInsercion = {
    "INSERT INTO CLIENTE ",
    "(CLIENTE_, CONRECARGO, EXENTOIVA, FECHAALTA, NOMBRE, APELLIDO1, APELLIDO2, NIF, DIRECCION, "
    "POBLACION, PROVINCIA, CPOSTAL, PAIS, DTO, EMAIL, WWW, ",
    "NOMCOMERCIAL, TARIFA, DIAPAGO1, DIAPAGO2, DIAPAGO3, FORMAPAGO_, RUTA_, ORDENRUTA, TLFFIJO, "
    "TLFMOVIL, FAX, FECHAULTFACTURA, GRUPO, ACTIVO, CEE, TIPOOPER, ",
    "IMPRIESGO, OBSERVACIONES, CTACONTABLE, ENTIDAD, SUCURSAL, CUENTA_, SALDO, DEBE, HABER, "
    "RECFINANCIERO, VENDEDOR_CLI, OBS_ESTADO, TABLA_DTOS, NCOPIASDOCS, ",
    "PORRETENCION, CLIVALIDADO, INCREMENTO, EAN13, CTACONANTICIPOS, ANTICIPOS, EFACTURABLE, "
    "TIPOEFACTURA, FECHA_NAC, AVISO_CUMPLE, AGRUPAR_SCTA, ROMPER_ALB, ",
    "PATH_CARPETA_DOCUMENTACION, CODIGO_HEINEKEN, TIPOCLIENTE_HEINEKEN, "
    "TIPOESTABLECIMIENTO_HEINEKEN, CODIGO_ESTRELLAGALICIA, TIPOCLIENTE_ESTRELLAGALICIA, ",
    "CATEGORIA_ESTRELLAGALICIA, CODIGO_CLAS, DTO_MAT, DTO_MO, DTO_MAQ, DTO_ITEMS, SINCRONIZADO, "
    "TIMEUPDATE, PROVINCIA_, PAIS_, INTST_CONDICIONES_, ",
    "INTST_NATURALEZA_, INTST_TRANSPORTE_, INTST_PUERTO_, INTST_REG_, INTST_TIPO, CONTROL_RIESGO, "
    "CONTROL_RIESGO_EN, TARIFA_REP, ROMPER_POR_ORDEN, ",
    "AGRUPAR_POR_MATRICULA, LONGITUD, LATITUD, OC_CODIGO, OG_CODIGO, UT_CODIGO, ENTIDAD_COBRO, "
    "SUCURSAL_COBRO, CUENTA_COBRO, ENVIO_DOCS_EMAIL, ",
    "TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, TFIDE_ACTIVA, TFIDE_SALDO_CONSOL, "
    "TFIDE_FECHA_CONSOL,",
    "LOPD_FECFIRMA,LOPD_FIRMADO, SEXO, ENVIO_FELICITACIONES, ENVIO_PROMOCIONES, ENVIO_RECORDCITAS, "
    "ULT_FELICITACION,IDSINQRO)",
    "VALUES (:CLIENTE_, :CONRECARGO, :EXENTOIVA, :FECHAALTA, :NOMBRE, :APELLIDO1, :APELLIDO2, "
    ":NIF, :DIRECCION, :POBLACION, :PROVINCIA, :CPOSTAL, :PAIS, :DTO, ",
    ":EMAIL, :WWW, :NOMCOMERCIAL, :TARIFA,:DIAPAGO1, :DIAPAGO2, :DIAPAGO3, :FORMAPAGO_, :RUTA_, "
    ":ORDENRUTA, :TLFFIJO, :TLFMOVIL, :FAX, :FECHAULTFACTURA, :GRUPO, ",
    ":ACTIVO, :CEE, :TIPOOPER, :IMPRIESGO, :OBSERVACIONES, :CTACONTABLE, :ENTIDAD, :SUCURSAL, "
    ":CUENTA_, :SALDO, :DEBE, :HABER, :RECFINANCIERO, :VENDEDOR_CLI, ",
    ":OBS_ESTADO, :TABLA_DTOS, :NCOPIASDOCS, :PORRETENCION, :CLIVALIDADO, :INCREMENTO, :EAN13, "
    ":CTACONANTICIPOS, :ANTICIPOS, :EFACTURABLE, :TIPOEFACTURA, ",
    ":FECHA_NAC, :AVISO_CUMPLE, :AGRUPAR_SCTA, :ROMPER_ALB, :PATH_CARPETA_DOCUMENTACION, "
    ":CODIGO_HEINEKEN, :TIPOCLIENTE_HEINEKEN, :TIPOESTABLECIMIENTO_HEINEKEN, ",
    ":CODIGO_ESTRELLAGALICIA, :TIPOCLIENTE_ESTRELLAGALICIA, :CATEGORIA_ESTRELLAGALICIA, "
    ":CODIGO_CLAS, :DTO_MAT, :DTO_MO, :DTO_MAQ, :DTO_ITEMS, :SINCRONIZADO, ",
    ":TIMEUPDATE, :PROVINCIA_, :PAIS_, :INTST_CONDICIONES_, :INTST_NATURALEZA_, "
    ":INTST_TRANSPORTE_, :INTST_PUERTO_, :INTST_REG_, 'E', :CONTROL_RIESGO, ",
    ":CONTROL_RIESGO_EN,:TARIFA_REP,:ROMPER_POR_ORDEN,:AGRUPAR_POR_MATRICULA,:LONGITUD,:LATITUD, "
    ":OC_CODIGO, :OG_CODIGO, :UT_CODIGO, :ENTIDAD_COBRO, :SUCURSAL_COBRO, ",
    ":CUENTA_COBRO, :ENVIO_DOCS_EMAIL, :TFIDE_NUMERO_, :TFIDE_TIPO_, :TFIDE_SALDO, :TFIDE_ACTIVA, "
    ":TFIDE_SALDO_CONSOL, :TFIDE_FECHA_CONSOL, ",
    ":LOPD_FECFIRMA,:LOPD_FIRMADO, :SEXO, :ENVIO_FELICITACIONES, :ENVIO_PROMOCIONES, "
    ":ENVIO_RECORDCITAS,:ULT_FELICITACION,:IDSINQRO)"};

// Sets the same columns as the insert except IDSINQRO, which is written only once, and CLIENTE_,
// which is the key. Some parameters are in lower case here, such as entidad_cobro, and are bound
// as ENTIDAD_COBRO, so the lookup by name must ignore case. The last piece has no blank before
// WHERE and relies on Add keeping the pieces apart.
constexpr std::initializer_list<const char*> kActualizacion = {
    "UPDATE CLIENTE SET CONRECARGO = :CONRECARGO, EXENTOIVA = :EXENTOIVA, FECHAALTA = :FECHAALTA, "
    "NOMBRE = :NOMBRE, APELLIDO1 = :APELLIDO1, APELLIDO2 = :APELLIDO2, ",
    "NIF = :NIF, DIRECCION = :DIRECCION, POBLACION = :POBLACION, PROVINCIA = :PROVINCIA, CPOSTAL = "
    ":CPOSTAL, PAIS = :PAIS, DTO = :DTO, EMAIL = :EMAIL, WWW = :WWW, ",
    "NOMCOMERCIAL = :NOMCOMERCIAL, TARIFA = :TARIFA, DIAPAGO1 = :DIAPAGO1, DIAPAGO2 = "
    ":DIAPAGO2,DIAPAGO3 =:DIAPAGO3, FORMAPAGO_ = :FORMAPAGO_, RUTA_ = :RUTA_ , ",
    "ORDENRUTA=:ORDENRUTA, TLFFIJO = :TLFFIJO, TLFMOVIL = :TLFMOVIL, FAX = :FAX, FECHAULTFACTURA = "
    ":FECHAULTFACTURA, GRUPO = :GRUPO, ACTIVO = :ACTIVO, CEE = :CEE, ",
    "TIPOOPER = :TIPOOPER, IMPRIESGO = :IMPRIESGO, OBSERVACIONES = :OBSERVACIONES, CTACONTABLE = "
    ":CTACONTABLE, ENTIDAD = :ENTIDAD, SUCURSAL = :SUCURSAL, ",
    "CUENTA_ = :CUENTA_, SALDO = :SALDO, DEBE = :DEBE, HABER = :HABER, RECFINANCIERO = "
    ":RECFINANCIERO, VENDEDOR_CLI=:VENDEDOR_CLI, OBS_ESTADO=:OBS_ESTADO, ",
    "TABLA_DTOS=:TABLA_DTOS, NCOPIASDOCS=:NCOPIASDOCS, PORRETENCION=:PORRETENCION, "
    "CLIVALIDADO=:CLIVALIDADO, INCREMENTO=:INCREMENTO, ",
    "CTACONANTICIPOS=:CTACONANTICIPOS, ANTICIPOS=:ANTICIPOS, EAN13=:EAN13, "
    "EFACTURABLE=:EFACTURABLE, TIPOEFACTURA=:TIPOEFACTURA, FECHA_NAC=:FECHA_NAC, ",
    "AVISO_CUMPLE=:AVISO_CUMPLE, AGRUPAR_SCTA=:AGRUPAR_SCTA, ROMPER_ALB=:ROMPER_ALB, "
    "PATH_CARPETA_DOCUMENTACION=:PATH_CARPETA_DOCUMENTACION, ",
    "CODIGO_HEINEKEN=:CODIGO_HEINEKEN, TIPOCLIENTE_HEINEKEN=:TIPOCLIENTE_HEINEKEN, "
    "TIPOESTABLECIMIENTO_HEINEKEN=:TIPOESTABLECIMIENTO_HEINEKEN, ",
    "CODIGO_ESTRELLAGALICIA=:CODIGO_ESTRELLAGALICIA, "
    "TIPOCLIENTE_ESTRELLAGALICIA=:TIPOCLIENTE_ESTRELLAGALICIA, "
    "CATEGORIA_ESTRELLAGALICIA=:CATEGORIA_ESTRELLAGALICIA, ",
    "CODIGO_CLAS=:CODIGO_CLAS, DTO_MAT=:DTO_MAT, DTO_MO=:DTO_MO, DTO_MAQ=:DTO_MAQ, "
    "DTO_ITEMS=:DTO_ITEMS, SINCRONIZADO=:SINCRONIZADO, TIMEUPDATE=:TIMEUPDATE, ",
    "PROVINCIA_=:PROVINCIA_, PAIS_=:PAIS_, INTST_CONDICIONES_=:INTST_CONDICIONES_, "
    "INTST_NATURALEZA_=:INTST_NATURALEZA_, INTST_TRANSPORTE_=:INTST_TRANSPORTE_, ",
    "INTST_PUERTO_=:INTST_PUERTO_, INTST_REG_=:INTST_REG_, INTST_TIPO='E', CONTROL_RIESGO = "
    ":CONTROL_RIESGO, CONTROL_RIESGO_EN = :CONTROL_RIESGO_EN, ",
    "TARIFA_REP = :TARIFA_REP,ROMPER_POR_ORDEN=:ROMPER_POR_ORDEN, "
    "AGRUPAR_POR_MATRICULA=:AGRUPAR_POR_MATRICULA, LONGITUD=:LONGITUD, LATITUD=:LATITUD, ",
    "OC_CODIGO=:OC_CODIGO, OG_CODIGO=:OG_CODIGO, UT_CODIGO=:UT_CODIGO, "
    "entidad_cobro=:entidad_cobro, sucursal_cobro=:sucursal_cobro, cuenta_cobro=:cuenta_cobro",
    ", envio_docs_email=:envio_docs_email",
    ", TFIDE_NUMERO_=:TFIDE_NUMERO_, TFIDE_TIPO_=:TFIDE_TIPO_, TFIDE_SALDO=:TFIDE_SALDO, "
    "TFIDE_ACTIVA=:TFIDE_ACTIVA",
    ", TFIDE_SALDO_CONSOL=:TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL=:TFIDE_FECHA_CONSOL",
    ", LOPD_FECFIRMA=:LOPD_FECFIRMA,LOPD_FIRMADO=:LOPD_FIRMADO",
    ", SEXO=:SEXO, ENVIO_FELICITACIONES=:ENVIO_FELICITACIONES, "
    "ENVIO_PROMOCIONES=:ENVIO_PROMOCIONES, ENVIO_RECORDCITAS=:ENVIO_RECORDCITAS",
    ", ULT_FELICITACION=:ULT_FELICITACION",
    "WHERE CLIENTE_ = :CLIENTE_"};

// An account number is written as its whole part; 0 stands for no account.
void CuentaONula(qv::db::TParam& p, double cuenta) {
  if (cuenta == 0) {
    p.SetNull();
  } else {
    // The number is held as a double and cut, not rounded: 1234567890.0 is bound as the integer
    // 1234567890.
    p.SetInt64(static_cast<int64_t>(std::trunc(cuenta)));
  }
}

}  // namespace

// Gives a value to every parameter of either statement; `insercion` tells which one is loaded. The
// text must already be set, because the parameters are looked up by name in it. A column added to
// the SQL has to be bound here and read in LeerFila, or its value is lost on the next round trip.
void TCliente::EnlazarParametros(TIBSQL* sql, bool insercion) {
  auto P = [sql](const char* nombre) -> qv::db::TParam& { return sql->ParamByName(nombre); };
  // Writes a switch in the form that Fila::SN reads back through LeerSN.
  auto SN = [&](const char* nombre, bool v) { P(nombre).SetString(EscribirSN(v)); };

  P("CLIENTE_").SetInteger(CLIENTE_);
  SN("CONRECARGO", CONRECARGO);
  SN("EXENTOIVA", EXENTOIVA);
  SN("CLIVALIDADO", CLIVALIDADO);
  SN("EFACTURABLE", EFACTURABLE);
  SN("AVISO_CUMPLE", AVISO_CUMPLE);
  SN("AGRUPAR_SCTA", AGRUPAR_SCTA);
  SN("ROMPER_ALB", ROMPER_ALB);
  SN("SINCRONIZADO", SINCRONIZADO);
  SN("ROMPER_POR_ORDEN", ROMPER_POR_ORDEN);
  SN("AGRUPAR_POR_MATRICULA", AGRUPAR_POR_MATRICULA);
  SN("ENVIO_DOCS_EMAIL", ENVIO_DOCS_EMAIL);
  SN("ENVIO_FELICITACIONES", ENVIO_FELICITACIONES);
  SN("ENVIO_PROMOCIONES", ENVIO_PROMOCIONES);
  SN("ENVIO_RECORDCITAS", ENVIO_RECORDCITAS);

  // Four dates are bound as days only, while TIMEUPDATE keeps its time of day.
  P("FECHAALTA").SetDate(FECHAALTA);
  P("FECHAULTFACTURA").SetDate(FECHAULTFACTURA);
  P("FECHA_NAC").SetDate(FECHA_NAC);
  P("ULT_FELICITACION").SetDate(ULT_FELICITACION);
  P("TIMEUPDATE").SetDateTime(TIMEUPDATE);

  P("NOMBRE").SetString(NOMBRE);
  P("APELLIDO1").SetString(APELLIDO1);
  P("APELLIDO2").SetString(APELLIDO2);
  P("NIF").SetString(NIF);
  P("DIRECCION").SetString(DIRECCION);
  P("POBLACION").SetString(POBLACION);
  P("CPOSTAL").SetString(CPOSTAL);
  P("EMAIL").SetString(EMAIL);
  P("WWW").SetString(WWW);
  P("NOMCOMERCIAL").SetString(NOMCOMERCIAL);
  P("ORDENRUTA").SetString(ORDENRUTA);
  P("TLFFIJO").SetString(TLFFIJO);
  P("TLFMOVIL").SetString(TLFMOVIL);
  P("FAX").SetString(FAX);
  P("TIPOOPER").SetString(TIPOOPER);
  P("OBSERVACIONES").SetString(OBSERVACIONES);
  P("CTACONTABLE").SetString(CTACONTABLE);
  P("EAN13").SetString(EAN13);
  P("CTACONANTICIPOS").SetString(CTACONANTICIPOS);
  P("PATH_CARPETA_DOCUMENTACION").SetString(PATH_CARPETA_DOCUMENTACION);
  P("CODIGO_HEINEKEN").SetString(CODIGO_HEINEKEN);
  P("TIPOCLIENTE_HEINEKEN").SetString(TIPOCLIENTE_HEINEKEN);
  P("TIPOESTABLECIMIENTO_HEINEKEN").SetString(TIPOESTABLECIMIENTO_HEINEKEN);
  P("CODIGO_ESTRELLAGALICIA").SetString(CODIGO_ESTRELLAGALICIA);
  P("TIPOCLIENTE_ESTRELLAGALICIA").SetString(TIPOCLIENTE_ESTRELLAGALICIA);
  P("CATEGORIA_ESTRELLAGALICIA").SetString(CATEGORIA_ESTRELLAGALICIA);
  P("CODIGO_CLAS").SetString(CODIGO_CLAS);
  P("TARIFA").SetString(TARIFA);

  // The names come from the reference objects, not from the row's texts;
  // a country given by its code alone is written under its own name; an
  // object without a name (no code, an unknown one, or a province read row
  // by row) leaves the text the customer holds, so a stored or typed name
  // is never blanked.
  P("PROVINCIA").SetString(Provincia->Nombre.empty() ? PROVINCIA : Provincia->Nombre);
  const std::string& nombrePais = Pais->NombreDeSuCodigo(sql);
  P("PAIS").SetString(nombrePais.empty() ? PAIS : nombrePais);
  BindNullIfZero(P("PROVINCIA_"), Provincia->Codigo);
  BindNullIfZero(P("PAIS_"), Pais->Codigo);

  P("DTO").SetDouble(DTO);
  P("SALDO").SetDouble(SALDO);
  P("DEBE").SetDouble(DEBE);
  P("HABER").SetDouble(HABER);
  P("RECFINANCIERO").SetDouble(RECFINANCIERO);
  P("IMPRIESGO").SetDouble(IMPRIESGO);
  P("PORRETENCION").SetDouble(PORRETENCION);
  P("INCREMENTO").SetDouble(INCREMENTO);
  P("ANTICIPOS").SetDouble(ANTICIPOS);
  P("DTO_MAT").SetDouble(DTO_MAT);
  P("DTO_MO").SetDouble(DTO_MO);
  P("DTO_MAQ").SetDouble(DTO_MAQ);
  P("DTO_ITEMS").SetDouble(DTO_ITEMS);
  P("LONGITUD").SetDouble(LONGITUD);
  P("LATITUD").SetDouble(LATITUD);

  P("DIAPAGO1").SetInteger(DIAPAGO1);
  P("DIAPAGO2").SetInteger(DIAPAGO2);
  P("DIAPAGO3").SetInteger(DIAPAGO3);
  P("NCOPIASDOCS").SetInteger(NCOPIASDOCS);
  P("TIPOEFACTURA").SetInteger(TIPOEFACTURA);

  // The insert takes -1 ("none chosen") as no payment terms; the update
  // writes it as it is.
  const int16_t formaPago = FormaPago->Codigo;
  // An insert with code -1 stores NULL and an update with -1 stores -1; code 0 is NULL in both.
  if (formaPago == 0 || (insercion && formaPago == -1)) {
    P("FORMAPAGO_").SetNull();
  } else {
    P("FORMAPAGO_").SetInteger(formaPago);
  }
  CodigoONulo(P("RUTA_"), Ruta->Codigo);
  CodigoONulo(P("GRUPO"), GrupoCliente->GRUPO_CLIENTE_);

  P("ACTIVO").SetString(Letra(ACTIVO));
  P("CEE").SetString(Letra(CEE));
  P("CONTROL_RIESGO").SetString(Letra(CONTROL_RIESGO));
  P("CONTROL_RIESGO_EN").SetString(Letra(CONTROL_RIESGO_EN));
  // The remark on the state is stored only for a customer that is not active. With ACTIVO at 'S'
  // the column is emptied, while the member keeps its text.
  P("OBS_ESTADO").SetString(ACTIVO == 'S' ? std::string() : OBS_ESTADO);

  const TBanco* banco = CuentaBancaria->Banco;
  const int32_t entidad = banco != nullptr ? banco->Entidad : 0;
  const int32_t sucursal = banco != nullptr ? banco->Sucursal : 0;
  // The pair is NULL only when both parts are 0. Entity 12 with branch 0 is stored as 12 and 0, so
  // the branch 0 is kept as a value. Without a bank both count as 0.
  if (entidad == 0 && sucursal == 0) {
    P("ENTIDAD").SetNull();
    P("SUCURSAL").SetNull();
  } else {
    P("ENTIDAD").SetInteger(entidad);
    P("SUCURSAL").SetInteger(sucursal);
  }
  CuentaONula(P("CUENTA_"), CuentaBancaria->Cuenta);

  const std::string& vendedor = Vendedor->Vendedor;
  // Both an empty code and "0" mean no seller.
  if (vendedor.empty() || vendedor == "0") {
    P("VENDEDOR_CLI").SetNull();
  } else {
    P("VENDEDOR_CLI").SetString(vendedor);
  }
  BindNullIfZero(P("TABLA_DTOS"), TarifaVenta->Codigo);
  // An integer in the object but bound as text; LeerFila reads the column back as an integer.
  P("TARIFA_REP").SetString(std::to_string(TARIFA_REP));

  CodigoONulo(P("INTST_CONDICIONES_"), INTST_CONDICIONES_);
  BindNullIfZero(P("INTST_NATURALEZA_"), INTST_NATURALEZA_);
  BindNullIfZero(P("INTST_TRANSPORTE_"), INTST_TRANSPORTE_);
  BindNullIfZero(P("INTST_PUERTO_"), INTST_PUERTO_);
  BindNullIfZero(P("INTST_REG_"), INTST_REG_);

  CodigoONulo(P("OC_CODIGO"), CentrosAdministrativos->OC_CODIGO);
  CodigoONulo(P("OG_CODIGO"), CentrosAdministrativos->OG_CODIGO);
  CodigoONulo(P("UT_CODIGO"), CentrosAdministrativos->UT_CODIGO);

  const TBanco* bancoCobro = CuentaBancariaCobro->Banco;
  // Unlike the pair of the main account, each part is judged by itself: entity 12 with branch 0 is
  // passed on as 12 and NULL.
  BindNullIfZero(P("ENTIDAD_COBRO"), bancoCobro != nullptr ? bancoCobro->Entidad : 0);
  BindNullIfZero(P("SUCURSAL_COBRO"), bancoCobro != nullptr ? bancoCobro->Sucursal : 0);
  CuentaONula(P("CUENTA_COBRO"), CuentaBancariaCobro->Cuenta);

  const TTarjetaFidelizacion& tarjeta = *TarjetaFidelizacion;
  // The card's number decides for all six columns: without one, its type, balances, state and date
  // are not stored even if the object holds them. The names in this list must stay the same as
  // those in the other branch.
  if (tarjeta.Numero.empty()) {
    for (const char* n : {"TFIDE_NUMERO_", "TFIDE_TIPO_", "TFIDE_SALDO", "TFIDE_ACTIVA",
                          "TFIDE_SALDO_CONSOL", "TFIDE_FECHA_CONSOL"}) {
      P(n).SetNull();
    }
  } else {
    P("TFIDE_NUMERO_").SetString(tarjeta.Numero);
    P("TFIDE_TIPO_").SetInteger(tarjeta.TipoTarjeta->Codigo);
    P("TFIDE_SALDO").SetInteger(tarjeta.Saldo);
    SN("TFIDE_ACTIVA", tarjeta.Activa);
    P("TFIDE_SALDO_CONSOL").SetInteger(tarjeta.SaldoConsol);
    P("TFIDE_FECHA_CONSOL").SetDateTime(tarjeta.FechaConsol);
  }

  if (LOPD_FIRMADO) {
    P("LOPD_FIRMADO").SetSmallInt(1);
  } else {
    P("LOPD_FIRMADO").SetNull();
  }
  // The whole part of a date counts days, so a value below 1, such as the 0 set by Limpiar or a
  // bare time like 0.5, holds no day and is stored as NULL.
  if (std::floor(LOPD_FECFIRMA) >= 1) {
    P("LOPD_FECFIRMA").SetDateTime(LOPD_FECFIRMA);
  } else {
    P("LOPD_FECFIRMA").SetNull();
  }
  CodigoONulo(P("SEXO"), SEXO);

  // Only the insert text has this parameter; the update must not ask for it.
  if (insercion) P("IDSINQRO").SetInteger(IDSINQRO);
}

// Inserts the customer row and then its notes, and gives the rows affected by the first. The
// addresses, contacts, sub-accounts and vehicles are not written here. Nothing is committed, so
// the caller decides on the transaction.
int32_t TCliente::Save(TIBSQL* sql) {
  int32_t filas = 0;
  try {
    sql->Close();
    PonerSQL(sql->SQL(), kInsercion);
    // Must happen before the binding, which copies the date into the statement.
    if (FECHAALTA == 0) SetFechaAlta(qv::Now());
    EnlazarParametros(sql, true);
    filas = Ejecutar(sql);
    sql->SQL().Clear();
    // Comes after the customer row because the notes refer to its code. It runs inside the same
    // try, so a failing note is reported and passed on like a failing customer.
    InsertarObservaciones(sql);
  } catch (const qv::Exception& e) {
    // The caller has to know (an import rolls its transaction back); the
    // text goes to the report sink as well, since a caller may only count.
    Nuevo = 0;
    Modificado = 0;
    Actualizado = 0;
    InformarError("Save - " + NombreObjeto + "\n\n" + e.Message());
    throw;
  }
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

// Rewrites the customer row and then replaces its dependent rows. Notes, addresses and contacts
// are replaced whatever their lists hold, so these must have been loaded first: an empty list
// removes the stored rows. An exception passes through with the flags unchanged and possibly some
// deletes done, so the caller has to undo the transaction.
int32_t TCliente::Update(TIBSQL* sql) {
  sql->Close();
  PonerSQL(sql->SQL(), kActualizacion);
  EnlazarParametros(sql, false);
  const int32_t filas = Ejecutar(sql);
  sql->SQL().Clear();

  // For each table the delete comes before the insert; the other way round it would remove the new
  // rows as well.
  EliminarObservaciones(sql);
  InsertarObservaciones(sql);
  EliminarDireccionesEnvio(sql);
  InsertarDireccionesEnvio(sql);
  EliminarContactos(sql);
  InsertarContactos(sql);
  // A list that was not loaded says nothing about the stored rows, so they are left alone. A
  // loaded list that is empty does delete them.
  if (SubcuentasCargadas) {
    EliminarSubcuentas(sql);
    InsertarSubcuentas(sql);
  }
  if (AutomovilesCargados) {
    EliminarAutomoviles(sql);
    GuardarAutomoviles(sql);
  }
  // The IBAN, and below it the bank's BIC, are written by their own objects, and only when those
  // were changed.
  if (CuentaBancaria->Modificado) CuentaBancaria->ActualizarIBAN(sql);
  if (CuentaBancaria->Banco != nullptr && CuentaBancaria->Banco->Modificado) {
    CuentaBancaria->Banco->ActualizarBIC(sql);
  }
  sql->Close();
  // Ends with Actualizado at 1, whereas Save leaves it at 0.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// ---- notes ----

int32_t TCliente::InsertarObservaciones(TIBSQL* sql) {
  if (!Observaciones.Empty()) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(
        "INSERT INTO OBSERVACIONES (cliente_, fecha, observaciones) VALUES (:cliente_, :fecha, "
        ":observaciones)");
  }
  for (const TObservacionSeguimiento* o : Observaciones) {
    sql->ParamByName("cliente_").SetInteger(CLIENTE_);
    sql->ParamByName("fecha").SetDate(o->Fecha);
    // The text is held through a pointer that may be null; such a note is stored with an empty
    // text.
    sql->ParamByName("observaciones").SetString(o->Observaciones ? *o->Observaciones : std::string());
    EjecutarFila(sql);
  }
  sql->Close();
  return 0;
}

int32_t TCliente::EliminarObservaciones(TIBSQL* sql) {
  return BorrarDelCliente(sql, "DELETE FROM OBSERVACIONES WHERE cliente_ = :cliente_", CLIENTE_);
}

// Replaces the notes in memory with the stored ones, newest first, and gives their number. It
// leaves the query closed, as the other two loaders here do.
int32_t TCliente::CargarObservaciones(TIBQuery* query) {
  LimpiarObservaciones();
  query->Close();
  PonerSQL(query->SQL(),
           {"SELECT *", "FROM OBSERVACIONES", "WHERE CLIENTE_ = :CLIENTE_", "ORDER BY FECHA DESC"});
  query->ParamByName("CLIENTE_").SetInteger(CLIENTE_);
  if (Abrir(query) > 0) query->First();
  while (!query->Eof()) {
    auto* o = new TObservacionSeguimiento();
    Observaciones.Add(o);
    o->LeerCampos(query);
    // Set after the row is read, so that the note points back to this customer.
    o->Cliente = this;
    query->Next();
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

// ---- shipping addresses ----

int32_t TCliente::InsertarDireccionesEnvio(TIBSQL* sql) {
  // Runs before the insert text is set and uses a query of its own, so the statement is not
  // disturbed between its rows.
  CompletarNombres(sql, DireccionesEnvio);
  if (!DireccionesEnvio.Empty()) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(
        "INSERT INTO DIRECCIONENVIO (cliente_,numero,ENVIO_Direccion,ENVIO_Poblacion,"
        "ENVIO_Provincia,ENVIO_CPostal,ENVIO_Pais,ENVIO_Telefono1,ENVIO_Telefono2,ENVIO_Fax,"
        "ENVIO_Email,ENVIO_Obra,Provincia_,Pais_) VALUES (:cliente_,:numero,:Direccion,:Poblacion,"
        ":Provincia,:CPostal,:Pais,:Telefono1,:Telefono2,:Fax,:Email,:Obra,:Provincia_,:Pais_)");
  }
  int32_t numero = 0;
  for (const TDireccionEnvio* d : DireccionesEnvio) {
    sql->ParamByName("cliente_").SetInteger(CLIENTE_);
    // Numbers follow the position in the list and start again at 1 on each write: when the second
    // of three addresses is removed, the third is stored as number 2. The loader sorts by this
    // number, which keeps the order of the list.
    sql->ParamByName("numero").SetInteger(++numero);
    sql->ParamByName("Direccion").SetString(d->ENVIO_Direccion);
    sql->ParamByName("Poblacion").SetString(d->ENVIO_Poblacion);
    sql->ParamByName("Provincia").SetString(d->Provincia->Nombre);
    sql->ParamByName("CPostal").SetString(d->ENVIO_CPostal);
    sql->ParamByName("Pais").SetString(d->Pais->NombreDeSuCodigo(sql));
    sql->ParamByName("Telefono1").SetString(d->ENVIO_Telefono1);
    sql->ParamByName("Telefono2").SetString(d->ENVIO_Telefono2);
    sql->ParamByName("Fax").SetString(d->ENVIO_Fax);
    sql->ParamByName("Email").SetString(d->ENVIO_Email);
    sql->ParamByName("Obra").SetString(d->ENVIO_Obra);
    BindNullIfZero(sql->ParamByName("Provincia_"), d->Provincia->Codigo);
    // The code is stored beside the name, and NULL stands for no country, so the reference stays
    // optional.
    BindNullIfZero(sql->ParamByName("Pais_"), d->Pais->Codigo);
    EjecutarFila(sql);
  }
  sql->Close();
  return 0;
}

int32_t TCliente::EliminarDireccionesEnvio(TIBSQL* sql) {
  return BorrarDelCliente(sql, "DELETE FROM DIRECCIONENVIO WHERE cliente_ = :cliente_", CLIENTE_);
}

int32_t TCliente::CargarDireccionesEnvio(TIBQuery* query) {
  LimpiarDireccionesEnvio();
  query->Close();
  // The province and country names come joined in, so that the address is
  // written back as it was stored, without a lookup per row.
  SetSQL(query, {"SELECT D.*" + ColumnasNombresReferencia(), "FROM DIRECCIONENVIO D",
                 JoinNombresReferencia("D"), "WHERE D.CLIENTE_ = :CLIENTE_", "ORDER BY D.NUMERO ASC"});
  query->ParamByName("CLIENTE_").SetInteger(CLIENTE_);
  if (Abrir(query) > 0) query->First();
  while (!query->Eof()) {
    auto* d = new TDireccionEnvio();
    DireccionesEnvio.Add(d);
    d->LeerCampos(query);
    // Needs the element read first, as it is passed the texts that LeerCampos has just filled
    // along with the names joined into the row.
    LeerNombresReferencia(query, *d->Provincia, *d->Pais, d->ENVIO_Provincia, d->ENVIO_Pais);
    query->Next();
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

// ---- contacts ----

int32_t TCliente::InsertarContactos(TIBSQL* sql) {
  // Documents name a contact by its number, so a contact keeps the one it
  // has; new contacts (and a repeated number) go above the highest kept.
  std::set<int32_t> guardados;
  std::vector<bool> conservado;
  conservado.reserve(static_cast<size_t>(Contactos.Count()));
  for (const TContactoCliente* c : Contactos) {
    // A number is kept when it is positive and not seen before. The test for positive comes first,
    // so 0 does not enter the set.
    conservado.push_back(c->NUMEROCONT_ > 0 && guardados.insert(c->NUMEROCONT_).second);
  }
  // The set is ordered, so its last element is the highest number kept. For contacts numbered 3,
  // 0, 3 and 5 it is 5; the second contact becomes 6, the repeated 3 becomes 7, and the first and
  // last keep theirs.
  int32_t siguiente = guardados.empty() ? 0 : *guardados.rbegin();
  CompletarNombres(sql, Contactos);

  if (!Contactos.Empty()) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(
        "INSERT INTO CONTACTOCLI (cliente_,numerocont_,CONTACTO_Nombre,CONTACTO_NIF,"
        "CONTACTO_Direccion,CONTACTO_Poblacion,CONTACTO_Provincia,CONTACTO_CPostal,CONTACTO_Pais,"
        "CONTACTO_Telefono1,CONTACTO_Telefono2,CONTACTO_Fax,CONTACTO_Email,Provincia_,Pais_) ");
    sql->SQL().Add(
        "VALUES (:cliente_,:numerocont_,:Nombre,:CONTACTO_NIF,:Direccion,:Poblacion,:Provincia,"
        ":CPostal,:Pais,:Telefono1,:Telefono2,:Fax,:Email,:Provincia_,:Pais_)");
  }
  size_t i = 0;
  for (TContactoCliente* c : Contactos) {
    // The new number is also stored in the object, so a second write keeps it instead of numbering
    // the contact again. The index moves on for every contact, in step with the first loop.
    if (!conservado[i++]) c->NUMEROCONT_ = ++siguiente;
    sql->ParamByName("cliente_").SetInteger(CLIENTE_);
    sql->ParamByName("numerocont_").SetInteger(c->NUMEROCONT_);
    c->BindColumnas(sql);
    EjecutarFila(sql);
  }
  sql->Close();
  return 0;
}

int32_t TCliente::EliminarContactos(TIBSQL* sql) {
  return BorrarDelCliente(sql, "DELETE FROM CONTACTOCLI WHERE cliente_ = :cliente_", CLIENTE_);
}

int32_t TCliente::CargarContactos(TIBQuery* query) {
  LimpiarContactos();
  query->Close();
  // The alias passed to the join has to be the one given to the main table, here C and in the
  // addresses D.
  SetSQL(query, {"SELECT C.*" + ColumnasNombresReferencia(), "FROM CONTACTOCLI C",
                 JoinNombresReferencia("C"), "WHERE C.CLIENTE_ = :CLIENTE_", "ORDER BY C.NUMEROCONT_ ASC"});
  query->ParamByName("CLIENTE_").SetInteger(CLIENTE_);
  if (Abrir(query) > 0) query->First();
  while (!query->Eof()) {
    auto* c = new TContactoCliente();
    Contactos.Add(c);
    c->LeerCampos(query);
    LeerNombresReferencia(query, *c->Provincia, *c->Pais, c->CONTACTO_PROVINCIA, c->CONTACTO_PAIS);
    query->Next();
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

// ---- sub-accounts and vehicles ----

int32_t TCliente::InsertarSubcuentas(TIBSQL* sql) {
  // Unlike the addresses, sub-accounts keep the number they hold and are not renumbered by
  // position.
  if (!Subcuentas.Empty()) {
    sql->Close();
    PonerSQL(sql->SQL(),
             {"INSERT INTO SUBCUENTA (NUMERO, DESCRIPCION, NIF, DIRECCION, POBLACION, PROVINCIA, "
              "CPOSTAL, PAIS, EMAIL, TLFFIJO, ",
              "TLFMOVIL, FAX, OBSERVACIONES, EAN13, RUTA_, CLIENTE_, REFERENCIA, PROVINCIA_, PAIS_, "
              "SCLONGITUD, SCLATITUD) ",
              "VALUES (:NUMERO,:DESCRIPCION,:NIF,:Direccion,:Poblacion,:Provincia,:CPostal,:Pais,"
              ":Email,:TLFFIJO,:TLFMOVIL,:FAX,",
              ":OBSERVACIONES, :EAN13, :RUTA_, :CLIENTE_, :REFERENCIA, :PROVINCIA_, :PAIS_, "
              ":SCLONGITUD, :SCLATITUD)"});
  }
  for (TSubcuenta* s : Subcuentas) {
    // The code comes from this customer and not from the sub-account's own customer object, so the
    // rows always go under the customer being written.
    sql->ParamByName("CLIENTE_").SetInteger(CLIENTE_);
    sql->ParamByName("NUMERO").SetInteger(s->Numero);
    sql->ParamByName("DESCRIPCION").SetString(s->Descripcion);
    sql->ParamByName("NIF").SetString(s->Nif);
    sql->ParamByName("Direccion").SetString(s->Direccion);
    sql->ParamByName("Poblacion").SetString(s->Poblacion);
    // As for the customer: an object without a name leaves the text read
    // with the sub-account, so a stored name is not blanked.
    sql->ParamByName("Provincia")
        .SetString(s->Provincia.Nombre.empty() ? s->NomProvincia : s->Provincia.Nombre);
    sql->ParamByName("CPostal").SetString(s->CPostal);
    const std::string& pais = s->Pais.NombreDeSuCodigo(sql);
    sql->ParamByName("Pais").SetString(pais.empty() ? s->NomPais : pais);
    sql->ParamByName("Email").SetString(s->Email);
    sql->ParamByName("TLFFIJO").SetString(s->TlfFijo);
    sql->ParamByName("TLFMOVIL").SetString(s->TlfMovil);
    sql->ParamByName("FAX").SetString(s->Fax);
    sql->ParamByName("OBSERVACIONES").SetString(s->Observaciones);
    sql->ParamByName("EAN13").SetString(s->Ean13);
    CodigoONulo(sql->ParamByName("RUTA_"), s->Ruta->Codigo);
    sql->ParamByName("REFERENCIA").SetString(s->Referencia);
    BindNullIfZero(sql->ParamByName("PROVINCIA_"), s->Provincia.Codigo);
    BindNullIfZero(sql->ParamByName("PAIS_"), s->Pais.Codigo);
    // Each delivery point has a position of its own.
    sql->ParamByName("SCLONGITUD").SetDouble(s->Longitud);
    sql->ParamByName("SCLATITUD").SetDouble(s->Latitud);
    EjecutarFila(sql);
  }
  sql->Close();
  return 0;
}

int32_t TCliente::EliminarSubcuentas(TIBSQL* sql) {
  return BorrarDelCliente(sql, "DELETE FROM SUBCUENTA WHERE cliente_ = :cliente_", CLIENTE_);
}

int32_t TCliente::GuardarAutomoviles(TIBSQL* sql) {
  // Each vehicle inserts itself with its own statement text, so there is no shared insert to
  // prepare here as for the other lists. Update deletes the old rows before calling this.
  for (TAutomovil* a : Automoviles) a->Save(sql);
  sql->Close();
  return 0;
}

int32_t TCliente::EliminarAutomoviles(TIBSQL* sql) {
  return BorrarDelCliente(sql, "DELETE FROM AUTOMOVIL WHERE cliente_ = :cliente_", CLIENTE_);
}

}  // namespace qv::business
