/*
 * Maps appointment states and appointments to their tables, each operation filling in a statement
 * on the query or SQL object the caller passes and then setting the object's flags. An appointment
 * spans two tables: its own row in CITA and one ARTCITA row for each booked article, tied together
 * by the appointment's code. Saving, updating and deleting therefore touch both, with the article
 * rows written after the appointment and deleted before it. Loading reads the appointment first
 * and then its articles through the same query. The code must be set before any of these calls,
 * since they all select or write by it.
 */
#include "business/dormant/Cita.h"

#include <cmath>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/commercial/NumeroLibre.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/commercial/Carga.h"

namespace qv::business {

// ---- TEstadoCita ----

TEstadoCita::TEstadoCita() {
  NombreObjeto = "Estado Cita";
  CodigoObjeto = "ESTCIT";
  Tabla = "ESTADOCITA";
  CamposClave = "ESTADO_";
  ClaveNumerica = 1;
}

TEstadoCita::~TEstadoCita() = default;

void TEstadoCita::Limpiar() {
  Codigo = 0;
  Nombre.clear();
  Descripcion.clear();
  Color = 0;
  // The three values are the new, modified and updated flags, in that order: a cleared object
  // counts as new, one just read (0, 0, 1) as matching its row.
  FijarEstados(*this, 1, 0, 0);
}

void TEstadoCita::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("estado_").AsInteger();
  Nombre = dataset->FieldByName("nombre").AsString();
  Descripcion = dataset->FieldByName("descripcion").AsString();
  Color = dataset->FieldByName("color").AsInteger();
  FijarEstados(*this, 0, 0, 1);
}

namespace {

// Upper limit of the code search, shared by states and appointments.
constexpr int32_t kMaximoCodigo = 99999999;

}  // namespace

Variant TEstadoCita::NuevoCodigo(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  // The codes are read in ascending order for the search of the first gap: with 1, 2 and 4 stored
  // the new code is 3. Nothing is reserved, so the number is taken only once a row is saved with
  // it.
  query->SQL().Add("SELECT ESTADO_ FROM ESTADOCITA ORDER BY estado_ ASC;");
  return Variant(PrimerNumeroLibre(query, kMaximoCodigo, "estado de cita"));
}

namespace {

// Serves both the insert and the update, which name the same four parameters. In the update
// ESTADO_ is the filter, so a code changed in memory addresses the row of the new code, not the
// one the object was read from.
void EnlazarEstado(TIBSQL* sql, const TEstadoCita& e) {
  sql->ParamByName("ESTADO_").SetString(std::to_string(e.Codigo));
  sql->ParamByName("NOMBRE").SetString(e.Nombre);
  sql->ParamByName("DESCRIPCION").SetString(e.Descripcion);
  sql->ParamByName("COLOR").SetInteger(e.Color);
}

}  // namespace

