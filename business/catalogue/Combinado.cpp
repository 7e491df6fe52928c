/*
 * Stores and loads a COMBINADO: a header row, its component rows in ARTCOMBINADO, a kit article in
 * ARTICULO and an optional property with its value. Saving goes from the article to the header and
 * then to the components, all through the caller's statement. Loading comes in two depths:
 * Consulta brings the full article columns, CargarComponentes only code, factor and stock flag.
 * Nothing here commits, so the several writes of one operation hold together only through the
 * caller's transaction.
 */
#include "business/catalogue/Combinado.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/framework/Sentencia.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

TCombinado::TCombinado() {
  Tabla = "COMBINADO";
  CamposClave = "COMBINADO_";
  ClaveNumerica = 0;
  LongitudCodigo = 14;
  NombreObjeto = "Combinado";
  CodigoObjeto = "COMBI";
  PonerDefectosArticulo();
  // The value refers to this object's own Propiedad member, so both share one lifetime.
  ValorPropiedad.Propiedad = &Propiedad;
}

TCombinado::~TCombinado() {
  LiberarSubobjetosArticulo();
  LimpiarComponentes();
}

// Only the article itself is tested for null; its family, subfamily, both VAT types and unit must
// already exist.
void TCombinado::PonerDefectosArticulo() {
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  a->SetCodigo("");
  a->SetNombre("");
  a->Familia->SetCodigo("COM");
  a->SubFamilia->SetCodigo("COMB");
  a->Iva->SetCodigo(10);
  a->IvaCompra->SetCodigo(10);
  a->Magnitud->SetCodigo("U");
}

void TCombinado::Limpiar() {
  if (TArticulo* a = GetArticulo()) a->Limpiar();
  // Has to follow the article's reset, which would otherwise act on the defaults just set.
  PonerDefectosArticulo();
  Propiedad.Limpiar();
  // Only the text is emptied; the link to Propiedad made in the constructor stays.
  ValorPropiedad.SetValor("");
  LimpiarComponentes();
  TKit::Limpiar();
}

