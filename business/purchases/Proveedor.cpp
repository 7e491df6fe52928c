/*
 * Keeps a supplier in step with its PROVEEDOR row and its CONTACTOPROV contacts, and stores the
 * references under which suppliers know articles in REFSPROVEEDOR. Consulta reads the joined row
 * through LeerFila and then loads the contacts with the same query; Save and Update build their
 * SQL from column lists and share PonerParametros for the values. Province, country, payment
 * method, salesperson, accounts and banks are separate objects, and the writes take their codes
 * from those objects. ContactosCargados links loading and writing: Update replaces the stored
 * contacts only while it is true. TRefProveedor is independent of that flow and takes its
 * classification from the article it points to.
 */
#include "business/purchases/Proveedor.h"

#include <algorithm>
#include <array>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Contacto.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/treasury/Banco.h"
#include "business/treasury/Cartera.h"
#include "business/treasury/Comun.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// Entity and branch of the bank an account hangs on.
void CopiarClaveBanco(TCuentaBancaria& destino, const TCuentaBancaria& origen) {
  // An account may hang on no bank. With a bank missing on either side nothing is copied, and the
  // target keeps the entity and branch it had.
  if (destino.Banco == nullptr || origen.Banco == nullptr) return;
  destino.Banco->Entidad = origen.Banco->Entidad;
  destino.Banco->Sucursal = origen.Banco->Sucursal;
}

// An account and the bank it hangs on: the account's bank once the account
// exists, else the supplier's bank that the account will be made on.
void LimpiarCuenta(TAlUsar<TCuentaBancaria>& cuenta, TAlUsar<TBanco>& banco) {
  // Creado is asked first so that clearing works on the live account and the bank it really points
  // to. Without an account yet, both holders are cleared instead, since the supplier's bank may
  // already exist with an entity and branch in it.
  if (cuenta.Creado()) {
    cuenta->Limpiar();
    if (cuenta->Banco != nullptr) cuenta->Banco->Limpiar();
  } else {
    cuenta.Limpiar();
    banco.Limpiar();
  }
}

}  // namespace

// Each owned object is wired to the supplier as it is made: the accounts
// hang on the banks the supplier owns, the portfolio belongs to the
// supplier, and the salesperson carries the registration date it would have
// taken with the supplier. A new country is already cleared.
TProveedor::TProveedor()
    : CuentaBancaria(this,
                     [](void* p, TCuentaBancaria& c) {
                       // The account gets a plain pointer to a bank that the supplier owns. The
                       // bank therefore has to outlive the account's use of it, which is why the
                       // destructor unhooks the pointer before it frees the bank.
                       c.Banco = static_cast<TProveedor*>(p)->BancoCuenta.get();
                     }),
      CuentaBancariaPago(this,
                         [](void* p, TCuentaBancaria& c) {
                           c.Banco = static_cast<TProveedor*>(p)->BancoCuentaPago.get();
                         }),
      CarteraPagos(this,
                   [](void* p, TCarteraPagos& c) { c.Proveedor = static_cast<TProveedor*>(p); }),
      Vendedor(this,
               [](void* p, TVendedor& v) {
                 // The date is read when the salesperson is made, not when the supplier is, so a
                 // change to altaVendedor_ in Limpiar or in an assignment still reaches a
                 // salesperson made later.
                 v.FechaAlta = static_cast<TProveedor*>(p)->altaVendedor_;
               }),
      altaVendedor_(qv::Now()) {
  // These values describe the entity to the base class. The key is the text PROVEEDOR_, so the
  // numeric-key mark is 0 and GetClave and SetClave handle it as a string.
  Tabla = "PROVEEDOR";
  CamposClave = "PROVEEDOR_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  NombreObjeto = "Proveedor";
  CodigoObjeto = "PROV";
}

// The order matters for the accounts: each one is detached from its bank first, then the bank is
// freed, then the account, so no account is destroyed holding a pointer to a freed bank. The
// Creado tests keep the arrow from being used on an account that was never made.
TProveedor::~TProveedor() {
  FormaPago.reset();
  if (CuentaBancaria.Creado()) CuentaBancaria->Banco = nullptr;
  BancoCuenta.reset();
  CuentaBancaria.reset();
  if (CuentaBancariaPago.Creado()) CuentaBancariaPago->Banco = nullptr;
  BancoCuentaPago.reset();
  CuentaBancariaPago.reset();
  CarteraPagos.reset();
  Vendedor.reset();
  LimpiarContactos();
}

