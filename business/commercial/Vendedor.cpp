/*
 * Stores two related records: a commission table, kept as several COMISIONVENDEDOR rows under one
 * code, and a salesperson, kept as one VENDEDOR row that includes the user part. The commission
 * table is read and written as a whole, with line numbers that follow list order. The salesperson
 * holds linked objects for units, department, province, country, profile and commission table, and
 * its row stores mainly their codes. One column list generates both its insert and its update, so
 * that list, the binder and LeerCampos have to change together.
 */
#include "business/commercial/Vendedor.h"

#include "business/catalogue/LineaTarifaVenta.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Pais.h"
#include "business/commercial/NumeroLibre.h"
#include "business/commercial/Perfil.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/pos/Departamento.h"
#include "business/commercial/Carga.h"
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

// Makes a deep copy: each line is duplicated and attached to this table. The self-assignment test
// is essential, because LimpiarLineas would otherwise empty the source before it is copied. The
// state flags are not copied.
TTablaComision& TTablaComision::operator=(const TTablaComision& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  LimpiarLineas();
  for (const TLineaTablaComision* origen : o.Lineas) {
    auto linea = std::make_unique<TLineaTablaComision>();
    *linea = *origen;
    // Attaching comes after the line assignment, so the owner and number set by AnadirLinea
    // replace whatever the assignment copied.
    AnadirLinea(linea.release());
  }
  return *this;
}

int32_t TTablaComision::LimpiarLineas() { return Lineas.Clear(); }

// Takes over the line, points it back to this table and numbers it by its zero-based position: the
// third line added gets number 2. A null pointer is ignored.
void TTablaComision::AnadirLinea(TLineaTablaComision* linea) {
  if (linea == nullptr) return;
  linea->Tabla = this;
  Lineas.Add(linea);
  linea->SetNumLinea(Lineas.Count() - 1);
}

void TTablaComision::Limpiar() {
  Codigo = 0;
  LimpiarLineas();
  FijarEstados(*this, 1, 0, 0);
}

// Expects the dataset on the first row of a single table and reads on to the end, so one call
// consumes all its rows. The code comes from that first row.
void TTablaComision::LeerCampos(TDataSet* dataset) {
  Codigo = static_cast<int16_t>(dataset->FieldByName("tablacomision_").AsInteger());
  LimpiarLineas();
  // Without the article column the dataset carries no line detail, so only the code is taken and
  // the cursor does not move.
  if (dataset->FindField("ARTICULO_") != nullptr) {
    while (!dataset->Eof()) {
      // A negative NUM_LIN marks the placeholder row that Save writes for a table without lines;
      // it must not become a line. The others are renumbered as they are attached, so stored
      // numbers 0, 1 and 3 become 0, 1 and 2.
      if (dataset->FieldByName("NUM_LIN").AsInteger() >= 0) {
        auto linea = std::make_unique<TLineaTablaComision>();
        linea->LeerCampos(dataset);
        AnadirLinea(linea.release());
      }
      dataset->Next();
    }
  }
  FijarEstados(*this, 0, 0, 1);
}

Variant TTablaComision::NuevoCodigo(TIBQuery* query) {
  // 32767 is the largest value of the 16-bit code; a higher number would not survive the casts to
  // int16_t.
  static constexpr int32_t kMaximo = 0x7FFF;
  query->Close();
  query->SQL().Clear();
  // A table has one row per line, so the grouping reduces it to one row per code before free
  // numbers are searched.
  query->SQL().Add("SELECT tablacomision_ FROM COMISIONVENDEDOR GROUP BY tablacomision_ ORDER BY tablacomision_ ASC;");
  return Variant(PrimerNumeroLibre(query, kMaximo, "tabla de comisiones"));
}