void TCombinado::LeerCampos(TDataSet* dataset) {
  // The aliased columns of Consulta are tried first, because its joined select also brings article
  // columns; a plain select on the table falls back to the unaliased names.
  if (auto* f = dataset->FindField("CCOMBINADO_")) {
    SetCodigo(f->AsString());
  } else {
    SetCodigo(dataset->FieldByName("COMBINADO_").AsString());
  }
  if (auto* f = dataset->FindField("CNOMBRE")) {
    SetNombre(f->AsString());
  } else {
    SetNombre(dataset->FieldByName("NOMBRE").AsString());
  }
  if (auto* f = dataset->FindField("CODARTBASE"); f != nullptr && GetArticulo() != nullptr) {
    GetArticulo()->SetCodigo(f->AsString());
  }
  // Optional columns: when the dataset lacks them, the current property and value stay as they
  // are.
  if (auto* f = dataset->FindField("PROPIEDAD_")) Propiedad.SetCodigo(f->AsString());
  if (auto* f = dataset->FindField("VALOR_PROP")) ValorPropiedad.SetValor(f->AsString());
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

bool TCombinado::Existe(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM COMBINADO WHERE COMBINADO_ = :combinado_");
  query->ParamByName("combinado_").SetString(Codigo);
  Abrir(query);
  const bool encontrado = query->RecordCount() > 0;
  query->Close();
  return encontrado;
}

int32_t TCombinado::Eliminar(TIBSQL* sql) {
  // Component rows go first, while the header they refer to is still there. The kit article in
  // ARTICULO is not deleted.
  EliminarComponentes(sql, "ARTCOMBINADO", "combinado_");
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM COMBINADO WHERE combinado_ = :combinado_");
  sql->ParamByName("combinado_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);

  LimpiarComponentes();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
  return filas;
}

void TCombinado::GuardarArticulo(TIBSQL* sql, bool nuevo) {
  // A query of its own on the same connection and transaction, so the existence check sees rows
  // the caller has not committed yet and leaves the text of sql alone.
  TIBQuery consulta(sql->Database(), sql->Transaction());
  // Comes before the article is written, so that the row carries the cost price just computed.
  CalcularPrecioCoste();
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  TArticulo temporal;
  temporal.SetCodigo(a->Codigo);
  // An article with a code but no row is inserted on an update too, though only a new combinado
  // sets its registration date.
  if (!qv::Trim(a->Codigo).empty() && !temporal.Existe(&consulta)) {
    a->SetSincronizado(false);
    if (nuevo) a->SetFechaAlta(qv::Now());
    a->Save(sql);
  } else if (!nuevo && Codigo == a->Codigo) {
    a->SetSincronizado(false);
    a->ModificarCompleto(sql, &consulta, false);
  }
}

void TCombinado::EnlazarCabecera(TIBSQL* sql) {
  const std::string articulo = CodigoArticulo();
  sql->ParamByName("combinado_").SetString(Codigo);
  if (qv::Trim(articulo).empty()) {
    sql->ParamByName("articulo_").SetNull();
  } else {
    sql->ParamByName("articulo_").SetString(articulo);
  }
  sql->ParamByName("nombre").SetString(Nombre);
  // Property and value are stored as a pair or not at all: property "COLOR" with a blank value
  // puts NULL in both columns.
  if (!qv::Trim(Propiedad.Codigo).empty() && !qv::Trim(ValorPropiedad.Valor).empty()) {
    sql->ParamByName("propiedad_").SetString(Propiedad.Codigo);
    sql->ParamByName("valor_prop").SetString(ValorPropiedad.Valor);
  } else {
    sql->ParamByName("propiedad_").SetNull();
    sql->ParamByName("valor_prop").SetNull();
  }
}

int32_t TCombinado::Save(TIBSQL* sql) {
  GuardarArticulo(sql, true);

  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO COMBINADO (combinado_, articulo_, nombre, propiedad_, valor_prop) VALUES "
      "(:combinado_, :articulo_, :nombre, :propiedad_, :valor_prop)");
  EnlazarCabecera(sql);
  const int32_t filas = Ejecutar(sql);

  InsertarComponentes(sql, "ARTCOMBINADO", "combinado_");
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TCombinado::Update(TIBSQL* sql) {
  GuardarArticulo(sql, false);

  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE COMBINADO SET nombre = :nombre, articulo_=:articulo_, propiedad_=:propiedad_, "
      "valor_prop=:valor_prop WHERE combinado_ = :combinado_");
  EnlazarCabecera(sql);
  const int32_t filas = Ejecutar(sql);

  // Deleting all the rows and inserting the current list also removes components dropped since the
  // last save, without comparing the two.
  EliminarComponentes(sql, "ARTCOMBINADO", "combinado_");

  InsertarComponentes(sql, "ARTCOMBINADO", "combinado_");
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
  return filas;
}

int32_t TCombinado::Consulta(TIBQuery* query) {
  ConsultarArticulo(query);
  // The aliases are a contract with LeerCampos and with the two names passed to
  // AbrirConComponentes; renaming one means changing both sides. The outer joins keep the header
  // row even when the combinado has no components.
  query->SQL().Add(
      std::string("SELECT C.ARTICULO_ AS CODARTBASE, C.COMBINADO_ AS CCOMBINADO_, C.NOMBRE AS "
                  "CNOMBRE, c.propiedad_, C.valor_prop, AC.ARTICULO_ AS ACARTICULO_, "
                  "AC.MAGNITUD_ AS ACMAGNITUD_, AC.IVA_ AS ACIVA_, AC.SUBFAMILIA_ AS "
                  "ACSUBFAMILIA_, AC.FAMILIA_ AS ACFAMILIA_, AC.PROVEEDOR_ AS ACPROVEEDOR_, "
                  "AC.FACTOR AS ACFACTOR, ") +
      ColumnasArticulo());
  query->SQL().Add(
      "FROM COMBINADO C LEFT OUTER JOIN ARTCOMBINADO AC ON C.COMBINADO_=AC.COMBINADO_ LEFT "
      "OUTER JOIN ARTICULO A ON A.ARTICULO_=AC.ARTICULO_ LEFT OUTER JOIN IVA I ON "
      "A.IVA_=I.IVA_");
  query->SQL().Add("WHERE C.COMBINADO_ = :combinado_");
  query->ParamByName("combinado_").SetString(Codigo);
  return AbrirConComponentes(query, "ACARTICULO_", "ACFACTOR");
}

void TCombinado::CargarComponentes(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  LimpiarComponentes();
  // Inner joins: without component rows nothing comes back, and the name and base article code
  // keep their previous values while the component list ends up empty.
  query->SQL().Add(
      "SELECT C.ARTICULO_ AS CODARTBASE, C.NOMBRE, AC.*, A.AFECTA_STOCK FROM ARTCOMBINADO AC "
      "JOIN COMBINADO C ON C.COMBINADO_=AC.COMBINADO_ JOIN ARTICULO A ON "
      "AC.ARTICULO_=A.ARTICULO_ WHERE AC.COMBINADO_ = :combinado_ ORDER BY AC.combinado_, "
      "AC.articulo_");
  query->ParamByName("combinado_").SetString(Codigo);
  Abrir(query);
  if (query->RecordCount() > 0) {
    // Header columns repeat on every row, so they are read once from the first; the loop then
    // takes one component per row.
    query->First();
    if (TArticulo* a = GetArticulo()) a->SetCodigo(query->FieldByName("CODARTBASE").AsString());
    SetNombre(query->FieldByName("NOMBRE").AsString());
    while (!query->Eof()) {
      TArticulo* c = NuevoComponente();
      c->SetCodigo(query->FieldByName("ARTICULO_").AsString());
      c->SetFactor(query->FieldByName("FACTOR").AsFloat());
      c->SetAfectaStock(query->FieldByName("AFECTA_STOCK").AsString() == "S");
      query->Next();
    }
  }
  query->Close();
}

void TCombinado::LeerCabecera(TDataSet* dataset) {
  // Assigns the members directly instead of calling the setters as LeerCampos does, and leaves
  // article, property and components alone.
  Codigo = dataset->FieldByName("COMBINADO_").AsString();
  Nombre = dataset->FieldByName("NOMBRE").AsString();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

TCombinado* TCombinado::Copiar(const TCombinado& o) {
  // Needed for more than speed: on a self copy, LimpiarComponentes would empty the source list
  // before it is read.
  if (this == &o) return this;
  SetCodigo(o.Codigo);
  SetNombre(o.Nombre);
  SetPrecio(o.GetPrecio());
  TArticulo* a = GetArticulo();
  const TArticulo* oa = o.GetArticulo();
  if (a != nullptr && oa != nullptr) *a = *oa;
  LimpiarComponentes();
  // Each component is assigned into a newly created one, so the two lists do not share component
  // objects.
  for (int32_t i = 0; i < o.NumComponentes(); ++i) *NuevoComponente() = *o.GetComponente(i);
  ValorPropiedad = o.ValorPropiedad;
  Propiedad = o.Propiedad;
  return this;
}

}  // namespace qv::business
