/*
 * Keeps a pack in three places: its PACK row, its component rows in ARTPACK and the article it
 * carries. Save and Update write the article first, then the PACK row, then the components.
 * Consulta reads the pack together with its components, CargarComponentes reloads the components
 * alone, and the two Leer methods take code and name from a row that is already open.
 */
#include "business/commercial/Pack.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/framework/Sentencia.h"
#include "business/commercial/Carga.h"

namespace qv::business {

namespace {

// Prefers the alias that Consulta gives the column and falls back to the plain name, so the same
// reader serves the joined query and a bare PACK row.
std::string LeerTexto(TDataSet* ds, const char* alias, const char* columna) {
  if (auto* f = ds->FindField(alias)) return f->AsString();
  return ds->FieldByName(columna).AsString();
}

}  // namespace

TPack::TPack() {
  NombreObjeto = "Pack de artículos";
  CodigoObjeto = "PACKAR";
  Tabla = "PACK";
  CamposClave = "PACK_";
  ClaveNumerica = 0;
  LongitudCodigo = 14;
  ValoresArticulo();
}

TPack::TPack(const TPack& o) : TPack() { Copiar(o); }

TPack::~TPack() = default;

// Run by the constructor and again by Limpiar after the article is cleared, so that an emptied
// pack starts with the same article defaults as a new one.
void TPack::ValoresArticulo() {
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  a->SetCodigo("");
  a->SetNombre("");
  if (a->Familia != nullptr) a->Familia->SetCodigo("PAC");
  if (a->SubFamilia != nullptr) a->SubFamilia->SetCodigo("PACK");
  if (a->Iva != nullptr) a->Iva->SetCodigo(21);
  a->IvaCompra->SetCodigo(21);
  if (a->Magnitud != nullptr) a->Magnitud->SetCodigo("U");
}

void TPack::Limpiar() {
  if (TArticulo* a = GetArticulo()) a->Limpiar();
  ValoresArticulo();
  LimpiarComponentes();
  TKit::Limpiar();
}

void TPack::LeerCampos(TDataSet* dataset) {
  SetCodigo(LeerTexto(dataset, "ppack_", "pack_"));
  SetNombre(LeerTexto(dataset, "pnombre", "nombre"));
  FijarEstados(*this, 0, 0, 1);
}

// Assigns the two fields directly, not through the setters, and leaves the state flags alone,
// unlike LeerCampos.
void TPack::LeerCabecera(TDataSet* dataset) {
  Codigo = dataset->FieldByName("pack_").AsString();
  Nombre = dataset->FieldByName("nombre").AsString();
}

// Replaces the SQL of the query and closes it, so the caller must not pass one it is still reading
// from.
bool TPack::Existe(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT " + CamposClave + " FROM " + Tabla + " WHERE " + CamposClave +
                   " = :codigo_");
  query->ParamByName("codigo_").SetString(Codigo);
  const bool encontrado = Abrir(query) > 0;
  query->Close();
  return encontrado;
}

// CalcularPrecioCoste runs before either write. A missing article is inserted; one that is already
// stored is rewritten for Update only, so Save leaves it as it was.
void TPack::GuardarArticulo(TIBSQL* sql, bool reescribir) {
  TIBQuery consulta(sql->Database(), sql->Transaction());
  CalcularPrecioCoste();
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  TArticulo temporal;
  temporal.SetCodigo(a->Codigo);
  if (!temporal.Existe(&consulta)) {
    a->Save(sql);
  } else if (reescribir) {
    a->ModificarCompleto(sql, &consulta, false);
  }
}

