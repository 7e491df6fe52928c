/*
 * Moves groups of extras and set-menu courses between memory and the database, keeping their items
 * as owned copies. A group writes its own row first and then one EXTRAART row per item. Loading
 * runs the other way, with the group's fields read before the same query object is reopened for
 * the items. An item wraps either an article or a comment, and it is rebuilt whole when assigned,
 * so two groups do not share objects. A course is loaded by its menu's code and its own number, so
 * both must be set before Cargar.
 */
#include "business/catalogue/GrupoExtra.h"

#include "business/catalogue/Articulo.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/pos/MenuTPV.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {


// ---- TExtraArticulo ----

TExtraArticulo::TExtraArticulo() = default;

// The explicit resets free the article before the comment; implicit member destruction would go in
// reverse order of declaration.
TExtraArticulo::~TExtraArticulo() {
  Articulo.reset();
  Comentario.reset();
}

// The self-assignment test is essential: the resets below would otherwise destroy the source
// before it is copied. Both pointers are cleared first, so a kind of content the other side lacks
// does not survive here.
TExtraArticulo& TExtraArticulo::operator=(const TExtraArticulo& o) {
  if (this == &o) return *this;
  Factor = o.Factor;
  Incremento = o.Incremento;
  Orden = o.Orden;
  GrupoExtra = o.GrupoExtra;
  Articulo.reset();
  Comentario.reset();
  if (o.Articulo) *CrearArticulo() = *o.Articulo->Articulo();
  if (o.Comentario) CrearComentario(o.Comentario->Texto);
  return *this;
}

std::string TExtraArticulo::GetDescripcion() const {
  if (Articulo) return Articulo->Articulo()->Nombre;
  if (Comentario) return Comentario->Texto;
  return std::string();
}

TArticulo* TExtraArticulo::GetArticulo() const { return Articulo ? Articulo->Articulo() : nullptr; }

// Any pointer obtained earlier from GetArticulo dangles after this call, because the previous
// article is destroyed when the new one takes its place.
TArticulo* TExtraArticulo::CrearArticulo() {
  Articulo = std::make_unique<TArticuloPropio>(TArticuloPropio::TFamiliaSubfamilia::Propia);
  return Articulo->Articulo();
}

TComentario* TExtraArticulo::CrearComentario(const std::string& texto) {
  Comentario = std::make_unique<TComentario>(texto);
  return Comentario.get();
}

// ---- TGrupoExtraArticulo ----

TGrupoExtraArticulo::TGrupoExtraArticulo() {
  Tabla = "GRUPOEXTRA";
  CamposClave = "GRUPOEXTRA_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  NombreObjeto = "Grupo Extras";
  CodigoObjeto = "GREXTR";
}

TGrupoExtraArticulo::~TGrupoExtraArticulo() {
  LimpiarExtras();
  LimpiarArticulos();
}

// Articulos is not copied, and neither are the state flags.
TGrupoExtraArticulo& TGrupoExtraArticulo::operator=(const TGrupoExtraArticulo& o) {
  if (this == &o) return *this;
  LimpiarExtras();
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  Minimo = o.Minimo;
  Maximo = o.Maximo;
  for (const TExtraArticulo* e : o.Extras) {
    auto* copia = new TExtraArticulo();
    // The copy enters the owning list before it is filled, so it is not leaked if the assignment
    // throws. A null entry in the source becomes a default extra, which keeps the positions of
    // both lists aligned.
    Extras.Add(copia);
    if (e != nullptr) *copia = *e;
  }
  return *this;
}

void TGrupoExtraArticulo::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  Orden = 1;
  Minimo = 0;
  Maximo = 0;
  LimpiarExtras();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TGrupoExtraArticulo::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("GRUPOEXTRA_").AsString();
  Descripcion = dataset->FieldByName("DESCGRUPOEXTRA").AsString();
  // An absent column leaves the member as it was. Consulta does not select ORDENEXTRA, for
  // instance, so a group reloaded that way keeps its current Orden.
  if (auto* f = dataset->FindField("ORDENEXTRA")) Orden = f->AsInteger();
  if (auto* f = dataset->FindField("MINIMO")) Minimo = f->AsInteger();
  if (auto* f = dataset->FindField("MAXIMO")) Maximo = f->AsInteger();
  // These two reads must follow MINIMO and MAXIMO, since the last one present wins: a row with
  // MINIMO 1 and MINEXTRAS 2 ends with Minimo 2.
  if (auto* f = dataset->FindField("MINEXTRAS")) Minimo = f->AsInteger();
  if (auto* f = dataset->FindField("MAXEXTRAS")) Maximo = f->AsInteger();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