// Copies the row's fields one by one, then the owned objects through CopiarDe. The contacts,
// ContactosCargados, the payment portfolio and the Actualizado, Nuevo and Modificado marks are not
// assigned here, so the target keeps its own. A new column needs its line here as well as in
// Limpiar, LeerFila, PonerParametros and the column lists.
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
  // Objects that exist on neither side yet are left to be made: the copy
  // would not change them (but for the salesperson's registration date,
  // which travels with the date it is to be made with).
  if (!Vendedor.CopiarDe(o.Vendedor)) altaVendedor_ = o.altaVendedor_;
  FormaPago.CopiarDe(o.FormaPago);
  // Both results are kept because they decide, together with the state of the banks, whether the
  // entity and branch have to be copied below.
  const bool cuenta = CuentaBancaria.CopiarDe(o.CuentaBancaria);
  const bool cuentaPago = CuentaBancariaPago.CopiarDe(o.CuentaBancariaPago);
  // The account's copy keeps its own bank; the supplier's ENTIDAD, SUCURSAL
  // and their _PAGO pair live in the banks it owns, so they come along
  // (banks made on neither side hold 0 and 0 on both).
  if (cuenta || BancoCuenta.Creado() || o.BancoCuenta.Creado()) {
    // Only the entity and branch travel between the banks. The pointer itself must not be copied,
    // or the target's account would hang on a bank owned by the other supplier.
    CopiarClaveBanco(*CuentaBancaria, *o.CuentaBancaria);
  }
  if (cuentaPago || BancoCuentaPago.Creado() || o.BancoCuentaPago.Creado()) {
    CopiarClaveBanco(*CuentaBancariaPago, *o.CuentaBancariaPago);
  }
  Provincia.CopiarDe(o.Provincia);
  Pais.CopiarDe(o.Pais);
  return *this;
}

// Brings the object back to a new supplier: active, VAT type 1, operation type "01", registered
// now, with no risk control. Owned objects are cleared in place and not replaced, so pointers
// between accounts and banks stay valid.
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

  // Owned objects not made yet are cleared when they are made.
  Provincia.Limpiar();
  Pais.Limpiar();
  FormaPago.Limpiar();  // its Limpiar leaves the code 0
  if (FormaPago.Creado()) FormaPago->SetCodigo(0);
  // A salesperson not made yet should carry the moment of this clearing, not the one of the
  // supplier's construction, so the pending date is renewed.
  if (!Vendedor.Creado()) altaVendedor_ = qv::Now();
  Vendedor.Limpiar();
  LimpiarCuenta(CuentaBancaria, BancoCuenta);
  LimpiarCuenta(CuentaBancariaPago, BancoCuentaPago);
  CarteraPagos.Limpiar();
  LimpiarContactos();
  // An empty list is the complete list of a new supplier. With the mark true, a later Update under
  // an existing code deletes that supplier's stored contacts and inserts only those added since.
  ContactosCargados = true;

  // Set last, so the object ends up as new and unmodified whatever the clearing above did to the
  // marks.
  Actualizado = 0;
  Nuevo = 1;
  Modificado = 0;
}

// Reads the row but drops the result, so a caller coming this way is not told of an incomplete
// read. Consulta calls LeerFila directly because it needs that answer.
void TProveedor::LeerCampos(TDataSet* dataset) { LeerFila(dataset); }