int32_t TEstadoCita::Save(TIBSQL* sql) {
  SetSQL(sql, {"INSERT INTO ESTADOCITA ", " (ESTADO_, NOMBRE, DESCRIPCION, COLOR)",
               " VALUES (:ESTADO_, :NOMBRE, :DESCRIPCION, :COLOR)"});
  EnlazarEstado(sql, *this);
  const int32_t filas = Ejecutar(sql);
  // After an insert the updated flag stays 0, while Update leaves it at 1; callers that look at
  // the flags see the difference.
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TEstadoCita::Consulta(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM ESTADOCITA WHERE estado_ = :estado_"});
  query->ParamByName("estado_").SetInteger(Codigo);
  return CargarPrimeraFila(*this, query);
}

int32_t TEstadoCita::Eliminar(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM ESTADOCITA WHERE ESTADO_=:ESTADO_"});
  sql->ParamByName("ESTADO_").SetString(std::to_string(Codigo));
  const int32_t filas = Ejecutar(sql);
  // Only the row and the flags change: code, name, description and colour stay in the object after
  // the delete.
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TEstadoCita::Update(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE ESTADOCITA SET NOMBRE=:NOMBRE, DESCRIPCION=:DESCRIPCION, COLOR=:COLOR ",
               "WHERE ESTADO_=:ESTADO_"});
  EnlazarEstado(sql, *this);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

Variant TEstadoCita::GetClave() { return Variant(Codigo); }
void TEstadoCita::SetClave(Variant /*clave*/) {}
std::string TEstadoCita::GetDescripcion() { return Descripcion; }
std::string TEstadoCita::GetImagen() { return std::string(); }

// ---- TCita ----

TCita::TCita()
    : Cliente(std::make_unique<TCliente>()),
      Vendedor(std::make_unique<TVendedor>()),
      Estado(std::make_unique<TEstadoCita>()) {
  NombreObjeto = "Cita";
  CodigoObjeto = "CITA";
  Tabla = "CITA";
  CamposClave = "CITA_";
  ClaveNumerica = 1;
}

TCita::~TCita() {
  Cliente.reset();
  Vendedor.reset();
  Estado.reset();
  LimpiarArticulos();
}

void TCita::Limpiar() {
  Codigo = 0;
  Contacto.clear();
  Telefono.clear();
  EventId.clear();
  EventCalendarId.clear();
  Email.clear();
  FechaIni = 0;
  FechaFin = 0;
  Cliente->Limpiar();
  Vendedor->Limpiar();
  // The state may be absent here, as it may when the parameters are bound; the customer and the
  // salesperson must exist.
  if (Estado) Estado->Limpiar();
  LimpiarArticulos();
  EventSequence = 0;
  Enviada = false;
  FijarEstados(*this, 1, 0, 0);
}

void TCita::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("cita_").AsInteger();
  // Customer and salesperson receive just their codes from the row; with no query at hand, their
  // own records are not loaded here.
  Cliente->SetCliente(dataset->FieldByName("cliente_").AsInteger());
  Vendedor->SetVendedor(dataset->FieldByName("vendedor_").AsString());
  Contacto = dataset->FieldByName("contacto").AsString();
  Telefono = dataset->FieldByName("telefono").AsString();
  FechaIni = dataset->FieldByName("fecha_ini").AsDateTime();
  FechaFin = dataset->FieldByName("fecha_fin").AsDateTime();
  Estado->SetEstado(dataset->FieldByName("ESTADO_").AsInteger());
  // The colour is not a required column: FindField gives null when the result set lacks it, and
  // the state then keeps the colour it had. It is also left alone for code 0, which means no
  // state.
  if (auto* f = dataset->FindField("COLORESTADO"); f != nullptr && Estado->Codigo != 0) {
    Estado->SetColor(f->AsInteger());
  }
  EventId = dataset->FieldByName("EventId").AsString();
  EventCalendarId = dataset->FieldByName("EventCalendarId").AsString();
  EventSequence = dataset->FieldByName("EventSequence").AsInteger();
  Enviada = dataset->FieldByName("enviada").AsString() == "S";
  Email = dataset->FieldByName("email").AsString();
  FijarEstados(*this, 0, 0, 1);
}

Variant TCita::GetClave() { return Variant(Codigo); }

void TCita::LimpiarArticulos() { Articulos.Clear(); }

Variant TCita::NuevoCodigo(TIBQuery* query) {
  // Same search as for the states: ascending codes, the first number missing from 1 upwards.
  SetSQL(query, {"SELECT cita_ FROM cita ORDER BY cita_ ASC;"});
  return Variant(PrimerNumeroLibre(query, kMaximoCodigo, "cita"));
}

