// TCliente: the ERP customer, one row of CLIENTE keyed by the integer
// CLIENTE_, together with what hangs from it: payment terms, route, two bank
// accounts (each with its bank), salesperson, price list, customer group,
// loyalty card, e-invoice centres, the receivables portfolio and the lists of
// shipping addresses, contacts, notes, sub-accounts, vehicles and documents.
// The customer owns every one of them; the embedded province and country are
// values. Nothing here touches the database except reading a row handed in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TAutomovil;
class TBanco;
class TCarteraCobros;
class TCentrosAdministrativos;
class TContactoCliente;
class TCuentaBancaria;
class TDireccionEnvio;
class TDocumento;
class TFormaPago;
class TGrupoCliente;
class TObservacionSeguimiento;
class TPais;
class TPosibleCliente;
class TProvincia;
class TRuta;
class TSubcuenta;
class TTarifaVenta;
class TTarjetaFidelizacion;
class TVendedor;

class TCliente : public TObjetoGestion {
 public:
  TCliente();
  // Empties the dependent lists (notes, addresses, contacts, sub-accounts,
  // vehicles, documents), then frees every owned object (each bank account
  // after its bank).
  ~TCliente() override;
  TCliente(const TCliente&) = delete;
  // Copies every field except ULT_FELICITACION and IDSINQRO; the province,
  // country and the owned objects through their own copies (each bank
  // account with its bank's entity and branch); replaces the
  // shipping addresses (pointed at this customer), sub-accounts and vehicles
  // with deep copies and takes both loaded flags. Notes, contacts, documents,
  // the portfolio and the base state stay as they were.
  TCliente& operator=(const TCliente& o);

  // ---- fields, in the order of the record ----
  int32_t CLIENTE_ = 0;
  qv::TDateTime FECHAALTA = 0;
  std::string NIF;
  std::string NOMBRE;
  std::string APELLIDO2;
  std::string APELLIDO1;
  std::string DIRECCION;
  std::string POBLACION;
  std::string PROVINCIA;  // province name as read from the row
  std::string PAIS;       // country name as read from the row
  std::string EMAIL;
  std::string WWW;
  std::string NOMCOMERCIAL;
  std::string CPOSTAL;
  double DTO = 0;
  double SALDO = 0;
  std::string TARIFA = "1";
  std::string TLFFIJO;
  std::string TLFMOVIL;
  std::string FAX;
  qv::TDateTime FECHAULTFACTURA = 0;
  std::string OBSERVACIONES;
  char ACTIVO = 'S';
  char CEE = 'N';
  std::string TIPOOPER;
  double IMPRIESGO = 0;
  std::string CTACONTABLE;
  bool CONRECARGO = false;
  bool EXENTOIVA = false;
  double DEBE = 0;
  double HABER = 0;
  int16_t DIAPAGO1 = 0;
  int16_t DIAPAGO2 = 0;
  int16_t DIAPAGO3 = 0;
  double RECFINANCIERO = 0;
  std::string OBS_ESTADO;
  uint16_t NCOPIASDOCS = 1;
  double PORRETENCION = 0;
  bool CLIVALIDADO = false;
  double INCREMENTO = 0;
  std::string EAN13;
  std::string CTACONANTICIPOS;
  double ANTICIPOS = 0;
  bool EFACTURABLE = false;
  int32_t TIPOEFACTURA = 0;
  qv::TDateTime FECHA_NAC = 0;
  bool AVISO_CUMPLE = false;
  bool AGRUPAR_SCTA = false;
  bool ROMPER_ALB = false;
  std::string PATH_CARPETA_DOCUMENTACION;
  std::string TIPOCLIENTE_HEINEKEN;
  std::string TIPOESTABLECIMIENTO_HEINEKEN;
  std::string CODIGO_HEINEKEN;
  double DTO_MAT = 0;
  double DTO_MO = 0;
  double DTO_MAQ = 0;
  double DTO_ITEMS = 0;
  std::string CODIGO_ESTRELLAGALICIA;
  std::string TIPOCLIENTE_ESTRELLAGALICIA;
  std::string CATEGORIA_ESTRELLAGALICIA;
  std::string CODIGO_CLAS;
  qv::TDateTime TIMEUPDATE = 0;
  bool SINCRONIZADO = false;
  // PROVINCIA_ is its code; it owns a country of its own. Never null.
  std::unique_ptr<TProvincia> Provincia;
  // PAIS_ is its code. Never null.
  std::unique_ptr<TPais> Pais;
  std::string INTST_CONDICIONES_;
  int32_t INTST_NATURALEZA_ = 0;
  int32_t INTST_TRANSPORTE_ = 0;
  int32_t INTST_PUERTO_ = 0;
  int32_t INTST_REG_ = 0;
  // 0 until a row is read; every read sets 'E'; Limpiar leaves it.
  char INTST_TIPO = 0;
  char CONTROL_RIESGO = 'N';
  char CONTROL_RIESGO_EN = 'F';
  int32_t TARIFA_REP = 1;
  bool ROMPER_POR_ORDEN = false;
  std::string ORDENRUTA;
  bool AGRUPAR_POR_MATRICULA = false;
  double LONGITUD = 0;
  double LATITUD = 0;
  bool ENVIO_DOCS_EMAIL = false;
  bool LOPD_FIRMADO = false;  // the column holds 1 or NULL
  qv::TDateTime LOPD_FECFIRMA = 0;
  std::string SEXO;
  bool ENVIO_FELICITACIONES = true;
  bool ENVIO_PROMOCIONES = false;
  bool ENVIO_RECORDCITAS = true;
  qv::TDateTime ULT_FELICITACION = 0;
  // The customer's id in the Sinqro point-of-sale service; Limpiar leaves it.
  int32_t IDSINQRO = 0;

