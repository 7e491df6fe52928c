/*
 * Manages a loyalty card type, a row of FIDE_TIPO_TARJETA, with its detail rules in
 * FIDE_DETALLE_TIPO_TARJETA. Consulta loads the type row and then its rules through
 * CargarDetalles, while Save and Update write the row and replace the stored rules with the list
 * in memory. The rules must therefore be loaded before an Update, or the stored ones are lost.
 * BuscarDetalle works apart from that list: it asks the database which single rule applies to an
 * article, subfamily or brand at a given date.
 */
#include "business/commercial/TipoTarjetaFidelizacion.h"

#include <memory>

#include "business/customers/DetalleTjtaFidelizacion.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/commercial/Carga.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TTipoTarjetaFidelizacion::TTipoTarjetaFidelizacion() {
  NombreObjeto = "Tipo tarjeta fidelización";
  CodigoObjeto = "TTFID";
  Tabla = "FIDE_TIPO_TARJETA";
  CamposClave = "FIDE_TT_TIPO_";
  ClaveNumerica = 1;
}

TTipoTarjetaFidelizacion::~TTipoTarjetaFidelizacion() { LimpiarDetalles(); }

void TTipoTarjetaFidelizacion::operator=(const TTipoTarjetaFidelizacion& o) {
  if (this == &o) return;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  CtaContable = o.CtaContable;
  Observaciones = o.Observaciones;
  PuntosAcum = o.PuntosAcum;
  ImporteAcum = o.ImporteAcum;
  ImpMinVenta = o.ImpMinVenta;
  TodosArt = o.TodosArt;
  PuntosMeta = o.PuntosMeta;
  CanjeDto = o.CanjeDto;
  PuntosDto = o.PuntosDto;
  ImpDto = o.ImpDto;
  CanjeArt = o.CanjeArt;
  SupSaldoCanje = o.SupSaldoCanje;
  EquivPuntos = o.EquivPuntos;
  EquivImporte = o.EquivImporte;
  TodosArtCanj = o.TodosArtCanj;
  AplicarCosteArt = o.AplicarCosteArt;
  EquivCostePtos = o.EquivCostePtos;
  EquivCosteImp = o.EquivCosteImp;
  Sincronizado = o.Sincronizado;
  // The scalar fields are copied above; the rules are cloned one by one, so the two types never
  // share or free the same rule object.
  LimpiarDetalles();
  for (const TDetalleTjtaFidelizacion* origen : o.Detalles) {
    auto* detalle = new TDetalleTjtaFidelizacion();
    // Handed to the owning list before it is filled, so a failure in the copy does not leak the
    // rule.
    Detalles.Add(detalle);
    *detalle = *origen;
    // Set after the assignment, so the rule ends up pointing at this type whatever the assignment
    // does with the link.
    detalle->TipoTarjeta = this;
  }
}

void TTipoTarjetaFidelizacion::LimpiarDetalles() { Detalles.Clear(); }

void TTipoTarjetaFidelizacion::Limpiar() {
  Codigo = 0;
  Descripcion.clear();
  CtaContable.clear();
  Observaciones.clear();
  PuntosAcum = 0;
  ImporteAcum = 0;
  ImpMinVenta = 0;
  TodosArt = true;
  PuntosMeta = 0;
  CanjeDto = true;
  PuntosDto = 0;
  ImpDto = 0;
  CanjeArt = false;
  SupSaldoCanje = true;
  EquivPuntos = 0;
  EquivImporte = 0;
  TodosArtCanj = false;
  AplicarCosteArt = true;
  EquivCostePtos = 0;
  EquivCosteImp = 0;
  Sincronizado = false;
  LimpiarDetalles();
  FijarEstados(*this, 1, 0, 0);
}