// Fills the fields from the current row of the dataset and returns false if a column could not be
// read. Columns asked for with FieldByName are required; those asked for with FindField may be
// absent, and then the member keeps its earlier value. The dataset is only read: it is neither
// moved nor closed here.
bool TProveedor::LeerFila(TDataSet* dataset) {
  TDataSet& ds = *dataset;
  bool completa = true;
  try {
    PROVEEDOR_ = ds.FieldByName("proveedor_").AsString();
    NOMBRE = ds.FieldByName("nombre").AsString();
    NIF = ds.FieldByName("nif").AsString();
    DIRECCION = ds.FieldByName("direccion").AsString();
    POBLACION = ds.FieldByName("poblacion").AsString();
    CPOSTAL = ds.FieldByName("cpostal").AsString();
    // The inner block keeps a failure here from ending the whole read. The steps before the
    // failure count: if PROVINCIA_ fails, both texts are already set, the two objects keep their
    // old codes, and reading goes on with the phone.
    try {
      PROVINCIA = ds.FieldByName("provincia").AsString();
      PAIS = ds.FieldByName("pais").AsString();
      Provincia->SetCodigo(ds.FieldByName("PROVINCIA_").AsInteger());
      // The row has one country code, and it goes both to the supplier's own country and to the
      // country of its province, so that the two agree after a load.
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

    // The payment method reads itself from the same row, which works because Consulta joins
    // FORMAPAGO into it. Another dataset passed to LeerFila has to bring those columns too.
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
      // A null column takes the same letters that Limpiar sets, 'N' and 'F', so a row without
      // values behaves like a new supplier.
      CONTROL_RIESGO = f.IsNull() ? 'N' : PrimeraLetra(f);
      auto& g = ds.FieldByName("CONTROL_RIESGO_EN");
      CONTROL_RIESGO_EN = g.IsNull() ? 'F' : PrimeraLetra(g);
    }
    PORIMPESPECIAL = ds.FieldByName("PORIMPESPECIAL").AsDouble();
    CTACONANTICIPOS = ds.FieldByName("CTACONANTICIPOS").AsString();
    ANTICIPOS = ds.FieldByName("ANTICIPOS").AsDouble();
    {
      // Consulta joins only the main account, so for the payment account the row has just these
      // three key values. Without a bank the entity and branch have nowhere to go, but the account
      // number is still kept.
      const int32_t entidad = ds.FieldByName("Entidad_pago").AsInteger();
      const int32_t sucursal = ds.FieldByName("Sucursal_pago").AsInteger();
      if (TBanco* banco = CuentaBancariaPago->Banco) {
        banco->Entidad = entidad;
        banco->Sucursal = sucursal;
      }
      CuentaBancariaPago->Cuenta = ds.FieldByName("cuenta_pago").AsDouble();
    }

    // The account and then its bank each take their columns from the joined row. The account comes
    // first because the bank is reached through it.
    CuentaBancaria->LeerCampos(dataset);
    if (CuentaBancaria->Banco != nullptr) CuentaBancaria->Banco->LeerCampos(dataset);

    if (auto* f = ds.FindField("PATH_CARPETA_DOCUMENTACION"))
      PATH_CARPETA_DOCUMENTACION = f->AsString();
    if (auto* f = ds.FindField("INTST_CONDICIONES_")) INTST_CONDICIONES_ = f->AsString();
    if (auto* f = ds.FindField("INTST_NATURALEZA_")) INTST_NATURALEZA_ = f->AsInteger();
    if (auto* f = ds.FindField("INTST_TRANSPORTE_")) INTST_TRANSPORTE_ = f->AsInteger();
    if (auto* f = ds.FindField("INTST_PUERTO_")) INTST_PUERTO_ = f->AsInteger();
    if (auto* f = ds.FindField("INTST_REG_")) INTST_REG_ = f->AsInteger();
    // Not read from the row: the value is fixed, and it is the same letter that Save inserts as a
    // literal.
    INTST_TIPO = 'I';
    if (auto* f = ds.FindField("CRITERIOCAJA")) CRITERIOCAJA = PrimeraLetra(*f);
  } catch (const qv::Exception&) {
    // The read ends at the failing column; what was read stays.
    completa = false;
  }
  // The marks are set after an incomplete read too, so they do not tell whether the row was read
  // in full; the returned value does.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return completa;
}

// Loads the supplier whose code is in PROVEEDOR_. Returns the count Abrir gave, or 0 when the row
// was found but could not be read. When no row is found the fields are left untouched, so a caller
// must test the result before using them.
int32_t TProveedor::Consulta(TIBQuery* query) {
  query->Close();
  // Outer joins keep a supplier that has no payment method, account or bank; inner joins would
  // make it look missing. The account is matched on number, entity and branch together, as the
  // number alone does not identify it.
  SetSQL(query,
         {"SELECT * FROM PROVEEDOR P LEFT OUTER JOIN FORMAPAGO FP ON P.FORMAPAGO_=FP.FORMAPAGO_ "
          "LEFT OUTER JOIN CUENTABANCARIA CB ON P.CUENTA_=CB.CUENTA_ AND P.ENTIDAD=CB.ENTIDAD "
          "AND P.SUCURSAL=CB.SUCURSAL LEFT OUTER JOIN BANCO B ON CB.ENTIDAD=B.ENTIDAD AND "
          "CB.SUCURSAL=B.SUCURSAL WHERE P.proveedor_ = :proveedor_"});
  query->ParamByName("proveedor_").SetString(PROVEEDOR_);
  int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    // An incomplete supplier is reported as not found, so that a caller who tests the result does
    // not go on to write half-read fields back. The query is closed before the error is shown.
    if (!LeerFila(query)) {
      query->Close();
      InformarError("Consulta - " + NombreObjeto + ": la fila de " + PROVEEDOR_ +
                    " no se ha podido leer");
      return 0;
    }
    // The row holds the names as texts; the objects carry them to the next
    // write.
    Provincia->Nombre = PROVINCIA;
    Pais->Nombre = PAIS;
    try {
      // The contacts reuse this query, which closes the supplier's row. Everything needed from
      // that row must have been read by now, and the count to return is already in filas.
      CargarContactos(query);
    } catch (const qv::Exception&) {
      // The supplier stays loaded; its stored contacts are not replaced by
      // the partial list at the next update.
      ContactosCargados = false;
    }
    Nuevo = 0;
    Modificado = 0;
  }
  query->Close();
  return filas;
}