namespace {

// The parameters the insert and the update share; the state travels as an
// integer or as its decimal text.
void EnlazarCita(TIBSQL* sql, const TCita& c, bool estadoComoTexto) {
  // In the insert this is the new row's key, in the update the filter that picks the row, so both
  // statements can share the whole binding.
  sql->ParamByName("cita_").SetInteger(c.Codigo);
  sql->ParamByName("vendedor_").SetString(c.Vendedor->Vendedor);
  sql->ParamByName("cliente_").SetInteger(c.Cliente->CLIENTE_);
  sql->ParamByName("contacto").SetString(c.Contacto);
  sql->ParamByName("telefono").SetString(c.Telefono);
  sql->ParamByName("fecha_ini").SetDateTime(c.FechaIni);
  sql->ParamByName("fecha_fin").SetDateTime(c.FechaFin);
  qv::db::TParam& estado = sql->ParamByName("ESTADO_");
  // Code 0 is the object's way of saying no state, so it is written as NULL and not as a reference
  // to a state 0.
  if (!c.Estado || c.Estado->Codigo == 0) {
    estado.SetNull();
  } else if (estadoComoTexto) {
    estado.SetString(std::to_string(c.Estado->Codigo));
  } else {
    estado.SetInteger(c.Estado->Codigo);
  }
  sql->ParamByName("eventid").SetString(c.EventId);
  sql->ParamByName("eventcalendarid").SetString(c.EventCalendarId);
  sql->ParamByName("eventsequence").SetInteger(c.EventSequence);
  sql->ParamByName("enviada").SetString(EscribirSN(c.Enviada));
  sql->ParamByName("email").SetString(c.Email);
}

}  // namespace