int32_t TTablaComision::Save(TIBSQL* sql) {
  // A table exists only through its rows, so an empty one is stored as a single row with line
  // number -1. Without it the code would vanish from the database and NuevoCodigo could hand it
  // out again.
  if (Lineas.Empty()) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (:TABLACOMISION_, :NUM_LIN)");
    sql->ParamByName("TABLACOMISION_").SetSmallInt(Codigo);
    sql->ParamByName("NUM_LIN").SetInteger(-1);
    Ejecutar(sql);
    return 1;
  }
  int32_t guardadas = 0;
  for (TLineaTablaComision* l : Lineas) {
    // Only lines that report a stored row are counted, so a result below Lineas.Count() tells the
    // caller that some were not stored.
    if (l->Save(sql) > 0) ++guardadas;
  }
  return guardadas;
}

int32_t TTablaComision::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT T.TABLACOMISION_, T.NUM_LIN, T.ARTICULO_, T.SUBFAMILIA_, T.FAMILIA_, T.COMISION, "
      "A.NOMBRE AS NOMART, F.NOMBRE AS NOMFAM, S.NOMBRE AS NOMSUBF");
  // Outer joins keep a line whose article, subfamily or family is NULL or has no match; inner
  // joins would drop it from the loaded table.
  query->SQL().Add(
      "FROM COMISIONVENDEDOR T LEFT OUTER JOIN ARTICULO A ON T.ARTICULO_=A.ARTICULO_ LEFT OUTER "
      "JOIN SUBFAMILIA S ON T.SUBFAMILIA_=S.SUBFAMILIA_ LEFT OUTER JOIN FAMILIA F ON "
      "T.FAMILIA_=F.FAMILIA_");
  query->SQL().Add("WHERE T.TABLACOMISION_=:CODIGO");
  // Line order matters because LeerCampos renumbers lines in the order they arrive.
  query->SQL().Add("ORDER BY T.TABLACOMISION_ ASC, T.NUM_LIN ASC;");
  query->ParamByName("CODIGO").SetInteger(Codigo);
  int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    LeerCampos(query);
    Nuevo = 0;
    Modificado = 0;
  } else {
    filas = 0;
  }
  query->Close();
  return filas;
}