void TTipoTarjetaFidelizacion::LeerCampos(TDataSet* dataset) {
  // These four helpers skip a column the dataset lacks and leave the field at its earlier value,
  // which lets the same method read a plain type row or a card's joined row.
  auto entero = [dataset](const char* nombre, int32_t& v) {
    if (auto* f = dataset->FindField(nombre)) v = f->AsInteger();
  };
  auto real = [dataset](const char* nombre, double& v) {
    if (auto* f = dataset->FindField(nombre)) v = f->AsDouble();
  };
  auto texto = [dataset](const char* nombre, std::string& v) {
    if (auto* f = dataset->FindField(nombre)) v = f->AsString();
  };
  auto marca = [dataset](const char* nombre, bool& v) {
    // Any text but "S" reads as false, so a column that is present always overwrites the default
    // of Limpiar.
    if (auto* f = dataset->FindField(nombre)) v = f->AsString() == "S";
  };
  try {
    // The fields are read grouped by kind, not in table order; if one fails to convert, those
    // before it have new values and those after it keep the old ones. The rules in Detalles are
    // not touched here.
    entero("FIDE_TT_TIPO_", Codigo);
    entero("FIDE_TT_PUNTOS_ACUM", PuntosAcum);
    entero("FIDE_TT_PUNTOS_META", PuntosMeta);
    entero("FIDE_TT_PUNTOS_DTO", PuntosDto);
    entero("FIDE_TT_EQUIV_PUNTOS", EquivPuntos);
    entero("FIDE_TT_EQUIV_COSTE_PTOS", EquivCostePtos);
    real("FIDE_TT_IMPORTE_ACUM", ImporteAcum);
    real("FIDE_TT_IMP_DTO", ImpDto);
    real("FIDE_TT_EQUIV_IMPORTE", EquivImporte);
    real("FIDE_TT_EQUIV_COSTE_IMP", EquivCosteImp);
    real("FIDE_TT_IMP_MIN_VENTA", ImpMinVenta);
    texto("FIDE_TT_DESCRIPCION", Descripcion);
    texto("FIDE_TT_CTA_CONTABLE", CtaContable);
    texto("FIDE_TT_OBSERVACIONES", Observaciones);
    marca("FIDE_TT_TODOS_ART", TodosArt);
    marca("FIDE_TT_CANJE_DTO", CanjeDto);
    marca("FIDE_TT_CANJE_ART", CanjeArt);
    marca("FIDE_TT_SUP_SALDO_CANJE", SupSaldoCanje);
    marca("FIDE_TT_TODOS_ART_CANJ", TodosArtCanj);
    marca("FIDE_TT_APLI_COSTE_ART", AplicarCosteArt);
    marca("FIDE_TT_SINCRONIZADO", Sincronizado);
  } catch (const qv::Exception&) {
    // A row the data layer cannot convert keeps what was read; flags stay.
    return;
  }
  FijarEstados(*this, 0, 0, 1);
}

namespace {

// The type row's columns in the order the statements list them; the key
// first.
constexpr const char* kColumnas[] = {
    "FIDE_TT_TIPO_",          "FIDE_TT_DESCRIPCION",      "FIDE_TT_CTA_CONTABLE",
    "FIDE_TT_PUNTOS_ACUM",    "FIDE_TT_IMPORTE_ACUM",     "FIDE_TT_TODOS_ART",
    "FIDE_TT_PUNTOS_META",    "FIDE_TT_CANJE_DTO",        "FIDE_TT_IMP_DTO",
    "FIDE_TT_PUNTOS_DTO",     "FIDE_TT_CANJE_ART",        "FIDE_TT_EQUIV_PUNTOS",
    "FIDE_TT_EQUIV_IMPORTE",  "FIDE_TT_OBSERVACIONES",    "FIDE_TT_SINCRONIZADO",
    "FIDE_TT_TODOS_ART_CANJ", "FIDE_TT_APLI_COSTE_ART",   "FIDE_TT_EQUIV_COSTE_PTOS",
    "FIDE_TT_EQUIV_COSTE_IMP", "FIDE_TT_SUP_SALDO_CANJE", "FIDE_TT_IMP_MIN_VENTA",
};

}  // namespace

void TTipoTarjetaFidelizacion::EliminarDetalles(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM FIDE_DETALLE_TIPO_TARJETA WHERE FIDE_TT_TIPO_=:FIDE_TT_TIPO_");
  sql->ParamByName("FIDE_TT_TIPO_").SetInteger(Codigo);
  Ejecutar(sql);
}

