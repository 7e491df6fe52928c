// The lists that hang off an article row: warehouses with stock, the
// variants' stock summed per warehouse, properties, extras and extra groups,
// printers and kitchen monitors.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/pos/DispositivoSalida.h"
#include "business/pos/MonitorCocina.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

// Replaces the statement's text by one line.
void Preparar(TIBSQL* sql, const std::string& texto) {
  // The statement is closed before its text changes. Callers set their parameters after this call,
  // because they belong to the new text.
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(texto);
}

// Runs "DELETE FROM <tabla> WHERE ARTICULO_ = :ARTICULO_" for the article.
int32_t EliminarDeArticulo(TIBSQL* sql, const std::string& texto, const std::string& articulo) {
  // The text passed in must name its parameter ARTICULO_, as that is the only one bound here.
  Preparar(sql, texto);
  sql->ParamByName("ARTICULO_").SetString(articulo);
  return Ejecutar(sql);
}

}  // namespace

// ---- Warehouses ----

int32_t TArticulo::CargarAlmacenes(TIBQuery* query) {
  // The list no longer mirrors the table until the load has run through.
  Cargados.Almacenes = false;
  LimpiarAlmacenes();
  query->Close();
  query->SQL().Clear();
  // ALMACEN_ comes from both tables under SELECT *, but the join makes the two values equal, so
  // reading it by name is unambiguous in value. The article's own figures and the warehouse's
  // address data arrive in the same row.
  query->SQL().Add(
      "SELECT * FROM ALMACEN A, ARTALMACEN AA WHERE AA.ARTICULO_ = :articulo_ AND A.ALMACEN_ = "
      "AA.ALMACEN_ ORDER BY A.ALMACEN_ ASC;");
  query->ParamByName("articulo_").SetString(Codigo);
  Abrir(query);
  if (!query->IsEmpty()) query->First();
  while (!query->Eof()) {
    auto* a = new TAlmacen;
    // The list receives the warehouse before its fields are read, so a failure while reading
    // leaves the object reachable from the list, with the loaded flag still false.
    Almacenes.Add(a);
    a->SetCodigo(query->FieldByName("almacen_").AsString());
    a->SetNombre(query->FieldByName("nombre").AsString());
    a->SetDireccion(query->FieldByName("direccion").AsString());
    a->SetPoblacion(query->FieldByName("poblacion").AsString());
    a->SetCPostal(query->FieldByName("cpostal").AsString());
    a->SetProvincia(query->FieldByName("provincia").AsString());
    a->SetPais(query->FieldByName("pais").AsString());
    a->SetTelefono1(query->FieldByName("telefono1").AsString());
    a->SetTelefono2(query->FieldByName("telefono2").AsString());
    a->SetFax(query->FieldByName("fax").AsString());
    a->SetEmail(query->FieldByName("email").AsString());
    a->SetStock(query->FieldByName("stock").AsFloat());
    a->SetExMin(query->FieldByName("exmin").AsFloat());
    a->SetExMax(query->FieldByName("exmax").AsFloat());
    a->Articulo = this;
    query->Next();
  }
  // The count is read after the loop has passed through the rows and before Close ends the result
  // set.
  const int32_t filas = query->RecordCount();
  query->Close();
  Cargados.Almacenes = true;
  return filas;
}

// Asks the table and not the Almacenes list, so the answer does not depend on whether the
// warehouses were loaded or changed in memory.
bool TArticulo::ExisteEnAlmacen(TIBQuery* query, const std::string& almacen) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT articulo_ FROM ARTALMACEN AA WHERE AA.ARTICULO_ = :articulo_ AND AA.ALMACEN_ = "
      ":almacen_");
  query->ParamByName("articulo_").SetString(Codigo);
  query->ParamByName("almacen_").SetString(almacen);
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