// Only Codigo follows the cursor; the description, limits and extras still belong to the previous
// group until Consulta is called. An empty dataset leaves Codigo unchanged and still answers true,
// so the result does not tell whether a row was reached.
bool TGrupoExtraArticulo::Siguiente() {
  if (DataSetNavegacion == nullptr) return true;
  Localizar();
  DataSetNavegacion->Next();
  if (!DataSetNavegacion->IsEmpty()) {
    Codigo = DataSetNavegacion->FieldByName("GRUPOEXTRA_").AsString();
  }
  return true;
}

bool TGrupoExtraArticulo::Anterior() {
  if (DataSetNavegacion == nullptr) return true;
  Localizar();
  DataSetNavegacion->Prior();
  if (!DataSetNavegacion->IsEmpty()) {
    Codigo = DataSetNavegacion->FieldByName("GRUPOEXTRA_").AsString();
  }
  return true;
}

// Unlike Siguiente, emptiness is tested before moving, so a true result means that Codigo was
// taken from a row.
bool TGrupoExtraArticulo::Primero() {
  if (DataSetNavegacion == nullptr || DataSetNavegacion->IsEmpty()) return false;
  DataSetNavegacion->First();
  Codigo = DataSetNavegacion->FieldByName("GRUPOEXTRA_").AsString();
  return true;
}

bool TGrupoExtraArticulo::Ultimo() {
  if (DataSetNavegacion == nullptr || DataSetNavegacion->IsEmpty()) return false;
  DataSetNavegacion->Last();
  Codigo = DataSetNavegacion->FieldByName("GRUPOEXTRA_").AsString();
  return true;
}

int32_t TGrupoExtraArticulo::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA, MINIMO, MAXIMO) VALUES "
      "(:GRUPOEXTRA_, :DESCGRUPOEXTRA, :MINIMO, :MAXIMO)");
  sql->ParamByName("GRUPOEXTRA_").SetString(Codigo);
  sql->ParamByName("DESCGRUPOEXTRA").SetString(Descripcion);
  // A group with Minimo 0 and Maximo 3 is stored as NULL and 3.
  BindNullIfZero(sql->ParamByName("MINIMO"), Minimo);
  BindNullIfZero(sql->ParamByName("MAXIMO"), Maximo);
  // The count is kept before GuardarExtras reuses the same statement object for its own inserts.
  const int32_t filas = Ejecutar(sql);
  GuardarExtras(sql);
  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// The old extras are dropped before the lookup, so an unknown code leaves the list empty while the
// code, description and limits stay as they were.
int32_t TGrupoExtraArticulo::Consulta(TIBQuery* query) {
  LimpiarExtras();
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT G.GRUPOEXTRA_, G.DESCGRUPOEXTRA, G.MINIMO, G.MAXIMO");
  query->SQL().Add("FROM GRUPOEXTRA G");
  query->SQL().Add("WHERE G.GRUPOEXTRA_ = :GRUPOEXTRA_");
  query->ParamByName("GRUPOEXTRA_").SetString(Codigo);
  Abrir(query);
  int32_t resultado = 0;
  if (query->RecordCount() > 0) {
    query->First();
    LeerCampos(query);
    // The count must be read before CargarExtras, which reopens and closes this query. A group
    // with five extras therefore returns 1, not 5.
    resultado = query->RecordCount();
    CargarExtras(query);
    Nuevo = 0;
    Modificado = 0;
  }
  query->Close();
  return resultado;
}