// Binds the values for both Save and Update, by name, so the order here is free. Both statements
// must hold the same 55 parameters: the insert has 56 columns less the literal INTST_TIPO, and the
// update has 54 assignments plus the code in its WHERE. The lists spell some names in lower case,
// so the lookup has to ignore case.
void TProveedor::PonerParametros(TIBSQL* sql) {
  sql->ParamByName("PROVEEDOR_").SetString(PROVEEDOR_);
  sql->ParamByName("NOMBRE").SetString(NOMBRE);
  sql->ParamByName("NIF").SetString(NIF);
  sql->ParamByName("DIRECCION").SetString(DIRECCION);
  sql->ParamByName("POBLACION").SetString(POBLACION);
  // The text written is the one in the province object, not the PROVINCIA field. Changing only the
  // field does not reach the table, which is why Consulta copies the text into the object after a
  // load.
  sql->ParamByName("PROVINCIA").SetString(Provincia->Nombre);
  sql->ParamByName("CPOSTAL").SetString(CPOSTAL);
  // A country given by its code alone goes under its own name.
  sql->ParamByName("PAIS").SetString(Pais->NombreDeSuCodigo(sql));
  // Code 0 stands for no country or province and is stored as NULL, so the row does not point to a
  // code 0.
  BindNullIfZero(sql->ParamByName("PAIS_"), Pais->Codigo);
  BindNullIfZero(sql->ParamByName("PROVINCIA_"), Provincia->Codigo);
  sql->ParamByName("EMAIL").SetString(EMAIL);
  sql->ParamByName("TIPOIVA").SetInteger(TIPOIVA);
  sql->ParamByName("ACTIVO").SetString(std::string(1, ACTIVO));
  sql->ParamByName("OBSERVACIONES").SetString(OBSERVACIONES);
  sql->ParamByName("CTACON").SetString(CTACON);
  sql->ParamByName("CEE").SetString(std::string(1, CEE));
  sql->ParamByName("TIPOOPER").SetString(TIPOOPER);
  sql->ParamByName("TLFFIJO").SetString(TLFFIJO);
  sql->ParamByName("TLFMOVIL").SetString(TLFMOVIL);
  sql->ParamByName("FAX").SetString(FAX);
  sql->ParamByName("DTO").SetDouble(DTO);
  sql->ParamByName("FECHAALTA").SetDate(FECHAALTA);
  sql->ParamByName("WWW").SetString(WWW);
  sql->ParamByName("DIAPAGO1").SetInteger(DIAPAGO1);
  sql->ParamByName("DIAPAGO2").SetInteger(DIAPAGO2);
  sql->ParamByName("DIAPAGO3").SetInteger(DIAPAGO3);
  BindNullIfZero(sql->ParamByName("FORMAPAGO_"), static_cast<int32_t>(FormaPago->Codigo));
  // An account without a bank gives entity and branch 0, which are stored as NULL. The joins in
  // Consulta then match no account, and the supplier still loads.
  const TBanco* banco = CuentaBancaria->Banco;
  BindNullIfZero(sql->ParamByName("ENTIDAD"), banco != nullptr ? banco->Entidad : 0);
  BindNullIfZero(sql->ParamByName("SUCURSAL"), banco != nullptr ? banco->Sucursal : 0);
  // The account number is held as a double and goes through 64 bits, since a number such as
  // 9876543210 is beyond the 2147483647 that 32 bits allow. A double holds whole numbers exactly
  // up to 2^53, enough for ten digits.
  BindNullIfZero(sql->ParamByName("CUENTA_"), static_cast<int64_t>(CuentaBancaria->Cuenta));
  sql->ParamByName("SALDO").SetDouble(SALDO);
  sql->ParamByName("DEBE").SetDouble(DEBE);
  sql->ParamByName("HABER").SetDouble(HABER);
  sql->ParamByName("RECFINANCIERO").SetDouble(RECFINANCIERO);
  const std::string& vendedor = Vendedor->Vendedor;
  // Both an empty code and "0" mean that there is no salesperson, and both are stored as NULL.
  BindNullIfEmpty(sql->ParamByName("VENDEDOR_PRO"), vendedor == "0" ? std::string() : vendedor);
  const TBanco* bancoPago = CuentaBancariaPago->Banco;
  BindNullIfZero(sql->ParamByName("ENTIDAD_PAGO"), bancoPago != nullptr ? bancoPago->Entidad : 0);
  BindNullIfZero(sql->ParamByName("SUCURSAL_PAGO"), bancoPago != nullptr ? bancoPago->Sucursal : 0);
  BindNullIfZero(sql->ParamByName("CUENTA_PAGO"), static_cast<int64_t>(CuentaBancariaPago->Cuenta));
  // The remark explains why a supplier is not active, so it is stored only while ACTIVO is not
  // 'S'. For an active supplier an empty text is written, although the field in memory keeps its
  // remark until the next load.
  sql->ParamByName("OBS_ESTADO").SetString(ACTIVO == 'S' ? std::string() : OBS_ESTADO);
  sql->ParamByName("PORRETENCION").SetDouble(PORRETENCION);
  sql->ParamByName("TIPORETENCION").SetInteger(TIPORETENCION);
  sql->ParamByName("LIMITECOMPRA").SetDouble(LIMITECOMPRA);
  sql->ParamByName("PORIMPESPECIAL").SetDouble(PORIMPESPECIAL);
  sql->ParamByName("CTACONANTICIPOS").SetString(CTACONANTICIPOS);
  sql->ParamByName("ANTICIPOS").SetDouble(ANTICIPOS);
  sql->ParamByName("PRVVALIDADO").SetString(EscribirSN(PRVVALIDADO));
  sql->ParamByName("PATH_CARPETA_DOCUMENTACION").SetString(PATH_CARPETA_DOCUMENTACION);
  BindNullIfEmpty(sql->ParamByName("INTST_CONDICIONES_"), INTST_CONDICIONES_);
  BindNullIfZero(sql->ParamByName("INTST_NATURALEZA_"), INTST_NATURALEZA_);
  BindNullIfZero(sql->ParamByName("INTST_TRANSPORTE_"), INTST_TRANSPORTE_);
  BindNullIfZero(sql->ParamByName("INTST_PUERTO_"), INTST_PUERTO_);
  BindNullIfZero(sql->ParamByName("INTST_REG_"), INTST_REG_);
  sql->ParamByName("CONTROL_RIESGO").SetString(std::string(1, CONTROL_RIESGO));
  sql->ParamByName("CONTROL_RIESGO_EN").SetString(std::string(1, CONTROL_RIESGO_EN));
  sql->ParamByName("CRITERIOCAJA").SetString(std::string(1, CRITERIOCAJA));
}