// Works in memory only, so the variants' stocks and the article's warehouses have to be loaded
// beforehand. It first adds up the stock per warehouse code, then carries the totals over to
// Almacenes. With variants holding 3 and 5 in warehouse A and 2 in B, the totals are 8 and 2. An
// article without variants keeps its figures untouched.
void TArticulo::SumarStockDesgloses() {
  if (Desgloses->NumDesgloses() < 1) return;

  // Totals per warehouse code, in the order the codes first appear; minimum
  // and maximum are those of the first entry seen for the warehouse.
  TObjectList<TStock> totales;
  for (TDesglose* d : Desgloses->Desgloses) {
    for (TStock* s : d->Stocks) {
      TStock* total = nullptr;
      for (TStock* t : totales) {
        if (t->Almacen->Codigo == s->Almacen->Codigo) {
          total = t;
          break;
        }
      }
      if (total == nullptr) {
        total = new TStock;
        totales.Add(total);
        total->Almacen->SetCodigo(s->Almacen->Codigo);
        total->SetStock(s->Stock);
        total->SetExMin(s->ExMin);
        total->SetExMax(s->ExMax);
      } else {
        // Only the stock accumulates. The limits stay as the first entry set them, so minimums of
        // 4 and 6 for one warehouse give 4, not 10.
        total->SetStock(total->Stock + s->Stock);
      }
    }
  }

  for (TStock* t : totales) {
    TAlmacen* almacen = nullptr;
    for (TAlmacen* a : Almacenes) {
      if (a->Codigo == t->Almacen->Codigo) {
        almacen = a;
        break;
      }
    }
    if (almacen != nullptr) {
      // The total replaces the stock and is not added to it, so a second run over the same
      // variants gives the same result. The warehouse's own minimum and maximum are kept, and
      // warehouses that no variant mentions are not changed.
      almacen->SetStock(t->Stock);
    } else {
      // A warehouse known only through the variants is appended at the end, so the list may no
      // longer be in the code order of the load.
      auto* a = new TAlmacen;
      Almacenes.Add(a);
      a->SetCodigo(t->Almacen->Codigo);
      a->SetStock(t->Stock);
      a->SetExMin(t->ExMin);
      a->SetExMax(t->ExMax);
      a->Articulo = this;
    }
  }
}

// ---- Properties ----

namespace {

// The property columns and the joins of an article's property list.
constexpr const char* kColumnasPropiedad =
    "P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, P.VALORESVARIABLES, P.VALORESDINAMICOS, "
    "P.VALORESNUMERICOS, P.VALORESFECHA, P.VALORESFECHACAD, P.IMAGEN, P.CONTADOR_GA, "
    "P.MASCARA_GA, P.NUMDIGITCONTADOR";
// Shared by the single and the batch load, which rely on the aliases A, AP and P. The inner joins
// drop links whose article or property row does not exist.
constexpr const char* kPropiedadesDeArticulo =
    "FROM ARTICULO A JOIN ART_PROP AP ON A.ARTICULO_=AP.ARTICULO_ JOIN PROPIEDAD P ON "
    "AP.PROPIEDAD_=P.PROPIEDAD_";

}  // namespace