// The extras in memory are untouched, and removing their stored rows takes a separate call to
// EliminarExtras while Codigo is still set.
int32_t TGrupoExtraArticulo::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM GRUPOEXTRA WHERE GRUPOEXTRA_ = :GRUPOEXTRA_");
  sql->ParamByName("GRUPOEXTRA_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TGrupoExtraArticulo::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE GRUPOEXTRA SET DESCGRUPOEXTRA=:DESCGRUPOEXTRA, MINIMO=:MINIMO, MAXIMO=:MAXIMO "
      "WHERE GRUPOEXTRA_=:GRUPOEXTRA_");
  sql->ParamByName("GRUPOEXTRA_").SetString(Codigo);
  sql->ParamByName("DESCGRUPOEXTRA").SetString(Descripcion);
  BindNullIfZero(sql->ParamByName("MINIMO"), Minimo);
  BindNullIfZero(sql->ParamByName("MAXIMO"), Maximo);
  const int32_t filas = Ejecutar(sql);
  // Stored items are deleted and reinserted rather than compared, so Extras must hold the full set
  // before an update: an empty list leaves the group without items in the table.
  EliminarExtras(sql);
  GuardarExtras(sql);
  // The flags are set last because EliminarExtras resets all three, including Actualizado.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TGrupoExtraArticulo::GuardarExtras(TIBSQL* sql) {
  // The statement is prepared again for each item, and every nullable parameter is bound on both
  // branches, so no value carries over from the previous extra.
  for (const TExtraArticulo* e : Extras) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(
        "INSERT INTO EXTRAART (GRUPOEXTRA_,ORDENEXTRA,FACTOREXTRA,INCEXTRA,ARTICULO_,COMENTARIO) "
        "VALUES (:GRUPOEXTRA_,:ORDENEXTRA,:FACTOREXTRA,:INCEXTRA,:ARTICULO_,:COMENTARIO)");
    sql->ParamByName("GRUPOEXTRA_").SetString(Codigo);
    sql->ParamByName("ORDENEXTRA").SetString(std::to_string(e->Orden));
    sql->ParamByName("FACTOREXTRA").SetDouble(e->Factor);
    sql->ParamByName("INCEXTRA").SetDouble(e->Incremento);
    const TArticulo* a = e->GetArticulo();
    if (a != nullptr && !qv::Trim(a->Codigo).empty()) {
      sql->ParamByName("ARTICULO_").SetString(a->Codigo);
    } else {
      sql->ParamByName("ARTICULO_").SetNull();
    }
    if (e->Comentario && !qv::Trim(e->Comentario->Texto).empty()) {
      sql->ParamByName("COMENTARIO").SetString(e->GetDescripcion());
    } else {
      sql->ParamByName("COMENTARIO").SetNull();
    }
    sql->ExecQuery();
    sql->Close();
  }
  return Extras.Count();
}

