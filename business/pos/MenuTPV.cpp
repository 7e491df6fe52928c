/*
 * Stores and loads a set menu: a MENU row, the article it is sold as, and its courses (TGrupo)
 * with their dishes. Courses have no table of their own here; their name and limits are repeated
 * on each ARTMENU dish row, and Consulta rebuilds them from the ordered rows. Save and Update both
 * write the article first, then the MENU row, then the dishes through one shared helper. Update
 * replaces the dish rows as a whole, so the courses in memory must be complete before it is
 * called.
 */
#include "business/pos/MenuTPV.h"

#include <memory>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

// The first of the two columns that the dataset has; the second is required.
qv::db::TField& Campo(TDataSet* ds, const char* alias, const char* columna) {
  if (auto* f = ds->FindField(alias)) return *f;
  return ds->FieldByName(columna);
}

}  // namespace

TMenuTPV::TMenuTPV() {
  Tabla = "MENU";
  CamposClave = "MENU_";
  ClaveNumerica = 0;
  LongitudCodigo = 14;
  NombreObjeto = "Menú";
  CodigoObjeto = "MENU";
  DefectosArticulo();
}

TMenuTPV::~TMenuTPV() {
  LiberarSubobjetosArticulo();
  LimpiarGrupos();
}

// Puts the fixed menu codes for family, subfamily, sales and purchase VAT and magnitude on the
// menu's own article. Runs at construction and again in Limpiar; without an article it does
// nothing.
void TMenuTPV::DefectosArticulo() {
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  if (a->Familia != nullptr) a->Familia->SetCodigo(kFamiliaMenu);
  if (a->SubFamilia != nullptr) a->SubFamilia->SetCodigo(kSubfamiliaMenu);
  if (a->Iva != nullptr) a->Iva->SetCodigo(kIvaMenu);
  a->IvaCompra->SetCodigo(kIvaMenu);
  if (a->Magnitud != nullptr) a->Magnitud->SetCodigo(kMagnitudMenu);
}

TMenuTPV& TMenuTPV::operator=(const TMenuTPV& o) {
  // Without this guard a self-assignment would empty the very groups that are about to be copied.
  if (this == &o) return *this;
  SetCodigo(o.Codigo);
  SetNombre(o.Nombre);
  SetPrecio(o.Precio);
  if (GetArticulo() != nullptr && o.GetArticulo() != nullptr) *GetArticulo() = *o.GetArticulo();
  NPlatos = o.NPlatos;
  LimpiarGrupos();
  for (TGrupo* g : o.Grupos) {
    if (g == nullptr) continue;
    auto* copia = new TGrupo();
    // Added before it is filled, so the list already holds the copy if the assignment throws.
    Grupos.Add(copia);
    *copia = *g;
    // Set after the assignment, so the copied course refers to this menu whatever the assignment
    // put in Menu.
    copia->Menu = this;
  }
  return *this;
}

void TMenuTPV::Limpiar() {
  NPlatos = 0;
  if (TArticulo* a = GetArticulo()) {
    a->Limpiar();
    a->Codigo.clear();
    a->Nombre.clear();
    // Has to follow the article's reset, so that the reset cannot undo the fixed codes.
    DefectosArticulo();
  }
  LimpiarGrupos();
  TKit::Limpiar();
}

