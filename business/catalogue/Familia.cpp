/*
 * Stores and reads two-level article groups, families and their subfamilies, in FAMILIA and
 * SUBFAMILIA, and keeps a subfamily's links to properties in SUBF_PROP. Consulta takes the code
 * already in the object, opens a select whose aliases LeerCampos looks for, and for a subfamily
 * then loads the linked properties on the same query. Save and Update write the main row first and
 * the links afterwards on the same statement. PropiedadesCargadas ties the two sides together: it
 * tells Update whether the property list in memory mirrors the stored links and may replace them.
 */
#include "business/catalogue/Familia.h"

#include <exception>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/purchases/Proveedor.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

namespace {

// The first of the columns that the dataset has, as text; the last one is
// required (a missing one raises the dataset's error).
std::string LeerTexto(TDataSet* ds, const char* alias, const char* columna) {
  // An alias that is present wins even when its value is NULL; the plain column is read only when
  // the dataset lacks the alias altogether.
  if (auto* f = ds->FindField(alias)) return f->AsString();
  return ds->FieldByName(columna).AsString();
}

}  // namespace

// ---- TSubFamilia ----

TSubFamilia::TSubFamilia() : Propiedades(new TConjuntoPropiedades()) {
  Tabla = "SUBFAMILIA";
  CamposClave = "SUBFAMILIA_";
  ClaveNumerica = 0;
  LongitudCodigo = 4;
  NombreObjeto = "Subfamilia";
  CodigoObjeto = "SUBFAM";
}

// The subfamily's own Familia is not deleted here, so whoever set it must free it.
// LimpiarArticulos relies on this when it deletes the family of an article's subfamily itself.
TSubFamilia::~TSubFamilia() {
  LimpiarArticulos();
  delete Propiedades;
}

// Frees the objects hanging from each article before emptying the list. Each article must hold its
// own: a subfamily, magnitude, VAT or supplier object shared by two articles would be deleted
// twice.
void TSubFamilia::LimpiarArticulos() {
  for (TArticulo* a : Articulos) {
    if (a == nullptr) continue;
    // The family can be reached by two paths, through the article's subfamily and directly from
    // the article. When both lead to the same object it is deleted once here and both pointers are
    // cleared, so the later delete of a->Familia acts on null. When they differ, each one is
    // deleted on its own.
    if (a->SubFamilia != nullptr && a->SubFamilia->Familia != nullptr) {
      TFamilia* f = a->SubFamilia->Familia;
      a->SubFamilia->Familia = nullptr;
      if (a->Familia == f) a->Familia = nullptr;
      delete f;
    }
    delete a->SubFamilia;
    a->SubFamilia = nullptr;
    delete a->Familia;
    a->Familia = nullptr;
    delete a->Magnitud;
    a->Magnitud = nullptr;
    delete a->Iva;
    a->Iva = nullptr;
    delete a->Proveedor;
    a->Proveedor = nullptr;
  }
  Articulos.Clear();
}

// Copies the data, the property list and its loaded mark. The article list and the Nuevo,
// Modificado and Actualizado flags of the target stay as they were.
TSubFamilia& TSubFamilia::operator=(const TSubFamilia& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  CtaConVentas = o.CtaConVentas;
  CtaConCompras = o.CtaConCompras;
  *Propiedades = *o.Propiedades;
  FormulaStock = o.FormulaStock;
  PropiedadesCargadas = o.PropiedadesCargadas;
  // The family is copied by content into the target's own object. With either side null nothing
  // happens: no family is created, and an existing one keeps its data.
  if (Familia != nullptr && o.Familia != nullptr) *Familia = *o.Familia;
  Dato1 = o.Dato1;
  Dato2 = o.Dato2;
  return *this;
}

void TSubFamilia::Limpiar() {
  LimpiarArticulos();
  Codigo.clear();
  Nombre.clear();
  CtaConVentas.clear();
  CtaConCompras.clear();
  FormulaStock.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
  Dato1 = 0;
  Dato2 = 0;
  // The family object is kept and only emptied, which also drops the subfamilies it holds.
  if (Familia != nullptr) Familia->Limpiar();
  Propiedades->Vaciar();
  PropiedadesCargadas = false;
}