int32_t TTipoTarjetaFidelizacion::InsertarDetalles(TIBSQL* sql) {
  int32_t guardados = 0;
  for (TDetalleTjtaFidelizacion* d : Detalles) {
    // Counts only the rules whose Save reports a row: with three rules and one that returns 0 the
    // result is 2, which Save and Update take as a failure because 2 is below 3.
    if (d->Save(sql) > 0) ++guardados;
  }
  return guardados;
}

void TTipoTarjetaFidelizacion::CargarDetalles(TIBQuery* query) {
  // Emptied before the query runs, so a type without stored rules ends with an empty list instead
  // of the previous one.
  LimpiarDetalles();
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT T.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, M.MARCA AS NOMBRE_MARCA "
      "FROM FIDE_DETALLE_TIPO_TARJETA T");
  // Outer joins, because a rule need not name an article, a subfamily and a brand at once; an
  // inner join would drop rules that leave one of them NULL.
  query->SQL().Add("LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_=T.FIDE_TT_ARTICULO_");
  query->SQL().Add("LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_=T.FIDE_TT_SUBFAMILIA_");
  query->SQL().Add("LEFT OUTER JOIN MARCA M ON M.MARCA_=T.FIDE_TT_MARCA_");
  query->SQL().Add("WHERE T.FIDE_TT_TIPO_=:FIDE_TT_TIPO_");
  query->ParamByName("FIDE_TT_TIPO_").SetInteger(Codigo);
  if (Abrir(query) == 0) return;
  query->First();
  while (!query->Eof()) {
    auto* d = new TDetalleTjtaFidelizacion();
    Detalles.Add(d);
    d->LeerCampos(query);
    // The back link is set here, after the rule has read its columns.
    d->TipoTarjeta = this;
    query->Next();
  }
}

std::unique_ptr<TDetalleTjtaFidelizacion> TTipoTarjetaFidelizacion::BuscarDetalle(
    TIBQuery* query, const std::string& articulo, const std::string& subfamilia,
    const std::string& marca, qv::TDateTime fechaLinea) {
  // The position in this array is the priority, 1 to 6. Rules with a period come before those
  // without one, so a brand rule in force (2) beats an undated article rule (4). Brand precedes
  // subfamily among dated rules and follows it among undated ones. BETWEEN includes both ends. A
  // rule with only one of its two dates matches nothing: BETWEEN cannot be true with a NULL bound,
  // and the undated conditions need both dates NULL.
  static constexpr const char* kCondiciones[] = {
      "D.FIDE_TT_ARTICULO_=:ART AND :HORA_LINEA BETWEEN D.FIDE_TT_INICIO AND D.FIDE_TT_FIN",
      "D.FIDE_TT_MARCA_=:MARCA AND :HORA_LINEA BETWEEN D.FIDE_TT_INICIO AND D.FIDE_TT_FIN",
      "D.FIDE_TT_SUBFAMILIA_=:SUBF AND :HORA_LINEA BETWEEN D.FIDE_TT_INICIO AND D.FIDE_TT_FIN",
      "D.FIDE_TT_ARTICULO_=:ART AND D.FIDE_TT_INICIO IS NULL AND D.FIDE_TT_FIN IS NULL",
      "D.FIDE_TT_SUBFAMILIA_=:SUBF AND D.FIDE_TT_INICIO IS NULL AND D.FIDE_TT_FIN IS NULL",
      "D.FIDE_TT_MARCA_=:MARCA AND D.FIDE_TT_INICIO IS NULL AND D.FIDE_TT_FIN IS NULL",
  };
  query->Close();
  query->SQL().Clear();
  int prioridad = 1;
  for (const char* condicion : kCondiciones) {
    // Joins the branches; the first has nothing before it.
    if (prioridad > 1) query->SQL().Add("UNION ALL");
    query->SQL().Add("SELECT " + std::to_string(prioridad) +
                     " AS PRIORIDAD, D.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, "
                     "M.MARCA AS NOMBRE_MARCA");
    query->SQL().Add("FROM FIDE_DETALLE_TIPO_TARJETA D");
    query->SQL().Add("LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_=D.FIDE_TT_ARTICULO_");
    query->SQL().Add("LEFT OUTER JOIN MARCA M ON M.MARCA_=D.FIDE_TT_MARCA_");
    query->SQL().Add("LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_=D.FIDE_TT_SUBFAMILIA_");
    query->SQL().Add(std::string("WHERE D.FIDE_TT_TIPO_=:TIPO_ AND ") + condicion);
    ++prioridad;
  }
  // Column 1 is PRIORIDAD, so the best match comes first. Two rules of equal priority have no
  // defined order between them.
  query->SQL().Add("ORDER BY 1;");
  // TIPO_ occurs in all six branches, HORA_LINEA in three and the other names in two each, yet
  // each is bound once by name.
  query->ParamByName("TIPO_").SetInteger(Codigo);
  query->ParamByName("ART").SetString(articulo);
  query->ParamByName("MARCA").SetString(marca);
  query->ParamByName("SUBF").SetString(subfamilia);
  query->ParamByName("HORA_LINEA").SetDate(fechaLinea);
  std::unique_ptr<TDetalleTjtaFidelizacion> detalle;
  if (Abrir(query) > 0) {
    query->First();
    // Only the first row is used. The rule belongs to the caller, is not added to Detalles and
    // gets no link to this type here; with no match the result is null.
    detalle = std::make_unique<TDetalleTjtaFidelizacion>();
    detalle->LeerCampos(query);
  }
  query->Close();
  return detalle;
}