  // ---- owned objects and lists, created by the constructor, never null ----
  std::unique_ptr<TVendedor> Vendedor;              // VENDEDOR_CLI
  TObjectList<TDireccionEnvio> DireccionesEnvio;    // DIRECCIONENVIO
  TObjectList<TContactoCliente> Contactos;          // CONTACTOCLI
  std::unique_ptr<TRuta> Ruta;                      // RUTA_
  TObjectList<TSubcuenta> Subcuentas;               // SUBCUENTA
  TObjectList<TObservacionSeguimiento> Observaciones;  // OBSERVACIONES, newest first
  std::unique_ptr<TCentrosAdministrativos> CentrosAdministrativos;  // OC_/OG_/UT_CODIGO
  std::unique_ptr<TTarifaVenta> TarifaVenta;        // TABLA_DTOS
  std::unique_ptr<TGrupoCliente> GrupoCliente;      // GRUPO
  // Its owning customer is this one once a row has been read.
  std::unique_ptr<TTarjetaFidelizacion> TarjetaFidelizacion;  // TFIDE_ columns
  // Sales documents (delivery notes, tickets, POS invoices) freed with the
  // customer; nothing fills it yet.
  TObjectList<TDocumento> Documentos;
  std::unique_ptr<TFormaPago> FormaPago;            // FORMAPAGO_
  // ENTIDAD, SUCURSAL (its bank) and CUENTA_; the customer owns the bank,
  // the account only refers to it.
  std::unique_ptr<TCuentaBancaria> CuentaBancaria;
  std::unique_ptr<TBanco> BancoCuenta;
  // Points back to this customer from construction on.
  std::unique_ptr<TCarteraCobros> CarteraCobros;
  // ENTIDAD_COBRO, SUCURSAL_COBRO (its bank) and CUENTA_COBRO.
  std::unique_ptr<TCuentaBancaria> CuentaBancariaCobro;
  std::unique_ptr<TBanco> BancoCuentaCobro;
  TObjectList<TAutomovil> Automoviles;              // AUTOMOVIL
  // Whether the sub-account and vehicle lists stand for the stored rows.
  bool SubcuentasCargadas = false;
  bool AutomovilesCargados = false;

  // Back to a new customer: the defaults of the record (FECHAALTA and
  // TIMEUPDATE now), the owned objects cleared and the lists emptied;
  // IDSINQRO, INTST_TIPO and the documents stay. New 1, modified 0,
  // updated 0.
  void Limpiar() override;
  // Reads every column the row has (a missing one leaves its field), lets
  // the group, bank account, bank, payment terms, route, e-invoice centres
  // and loyalty card read the same row, and sets INTST_TIPO 'E'. Updated 1,
  // new 0, modified 0. A failing field stops the read, keeps what was read
  // and leaves the flags.
  void LeerCampos(TDataSet* dataset) override;
  // LeerCampos with its result: 1 when the row was read, 0 when a failing
  // field stopped the read (the base's LeerCampos gives no result).
  int32_t LeerFila(TDataSet* dataset);
  // CLIENTE_ as a 32-bit integer.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // NOMBRE alone (no surnames).
  std::string GetDescripcion() override;
  // Always empty.
  std::string GetImagen() override;

  // Loads the customer of CLIENTE_ with its payment terms, route, bank
  // account and bank, group and card type joined, then the e-invoice
  // centres, province, country, shipping addresses, contacts and notes.
  // Returns the rows found; 0 leaves the object untouched. The query ends
  // closed; database errors reach the caller.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the notes, then the CLIENTE row (the base's delete, which reports
  // its own failure); returns the rows deleted.
  int32_t Eliminar(TIBSQL* sql) override;
  // Inserts the CLIENTE row under the code already set (FECHAALTA 0 becomes
  // now) and then the notes; returns the rows inserted. A failure is
  // reported through the error sink and reaches the caller; the flags are
  // reset either way.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the CLIENTE row, then the notes, shipping addresses and
  // contacts (and the sub-accounts and vehicles when their lists were
  // loaded), then a changed IBAN and BIC; returns the rows the row update
  // affected. Database errors reach the caller.
  int32_t Update(TIBSQL* sql) override;