namespace {

// The columns of the supplier row in the order of the insert; INTST_TIPO
// takes the literal 'I' there and is never rewritten.
constexpr std::array<const char*, 56> kColumnas = {"PROVEEDOR_",
                                                   "NOMBRE",
                                                   "NIF",
                                                   "DIRECCION",
                                                   "POBLACION",
                                                   "PROVINCIA",
                                                   "CPOSTAL",
                                                   "PAIS",
                                                   "PAIS_",
                                                   "PROVINCIA_",
                                                   "EMAIL",
                                                   "TIPOIVA",
                                                   "ACTIVO",
                                                   "OBSERVACIONES",
                                                   "CTACON",
                                                   "CEE",
                                                   "TIPOOPER",
                                                   "TLFFIJO",
                                                   "TLFMOVIL",
                                                   "FAX",
                                                   "DTO",
                                                   "FECHAALTA",
                                                   "WWW",
                                                   "DIAPAGO1",
                                                   "DIAPAGO2",
                                                   "DIAPAGO3",
                                                   "FORMAPAGO_",
                                                   "ENTIDAD",
                                                   "SUCURSAL",
                                                   "CUENTA_",
                                                   "SALDO",
                                                   "DEBE",
                                                   "HABER",
                                                   "RECFINANCIERO",
                                                   "VENDEDOR_PRO",
                                                   "ENTIDAD_PAGO",
                                                   "SUCURSAL_PAGO",
                                                   "CUENTA_PAGO",
                                                   "OBS_ESTADO",
                                                   "PORRETENCION",
                                                   "TIPORETENCION",
                                                   "LIMITECOMPRA",
                                                   "PORIMPESPECIAL",
                                                   "CTACONANTICIPOS",
                                                   "ANTICIPOS",
                                                   "PRVVALIDADO",
                                                   "PATH_CARPETA_DOCUMENTACION",
                                                   "INTST_CONDICIONES_",
                                                   "INTST_NATURALEZA_",
                                                   "INTST_TRANSPORTE_",
                                                   "INTST_PUERTO_",
                                                   "INTST_REG_",
                                                   "INTST_TIPO",
                                                   "CONTROL_RIESGO",
                                                   "CONTROL_RIESGO_EN",
                                                   "CRITERIOCAJA"};

// The order of the update's assignments.
constexpr std::array<const char*, 54> kColumnasUpdate = {"nombre",
                                                         "nif",
                                                         "direccion",
                                                         "poblacion",
                                                         "cpostal",
                                                         "provincia",
                                                         "pais",
                                                         "tlffijo",
                                                         "tlfmovil",
                                                         "fax",
                                                         "email",
                                                         "tipoiva",
                                                         "activo",
                                                         "observaciones",
                                                         "ctacon",
                                                         "cee",
                                                         "tipooper",
                                                         "formapago_",
                                                         "dto",
                                                         "fechaalta",
                                                         "www",
                                                         "entidad",
                                                         "sucursal",
                                                         "cuenta_",
                                                         "saldo",
                                                         "debe",
                                                         "haber",
                                                         "recfinanciero",
                                                         "vendedor_pro",
                                                         "diapago1",
                                                         "diapago2",
                                                         "diapago3",
                                                         "entidad_pago",
                                                         "sucursal_pago",
                                                         "cuenta_pago",
                                                         "OBS_ESTADO",
                                                         "PORRETENCION",
                                                         "TIPORETENCION",
                                                         "LIMITECOMPRA",
                                                         "PORIMPESPECIAL",
                                                         "CTACONANTICIPOS",
                                                         "ANTICIPOS",
                                                         "PRVVALIDADO",
                                                         "PATH_CARPETA_DOCUMENTACION",
                                                         "PAIS_",
                                                         "PROVINCIA_",
                                                         "INTST_CONDICIONES_",
                                                         "INTST_NATURALEZA_",
                                                         "INTST_TRANSPORTE_",
                                                         "INTST_PUERTO_",
                                                         "INTST_REG_",
                                                         "CONTROL_RIESGO",
                                                         "CONTROL_RIESGO_EN",
                                                         "CRITERIOCAJA"};

}  // namespace

