/*
 * Gives output devices a common way to be loaded, deleted and looked up, and stores printers on
 * top of it. The base class builds its SQL from Tabla and CamposClave, which the subclass
 * constructor sets, and reads the row through the subclass's LeerCampos. TImpresora adds its own
 * insert and update, both fed by the column list of TextosImpresora. Routed articles belong to the
 * object in memory and are dropped whenever it is cleared, reloaded or assigned to.
 */
#include "business/pos/DispositivoSalida.h"

#include <iterator>
#include <utility>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ArticuloPropio.h"

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/pos/OperacionesTPV.h"
#include "business/treasury/Comun.h"

namespace qv::business {

// ---- TDispositivoSalida ----

TDispositivoSalida::TDispositivoSalida() : Articulos(std::make_unique<TListaArticulosPropios>()) {
  LongitudCodigo = 8;
}

TDispositivoSalida::~TDispositivoSalida() { LimpiarArticulos(); }

void TDispositivoSalida::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  LimpiarArticulos();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

Variant TDispositivoSalida::GetClave() { return Variant(Codigo); }
void TDispositivoSalida::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TDispositivoSalida::GetDescripcion() { return Descripcion; }

TArticulo* TDispositivoSalida::GetArticulo(int32_t index) const { return Articulos->Items(index); }

void TDispositivoSalida::LimpiarArticulos() { Articulos->Clear(); }

// ---- TImpresora ----

TImpresora::TImpresora() {
  // The base class pastes these two names into its SQL, so they must be set before Consulta runs.
  // For a printer the query becomes SELECT * FROM IMPRESORA WHERE CODIMPRE_ = :COD_.
  Tabla = "IMPRESORA";
  CamposClave = "CODIMPRE_";
  ClaveNumerica = 0;
  NombreObjeto = "Impresora";
  CodigoObjeto = "IMPRE";
  TablaRutas = "ARTIMPRE";
}

TImpresora::~TImpresora() = default;

TImpresora& TImpresora::operator=(const TImpresora& o) {
  // Without this check, assigning a printer to itself would free its own routed articles at the
  // end.
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  ImpSistema = o.ImpSistema;
  PuertoCajon = o.PuertoCajon;
  FmtTicket = o.FmtTicket;
  FmtTicketBorrador = o.FmtTicketBorrador;
  FmtTicketRegalo = o.FmtTicketRegalo;
  FmtResumenTicket = o.FmtResumenTicket;
  FmtVale = o.FmtVale;
  FmtFactura = o.FmtFactura;
  FmtMvtoCaja = o.FmtMvtoCaja;
  FmtComanda = o.FmtComanda;
  FmtComandaEnvioOrden = o.FmtComandaEnvioOrden;
  FmtComandaCambioLoc = o.FmtComandaCambioLoc;
  FmtBonoCliente = o.FmtBonoCliente;
  FmtResumenCierreTurno = o.FmtResumenCierreTurno;
  FmtResumenCierreCaja = o.FmtResumenCierreCaja;
  FmtResumenIVA = o.FmtResumenIVA;
  FmtCita = o.FmtCita;
  CopiasTicket = o.CopiasTicket;
  SecuenciaCajon = o.SecuenciaCajon;
  AbrirCajonCierreTicket = o.AbrirCajonCierreTicket;
  SecuenciaCortePapel = o.SecuenciaCortePapel;
  CortarPapelFinTicket = o.CortarPapelFinTicket;
  Salon = o.Salon;
  FmtCecabank = o.FmtCecabank;
  // The articles held so far were routed to the device the receiver used to be, so they are
  // dropped and not replaced by those of the source.
  LimpiarArticulos();
  return *this;
}

void TImpresora::Limpiar() {
  ImpSistema.clear();
  Salon = 0;
  // The base part clears the code, description and articles and also sets the flags that mark the
  // object as new.
  TDispositivoSalida::Limpiar();
}

void TImpresora::LeerCampos(TDataSet* dataset) {
  auto texto = [dataset](const char* columna) { return dataset->FieldByName(columna).AsString(); };
  Codigo = texto("CODIMPRE_");
  Descripcion = texto("DESCICOM");
  ImpSistema = texto("IMPSISTEMA");
  PuertoCajon = texto("PUERTOCAJON");
  FmtTicket = texto("FMTTICKET");
  FmtTicketBorrador = texto("FMTTICKETBORRADOR");
  FmtTicketRegalo = texto("FMTTICKETREGALO");
  FmtResumenTicket = texto("FMTRESUMENTICKET");
  FmtVale = texto("FMTVALE");
  FmtFactura = texto("FMTFACTURA");
  FmtMvtoCaja = texto("FMTMVTOCAJA");
  FmtComanda = texto("FMTCOMANDA");
  FmtComandaEnvioOrden = texto("FMTCOMANDAENVIOORDEN");
  FmtComandaCambioLoc = texto("FMTCOMANDACAMBIOLOC");
  FmtBonoCliente = texto("FMTBONOCLIENTE");
  FmtResumenCierreTurno = texto("FMTRESUMENCIERRETURNO");
  FmtResumenCierreCaja = texto("FMTRESUMENCIERRECAJA");
  FmtResumenIVA = texto("FMTRESUMENIVA");
  FmtCita = texto("FMTCITA");
  // The field is 16 bits wide, so a stored number of copies above 32767 would not survive the
  // conversion.
  CopiasTicket = static_cast<int16_t>(dataset->FieldByName("COPIASTICKET").AsInteger());
  SecuenciaCajon = texto("SECUENCIACAJON");
  // Any value but 0 switches the option on, negative ones included, while saving writes just 1 or
  // 0.
  AbrirCajonCierreTicket = dataset->FieldByName("ABRIRCAJONCIERRETICKET").AsInteger() != 0;
  SecuenciaCortePapel = texto("SECUENCIACORTEPAPEL");
  CortarPapelFinTicket = dataset->FieldByName("CORTARPAPELFINTICKET").AsInteger() != 0;
  Salon = dataset->FieldByName("SALON_").AsInteger();  // NULL reads as 0
  FmtCecabank = texto("FMTCECABANK");
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

int32_t TDispositivoSalida::Consulta(TIBQuery* query) {
  // Happens before the search, so the routed articles are gone even when the code has no row and
  // the other fields stay as they were.
  LimpiarArticulos();
  SetSQL(query, {"SELECT *", "FROM " + Tabla, "WHERE " + CamposClave + " = :COD_"});
  query->ParamByName("COD_").SetString(Codigo);
  int32_t filas = 0;
  if (Abrir(query) > 0) {
    query->First();
    // A virtual call: the subclass decides which columns are read, and SELECT * lets this query
    // serve each kind of device.
    LeerCampos(query);
    filas = query->RecordCount();
    Nuevo = Modificado = 0;
  }
  query->Close();
  return filas;
}

int32_t TDispositivoSalida::Eliminar(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM " + Tabla + " WHERE +" + CamposClave + " = :COD_"});
  sql->ParamByName("COD_").SetString(Codigo);
  return EjecutarEscritura(*this, sql, 0);
}

namespace {

// The one list of the 21 text columns. ColumnasImpresora takes the names for the SQL and
// EnlazarImpresora takes names and values for binding, so a column added here reaches both;
// LeerCampos and the assignment operator need it by hand. The pointers refer to the printer's own
// fields and are valid only while it lives.
std::vector<std::pair<const char*, const std::string*>> TextosImpresora(const TImpresora& i) {
  return {{"DESCICOM", &i.Descripcion},
          {"IMPSISTEMA", &i.ImpSistema},
          {"PUERTOCAJON", &i.PuertoCajon},
          {"FMTTICKET", &i.FmtTicket},
          {"FMTTICKETBORRADOR", &i.FmtTicketBorrador},
          {"FMTTICKETREGALO", &i.FmtTicketRegalo},
          {"FMTRESUMENTICKET", &i.FmtResumenTicket},
          {"FMTVALE", &i.FmtVale},
          {"FMTFACTURA", &i.FmtFactura},
          {"FMTMVTOCAJA", &i.FmtMvtoCaja},
          {"FMTCOMANDA", &i.FmtComanda},
          {"FMTCOMANDAENVIOORDEN", &i.FmtComandaEnvioOrden},
          {"FMTCOMANDACAMBIOLOC", &i.FmtComandaCambioLoc},
          {"FMTBONOCLIENTE", &i.FmtBonoCliente},
          {"FMTRESUMENCIERRETURNO", &i.FmtResumenCierreTurno},
          {"FMTRESUMENCIERRECAJA", &i.FmtResumenCierreCaja},
          {"FMTRESUMENIVA", &i.FmtResumenIVA},
          {"FMTCECABANK", &i.FmtCecabank},
          {"FMTCITA", &i.FmtCita},
          {"SECUENCIACAJON", &i.SecuenciaCajon},
          {"SECUENCIACORTEPAPEL", &i.SecuenciaCortePapel}};
}

void EnlazarImpresora(TIBSQL* sql, const TImpresora& i) {
  sql->ParamByName("CODIMPRE_").SetString(i.Codigo);
  for (const auto& [columna, valor] : TextosImpresora(i)) sql->ParamByName(columna).SetString(*valor);
  sql->ParamByName("COPIASTICKET").SetSmallInt(i.CopiasTicket);
  sql->ParamByName("ABRIRCAJONCIERRETICKET").SetSmallInt(i.AbrirCajonCierreTicket ? 1 : 0);
  sql->ParamByName("CORTARPAPELFINTICKET").SetSmallInt(i.CortarPapelFinTicket ? 1 : 0);
  // A room of 0 or below is stored as NULL, which LeerCampos turns back into 0; room 3 is stored
  // as 3.
  BindNullIfNotAboveZero(sql->ParamByName("SALON_"), i.Salon);
}

// Each name here needs its own binding line in EnlazarImpresora, because these columns are not
// texts and the loop there does not cover them.
constexpr const char* kOtrasImpresora[] = {"COPIASTICKET", "ABRIRCAJONCIERRETICKET", "CORTARPAPELFINTICKET", "SALON_"};

// The printer's columns but its key: the texts, then the others.
std::vector<const char*> ColumnasImpresora(const TImpresora& i) {
  std::vector<const char*> columnas;
  // The names point to string literals, so they stay valid after the temporary list of pairs is
  // gone.
  for (const auto& [columna, valor] : TextosImpresora(i)) columnas.push_back(columna);
  columnas.insert(columnas.end(), std::begin(kOtrasImpresora), std::end(kOtrasImpresora));
  return columnas;
}

}  // namespace

int32_t TImpresora::Save(TIBSQL* sql) {
  std::vector<const char*> columnas = ColumnasImpresora(*this);
  // The key is added just for the insert, making 26 columns; the update uses the same list without
  // it and names the key in its WHERE clause.
  columnas.insert(columnas.begin(), "CODIMPRE_");
  const auto texto = TextoInsertTPV("IMPRESORA", columnas);
  SetSQL(sql, {texto[0] + " " + texto[1]});
  EnlazarImpresora(sql, *this);
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TImpresora::Update(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE IMPRESORA SET " + ListaSetTPV(ColumnasImpresora(*this)) + " WHERE CODIMPRE_ = :CODIMPRE_"});
  EnlazarImpresora(sql, *this);
  return EjecutarEscritura(*this, sql, 1);
}

bool TDispositivoSalida::BuscarCodigoEn(TIBQuery* query, const std::string& tabla, const std::string& columnaCodigo,
                                        const std::string& columna, const std::string& valor) {
  // Table and column names are pasted into the text and have to be fixed names from the code; only
  // the value travels as a parameter. A search by system name gives SELECT codimpre_ FROM
  // IMPRESORA WHERE IMPSISTEMA = :IMPSISTEMA.
  SetSQL(query, {"SELECT " + columnaCodigo + " FROM " + tabla, "WHERE " + columna + " = :" + columna});
  query->ParamByName(columna).SetString(valor);
  bool encontrado = false;
  if (Abrir(query) > 0) {
    query->First();
    // Only the code is taken over, so a Consulta must follow to fill in the other fields. With
    // several matches and no ORDER BY, the database decides which row comes first.
    Codigo = query->FieldByName(columnaCodigo).AsString();
    encontrado = true;
  }
  query->Close();
  return encontrado;
}

bool TImpresora::BuscarCodigo(TIBQuery* query, bool porSistema) {
  // The value searched for is taken from the object itself, so ImpSistema or Codigo must be filled
  // in before the call.
  return porSistema ? BuscarCodigoEn(query, "IMPRESORA", "codimpre_", "IMPSISTEMA", ImpSistema)
                    : BuscarCodigoEn(query, "IMPRESORA", "codimpre_", "codimpre_", Codigo);
}

}  // namespace qv::business