int32_t TGrupoExtraArticulo::EliminarExtras(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM EXTRAART WHERE GRUPOEXTRA_ = :GRUPOEXTRA_");
  sql->ParamByName("GRUPOEXTRA_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

// Codigo selects the rows, so it must be set beforehand; the other fields of the group are not
// touched.
int32_t TGrupoExtraArticulo::CargarExtras(TIBQuery* query) {
  LimpiarExtras();
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT E.ARTICULO_, E.COMENTARIO, E.FACTOREXTRA, E.INCEXTRA, E.ORDENEXTRA, A.*, I.*, IC.*, "
      "M.*, ICT.*, IVT.*");
  query->SQL().Add("FROM EXTRAART E");
  // Comment extras have no ARTICULO_, so the article join must be an outer one; an inner join
  // would silently drop them. The joins after it are outer for the same reason, and because an
  // article may lack a matching VAT type or unit.
  query->SQL().Add("LEFT OUTER JOIN ARTICULO A ON E.ARTICULO_=A.ARTICULO_");
  query->SQL().Add("LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
  query->SQL().Add("LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_");
  query->SQL().Add("LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_");
  query->SQL().Add("LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_");
  query->SQL().Add("LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_");
  query->SQL().Add("WHERE E.GRUPOEXTRA_ = :GRUPOEXTRA_");
  query->SQL().Add("ORDER BY E.ORDENEXTRA ASC");
  query->ParamByName("GRUPOEXTRA_").SetString(Codigo);
  Abrir(query);
  query->First();
  while (!query->Eof()) {
    auto* e = new TExtraArticulo();
    // The list takes ownership at once, so an exception while reading the row does not leak the
    // extra.
    Extras.Add(e);
    e->Orden = query->FieldByName("ORDENEXTRA").AsInteger();
    e->Factor = query->FieldByName("FACTOREXTRA").AsDouble();
    e->Incremento = query->FieldByName("INCEXTRA").AsDouble();
    // The article code decides the kind of extra: when it is set, COMENTARIO is ignored. A row
    // with neither still yields an extra, holding just order, factor and increment.
    if (query->FieldByName("ARTICULO_").IsNull()) {
      const qv::db::TField& comentario = query->FieldByName("COMENTARIO");
      if (!comentario.IsNull()) e->CrearComentario(comentario.AsString());
    } else {
      e->CrearArticulo()->LeerCampos(query);
    }
    query->Next();
  }
  const int32_t resultado = query->RecordCount();
  query->Close();
  return resultado;
}

Variant TGrupoExtraArticulo::GetClave() { return Variant(Codigo); }
std::string TGrupoExtraArticulo::GetDescripcion() { return Descripcion; }

int32_t TGrupoExtraArticulo::LimpiarExtras() { return Extras.Clear(); }

TExtraArticulo* TGrupoExtraArticulo::GetExtra(int32_t index) const {
  return Extras.At(index);
}

void TGrupoExtraArticulo::LimpiarArticulos() { Articulos.Clear(); }

TArticulo* TGrupoExtraArticulo::GetArticulo(int32_t index) const { return Articulos.Items(index); }

// ---- TGrupo ----

TGrupo::TGrupo() = default;

// The menu pointer is only cleared, not deleted, since the course does not own it.
TGrupo::~TGrupo() {
  LimpiarArticulos();
  Menu = nullptr;
}

TGrupo& TGrupo::operator=(const TGrupo& o) {
  if (this == &o) return *this;
  Nombre = o.Nombre;
  Numero = o.Numero;
  MinPlatos = o.MinPlatos;
  MaxPlatos = o.MaxPlatos;
  LimpiarArticulos();
  for (int32_t i = 0; i < o.Articulos.Count(); ++i) {
    const TArticulo* otro = o.Articulos.Items(i);
    TArticulo* a = Articulos.Nuevo();
    *a = *otro;
    // These values are set explicitly after the general assignment, so they match the source
    // whatever that assignment covers.
    a->IncPrecio = otro->IncPrecio;
    a->SetFactor(otro->Factor);
    a->SetOrdArt(otro->OrdArt);
    a->SetOrdenEnviado(otro->OrdenEnviado);
    // The copy must point to the course that now owns it, not to the source course, which may be
    // destroyed earlier.
    a->Grupo = this;
  }
  return *this;
}

int32_t TGrupo::Cargar(TIBQuery* query) {
  LimpiarArticulos();
  // This test comes after the list is emptied and protects the read of Menu->Codigo below.
  if (Menu == nullptr) return 0;
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT AM.MENU_, AM.ORDGRUPO, AM.ARTICULO_, AM.CANTIDAD, AM.DESCRIPCION, AM.INCPRECIO, "
      "AM.MINPLATOS, AM.MAXPLATOS, MORDART, A.*");
  query->SQL().Add("FROM ARTMENU AM JOIN ARTICULO A ON AM.ARTICULO_=A.ARTICULO_");
  query->SQL().Add("WHERE AM.menu_ = :menu_ AND AM.ordgrupo = :ordgrupo");
  query->SQL().Add("ORDER BY AM.menu_, AM.ordgrupo");
  query->ParamByName("menu_").SetString(Menu->Codigo);
  query->ParamByName("ordgrupo").SetString(std::to_string(Numero));
  const int32_t resultado = Abrir(query);
  if (resultado > 0) {
    query->First();
    // The name and limits are repeated on each dish row, so the first row is enough. With no rows
    // they keep their previous values.
    Nombre = query->FieldByName("descripcion").AsString();
    MinPlatos = query->FieldByName("MINPLATOS").AsInteger();
    MaxPlatos = query->FieldByName("MAXPLATOS").AsInteger();
    while (!query->Eof()) {
      TArticulo* a = Articulos.Nuevo(TArticuloPropio::TFamiliaSubfamilia::Compartida);
      a->LeerCampos(query);
      // Factor, increment and display order come from the menu row and are applied after
      // LeerCampos, so the menu's values are the ones that remain. A dish with CANTIDAD 2 is given
      // factor 2.
      a->SetFactor(query->FieldByName("cantidad").AsDouble());
      a->IncPrecio = query->FieldByName("INCPRECIO").AsDouble();
      // The display order is narrowed to 16 bits, so MORDART has to stay within 32767.
      a->SetOrdArt(static_cast<int16_t>(query->FieldByName("MORDART").AsInteger()));
      query->Next();
    }
  }
  query->Close();
  return resultado;
}

void TGrupo::LimpiarArticulos() { Articulos.Clear(); }

TArticulo* TGrupo::GetArticulo(int32_t index) const { return Articulos.Items(index); }

}  // namespace qv::business