// Inserts the supplier as a new row. It changes the object before writing: the payment days are
// put in order and the registration date is replaced. Returns what EjecutarEscritura gives.
int32_t TProveedor::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  std::array<int16_t, 3> dias = {DIAPAGO1, DIAPAGO2, DIAPAGO3};
  // The days go in ascending order, so unset ones, which are 0, come first: 25, 0, 10 is stored as
  // 0, 10, 25. Update does not sort and writes the days as they stand.
  std::sort(dias.begin(), dias.end());
  DIAPAGO1 = dias[0];
  DIAPAGO2 = dias[1];
  DIAPAGO3 = dias[2];
  // A date set earlier, for example by AsignarPosibleProveedor, gives way to the moment of the
  // insert. This must come before PonerParametros, which binds FECHAALTA.
  SetFechaAlta(qv::Now());
  std::string columnas, valores;
  // Names and values grow in step, one entry in each per turn, so a single test places the commas
  // for both: "PROVEEDOR_, NOMBRE" goes with ":PROVEEDOR_, :NOMBRE".
  for (const char* c : kColumnas) {
    if (!columnas.empty()) {
      columnas += ", ";
      valores += ", ";
    }
    columnas += c;
    // INTST_TIPO goes in as a literal and so has no parameter, which is why PonerParametros does
    // not bind it. Turning it into a parameter would need a value there, and Update does not have
    // that column.
    valores += std::string(c) == "INTST_TIPO" ? std::string("'I'") : std::string(":") + c;
  }
  sql->SQL().Add("INSERT INTO PROVEEDOR (" + columnas + ") ");
  sql->SQL().Add("VALUES (" + valores + ") ");
  // The parameters are looked up by name in the statement, so its text has to be complete before
  // they are bound.
  PonerParametros(sql);
  return EjecutarEscritura(*this, sql, 0);
}

// Writes the supplier's row, then its contacts, then the IBAN and BIC if they changed, all with
// the same statement object. The result counts only the supplier's row, not the contacts or the
// bank data. If a step throws, the marks at the end are not reached and the object still counts as
// it did before.
int32_t TProveedor::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  std::string asignaciones;
  for (const char* c : kColumnasUpdate) {
    if (!asignaciones.empty()) asignaciones += ", ";
    // Gives "nombre = :nombre, nif = :nif" and so on, with each parameter named after its column.
    asignaciones += std::string(c) + " = :" + c;
  }
  sql->SQL().Add("UPDATE PROVEEDOR SET " + asignaciones);
  // The row is sought by the code now in PROVEEDOR_, and the code itself is not among the
  // assignments. This method therefore cannot rename a supplier: a changed code looks for another
  // row.
  sql->SQL().Add(" WHERE proveedor_ = :proveedor_");
  PonerParametros(sql);
  const int32_t filas = Ejecutar(sql);
  sql->SQL().Clear();
  // The contacts are replaced as a whole, not compared one by one. With a list that did not load
  // completely the deletion would lose stored contacts, so they are then left alone. The deletion
  // comes first because the new rows are numbered from 1 again.
  if (ContactosCargados) {
    EliminarContactos(sql);
    InsertarContactos(sql);
  }
  // The IBAN is written only when the account was modified, and the bank's BIC only when both the
  // account and its bank were. A change to the bank alone does not enter this block.
  if (CuentaBancaria->Modificado != 0) {
    CuentaBancaria->ActualizarIBAN(sql);
    if (CuentaBancaria->Banco != nullptr && CuentaBancaria->Banco->Modificado != 0) {
      CuentaBancaria->Banco->ActualizarBIC(sql);
    }
  }
  sql->Close();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// Writes the balance alone, without touching the other columns, the contacts or the marks, so