  // The first code from `inicial` to `final` that no CLIENTE row uses. The
  // query is left open. Raises qv::Exception when every code of the range
  // is taken.
  int32_t NuevoCodigoRango(TIBQuery* query, int32_t inicial, int32_t final);
  // Writes SALDO to the row; the rows affected.
  int32_t ActualizarSaldo(TIBSQL* sql);
  // Writes the given totals to DEBE and HABER (the fields stay); the rows
  // affected.
  int32_t ActualizarDebeHaber(TIBSQL* sql, double debe, double haber);
  // CTACONTABLE ("430...") and CTACONANTICIPOS ("438...") of `digitos`
  // characters ending in the code; returns both joined by ",".
  std::string GenerarCuentasContables(int32_t digitos);

  // Dependent rows. The inserts and deletes return 0; the loads free the
  // list first and return the rows read (the address and contact loads also
  // name each element's province and country after their codes, or after
  // the texts stored with the row). None of them catches anything.
  int32_t InsertarObservaciones(TIBSQL* sql);
  int32_t EliminarObservaciones(TIBSQL* sql);
  int32_t CargarObservaciones(TIBQuery* query);
  // Numbered 1..n by position. The province and country names written are
  // those of the address's objects; an object without a name (as after a
  // load) is first named after its code, or else after the address's own
  // text, so a stored name is never blanked.
  int32_t InsertarDireccionesEnvio(TIBSQL* sql);
  int32_t EliminarDireccionesEnvio(TIBSQL* sql);
  int32_t CargarDireccionesEnvio(TIBQuery* query);
  // A contact keeps the number it has (documents point at it); contacts
  // without one, or repeating one already written, take the next numbers
  // above the highest kept, and the contact object takes it too. Names as
  // for the addresses.
  int32_t InsertarContactos(TIBSQL* sql);
  int32_t EliminarContactos(TIBSQL* sql);
  int32_t CargarContactos(TIBQuery* query);
  // Each row takes the sub-account's own coordinates.
  int32_t InsertarSubcuentas(TIBSQL* sql);
  int32_t EliminarSubcuentas(TIBSQL* sql);
  // Each vehicle's own Save.
  int32_t GuardarAutomoviles(TIBSQL* sql);
  int32_t EliminarAutomoviles(TIBSQL* sql);

  // Fills the identity and contact fields, the salesperson, the province
  // and the country from a lead; FECHAALTA becomes today (no time). The
  // surnames, the code and every other field stay.
  TCliente& AsignarPosibleCliente(const TPosibleCliente& p);

  // Frees the members of a dependent list and empties it; the sub-account
  // and vehicle ones also clear their loaded flag.
  void LimpiarObservaciones();
  void LimpiarDireccionesEnvio();
  void LimpiarContactos();
  void LimpiarSubcuentas();
  void LimpiarAutomoviles();
  void LiberarDocumentos();

  void SetCliente(int32_t v) { CLIENTE_ = v; }
  void SetFechaAlta(qv::TDateTime v) { FECHAALTA = v; }
  void SetNIF(const std::string& v) { NIF = v; }
  void SetNombre(const std::string& v) { NOMBRE = v; }
  void SetDireccion(const std::string& v) { DIRECCION = v; }
  void SetPoblacion(const std::string& v) { POBLACION = v; }
  void SetProvincia(const std::string& v) { PROVINCIA = v; }
  void SetEmail(const std::string& v) { EMAIL = v; }
  void SetNomComercial(const std::string& v) { NOMCOMERCIAL = v; }
  void SetCPostal(const std::string& v) { CPOSTAL = v; }
  void SetDto(double v) { DTO = v; }
  void SetSaldo(double v) { SALDO = v; }
  void SetTlfMovil(const std::string& v) { TLFMOVIL = v; }
  void SetObservaciones(const std::string& v) { OBSERVACIONES = v; }
  void SetCtaContable(const std::string& v) { CTACONTABLE = v; }
  void SetDebe(double v) { DEBE = v; }
  void SetCtaConAnticipos(const std::string& v) { CTACONANTICIPOS = v; }
  void SetEFacturable(bool v) { EFACTURABLE = v; }
  void SetIntstCondiciones(const std::string& v) { INTST_CONDICIONES_ = v; }
  void SetIntstNaturaleza(int32_t v) { INTST_NATURALEZA_ = v; }
  void SetIntstTransporte(int32_t v) { INTST_TRANSPORTE_ = v; }
  void SetIntstPuerto(int32_t v) { INTST_PUERTO_ = v; }
  void SetIntstReg(int32_t v) { INTST_REG_ = v; }
  void SetEnvioDocsEmail(bool v) { ENVIO_DOCS_EMAIL = v; }

 private:
  // Binds the parameters the insert and the update share (and IDSINQRO for
  // the insert).
  void EnlazarParametros(TIBSQL* sql, bool insercion);
};

}  // namespace qv::business