int32_t TCita::Save(TIBSQL* sql) {
  SetSQL(sql, {"INSERT INTO CITA (cita_, vendedor_, cliente_, contacto, telefono, fecha_ini, "
               "fecha_fin,estado_, eventid, eventcalendarid,",
               "eventsequence, enviada, email) VALUES (:cita_, :vendedor_, :cliente_, :contacto, "
               ":telefono, :fecha_ini, :fecha_fin,:estado_,:eventid,",
               ":eventcalendarid,:eventsequence,:enviada, :email)"});
  EnlazarCita(sql, *this, false);
  const int32_t filas = Ejecutar(sql);
  // The articles follow the appointment's row, whose code they carry. Their count is not added to
  // the result, which is that of the CITA insert alone.
  InsertarArticulos(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TCita::Consulta(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM CITA WHERE cita_ = :cita_"});
  query->ParamByName("cita_").SetInteger(Codigo);
  const int32_t filas = Abrir(query);
  // Without a row the fields keep their earlier values, and the caller learns of it from the
  // returned count.
  if (filas > 0) {
    query->First();
    LeerCampos(query);
    Nuevo = 0;
    Modificado = 0;
  }
  // The query has to be closed first because CargarArticulos puts its own statement into it. The
  // articles are reloaded even when no row was found, so the list never keeps those of a previous
  // load.
  query->Close();
  CargarArticulos(query);
  return filas;
}

int32_t TCita::Eliminar(TIBSQL* sql) {
  // The articles go first, while the row they refer to still exists. The list in memory is kept,
  // so the object still holds its articles afterwards.
  EliminarArticulos(sql);
  SetSQL(sql, {"DELETE FROM CITA WHERE cita_ = :cita_"});
  sql->ParamByName("cita_").SetString(std::to_string(Codigo));
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TCita::Update(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE CITA SET vendedor_ = :vendedor_, cliente_ = :cliente_, contacto = "
               ":contacto, telefono = :telefono, fecha_ini = :fecha_ini, ",
               "fecha_fin = :fecha_fin, estado_ = :estado_, eventid = :eventid, eventcalendarid = "
               ":eventcalendarid, eventsequence = :eventsequence, ",
               "enviada=:enviada, email=:email WHERE cita_ = :cita_"});
  EnlazarCita(sql, *this, true);
  const int32_t filas = Ejecutar(sql);
  // The lines are replaced as a whole instead of compared: articles taken off the list disappear
  // from the table, and the rest are numbered again from 0.
  EliminarArticulos(sql);
  InsertarArticulos(sql);
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

int32_t TCita::ActualizarEnviada(TIBSQL* sql, bool enviada) {
  SetSQL(sql, {"UPDATE CITA SET ENVIADA=:ENVIADA", "WHERE CITA_=:CITA_"});
  sql->ParamByName("CITA_").SetInteger(Codigo);
  // Writes the argument and not the Enviada field, so a caller that goes on using the object must
  // set the field itself, or a later Update stores the old value.
  sql->ParamByName("ENVIADA").SetString(EscribirSN(enviada));
  return Ejecutar(sql);
}

int32_t TCita::CargarArticulos(TIBQuery* query) {
  LimpiarArticulos();
  // A second query on the same database and transaction: the first one is still walking the
  // ARTCITA rows while each article is loaded, and reusing it would lose the position.
  TIBQuery articulos(query->Database(), query->Transaction());
  SetSQL(query, {"SELECT * FROM ARTCITA WHERE CITA_ = :cita_ ORDER BY ORDEN ASC, ARTICULO_ ASC;"});
  query->ParamByName("cita_").SetInteger(Codigo);
  const int32_t filas = Abrir(query);
  for (query->First(); filas > 0 && !query->Eof(); query->Next()) {
    TArticulo* a = Articulos.Nuevo();
    a->SetCodigo(query->FieldByName("ARTICULO_").AsString());
    a->Consulta(&articulos);
    // Name and factor are set after the article is loaded, so that the concept and the minutes
    // stored with the appointment prevail over the catalogue's own.
    a->SetNombre(query->FieldByName("CONCEPTO").AsString());
    a->SetFactor(query->FieldByName("TIEMPO_MM").AsInteger());
    // The line stores its variant's code: the variant of that code is the
    // one selected, wherever it stands in the article's list.
    const int32_t desglose = query->FieldByName("DESGLOSE_").AsInteger();
    // Code 0 means the line has no variant. If none of the article's variants has the stored code,
    // nothing is marked.
    if (desglose != 0) {
      for (int32_t i = 0; i < a->Desgloses->NumDesgloses(); ++i) {
        TDesglose* d = a->Desgloses->GetDesglose(i);
        if (d->Codigo == desglose) {
          d->Seleccionado = true;
          break;
        }
      }
    }
  }
  query->Close();
  return filas;
}

int32_t TCita::InsertarArticulos(TIBSQL* sql) {
  int32_t filas = 0;
  for (int32_t i = 0; i < Articulos.Count(); ++i) {
    const TArticulo* a = Articulos[i];
    SetSQL(sql, {"INSERT INTO ARTCITA (cita_, articulo_, concepto, orden, tiempo_mm, desglose_) "
                 "VALUES (:cita_, :articulo_, :concepto, :orden, :tiempo_mm, :desglose_)"});
    sql->ParamByName("cita_").SetInteger(Codigo);
    sql->ParamByName("articulo_").SetString(a->Codigo);
    sql->ParamByName("concepto").SetString(a->Nombre);
    // The position in the list becomes ORDEN, from 0, and CargarArticulos sorts by it, so the
    // order survives a save and a load.
    sql->ParamByName("orden").SetInteger(i);
    // The duration sits in a factor that can hold decimals; the fraction is dropped, not rounded,
    // so 45.9 is stored as 45.
    sql->ParamByName("tiempo_mm").SetInteger(static_cast<int32_t>(std::trunc(a->Factor)));
    if (const TDesglose* d = a->Desgloses->GetPrimerSeleccionado()) {
      sql->ParamByName("desglose_").SetInteger(d->Codigo);
    } else {
      sql->ParamByName("desglose_").SetNull();
    }
    filas += Ejecutar(sql);
  }
  return filas;
}

// Deletes by the code alone, whatever the list in memory holds; Update depends on this to remove
// lines no longer in it.
int32_t TCita::EliminarArticulos(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM ARTCITA WHERE cita_ = :cita_"});
  sql->ParamByName("cita_").SetInteger(Codigo);
  return Ejecutar(sql);
}

}  // namespace qv::business