// Replaces the stored rows instead of matching them one by one, since lines may have been added,
// removed or moved. Eliminar has to run first so that the old rows do not remain beside the new
// ones. The result is the count from Save, not the number of rows deleted.
int32_t TTablaComision::Update(TIBSQL* sql) {
  Eliminar(sql);
  const int32_t filas = Save(sql);
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

Variant TTablaComision::GetClave() { return Variant(Codigo); }
void TTablaComision::SetClave(Variant clave) { Codigo = static_cast<int16_t>(clave.ToInt()); }
std::string TTablaComision::GetDescripcion() { return std::string(); }
std::string TTablaComision::GetImagen() { return std::string(); }

// ---- TVendedor ----

TVendedor::TVendedor() : FechaAlta(qv::Now()) {
  NombreObjeto = "Vendedor";
  CodigoObjeto = "VEND";
  Tabla = "VENDEDOR";
  CamposClave = "VENDEDOR_";
  ClaveNumerica = 0;
  LongitudCodigo = 4;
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

// The user part goes first and leaves both salespeople sharing one profile object, while the other
// linked objects are copied through CopiarDe. Lista, the rights and the state flags are not
// copied.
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
  TablaComision.CopiarDe(o.TablaComision);
  Magnitud.CopiarDe(o.Magnitud);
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
  ObjProvincia.CopiarDe(o.ObjProvincia);
  ObjPais.CopiarDe(o.ObjPais);
  Magnitud2.CopiarDe(o.Magnitud2);
  Departamento.CopiarDe(o.Departamento);
  GoogleCalendarId = o.GoogleCalendarId;
  AvisoAcciones = o.AvisoAcciones;
  AvisoAntelacionMin = o.AvisoAntelacionMin;
  EmailCC = o.EmailCC;
  Repartidor = o.Repartidor;
  CtaContable = o.CtaContable;
  return *this;
}

void TVendedor::LimpiarLista() { Lista.Clear(); }

// Login, password and code are cleared here because TUsuario::Limpiar keeps them; that call then
// clears the profile, the tag and the right values. Lista and the rights masks stay as they are.
void TVendedor::Limpiar() {
  Vendedor.clear();
  Login.clear();
  Pass.clear();
  Nombre.clear();
  Comision = 0;
  Imagen.clear();
  CosteMO = 0;
  // A new text field has to join this list, or its old value would survive into the next record.
  for (std::string* s : {&Categoria, &NIF, &NombreCompleto, &Direccion, &Poblacion, &Provincia,
                         &CPostal, &Pais, &TlfFijo, &TlfMovil, &Email, &Puesto, &GoogleCalendarId,
                         &EmailCC, &CtaContable}) {
    s->clear();
  }
  CosteMO2 = 0;
  TarifaMO1 = 0;
  TarifaMO2 = 0;
  ObjProvincia.Limpiar();
  ObjPais.Limpiar();
  AvisoAcciones = false;
  AvisoAntelacionMin = 0;
  FechaBaja = 0;
  Repartidor = false;
  TablaComision.Limpiar();
  Departamento.Limpiar();
  Magnitud.Limpiar();
  Magnitud2.Limpiar();
  TUsuario::Limpiar();
  FechaAlta = qv::Now();
  FijarEstados(*this, 1, 0, 0);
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
      // The code is set before the flags are read, so a row with the code column but without the
      // flag columns still gives the unit its code.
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
  // Only the code is taken; the lines of the commission table are not loaded here. A NULL column
  // reads as 0, which the binder writes back as NULL.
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
  // The same country code goes to the province's country and to the salesperson's own, so the two
  // agree after a load.
  ObjProvincia->Pais->Codigo = pais;
  ObjPais->Codigo = pais;
  TlfFijo = texto("TLFFIJO");
  TlfMovil = texto("TLFMOVIL");
  Email = texto("EMAIL");
  Puesto = texto("PUESTO");

  LeerMagnitud(dataset, *Magnitud, "MAGNITUD_", "sexagesimal", "porcajas");
  LeerMagnitud(dataset, *Magnitud2, "MAGNITUD2_", "sexagesimal1", "porcajas1");
  Departamento.Limpiar();
  try {
    auto& f = dataset->FieldByName("DEPARTAMENTO_");
    if (!f.IsNull()) Departamento->SetCodigo(f.AsString());
  } catch (const qv::Exception&) {
    // A row without the department leaves it cleared.
  }

  if (auto* f = dataset->FindField("USRTAGID")) UsrTagId = f->AsString();
  // From here on a missing column leaves its field unchanged, so an object that is reused keeps
  // the previous record's value unless Limpiar is called first.
  if (auto* f = dataset->FindField("GOOGLE_CALENDAR_ID")) GoogleCalendarId = f->AsString();
  if (auto* f = dataset->FindField("AVISO_ACCIONES")) AvisoAcciones = f->AsString() == "S";
  if (auto* f = dataset->FindField("AVISO_ANTELACION_MIN")) AvisoAntelacionMin = f->AsInteger();
  if (auto* f = dataset->FindField("EMAILCC")) EmailCC = f->AsString();
  if (auto* f = dataset->FindField("FECHAALTA")) FechaAlta = f->AsDateTime();
  if (auto* f = dataset->FindField("FECHABAJA")) FechaBaja = f->AsDateTime();
  if (auto* f = dataset->FindField("ctacontable")) CtaContable = f->AsString();
  // This flag is stored as the number 1 or 0, unlike AVISO_ACCIONES, which is stored as text.
  if (auto* f = dataset->FindField("REPARTIDOR")) Repartidor = f->AsInteger() == 1;
  FijarEstados(*this, 0, 0, 1);
}

namespace {

// Each entry serves as both column name and parameter name. A new entry therefore also needs a
// binding in EnlazarVendedor, or in both Save and Update if its rule differs between them, as with
// PERFIL_.
constexpr const char* kColumnasVendedor[] = {
    "VENDEDOR_",     "NOMBRE",       "COMISION",           "LOGIN",          "PASS",
    "MAGNITUD_",     "COSTEMO",      "IMAGEN",             "TABLACOMISION",  "CATEGORIA",
    "NIF",           "NOMBRE_COMPLETO", "DIRECCION",       "POBLACION",      "PROVINCIA",
    "CPOSTAL",       "PAIS",         "TLFFIJO",            "TLFMOVIL",       "EMAIL",
    "PUESTO",        "COSTEMO_2",    "TARIFAMO_1",         "TARIFAMO_2",     "MAGNITUD2_",
    "PROVINCIA_",    "PAIS_",        "USRTAGID",           "DEPARTAMENTO_",  "GOOGLE_CALENDAR_ID",
    "AVISO_ACCIONES", "AVISO_ANTELACION_MIN", "EMAILCC",   "FECHAALTA",      "FECHABAJA",
    "CTACONTABLE",   "PERFIL_",      "REPARTIDOR",
};

// Every parameter but PERFIL_, whose rule differs between insert and update.
void EnlazarVendedor(TIBSQL* sql, const TVendedor& v) {
  const auto texto = [sql](const char* n, const std::string& t) { sql->ParamByName(n).SetString(t); };
  const auto real = [sql](const char* n, double d) { sql->ParamByName(n).SetDouble(d); };
  texto("VENDEDOR_", v.Vendedor);
  texto("NOMBRE", v.Nombre);
  real("COMISION", v.Comision);
  texto("LOGIN", v.Login);
  texto("PASS", v.Pass);
  BindNullIfEmpty(sql->ParamByName("MAGNITUD_"), v.Magnitud->Codigo);
  real("COSTEMO", v.CosteMO);
  texto("IMAGEN", v.Imagen);
  // A code of 0 or below means no commission table and is stored as NULL. The braces widen the
  // 16-bit code to the type passed to the helper.
  BindNullIfNotAboveZero(sql->ParamByName("TABLACOMISION"), int32_t{v.TablaComision->Codigo});
  texto("CATEGORIA", v.Categoria);
  texto("NIF", v.NIF);
  texto("NOMBRE_COMPLETO", v.NombreCompleto);
  texto("DIRECCION", v.Direccion);
  texto("POBLACION", v.Poblacion);
  // Province and country texts are taken from the linked objects, as their codes are below;
  // assigning the Provincia or Pais member alone does not change the row.
  texto("PROVINCIA", v.ObjProvincia->Nombre);
  texto("CPOSTAL", v.CPostal);
  texto("PAIS", v.ObjPais->NombreDeSuCodigo(sql));
  texto("TLFFIJO", v.TlfFijo);
  texto("TLFMOVIL", v.TlfMovil);
  texto("EMAIL", v.Email);
  texto("PUESTO", v.Puesto);
  real("COSTEMO_2", v.CosteMO2);
  real("TARIFAMO_1", v.TarifaMO1);
  real("TARIFAMO_2", v.TarifaMO2);
  BindNullIfEmpty(sql->ParamByName("MAGNITUD2_"), v.Magnitud2->Codigo);
  BindNullIfZero(sql->ParamByName("PROVINCIA_"), v.ObjProvincia->Codigo);
  BindNullIfZero(sql->ParamByName("PAIS_"), v.ObjPais->Codigo);
  BindNullIfEmpty(sql->ParamByName("USRTAGID"), v.UsrTagId);
  BindNullIfEmpty(sql->ParamByName("DEPARTAMENTO_"), v.Departamento->Codigo);
  texto("GOOGLE_CALENDAR_ID", v.GoogleCalendarId);
  texto("AVISO_ACCIONES", EscribirSN(v.AvisoAcciones));
  sql->ParamByName("AVISO_ANTELACION_MIN").SetInteger(v.AvisoAntelacionMin);
  texto("EMAILCC", v.EmailCC);
  // The dates travel as timestamps: a text in the machine's date format
  // would be read by the server in its own order.
  sql->ParamByName("FECHAALTA").SetDateTime(v.FechaAlta);
  // Only the whole-day part is tested, so 0 and a bare time such as 0.75 both count as no date and
  // are stored as NULL.
  if (static_cast<int64_t>(v.FechaBaja) == 0) sql->ParamByName("FECHABAJA").SetNull();
  else sql->ParamByName("FECHABAJA").SetDateTime(v.FechaBaja);
  texto("CTACONTABLE", v.CtaContable);
  sql->ParamByName("REPARTIDOR").SetInteger(v.Repartidor ? 1 : 0);
}

}  // namespace

int32_t TVendedor::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  std::string columnas;
  std::string valores;
  // Builds two parallel lists with a separator before every entry but the first: "VENDEDOR_,
  // NOMBRE" beside ":VENDEDOR_, :NOMBRE". Both come from the same loop, so columns and values
  // cannot get out of step.
  for (const char* c : kColumnasVendedor) {
    columnas += (columnas.empty() ? "" : ", ") + std::string(c);
    valores += (valores.empty() ? ":" : ", :") + std::string(c);
  }
  sql->SQL().Add("INSERT INTO VENDEDOR (" + columnas + ")");
  sql->SQL().Add("VALUES (" + valores + ")");
  EnlazarVendedor(sql, *this);
  // An insert accepts a salesperson without a profile and stores NULL, whereas Update refuses one.
  BindNullIfEmpty(sql->ParamByName("PERFIL_"), Perfil->Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TVendedor::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  std::string asignaciones;
  for (const char* c : kColumnasVendedor) {
    // The key is left out of the assignments because it selects the row in the WHERE clause. The
    // text therefore starts "NOMBRE=:NOMBRE, COMISION=:COMISION".
    if (std::string(c) == "VENDEDOR_") continue;
    asignaciones += (asignaciones.empty() ? "" : ", ") + std::string(c) + "=:" + c;
  }
  sql->SQL().Add("UPDATE VENDEDOR SET " + asignaciones + " WHERE VENDEDOR_ = :VENDEDOR_");
  // Raised before anything is executed, so the stored row and the state flags stay as they were,
  // although the statement's SQL text has already been replaced.
  if (Perfil->Codigo.empty()) throw qv::Exception("Debe seleccionar un perfil");
  EnlazarVendedor(sql, *this);
  sql->ParamByName("PERFIL_").SetString(Perfil->Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

int32_t TVendedor::Consulta(TIBQuery* query) {
  // The units are loaded while the main query is still open on the salesperson's row, so they need
  // a query of their own; it uses the same database and transaction.
  TIBQuery segunda(query->Database(), query->Transaction());
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM VENDEDOR WHERE vendedor_ = :vendedor_");
  query->ParamByName("vendedor_").SetString(Vendedor);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    LeerCampos(query);
    // LeerCampos gives a unit only what the salesperson's row holds; this clears it again and
    // loads it by its code. The exception is caught for each unit, so one that fails stops neither
    // the other nor the salesperson.
    const auto cargar = [&](TMagnitud& unidad, const char* columna) {
      unidad.Limpiar();
      try {
        auto& f = query->FieldByName(columna);
        if (!f.IsNull()) {
          unidad.SetCodigo(f.AsString());
          unidad.Consulta(&segunda);
        }
      } catch (const qv::Exception&) {
        // A unit that does not load stays as far as it got.
      }
    };
    cargar(*Magnitud, "MAGNITUD_");
    cargar(*Magnitud2, "MAGNITUD2_");
    Nuevo = 0;
    Modificado = 0;
  }
  // Closing has to wait until both units are done, because their codes are read from the current
  // row of this query.
  query->Close();
  return filas;
}

// Removes only the VENDEDOR row; the commission table it refers to is not deleted. The object
// keeps its fields, including the code.
int32_t TVendedor::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM VENDEDOR WHERE vendedor_ = :vendedor_");
  sql->ParamByName("vendedor_").SetString(Vendedor);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

// The key is the text code inherited from TUsuario, so setting it also changes which salesperson
// the user part names.
Variant TVendedor::GetClave() { return Variant(Vendedor); }
void TVendedor::SetClave(Variant clave) { Vendedor = clave.ToString(); }
std::string TVendedor::GetDescripcion() { return Nombre; }
std::string TVendedor::GetImagen() { return Imagen; }

}  // namespace qv::business