void TMenuTPV::LeerCampos(TDataSet* dataset) {
  // In Consulta's result the plain names may also come from the joined article (A.*), so the
  // aliased menu columns are tried first. A plain MENU row has only the plain names.
  SetCodigo(Campo(dataset, "MMENU_", "MENU_").AsString());
  SetNombre(Campo(dataset, "MNOMBRE", "NOMBRE").AsString());
  NPlatos = Campo(dataset, "MNPLATOS", "NPLATOS").AsInteger();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

// Needs the plain column names. It assigns the fields directly instead of through SetCodigo and
// SetNombre, and leaves the courses as they are.
void TMenuTPV::LeerCabecera(TDataSet* dataset) {
  Codigo = dataset->FieldByName("menu_").AsString();
  Nombre = dataset->FieldByName("nombre").AsString();
  NPlatos = dataset->FieldByName("NPLATOS").AsInteger();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

TGrupo* TMenuTPV::GetGrupo(int32_t index) const {
  // Checked before the cast, since a negative index would turn into a huge unsigned one. The upper
  // bound is left to Items.
  if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Grupos.Items(static_cast<size_t>(index));
}

void TMenuTPV::LimpiarGrupos() { Grupos.Clear(); }

bool TMenuTPV::Existe(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM MENU WHERE MENU_ = :menu_"});
  query->ParamByName("menu_").SetString(Codigo);
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

double TMenuTPV::CalcularPrecioCoste() {
  // The formula the ERP prices its menus with: each course divides the
  // running total, earlier courses included.
  double total = 0;
  // With factor 1, a first course costing 2 and 4 gives 6 / 2 = 3; a second costing 5 and 3 gives
  // (3 + 8) / 2 = 5.5, not 3 + 4 = 7. The order of the courses therefore changes the result. An
  // empty course leaves the total alone and avoids a division by zero.
  for (const TGrupo* g : Grupos) {
    if (g == nullptr) continue;
    for (int32_t j = 0; j < g->Articulos.Count(); ++j) {
      const TArticulo* a = g->Articulos[j];
      total += a->PrecioCoste * a->Factor;
    }
    if (g->Articulos.Count() > 0) total /= g->Articulos.Count();
  }
  if (TArticulo* a = GetArticulo()) a->SetPrecioCoste(total);
  return total;
}

namespace {

// The menu article stored when missing, or rewritten when asked.
void GuardarArticuloMenu(TMenuTPV& m, TIBSQL* sql, bool reescribir) {
  // Opened on the statement's own transaction, so the existence check sees what that transaction
  // has already written.
  TIBQuery q(sql->Database(), sql->Transaction());
  // Must run before the article is written, because it places the new cost on the article as a
  // side effect.
  m.CalcularPrecioCoste();
  TArticulo* articulo = m.GetArticulo();
  if (articulo == nullptr) return;
  // A separate article does the lookup, so the menu's own one is not involved in it.
  TArticulo prueba;
  prueba.SetCodigo(articulo->Codigo);
  if (!prueba.Existe(&q)) {
    articulo->Save(sql);
  } else if (reescribir) {
    articulo->ModificarCompleto(sql, &q, false);
  }
}

// Expects no ARTMENU rows for this menu yet; Update deletes them first. A course without dishes
// writes nothing and so will not come back from Consulta.
void GuardarPlatos(TMenuTPV& m, TIBSQL* sql, bool simple) {
  for (int32_t i = 0; i < m.Grupos.Count(); ++i) {
    TGrupo* g = m.Grupos[static_cast<size_t>(i)];
    if (g == nullptr) continue;
    // The position in the list becomes the course number and equals the stored ordgrupo. A skipped
    // null course leaves a gap in the numbers.
    g->SetNumero(i);
    for (int32_t j = 0; j < g->Articulos.Count(); ++j) {
      TArticulo* a = g->Articulos[j];
      TDesglose* d = a->Desgloses->GetPrimerSeleccionado();
      // A new breakdown is saved before its code goes into the dish row. It uses the same
      // statement object, which is why the INSERT text is set afterwards, on every pass.
      if (d != nullptr && d->Nuevo) d->Save(sql);
      SetSQL(sql, {"INSERT INTO ARTMENU (menu_, ordgrupo, articulo_, desglose_, cantidad, descripcion, minplatos, "
                   "maxplatos, incprecio, mordart, gordart) VALUES (:menu_, :ordgrupo, :articulo_, :desglose_, "
                   ":cantidad, :descripcion, :minplatos, :maxplatos, :incprecio, :mordart, :gordart)"});
      sql->ParamByName("menu_").SetString(m.Codigo);
      sql->ParamByName("ordgrupo").SetInteger(i);
      sql->ParamByName("articulo_").SetString(a->Codigo);
      if (d != nullptr) {
        sql->ParamByName("desglose_").SetInteger(d->Codigo);
      } else {
        sql->ParamByName("desglose_").SetNull();
      }
      if (simple) {
        sql->ParamByName("cantidad").SetFloat(static_cast<float>(a->Factor));
      } else {
        sql->ParamByName("cantidad").SetDouble(a->Factor);
      }
      sql->ParamByName("descripcion").SetString(g->Nombre);
      sql->ParamByName("minplatos").SetInteger(g->MinPlatos);
      sql->ParamByName("maxplatos").SetInteger(g->MaxPlatos);
      sql->ParamByName("incprecio").SetDouble(a->IncPrecio);
      // Two different orders: mordart carries the dish's own OrdArt, while gordart is its position
      // in the course, by which Consulta sorts.
      sql->ParamByName("mordart").SetSmallInt(a->OrdArt);
      sql->ParamByName("gordart").SetSmallInt(static_cast<int16_t>(j));
      Ejecutar(sql);
    }
  }
}

}  // namespace

// Returns the rows of the MENU insert only; dish rows are not counted. An article that already
// exists is left as stored, whereas Update rewrites it.
int32_t TMenuTPV::Save(TIBSQL* sql) {
  GuardarArticuloMenu(*this, sql, false);
  SetSQL(sql, {"INSERT INTO MENU (menu_, nombre, nplatos) VALUES (:menu_, :nombre, :nplatos)"});
  sql->ParamByName("menu_").SetString(Codigo);
  sql->ParamByName("nombre").SetString(Nombre);
  sql->ParamByName("nplatos").SetInteger(NPlatos);
  const int32_t filas = Ejecutar(sql);
  GuardarPlatos(*this, sql, false);
  Nuevo = Modificado = Actualizado = 0;
  return filas;
}

int32_t TMenuTPV::Update(TIBSQL* sql) {
  GuardarArticuloMenu(*this, sql, true);
  SetSQL(sql, {"UPDATE MENU SET nombre = :nombre, nplatos = :nplatos WHERE menu_ = :menu_"});
  sql->ParamByName("menu_").SetString(Codigo);
  sql->ParamByName("nombre").SetString(Nombre);
  sql->ParamByName("nplatos").SetInteger(NPlatos);
  const int32_t filas = Ejecutar(sql);
  // Dishes are deleted and inserted again, which is how one removed in memory disappears from the
  // table. With no courses loaded, for instance after LeerCabecera alone, this leaves the menu
  // without dishes.
  SetSQL(sql, {"DELETE FROM ARTMENU WHERE menu_ = :menu_"});
  sql->ParamByName("menu_").SetString(Codigo);
  Ejecutar(sql);
  GuardarPlatos(*this, sql, true);
  Actualizado = 1;
  Nuevo = Modificado = 0;
  return filas;
}

// Dish rows go before the menu row they refer to. The menu's article is not deleted here, and the
// courses in memory are emptied too. Returns the rows of the MENU delete.
int32_t TMenuTPV::Eliminar(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM ARTMENU WHERE menu_ = :menu_"});
  sql->ParamByName("menu_").SetString(Codigo);
  Ejecutar(sql);
  SetSQL(sql, {"DELETE FROM MENU WHERE menu_ = :menu_"});
  sql->ParamByName("menu_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  LimpiarGrupos();
  Nuevo = Modificado = 0;
  Actualizado = 1;
  return filas;
}

// The courses are emptied even when the menu is not found. The count returned is that of the
// joined rows, not of menus: a dish whose breakdown has two property values takes two rows.
int32_t TMenuTPV::Consulta(TIBQuery* query) {
  LimpiarGrupos();
  // The sort by ORDGRUPO and GORDART is essential, because the loop below recognises a new course
  // by a change of number in consecutive rows.
  SetSQL(query,
         {"SELECT M.MENU_ AS MMENU_, M.NOMBRE AS MNOMBRE, M.NPLATOS AS MNPLATOS, AM.ORDGRUPO AS AMORDGRUPO, "
          "AM.ARTICULO_ AS AMARTICULO_, AM.DESGLOSE_, DPV.PROPIEDAD_, DPV.VALOR_, VP.DESCRIPCION AS VALORDESC, "
          "AM.SUBFAMILIA_ AS AMSUBFAMILIA_, AM.FAMILIA_ AS AMFAMILIA_, AM.IVA_ AS AMIVA_, AM.MAGNITUD_ AS "
          "AMMAGNITUD_, AM.PROVEEDOR_ AS AMPROVEEDOR_, AM.CANTIDAD AS AMCANTIDAD, AM.DESCRIPCION AS AMDESCRIPCION, "
          "AM.MINPLATOS AS AMMINPLATOS, AM.MAXPLATOS AS AMMAXPLATOS, AM.INCPRECIO AS AMINCPRECIO, AM.MORDART, "
          "AAM.AFECTA_STOCK AS AMAFECTA_STOCK, A.*, I.IVA, I.REC",
          "FROM MENU M LEFT OUTER JOIN ARTMENU AM ON M.MENU_=AM.MENU_ LEFT OUTER JOIN ARTICULO AAM ON "
          "AM.ARTICULO_=AAM.ARTICULO_ LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_=AM.ARTICULO_ LEFT OUTER JOIN IVA I "
          "ON A.IVA_=I.IVA_",
          "LEFT OUTER JOIN DESG_PROP_VAL DPV ON AM.ARTICULO_=DPV.ARTICULO_ AND AM.DESGLOSE_=DPV.DESGLOSE_",
          "LEFT OUTER JOIN VALOR_PROP VP ON VP.PROPIEDAD_=DPV.PROPIEDAD_ AND VP.VALOR=DPV.VALOR_",
          "WHERE M.MENU_ = :menu_ AND A.FECHABAJA IS NULL", "ORDER BY M.MENU_, AM.ORDGRUPO, AM.GORDART"});
  query->ParamByName("menu_").SetString(Codigo);
  const int32_t filas = Abrir(query);
  if (filas <= 0) {
    query->Close();
    return filas;
  }
  // A second query for the nested loads, as the main cursor stays open throughout the loop.
  TIBQuery aux(query->Database(), query->Transaction());
  query->First();
  LeerCampos(query);
  int32_t ultimo = -1;
  TGrupo* grupo = nullptr;
  while (!query->Eof()) {
    auto& f = *query;
    // A menu without dishes still gives one row through the outer joins, with no course number; it
    // must not create a course.
    if (f.FieldByName("AMORDGRUPO").IsNull()) {
      query->Next();
      continue;
    }
    const int32_t orden = f.FieldByName("AMORDGRUPO").AsInteger();
    // Name and limits of a course are taken from its first row. The null test covers the first
    // course, whatever its number.
    if (grupo == nullptr || orden != ultimo) {
      grupo = new TGrupo();
      grupo->SetNombre(f.FieldByName("AMDESCRIPCION").AsString());
      grupo->SetNumero(orden);
      grupo->MinPlatos = f.FieldByName("AMMINPLATOS").AsInteger();
      grupo->MaxPlatos = f.FieldByName("AMMAXPLATOS").AsInteger();
      grupo->Menu = this;
      Grupos.Add(grupo);
      ultimo = orden;
    }
    TArticulo* a = grupo->Articulos.Nuevo();
    a->LeerCampos(query);
    // The values that belong to the dish within this menu are set after LeerCampos, so the
    // article's own columns cannot replace them.
    a->IncPrecio = f.FieldByName("AMINCPRECIO").AsDouble();
    a->SetFactor(f.FieldByName("AMCANTIDAD").AsDouble());
    a->SetOrdArt(static_cast<int16_t>(f.FieldByName("MORDART").AsInteger()));
    if (auto* x = f.FindField("extrasauto")) a->SetExtrasAuto(x->AsInteger() != 0);
    a->SetAfectaStock(f.FieldByName("AMAFECTA_STOCK").AsString() == "S");
    a->Grupo = grupo;
    const int32_t desglose = f.FieldByName("DESGLOSE_").AsInteger();
    if (desglose > 0) {
      a->CargarPropiedades(&aux);
      if (a->Propiedades->NumElementos() > 0) {
        auto nuevo = std::make_unique<TDesglose>();
        nuevo->SetCodigo(desglose);
        const std::string articulo = f.FieldByName("AMARTICULO_").AsString();
        // Gathers one property value per row and moves the main cursor itself, stopping at the
        // first row of another dish or breakdown, or at the end.
        while (!query->Eof() && f.FieldByName("AMARTICULO_").AsString() == articulo &&
               f.FieldByName("DESGLOSE_").AsInteger() == desglose) {
          auto* valor = new TValorPropiedad();
          valor->Propiedad = new TPropiedad();
          valor->Propiedad->SetCodigo(f.FieldByName("PROPIEDAD_").AsString());
          const int32_t idx = a->Propiedades->BuscarPropiedad(*valor->Propiedad);
          // Each value has its own property object, with the texts copied from the article's
          // matching one.
          if (idx >= 0) {
            const TPropiedad* p = a->Propiedades->GetPropiedad(idx);
            valor->Propiedad->Nombre = p->Nombre;
            valor->Propiedad->Descripcion = p->Descripcion;
            valor->Propiedad->SetValoresVariables(p->ValoresVariables);
          }
          valor->Desglose = nuevo.get();
          valor->Valor = f.FieldByName("VALOR_").AsString();
          valor->Descripcion = f.FieldByName("VALORDESC").AsString();
          nuevo->Valores.Add(valor);
          query->Next();
        }
        // Looks for a breakdown the article already has with the same values, compared position by
        // position and without surrounding blanks. One with fewer values is ruled out first, which
        // also keeps k inside its list.
        TDesglose* igual = nullptr;
        for (TDesglose* d : a->Desgloses->Desgloses) {
          if (d == nullptr || d->Valores.Count() < nuevo->Valores.Count()) continue;
          bool mismo = true;
          for (int32_t k = 0; k < nuevo->Valores.Count() && mismo; ++k) {
            mismo = qv::Trim(nuevo->Valores[static_cast<size_t>(k)]->Valor) ==
                    qv::Trim(d->Valores[static_cast<size_t>(k)]->Valor);
          }
          if (mismo) {
            igual = d;
            break;
          }
        }
        if (igual != nullptr) {
          // The existing breakdown is used, and the one built here is freed with its unique_ptr.
          igual->Seleccionado = true;
        } else {
          nuevo->Seleccionado = true;
          // It came from the database, so it is marked as not new; otherwise GuardarPlatos would
          // insert it again.
          nuevo->Nuevo = 0;
          nuevo->Actualizado = 1;
          nuevo->Articulo = a;
          if (a->AfectaStock) nuevo->CargarStock(&aux);
          a->Desgloses->Anadir(nuevo.release());
        }
        // The gathering loop stopped one row too far, and the Next at the end of the outer loop
        // would skip that row. If a dish took rows 1 to 3, the cursor is on 4, goes back to 3, and
        // Next returns to 4. At the end there is nothing left to skip.
        if (!query->Eof()) query->Prior();
      }
    }
    // The name in memory gains the chosen values, "Café" with "Grande" becoming "Café Grande";
    // TrimRight removes the blank when there is no text. ARTMENU does not store this name.
    if (TDesglose* d = a->Desgloses->GetPrimerSeleccionado()) {
      a->SetNombre(qv::TrimRight(a->Nombre + " " + d->GetTextoValores()));
    }
    query->Next();
  }
  query->Close();
  // Reuses the caller's query, so it has to wait until the dish rows are read and the query is
  // closed.
  if (TArticulo* articulo = GetArticulo()) {
    articulo->Consulta(query);
    articulo->CargarAlmacenes(query);
  }
  return filas;
}

}  // namespace qv::business