namespace {

// The binding rules of the type row: blank texts, and points and amounts
// that are not above 0, travel as NULL; flags as 'S'/'N'.
void EnlazarColumnas(TIBSQL* sql, const TTipoTarjetaFidelizacion& t) {
  const auto texto = [sql](const char* nombre, const std::string& v) {
    BindNullIfBlank(sql->ParamByName(nombre), v);
  };
  const auto entero = [sql](const char* nombre, int32_t v) {
    // So PuntosAcum 10 is stored as 10, while 0 or a negative value is stored as NULL.
    BindNullIfNotAboveZero(sql->ParamByName(nombre), v);
  };
  // Amounts, and the points kept in double columns: NULL unless above 0.
  const auto real = [sql](const char* nombre, double v) {
    if (v > 0) sql->ParamByName(nombre).SetDouble(v); else sql->ParamByName(nombre).SetNull();
  };
  const auto marca = [sql](const char* nombre, bool v) {
    sql->ParamByName(nombre).SetString(EscribirSN(v));
  };
  // The key is bound as it is, without the NULL rule. Both statements that use this function have
  // this parameter: the INSERT among its values, the UPDATE in its WHERE.
  sql->ParamByName("FIDE_TT_TIPO_").SetInteger(t.Codigo);
  texto("FIDE_TT_DESCRIPCION", t.Descripcion);
  texto("FIDE_TT_CTA_CONTABLE", t.CtaContable);
  entero("FIDE_TT_PUNTOS_ACUM", t.PuntosAcum);
  real("FIDE_TT_IMPORTE_ACUM", t.ImporteAcum);
  marca("FIDE_TT_TODOS_ART", t.TodosArt);
  entero("FIDE_TT_PUNTOS_META", t.PuntosMeta);
  marca("FIDE_TT_CANJE_DTO", t.CanjeDto);
  real("FIDE_TT_IMP_DTO", t.ImpDto);
  real("FIDE_TT_PUNTOS_DTO", t.PuntosDto);  // points stored in a double column
  marca("FIDE_TT_CANJE_ART", t.CanjeArt);
  // An integer field sent through the double helper; every 32-bit integer fits a double exactly.
  real("FIDE_TT_EQUIV_PUNTOS", t.EquivPuntos);
  real("FIDE_TT_EQUIV_IMPORTE", t.EquivImporte);
  texto("FIDE_TT_OBSERVACIONES", t.Observaciones);
  marca("FIDE_TT_SINCRONIZADO", t.Sincronizado);
  marca("FIDE_TT_TODOS_ART_CANJ", t.TodosArtCanj);
  marca("FIDE_TT_APLI_COSTE_ART", t.AplicarCosteArt);
  real("FIDE_TT_EQUIV_COSTE_PTOS", t.EquivCostePtos);
  real("FIDE_TT_EQUIV_COSTE_IMP", t.EquivCosteImp);
  marca("FIDE_TT_SUP_SALDO_CANJE", t.SupSaldoCanje);
  real("FIDE_TT_IMP_MIN_VENTA", t.ImpMinVenta);
}

}  // namespace