// Reads only the current row: the property links come from CargarPropiedades, and
// PropiedadesCargadas is not touched.
void TSubFamilia::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("SUBFAMILIA_").AsString();
  Nombre = LeerTexto(dataset, "NOMSF", "NOMBRE");
  CtaConVentas = LeerTexto(dataset, "CTACONSF_VENTAS", "CTACON");
  CtaConCompras = LeerTexto(dataset, "CTACONSF_COMPRAS", "CTACON_COMPRAS");
  if (Familia != nullptr) {
    try {
      Familia->LeerCampos(dataset);
    } catch (const std::exception&) {
      // A row without the family's columns leaves the family as far as it got.
    }
  }
  // The formula is optional in the row; without the column the previous value stays.
  if (auto* f = dataset->FindField("FORMULASTOCK")) FormulaStock = f->AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TSubFamilia::GetClave() { return Variant(Codigo); }
void TSubFamilia::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TSubFamilia::GetDescripcion() { return Nombre; }

namespace {

// The row's parameters, shared by the insert and the update.
void AsignarSubfamilia(TIBSQL* sql, const TSubFamilia& sf) {
  sql->ParamByName("subfamilia_").SetString(sf.Codigo);
  // The family's code as text (empty included); no family object at all
  // leaves the column NULL.
  if (sf.Familia != nullptr) {
    sql->ParamByName("familia_").SetString(sf.Familia->Codigo);
  } else {
    sql->ParamByName("familia_").SetNull();
  }
  sql->ParamByName("nombre").SetString(sf.Nombre);
  sql->ParamByName("ctacon_ventas").SetString(sf.CtaConVentas);
  sql->ParamByName("formulastock").SetString(sf.FormulaStock);
  sql->ParamByName("ctacon_compras").SetString(sf.CtaConCompras);
}

}  // namespace

// The row count is taken from the SUBFAMILIA insert before the statement is reused for the links.
// Afterwards the list in memory is what is stored, so the loaded mark is set even when there are
// no properties.
int32_t TSubFamilia::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO SUBFAMILIA (subfamilia_, familia_, nombre, ctacon, formulastock, "
      "ctacon_compras) VALUES (:subfamilia_, :familia_, :nombre, :ctacon_ventas, "
      ":formulastock, :ctacon_compras)");
  AsignarSubfamilia(sql, *this);
  const int32_t n = Ejecutar(sql);
  InsertarPropiedades(sql);
  PropiedadesCargadas = true;
  SetNuevo(0);
  SetModificado(0);
  SetActualizado(0);
  return n;
}

int32_t TSubFamilia::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT SF.SUBFAMILIA_, SF.NOMBRE AS NOMSF, SF.CTACON AS CTACONSF_VENTAS, "
      "SF.CTACON_COMPRAS AS CTACONSF_COMPRAS, SF.FAMILIA_, F.NOMBRE AS NOMFAM, "
      "F.CTACON AS CTACONF_VENTAS, F.CTACON_COMPRAS AS CTACONF_COMPRAS, SF.FORMULASTOCK");
  // The inner join finds a subfamily only when its family row exists. Otherwise the result is 0
  // and the fields keep their values.
  query->SQL().Add("FROM SUBFAMILIA SF JOIN FAMILIA F ON SF.FAMILIA_=F.FAMILIA_");
  query->SQL().Add("WHERE SF.subfamilia_ = :subfamilia_");
  query->ParamByName("subfamilia_").SetString(Codigo);
  const int32_t n = Abrir(query);
  if (n > 0) {
    query->First();
    LeerCampos(query);
    SetNuevo(0);
    SetModificado(0);
  }
  query->Close();
  // Runs after the close because it puts its own select on the same query, and needs Codigo as
  // just read.
  if (n > 0) CargarPropiedades(query);
  return n;
}