// Follows the same flag rule as the warehouses: an exception on the way leaves the list marked as
// not loaded, even if some properties were already added.
int32_t TArticulo::CargarPropiedades(TIBQuery* query) {
  Cargados.Propiedades = false;
  Propiedades->Vaciar();
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(std::string("SELECT ") + kColumnasPropiedad);
  query->SQL().Add(kPropiedadesDeArticulo);
  query->SQL().Add("WHERE AP.ARTICULO_ = :ARTICULO_");
  query->SQL().Add("ORDER BY P.PROPIEDAD_ ASC;");
  query->ParamByName("ARTICULO_").SetString(Codigo);
  Abrir(query);
  if (!query->IsEmpty()) query->First();
  while (!query->Eof()) {
    auto* p = new TPropiedad;
    Propiedades->Elementos.Add(p);
    p->LeerCampos(query);
    query->Next();
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  Cargados.Propiedades = true;
  return filas;
}

// Fills many articles with one query per batch of codes instead of one per article. The flags are
// cleared up front and set together after the last batch, so a failure in any batch leaves all the
// articles marked as not loaded, including those already filled.
void TArticulo::CargarPropiedadesVarios(TIBQuery* query, const std::vector<TArticulo*>& articulos) {
  // The articles by code (several objects may hold one article).
  std::map<std::string, std::vector<TArticulo*>> porCodigo;
  std::vector<std::string> codigos;
  for (TArticulo* a : articulos) {
    a->Cargados.Propiedades = false;
    a->Propiedades->Vaciar();
    auto& mismos = porCodigo[a->Codigo];
    // An empty group means the code is new, so each code enters the IN list once however many
    // objects carry it.
    if (mismos.empty()) codigos.push_back(a->Codigo);
    mismos.push_back(a);
  }
  constexpr size_t kLote = 200;  // parameters of one IN list
  for (size_t desde = 0; desde < codigos.size(); desde += kLote) {
    // The last batch takes what is left: 450 distinct codes run as 200, 200 and 50. With no
    // articles the loop does not run and no query is sent.
    const size_t n = std::min(kLote, codigos.size() - desde);
    const std::string lista = ParameterList("A", n);
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(std::string("SELECT A.ARTICULO_ AS ARTICULO_PROPIEDADES, ") + kColumnasPropiedad);
    query->SQL().Add(kPropiedadesDeArticulo);
    query->SQL().Add("WHERE AP.ARTICULO_ IN (" + lista + ")");
    // Each article's properties in the order of its own list's load.
    query->SQL().Add("ORDER BY 1 ASC, P.PROPIEDAD_ ASC;");
    // The names bound here, A0 up to A(n-1), have to match those that ParameterList writes for the
    // same prefix and count.
    for (size_t i = 0; i < n; ++i) query->ParamByName("A" + std::to_string(i)).SetString(codigos[desde + i]);
    Abrir(query);
    if (!query->IsEmpty()) query->First();
    while (!query->Eof()) {
      // The lookup needs the exact text of the code; a row whose code matches no requested article
      // is passed over.
      const auto it = porCodigo.find(query->FieldByName("ARTICULO_PROPIEDADES").AsString());
      if (it != porCodigo.end()) {
        for (TArticulo* a : it->second) {
          // Objects that hold the same article each get a property object of their own, read from
          // the same row, so changing one list does not affect another.
          auto* p = new TPropiedad;
          a->Propiedades->Elementos.Add(p);
          p->LeerCampos(query);
        }
      }
      query->Next();
    }
    query->Close();
  }
  for (TArticulo* a : articulos) a->Cargados.Propiedades = true;
}

// The caller gives a SELECT that yields a column ARTICULO_, used here as a derived table. It has
// to yield each spelling of a code once, as a repeated row would repeat the properties. The result
// is keyed by ClaveDeCodigo, and an article without properties has no entry in it.
std::map<std::string, std::unique_ptr<TConjuntoPropiedades>> TArticulo::PropiedadesDe(
    TIBQuery* query, const std::string& articulos, const std::function<void(TIBQuery&)>& enlazar) {
  std::map<std::string, std::unique_ptr<TConjuntoPropiedades>> propiedades;
  // The code each key was filled from: the rows of another spelling of the
  // same key (trailing blanks) are the same article's rows once more.
  std::map<std::string, std::string> leidaComo;
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(std::string("SELECT L.ARTICULO_ AS ARTICULO_PROPIEDADES, ") + kColumnasPropiedad);
  query->SQL().Add("FROM (" + articulos + ") L JOIN ARTICULO A ON A.ARTICULO_=L.ARTICULO_ JOIN ART_PROP AP ON "
                   "A.ARTICULO_=AP.ARTICULO_ JOIN PROPIEDAD P ON AP.PROPIEDAD_=P.PROPIEDAD_");
  // Each article's properties in the order of its own list's load.
  query->SQL().Add("ORDER BY 1 ASC, P.PROPIEDAD_ ASC");
  // Binding waits until the whole text is in place, since the parameters come from the caller's
  // part of the SQL.
  enlazar(*query);
  Abrir(query);
  if (!query->IsEmpty()) query->First();
  while (!query->Eof()) {
    const std::string codigo = query->FieldByName("ARTICULO_PROPIEDADES").AsString();
    const std::string clave = ClaveDeCodigo(codigo);
    // try_emplace keeps the first spelling seen and returns it on later rows. If "A1" came first,
    // rows for "A1 " share its key but differ in text and are skipped. The skip must still call
    // Next, or the loop would never end.
    if (leidaComo.try_emplace(clave, codigo).first->second != codigo) {
      query->Next();
      continue;
    }
    auto& lista = propiedades[clave];
    // operator[] creates an empty pointer for a new key, so the set is built on the article's
    // first row and reused afterwards.
    if (!lista) lista = std::make_unique<TConjuntoPropiedades>();
    auto* p = new TPropiedad;
    lista->Elementos.Add(p);
    p->LeerCampos(query);
    query->Next();
  }
  query->Close();
  return propiedades;
}

// Takes over a set such as PropiedadesDe returns, found under the article's ClaveDeCodigo. Null
// stands for an article with no properties: the list ends up empty and still counts as loaded. The
// source is copied, so one set can serve several articles.
void TArticulo::TomarPropiedades(const TConjuntoPropiedades* cargadas) {
  Propiedades->Vaciar();
  if (cargadas != nullptr) {
    *Propiedades = *cargadas;
    // A copy keeps the values, not the states a load gives.
    for (TPropiedad* p : Propiedades->Elementos) {
      p->Actualizado = 1;
      p->Nuevo = 0;
      p->Modificado = 0;
    }
  }
  Cargados.Propiedades = true;
}

// Strips blanks at the end only, so " A1  " gives " A1" and a code made up of blanks gives an
// empty key. Lookups in the map from PropiedadesDe need this same form.
std::string TArticulo::ClaveDeCodigo(std::string_view codigo) {
  while (!codigo.empty() && codigo.back() == ' ') codigo.remove_suffix(1);
  return std::string(codigo);
}

// Only adds rows; to replace the stored list, EliminarPropiedades has to run first. The text is
// set once and the parameters are bound anew for each property. The result is the size of the
// list, not a count reported by the database.
int32_t TArticulo::InsertarPropiedades(TIBSQL* sql) {
  Preparar(sql, "INSERT INTO ART_PROP (articulo_, propiedad_) VALUES (:articulo_, :propiedad_)");
  for (TPropiedad* p : Propiedades->Elementos) {
    sql->ParamByName("articulo_").SetString(Codigo);
    sql->ParamByName("propiedad_").SetString(p->Codigo);
    Ejecutar(sql);
  }
  return Propiedades->Elementos.Count();
}

// Removes the links in ART_PROP only; the properties themselves and the list in memory stay.
int32_t TArticulo::EliminarPropiedades(TIBSQL* sql) {
  return EliminarDeArticulo(sql, "DELETE FROM ART_PROP WHERE ARTICULO_ = :ARTICULO_", Codigo);
}

bool TArticulo::TienePropiedadesDinamicas() const { return Propiedades->TieneValoresDinamicos(); }

bool TArticulo::SinPropiedadesVariables() const { return Propiedades->SinValoresVariables(); }

// ---- Extra groups ----

int32_t TArticulo::CargarGruposExtra(TIBQuery* query) {
  Cargados.GruposExtra = false;
  LimpiarGruposExtra();
  query->Close();
  query->SQL().Clear();
  // The article's own limits win, and a null one falls back to the group's: a null MINEXTRAS with
  // a group MINIMO of 1 loads as 1.
  query->SQL().Add(
      "SELECT AG.GRUPOEXTRA_, AG.ARTICULO_, AG.ORDENEXTRA, COALESCE (AG.MINEXTRAS, G.MINIMO) AS "
      "MINEXTRAS, COALESCE (AG.MAXEXTRAS, G.MAXIMO) AS MAXEXTRAS, G.DESCGRUPOEXTRA");
  query->SQL().Add("FROM ARTGRUPOEXTRA AG JOIN GRUPOEXTRA G ON AG.GRUPOEXTRA_=G.GRUPOEXTRA_");
  query->SQL().Add("WHERE AG.ARTICULO_ = :ARTICULO_");
  query->SQL().Add("ORDER BY AG.ORDENEXTRA ASC;");
  query->ParamByName("ARTICULO_").SetString(Codigo);
  Abrir(query);
  if (!query->IsEmpty()) query->First();
  while (!query->Eof()) {
    // The unique_ptr owns the group until its fields are read, so a failed read frees it and no
    // half-read group reaches the list.
    auto g = std::make_unique<TGrupoExtraArticulo>();
    g->LeerCampos(query);
    GruposExtra.Add(g.release());
    query->Next();
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  Cargados.GruposExtra = true;
  return filas;
}

int32_t TArticulo::InsertarGruposExtra(TIBSQL* sql) {
  for (TGrupoExtraArticulo* g : GruposExtra) {
    Preparar(sql,
             "INSERT INTO ARTGRUPOEXTRA (GRUPOEXTRA_, ARTICULO_, ORDENEXTRA, MINEXTRAS, MAXEXTRAS) "
             "VALUES (:GRUPOEXTRA_, :ARTICULO_, :ORDENEXTRA, :MINEXTRAS, :MAXEXTRAS)");
    sql->ParamByName("GRUPOEXTRA_").SetString(g->Codigo);
    sql->ParamByName("ARTICULO_").SetString(Codigo);
    sql->ParamByName("ORDENEXTRA").SetString(std::to_string(g->Orden));
    // Zero is written as null, which the COALESCE in CargarGruposExtra turns into the group's own
    // limit on the next load. The maximum follows the same rule.
    if (g->Minimo == 0) {
      sql->ParamByName("MINEXTRAS").SetNull();
    } else {
      sql->ParamByName("MINEXTRAS").SetInteger(g->Minimo);
    }
    if (g->Maximo == 0) {
      sql->ParamByName("MAXEXTRAS").SetNull();
    } else {
      sql->ParamByName("MAXEXTRAS").SetInteger(g->Maximo);
    }
    Ejecutar(sql);
  }
  return GruposExtra.Count();
}

int32_t TArticulo::EliminarGruposExtra(TIBSQL* sql) {
  return EliminarDeArticulo(sql, "DELETE FROM ARTGRUPOEXTRA WHERE ARTICULO_ = :ARTICULO_", Codigo);
}

// ---- Extras (in memory only) ----

TExtraArticulo* TArticulo::AnadirExtraArticulo() {
  auto* e = new TExtraArticulo;
  Extras.Add(e);
  e->CrearArticulo();
  // Counted after the extra was added, so the order starts at 1 and the third extra gets 3.
  // Comments take their numbers from the same sequence.
  e->SetOrden(Extras.Count());
  return e;
}

TExtraArticulo* TArticulo::AnadirExtraComentario() {
  auto* e = new TExtraArticulo;
  Extras.Add(e);
  e->CrearComentario();
  e->SetOrden(Extras.Count());
  return e;
}

// Sums the increments as they stand: 0.50 and 1.20 give 1.70, and an article without extras gives
// 0.
double TArticulo::GetImporteExtras() const {
  double total = 0;
  for (const TExtraArticulo* e : Extras) total += e->Incremento;
  return total;
}

// ---- Printers and kitchen monitors ----

int32_t TArticulo::InsertarImpresoras(TIBSQL* sql) {
  // Inserts one link row per printer without looking for existing ones, so a rewrite of the list
  // calls EliminarImpresoras first. An empty list sends nothing and returns 0.
  for (TImpresora* i : Impresoras) {
    Preparar(sql, "INSERT INTO ARTIMPRE (ARTICULO_, CODIMPRE_) VALUES (:ARTICULO_, :CODIMPRE_)");
    sql->ParamByName("ARTICULO_").SetString(Codigo);
    sql->ParamByName("CODIMPRE_").SetString(i->Codigo);
    Ejecutar(sql);
  }
  return Impresoras.Count();
}

int32_t TArticulo::EliminarImpresoras(TIBSQL* sql) {
  return EliminarDeArticulo(sql, "DELETE FROM ARTIMPRE WHERE ARTICULO_ = :ARTICULO_", Codigo);
}

// Works like InsertarImpresoras, with EliminarMonitores as its counterpart.
int32_t TArticulo::InsertarMonitores(TIBSQL* sql) {
  for (TMonitorCocina* m : Monitores) {
    Preparar(sql, "INSERT INTO ARTMONITOR(ARTICULO_, CODMON_) VALUES (:ARTICULO_, :CODMON_)");
    sql->ParamByName("ARTICULO_").SetString(Codigo);
    sql->ParamByName("CODMON_").SetString(m->Codigo);
    Ejecutar(sql);
  }
  return Monitores.Count();
}

int32_t TArticulo::EliminarMonitores(TIBSQL* sql) {
  return EliminarDeArticulo(sql, "DELETE FROM ARTMONITOR WHERE ARTICULO_ = :ARTICULO_", Codigo);
}

// Searches the list in memory, so the monitors must be in it already. Both sides are trimmed, so
// padding around a key does not prevent a match.
bool TArticulo::TieneMonitorCocina(const std::string& monitor) const {
  const std::string buscado = qv::Trim(monitor);
  for (TMonitorCocina* m : Monitores) {
    if (qv::Trim(m->GetClave().ToString()) == buscado) return true;
  }
  return false;
}

}  // namespace qv::business