int32_t TTipoTarjetaFidelizacion::Save(TIBSQL* sql) {
  int32_t filas = 0;
  bool fallo = false;
  try {
    sql->Close();
    sql->SQL().Clear();
    std::string columnas;
    std::string valores;
    // Builds both lists in the same order, so each column meets its own parameter: "FIDE_TT_TIPO_,
    // FIDE_TT_DESCRIPCION" beside ":FIDE_TT_TIPO_, :FIDE_TT_DESCRIPCION". A column added to
    // kColumnas also needs a binding in EnlazarColumnas.
    for (const char* c : kColumnas) {
      if (!columnas.empty()) {
        columnas += ", ";
        valores += ", ";
      }
      columnas += c;
      valores += std::string(":") + c;
    }
    sql->SQL().Add("INSERT INTO FIDE_TIPO_TARJETA (" + columnas + ")");
    sql->SQL().Add("VALUES (" + valores + ")");
    EnlazarColumnas(sql, *this);
    // Kept now, because the same statement object is reused below for the rules.
    filas = Ejecutar(sql);
    sql->SQL().Clear();
    // Eliminar deletes only the type row itself, so rules stored earlier under this code are
    // cleared before the new ones go in.
    EliminarDetalles(sql);
    fallo = InsertarDetalles(sql) < Detalles.Count();
  } catch (const qv::Exception& e) {
    // The error is reported and turned into a result of 0 instead of reaching the caller. Save
    // itself rolls nothing back, so rows written before the failure stay in the caller's
    // transaction.
    qv::ReportError("", e.Message());
    fallo = true;
  }
  FijarEstados(*this, 0, 0, 0);
  // A type whose row or rules did not all reach the database is not stored.
  return fallo ? 0 : filas;
}

int32_t TTipoTarjetaFidelizacion::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE FIDE_TIPO_TARJETA SET");
  std::string asignaciones;
  for (const char* c : kColumnas) {
    // The key identifies the row in the WHERE and is not reassigned. Building a std::string
    // compares the text; == on the bare pointers would compare addresses.
    if (std::string(c) == "FIDE_TT_TIPO_") continue;
    if (!asignaciones.empty()) asignaciones += ", ";
    asignaciones += std::string(c) + "=:" + c;
  }
  sql->SQL().Add(asignaciones);
  sql->SQL().Add("WHERE FIDE_TT_TIPO_=:FIDE_TT_TIPO_");
  EnlazarColumnas(sql, *this);
  const int32_t filas = Ejecutar(sql);
  // The rules are replaced as a whole instead of compared one by one. Unlike Save, there is no
  // catch here: a database error reaches the caller and the flags stay as they were.
  EliminarDetalles(sql);
  const bool fallo = InsertarDetalles(sql) < Detalles.Count();
  FijarEstados(*this, 0, 0, 1);
  // A result of 0 can mean that no type row matched or that some rule was not stored; the flags
  // already say updated in both cases.
  return fallo ? 0 : filas;
}

int32_t TTipoTarjetaFidelizacion::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM FIDE_TIPO_TARJETA");
  query->SQL().Add("WHERE FIDE_TT_TIPO_=:FIDE_TT_TIPO_");
  query->ParamByName("FIDE_TT_TIPO_").SetInteger(Codigo);
  // CargarDetalles reuses this query for its own SELECT, so the type row must be read first; the
  // code it filters by is the one in Codigo at that moment.
  return CargarPrimeraFila(*this, query, true, [&] { CargarDetalles(query); });
}

int32_t TTipoTarjetaFidelizacion::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // Names only the type row; the stored rules have their own delete in EliminarDetalles, and the
  // list in memory is kept.
  sql->SQL().Add("DELETE FROM FIDE_TIPO_TARJETA WHERE FIDE_TT_TIPO_=:FIDE_TT_TIPO_");
  sql->ParamByName("FIDE_TT_TIPO_").SetInteger(Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

Variant TTipoTarjetaFidelizacion::GetClave() { return Variant(Codigo); }
void TTipoTarjetaFidelizacion::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TTipoTarjetaFidelizacion::GetDescripcion() { return Descripcion; }

}  // namespace qv::business