// other unsaved changes in the object stay unsaved.
int32_t TProveedor::ActualizarSaldo(TIBSQL* sql) {
  sql->Close();
  SetSQL(sql, {"UPDATE PROVEEDOR SET SALDO = :SALDO WHERE PROVEEDOR_ = :PROVEEDOR_"});
  sql->ParamByName("SALDO").SetDouble(SALDO);
  sql->ParamByName("PROVEEDOR_").SetString(PROVEEDOR_);
  return Ejecutar(sql);
}

// Writes the two amounts passed in, not the DEBE and HABER fields, which keep their values. Since
// Update writes those fields, a caller that will update the same object later has to set them as
// well, or the old amounts go back into the row.
int32_t TProveedor::ActualizarDebeHaber(TIBSQL* sql, double debe, double haber) {
  sql->Close();
  SetSQL(sql, {"UPDATE PROVEEDOR SET DEBE = :DEBE, HABER = :HABER WHERE PROVEEDOR_ = :PROVEEDOR_"});
  sql->ParamByName("DEBE").SetDouble(debe);
  sql->ParamByName("HABER").SetDouble(haber);
  sql->ParamByName("PROVEEDOR_").SetString(PROVEEDOR_);
  return Ejecutar(sql);
}

// Replaces the contacts in memory with the stored ones, in order of their number, and returns how
// many rows were read. The query passed in loses whatever it had open and is used again for the
// contacts' names.
int32_t TProveedor::CargarContactos(TIBQuery* query) {
  LimpiarContactos();
  // False from the start, and true again only on the last step: an exception anywhere in between
  // leaves it false, and Update then does not replace the stored contacts with a partial list.
  ContactosCargados = false;
  query->Close();
  SetSQL(query, {"SELECT *", "FROM CONTACTOPROV", "WHERE PROVEEDOR_ = :PROVEEDOR_",
                 "ORDER BY NUMEROCONT_ ASC"});
  query->ParamByName("PROVEEDOR_").SetString(PROVEEDOR_);
  // With no rows First is skipped, and the loop does not run because an open, empty result is
  // already at its end.
  if (Abrir(query) > 0) query->First();
  while (!query->Eof()) {
    auto* c = new TContactoProveedor();
    // The contact enters the list before it is read, so if the read throws, the list already holds
    // it and the next clearing takes care of it.
    Contactos.Add(c);
    c->LeerCampos(query);
    query->Next();
  }
  // Taken after the loop has passed through all the rows and before Close, while the query still
  // has its result.
  const int32_t filas = query->RecordCount();
  query->Close();
  // The rows hold codes and texts; the objects are named so that the next
  // rewrite stores the names as they were.
  for (TContactoProveedor* c : Contactos) c->CargarNombres(query);
  ContactosCargados = true;
  return filas;
}

// Removes all the stored contacts of this supplier code. The list in memory is not touched, so
// InsertarContactos can write it afterwards.
void TProveedor::EliminarContactos(TIBSQL* sql) {
  sql->Close();
  SetSQL(sql, {"DELETE FROM CONTACTOPROV WHERE proveedor_ = :proveedor_"});
  sql->ParamByName("proveedor_").SetString(PROVEEDOR_);
  Ejecutar(sql);
}

// Stores the list in memory in its own order, one insert per contact. It expects the supplier's
// old rows to be gone, as after EliminarContactos, because it does not look for numbers already in
// use.
void TProveedor::InsertarContactos(TIBSQL* sql) {
  int32_t i = 0;
  for (TContactoProveedor* c : Contactos) {
    sql->Close();
    SetSQL(sql, {"INSERT INTO CONTACTOPROV (proveedor_,numerocont_,CONTACTO_Nombre,CONTACTO_NIF,"
                 "CONTACTO_Direccion,CONTACTO_Poblacion,CONTACTO_Provincia,CONTACTO_CPostal,"
                 "CONTACTO_Pais,CONTACTO_Telefono1,CONTACTO_Telefono2,CONTACTO_Fax,CONTACTO_Email,"
                 "Provincia_,Pais_) VALUES (:proveedor_,:numerocont_,:Nombre,:CONTACTO_NIF,"
                 ":Direccion,:Poblacion,:Provincia,:CPostal,:Pais,:Telefono1,:Telefono2,:Fax,"
                 ":Email,:Provincia_,:Pais_)"});
    sql->ParamByName("proveedor_").SetString(PROVEEDOR_);
    // Numbers are given afresh from 1, not taken from the contact: with 1, 3 and 4 loaded and none
    // removed, the rows are stored as 1, 2 and 3. The order survives, since loading sorts by this
    // number, but the number is no lasting identity for a contact.
    sql->ParamByName("numerocont_").SetInteger(++i);
    c->BindColumnas(sql);
    Ejecutar(sql);
  }
  sql->Close();
}