void TSubFamilia::CargarPropiedades(TIBQuery* query) {
  Propiedades->Vaciar();
  // The mark goes back to true only after the last row, so a read cut short by an exception leaves
  // it false.
  PropiedadesCargadas = false;
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT SP.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, P.VALORESVARIABLES, P.VALORESNUMERICOS, "
      "P.VALORESDINAMICOS, P.VALORESFECHA, P.VALORESFECHACAD, P.IMAGEN, P.CONTADOR_GA, "
      "P.MASCARA_GA, P.NUMDIGITCONTADOR");
  // The left join keeps a link whose property has no PROPIEDAD row; its other columns then arrive
  // as NULL.
  query->SQL().Add("FROM SUBF_PROP SP LEFT JOIN PROPIEDAD P ON P.PROPIEDAD_ = SP.PROPIEDAD_");
  query->SQL().Add("WHERE SP.SUBFAMILIA_ = :SUBFAMILIA_");
  query->SQL().Add("ORDER BY SP.PROPIEDAD_ ASC");
  query->ParamByName("SUBFAMILIA_").SetString(Codigo);
  Abrir(query);
  if (query->RecordCount() > 0) {
    query->First();
    while (!query->Eof()) {
      auto* p = new TPropiedad();
      // Added before it is read, so the list already holds the object if LeerCampos raises.
      Propiedades->Elementos.Add(p);
      p->LeerCampos(query);
      query->Next();
    }
  }
  query->Close();
  PropiedadesCargadas = true;
}

int32_t TSubFamilia::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE SUBFAMILIA SET nombre = :nombre, ctacon = :ctacon_ventas, "
      "ctacon_compras = :ctacon_compras, familia_ = :familia_, formulastock = :formulastock "
      "WHERE subfamilia_ = :subfamilia_");
  AsignarSubfamilia(sql, *this);
  const int32_t n = Ejecutar(sql);
  // Links that were never loaded are not known here: leave them alone.
  if (PropiedadesCargadas || Propiedades->NumElementos() > 0) {
    EliminarPropiedades(sql);
    InsertarPropiedades(sql);
    PropiedadesCargadas = true;
  }
  SetActualizado(1);
  SetNuevo(0);
  SetModificado(0);
  return n;
}

int32_t TSubFamilia::EliminarPropiedades(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM SUBF_PROP WHERE SUBFAMILIA_ = :SUBFAMILIA_");
  sql->ParamByName("SUBFAMILIA_").SetString(Codigo);
  return Ejecutar(sql);
}

// Returns the number of properties in the list, not a row count from the database. An empty list
// returns before the statement is touched.
int32_t TSubFamilia::InsertarPropiedades(TIBSQL* sql) {
  const int32_t n = Propiedades->NumElementos();
  if (n == 0) return 0;
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO SUBF_PROP (subfamilia_, propiedad_) VALUES (:subfamilia_, :propiedad_)");
  for (TPropiedad* p : Propiedades->Elementos) {
    sql->ParamByName("subfamilia_").SetString(Codigo);
    sql->ParamByName("propiedad_").SetString(p != nullptr ? p->Codigo : std::string());
    // Prepared on the first pass only; later passes just change the parameters and execute again,
    // with the Close in between.
    if (!sql->Prepared()) sql->Prepare();
    sql->ExecQuery();
    sql->Close();
  }
  return n;
}

// ---- TFamilia ----

TFamilia::TFamilia() {
  Tabla = "FAMILIA";
  CamposClave = "FAMILIA_";
  ClaveNumerica = 0;
  LongitudCodigo = 3;
  NombreObjeto = "Familia";
  CodigoObjeto = "FAMILI";
}

TFamilia::~TFamilia() { LimpiarSubfamilias(); }

// Takes only the code, name and accounts. The target keeps its own subfamilies and its state
// flags.
TFamilia& TFamilia::operator=(const TFamilia& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  CtaConVentas = o.CtaConVentas;
  CtaConCompras = o.CtaConCompras;
  return *this;
}