int32_t TPack::Save(TIBSQL* sql) {
  GuardarArticulo(sql, false);
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO PACK (pack_, nombre) VALUES (:pack_, :nombre)");
  sql->ParamByName("pack_").SetString(Codigo);
  sql->ParamByName("nombre").SetString(Nombre);
  const int32_t filas = Ejecutar(sql);
  InsertarComponentes(sql, "ARTPACK", "pack_");
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TPack::Update(TIBSQL* sql) {
  GuardarArticulo(sql, true);
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE PACK SET nombre = :nombre WHERE pack_ = :pack_");
  sql->ParamByName("pack_").SetString(Codigo);
  sql->ParamByName("nombre").SetString(Nombre);
  const int32_t filas = Ejecutar(sql);
  // The components are replaced as a whole: deleting first makes removed ones disappear and keeps
  // the others from being inserted twice.
  EliminarComponentes(sql, "ARTPACK", "pack_");
  InsertarComponentes(sql, "ARTPACK", "pack_");
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

// The text is added without a Clear, so ConsultarArticulo, which runs first on the same query, has
// to leave its SQL empty.
int32_t TPack::Consulta(TIBQuery* query) {
  ConsultarArticulo(query);
  query->SQL().Add("SELECT");
  query->SQL().Add("");
  query->SQL().Add(
      std::string("P.PACK_ AS PPACK_, P.NOMBRE AS PNOMBRE, AP.ARTICULO_ AS APARTICULO_, "
                  "AP.MAGNITUD_ AS APMAGNITUD_, AP.IVA_ AS APIVA_, AP.SUBFAMILIA_ AS "
                  "APSUBFAMILIA_, AP.FAMILIA_ AS APFAMILIA_, AP.PROVEEDOR_ AS APPROVEEDOR_, "
                  "AP.FACTOR AS APFACTOR, ") +
      ColumnasArticulo());
  // The outer joins keep a pack without components in the result, as one row with a null
  // APARTICULO_.
  query->SQL().Add(
      "FROM PACK P LEFT OUTER JOIN ARTPACK AP ON P.PACK_=AP.PACK_ LEFT OUTER JOIN ARTICULO A ON "
      "A.ARTICULO_=AP.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
  query->SQL().Add("WHERE P.PACK_ = :pack_");
  query->ParamByName("pack_").SetString(Codigo);
  return AbrirConComponentes(query, "APARTICULO_", "APFACTOR");
}

// The component rows go before the PACK row whose key they carry. The pack's article is not
// deleted here.
int32_t TPack::Eliminar(TIBSQL* sql) {
  EliminarComponentes(sql, "ARTPACK", "pack_");
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM PACK WHERE pack_ = :pack_");
  sql->ParamByName("pack_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  LimpiarComponentes();
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

void TPack::CargarComponentes(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  LimpiarComponentes();
  // The inner join leaves out a component whose code has no row in ARTICULO. The list was emptied
  // above, so loading twice does not double it.
  query->SQL().Add(
      "SELECT AP.*, A.AFECTA_STOCK FROM ARTPACK AP JOIN ARTICULO A ON AP.ARTICULO_=A.ARTICULO_ "
      "WHERE PACK_ = :pack_ ORDER BY pack_, articulo_");
  query->ParamByName("pack_").SetString(Codigo);
  try {
    if (Abrir(query) > 0) {
      for (query->First(); !query->Eof(); query->Next()) {
        TArticulo* c = NuevoComponente();
        c->SetCodigo(query->FieldByName("articulo_").AsString());
        c->SetFactor(query->FieldByName("factor").AsFloat());
        c->SetAfectaStock(query->FieldByName("AFECTA_STOCK").AsString() == "S");
      }
    }
  } catch (...) {
    // Closes the query before passing the error on; components read up to then stay in the list.
    query->Close();
    throw;
  }
  query->Close();
}

TPack& TPack::Copiar(const TPack& o) {
  // Without this test a pack copied onto itself would lose its components, since the list is
  // emptied before the source is read.
  if (this == &o) return *this;
  SetCodigo(o.Codigo);
  SetNombre(o.Nombre);
  SetPrecio(o.GetPrecio());
  TArticulo* a = GetArticulo();
  const TArticulo* oa = o.GetArticulo();
  if (a != nullptr && oa != nullptr) *a = *oa;
  LimpiarComponentes();
  for (int32_t i = 0; i < o.NumComponentes(); ++i) *NuevoComponente() = *o.GetComponente(i);
  return *this;
}

}  // namespace qv::business