Variant TProveedor::GetClave() { return Variant(PROVEEDOR_); }
void TProveedor::SetClave(Variant clave) { PROVEEDOR_ = clave.ToString(); }
std::string TProveedor::GetDescripcion() { return NOMBRE; }
std::string TProveedor::GetImagen() { return {}; }

// Fills this supplier from a prospect's data and returns it. Fields the prospect does not supply,
// such as the payment days, balances and accounts, keep what they had, so an object used before
// should be cleared first. Nothing is written to the database here.
TProveedor& TProveedor::AsignarPosibleProveedor(const TPosibleProveedor& p) {
  PROVEEDOR_ = p.Codigo;
  NOMBRE = p.Nombre;
  NIF = p.Nif;
  DIRECCION = p.Direccion;
  POBLACION = p.Poblacion;
  // The name goes into the field here, and the province object is copied further down. Both are
  // needed, because the object is what PonerParametros writes.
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

// Empties only the list and leaves ContactosCargados as it is. The caller has to set the mark:
// Limpiar sets it to true, while CargarContactos sets it to false until the load is complete.
int32_t TProveedor::LimpiarContactos() { return Contactos.Clear(); }

// Copies the article's code at this moment, so it has to be called again if that code changes. A
// null article leaves ARTICULO_ alone, which lets Existe go on searching by the last code.
void TRefProveedor::SetArticulo(TArticulo* v) {
  Articulo = v;
  if (v != nullptr) ARTICULO_ = v->Codigo;
}

// Inserts the reference together with the article's classification. Without a reference text or an
// article it writes nothing and returns 0, so a 0 here is not necessarily a failed insert.
int32_t TRefProveedor::Save(qv::db::TIBSQL* sql) {
  if (REFARTICULO_.empty() || Articulo == nullptr) return 0;
  const TArticulo& a = *Articulo;
  sql->Close();
  sql->SQL().Clear();
  // The insert names no columns, so the eight values must follow the table's own column order. A
  // change to the columns of REFSPROVEEDOR has to be matched here.
  sql->SQL().Add(
      "INSERT INTO REFSPROVEEDOR VALUES (:articulo_, :proveedor_, :refarticulo_, :magnitud_, "
      ":iva_, :subfamilia_, :familia_, :proveedorhabitual_)");
  sql->ParamByName("articulo_").SetString(ARTICULO_);
  sql->ParamByName("proveedor_").SetString(PROVEEDOR_);
  sql->ParamByName("refarticulo_").SetString(REFARTICULO_);
  BindNullIfEmpty(sql->ParamByName("magnitud_"), a.Magnitud != nullptr ? a.Magnitud->Codigo : "");
  auto& iva = sql->ParamByName("iva_");
  // Only codes above 0 are stored: 0, a negative code and a missing VAT object all end as NULL.
  if (a.Iva != nullptr && a.Iva->Codigo > 0) {
    iva.SetInteger(a.Iva->Codigo);
  } else {
    iva.SetNull();
  }
  // The family is reached through the subfamily, so an article without a subfamily has neither,
  // and both are stored as NULL.
  const TSubFamilia* sf = a.SubFamilia;
  BindNullIfEmpty(sql->ParamByName("subfamilia_"), sf != nullptr ? sf->Codigo : "");
  BindNullIfEmpty(sql->ParamByName("familia_"),
                  sf != nullptr && sf->Familia != nullptr ? sf->Familia->Codigo : "");
  // This is the article's own supplier, which may differ from the PROVEEDOR_ of this reference.
  // Without one an empty text is stored, not NULL as for the classification codes.
  sql->ParamByName("proveedorhabitual_").SetString(a.Proveedor != nullptr ? a.Proveedor->PROVEEDOR_ : "");
  return Ejecutar(sql);
}

// Tells whether this article, supplier and reference are already stored together; the same
// reference text under another supplier does not count. The query is closed on return, so the row
// found cannot be read from it.
bool TRefProveedor::Existe(qv::db::TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT * FROM REFSPROVEEDOR WHERE (articulo_ = :articulo_ AND proveedor_ = :proveedor_ AND "
      "refarticulo_= :refarticulo_);");
  // The linked article's current code comes first; ARTICULO_ serves for a reference that has only
  // the code and no article object.
  query->ParamByName("articulo_").SetString(Articulo != nullptr ? Articulo->Codigo : ARTICULO_);
  query->ParamByName("proveedor_").SetString(PROVEEDOR_);
  query->ParamByName("refarticulo_").SetString(REFARTICULO_);
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

}  // namespace qv::business