void TFamilia::Limpiar() {
  LimpiarSubfamilias();
  Codigo.clear();
  Nombre.clear();
  CtaConVentas.clear();
  CtaConCompras.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TFamilia::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("FAMILIA_").AsString();
  Nombre = LeerTexto(dataset, "NOMFAM", "NOMBRE");
  CtaConVentas = LeerTexto(dataset, "CTACONF_VENTAS", "CTACON");
  CtaConCompras = LeerTexto(dataset, "CTACONF_COMPRAS", "CTACON_COMPRAS");
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TFamilia::GetClave() { return Variant(Codigo); }
void TFamilia::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TFamilia::GetDescripcion() { return Nombre; }

int32_t TFamilia::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // There is no column list, so the values must follow the column order of the FAMILIA table.
  sql->SQL().Add(
      "INSERT INTO FAMILIA VALUES (UPPER(:familia_), :nombre, :ctacon_ventas, :ctacon_compras)");
  sql->ParamByName("familia_").SetString(Codigo);
  sql->ParamByName("nombre").SetString(Nombre);
  sql->ParamByName("ctacon_ventas").SetString(CtaConVentas);
  sql->ParamByName("ctacon_compras").SetString(CtaConCompras);
  const int32_t n = Ejecutar(sql);
  SetNuevo(0);
  SetModificado(0);
  SetActualizado(0);
  return n;
}

// Looks the family up by the code already in the object and leaves the fields unchanged when there
// is no row. Subfamilies are not loaded here; Cargar does that.
int32_t TFamilia::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT FAMILIA_, NOMBRE AS NOMFAM, CTACON AS CTACONF_VENTAS, CTACON_COMPRAS AS "
      "CTACONF_COMPRAS FROM FAMILIA WHERE familia_ = :familia_");
  query->ParamByName("familia_").SetString(Codigo);
  const int32_t n = Abrir(query);
  if (n > 0) {
    query->First();
    LeerCampos(query);
    SetNuevo(0);
    SetModificado(0);
  }
  query->Close();
  return n;
}

int32_t TFamilia::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE FAMILIA SET nombre = :nombre, ctacon = :ctacon_ventas, ctacon_compras = "
      ":ctacon_compras WHERE familia_ = :familia_");
  sql->ParamByName("nombre").SetString(Nombre);
  sql->ParamByName("ctacon_ventas").SetString(CtaConVentas);
  sql->ParamByName("ctacon_compras").SetString(CtaConCompras);
  sql->ParamByName("familia_").SetString(Codigo);
  const int32_t n = Ejecutar(sql);
  SetActualizado(1);
  SetNuevo(0);
  SetModificado(0);
  return n;
}

int32_t TFamilia::Cargar(TIBQuery* query) { return CargarSubfamilias(query); }

int32_t TFamilia::Vaciar() {
  // Counted before clearing, since the result is how many subfamilies there were.
  const int32_t n = Subfamilias.Count();
  LimpiarSubfamilias();
  return n;
}

TObjetoGestion* TFamilia::GetElemento(int32_t index) { return GetSubFamilia(index); }

int32_t TFamilia::NumElementos() { return Subfamilias.Count(); }

TSubFamilia* TFamilia::GetSubFamilia(int32_t index) {
  return Subfamilias.At(index);
}

void TFamilia::LimpiarSubfamilias() { Subfamilias.Clear(); }

// Appends to whatever the list already holds, so Vaciar has to come first when the list is to be
// replaced. Returns the result of opening the query, not the list's new size.
int32_t TFamilia::CargarSubfamilias(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT subfamilia_, nombre, ctacon, ctacon_compras");
  query->SQL().Add("FROM subfamilia");
  query->SQL().Add("ORDER BY subfamilia_ ASC");
  const int32_t n = Abrir(query);
  if (n > 0) {
    query->First();
    while (!query->Eof()) {
      auto* sf = new TSubFamilia();
      Subfamilias.Add(sf);
      // Only the code, name and accounts are filled in. The stock formula and the property links
      // are not part of this select; the subfamily's own Consulta reads them.
      sf->SetCodigo(query->FieldByName("subfamilia_").AsString());
      sf->SetNombre(query->FieldByName("nombre").AsString());
      sf->SetCtaConVentas(query->FieldByName("ctacon").AsString());
      sf->SetCtaConCompras(query->FieldByName("ctacon_compras").AsString());
      query->Next();
    }
  }
  query->Close();
  return n;
}

}  // namespace qv::business
