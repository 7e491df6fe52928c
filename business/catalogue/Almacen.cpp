/*
 * Moves one warehouse between memory and two tables: its own ALMACEN row, and the ARTALMACEN row
 * with the stock of one article in it. Loads run on a query and fill the fields through
 * LeerCampos; writes set the statement's text, bind the values through a helper shared by insert
 * and update, and then run it. The stock row methods work on the article Articulo points at, so it
 * must be set first; the stock at a date takes the article's code as an argument instead. No
 * method here commits, so that stays with the caller.
 */
#include "business/catalogue/Almacen.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ArticuloPropio.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TAlmacen::TAlmacen() {
  Tabla = "ALMACEN";
  CamposClave = "ALMACEN_";
  ClaveNumerica = 0;
  LongitudCodigo = 3;
  NombreObjeto = "Álmacén";
  CodigoObjeto = "ALMA";
  ObjPais.Limpiar();
}

TAlmacen::~TAlmacen() = default;

TAlmacen& TAlmacen::operator=(const TAlmacen& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  Direccion = o.Direccion;
  Poblacion = o.Poblacion;
  CPostal = o.CPostal;
  Provincia = o.Provincia;
  Pais = o.Pais;
  Telefono1 = o.Telefono1;
  Telefono2 = o.Telefono2;
  Fax = o.Fax;
  Email = o.Email;
  Stock = o.Stock;
  ExMax = o.ExMax;
  ExMin = o.ExMin;
  Sincronizado = o.Sincronizado;
  ObjProvincia = o.ObjProvincia;
  ObjPais = o.ObjPais;
  IdDispositivo = o.IdDispositivo;
  VentaMovil = o.VentaMovil;
  // The content goes through the pointer and the pointer itself stays, so each warehouse goes on
  // referring to its own article. With either side null nothing is copied; TArticulo's own copy
  // counts on this, since it fills new warehouses while their Articulo is still null.
  if (Articulo != nullptr && o.Articulo != nullptr && Articulo != o.Articulo) *Articulo = *o.Articulo;
  if (Articulos != nullptr && o.Articulos != nullptr && Articulos != o.Articulos) {
    // The list's earlier items are dropped, not freed: they belong to whoever
    // put them there, except those an earlier copy made, freed here.
    Articulos->clear();
    // The articles made by an earlier copy are moved aside and freed at the end of this block,
    // after the refill. Should the source list point at one of them, it can still be read while
    // the new copies are made.
    std::vector<std::unique_ptr<TArticuloPropio>> anteriores;
    anteriores.swap(articulosCopiados_);
    for (TArticulo* origen : *o.Articulos) {
      // An article's copy fills only the reference objects the target already has. A bare
      // TArticulo gets none from its constructor, so family, VAT type, unit and supplier would be
      // lost; this wrapper brings an article that has its own.
      auto propio = std::make_unique<TArticuloPropio>(TArticuloPropio::TFamiliaSubfamilia::Propia);
      // A null entry still yields a blank article, which keeps the positions equal: a source list
      // of three with a null in the middle gives three items here.
      if (origen != nullptr) *propio->Articulo() = *origen;
      Articulos->push_back(propio->Articulo());
      articulosCopiados_.push_back(std::move(propio));
    }
  }
  return *this;
}

void TAlmacen::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Direccion.clear();
  Poblacion.clear();
  CPostal.clear();
  Provincia.clear();
  Pais.clear();
  Telefono1.clear();
  Telefono2.clear();
  Fax.clear();
  Email.clear();
  Stock = 0;
  ExMin = 0;
  ExMax = 0;
  Sincronizado = false;
  ObjProvincia.Limpiar();
  ObjPais.Limpiar();
  VentaMovil = false;
  IdDispositivo.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TAlmacen::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("almacen_").AsString();
  Nombre = dataset->FieldByName("nombre").AsString();
  Direccion = dataset->FieldByName("direccion").AsString();
  Poblacion = dataset->FieldByName("poblacion").AsString();
  CPostal = dataset->FieldByName("cpostal").AsString();
  Provincia = dataset->FieldByName("provincia").AsString();
  Pais = dataset->FieldByName("pais").AsString();
  ObjProvincia.SetCodigo(dataset->FieldByName("PROVINCIA_").AsInteger());
  // One column feeds two objects, the warehouse's country and the one inside the province, so both
  // carry the same code after a load.
  const int32_t pais = dataset->FieldByName("PAIS_").AsInteger();
  if (ObjProvincia.Pais) ObjProvincia.Pais->SetCodigo(pais);
  ObjPais.SetCodigo(pais);
  Telefono1 = dataset->FieldByName("telefono1").AsString();
  Telefono2 = dataset->FieldByName("telefono2").AsString();
  Fax = dataset->FieldByName("fax").AsString();
  Email = dataset->FieldByName("email").AsString();
  // Only "S" counts as marked; NULL and other text read as false, which is how the filter in
  // ConsultaAlmacen sees the column too.
  VentaMovil = dataset->FieldByName("FIELDORA").AsString() == "S";
  IdDispositivo = dataset->FieldByName("IDDISPOSITIVO").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

namespace {

// The warehouse row's values shared by the insert and the update; the
// province and country names are bound by each of them.
void AsignarAlmacen(TIBSQL* sql, const TAlmacen& a) {
  // The statement's text must be in place before this runs, since the parameters are looked up by
  // name in it. The insert writes :FIELDORA and the binding says fieldora, so the lookup has to
  // ignore case.
  sql->ParamByName("almacen_").SetString(a.Codigo);
  sql->ParamByName("nombre").SetString(a.Nombre);
  sql->ParamByName("direccion").SetString(a.Direccion);
  sql->ParamByName("poblacion").SetString(a.Poblacion);
  sql->ParamByName("cpostal").SetString(a.CPostal);
  sql->ParamByName("telefono1").SetString(a.Telefono1);
  sql->ParamByName("telefono2").SetString(a.Telefono2);
  sql->ParamByName("fax").SetString(a.Fax);
  sql->ParamByName("email").SetString(a.Email);
  BindNullIfZero(sql->ParamByName("provincia_"), a.ObjProvincia.Codigo);
  BindNullIfZero(sql->ParamByName("pais_"), a.ObjPais.Codigo);
  sql->ParamByName("fieldora").SetString(EscribirSN(a.VentaMovil));
  sql->ParamByName("iddispositivo").SetString(a.IdDispositivo);
}

// The article whose stock row the warehouse carries; none is an error.
TArticulo& ArticuloDeFila(TArticulo* articulo) {
  // The callers ask for the article before they touch the statement, so when this throws, the text
  // and parameters the caller had there are still intact.
  if (articulo == nullptr) throw qv::Exception("Almacén sin artículo asignado");
  return *articulo;
}

// The stock row's values shared by the insert and the update (the stock is
// bound by whoever writes it).
void AsignarArtAlmacen(TIBSQL* sql, const TAlmacen& a, const TArticulo& art) {
  sql->ParamByName("articulo_").SetString(art.Codigo);
  sql->ParamByName("almacen_").SetString(a.Codigo);
  // The family is taken from the subfamily and not from the article's own Familia: an article with
  // a family but no subfamily gets NULL in both columns.
  const TSubFamilia* sf = art.SubFamilia;
  CodigoONulo(sql->ParamByName("subfamilia_"), sf != nullptr ? sf->Codigo : std::string());
  CodigoONulo(sql->ParamByName("familia_"),
              sf != nullptr && sf->Familia != nullptr ? sf->Familia->Codigo : std::string());
  BindNullIfNotAboveZero(sql->ParamByName("iva_"), art.Iva != nullptr ? art.Iva->Codigo : 0);
  sql->ParamByName("exmax").SetDouble(a.ExMax);
  sql->ParamByName("exmin").SetDouble(a.ExMin);
  CodigoONulo(sql->ParamByName("magnitud_"),
              art.Magnitud != nullptr ? art.Magnitud->Codigo : std::string());
  sql->ParamByName("sincronizado").SetString(EscribirSN(a.Sincronizado));
}

}  // namespace

int32_t TAlmacen::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO ALMACEN (almacen_, nombre, direccion, poblacion, cpostal, provincia, pais, "
      "telefono1, telefono2, fax, email, provincia_, pais_, FIELDORA, IDDISPOSITIVO)");
  sql->SQL().Add(
      "VALUES (:almacen_, :nombre, :direccion, :poblacion, :cpostal, :provincia, :pais, "
      ":telefono1, :telefono2, :fax, :email, :provincia_, :pais_, :FIELDORA, :IDDISPOSITIVO)");
  AsignarAlmacen(sql, *this);
  sql->ParamByName("provincia").SetString(ObjProvincia.Nombre);
  // A country given by its code alone goes under its own name.
  sql->ParamByName("pais").SetString(ObjPais.NombreDeSuCodigo(sql));
  const int32_t filas = Ejecutar(sql);
  // Reached only when the insert did not throw, so a failed one leaves the flags as they were.
  // Actualizado ends at 0 here, while Update leaves it at 1.
  SetNuevo(0);
  SetModificado(0);
  SetActualizado(0);
  return filas;
}

int32_t TAlmacen::Consulta(TIBQuery* query) { return ConsultaAlmacen(query, true); }

int32_t TAlmacen::ConsultaAlmacen(TIBQuery* query, bool todos) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM ALMACEN WHERE almacen_ = :almacen_");
  // The null test is needed because in SQL a comparison with NULL is not true: with Fieldora !=
  // 'S' alone, a warehouse whose mark was never filled in would drop out.
  if (!todos) query->SQL().Add("AND (Fieldora is null or Fieldora != 'S')");
  query->ParamByName("almacen_").SetString(Codigo);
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

int32_t TAlmacen::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE ALMACEN SET nombre = :nombre, direccion = :direccion, poblacion = :poblacion, "
      "cpostal = :cpostal, provincia = :provincia, pais = :pais, telefono1 = :telefono1, "
      "telefono2 = :telefono2, fax = :fax, email = :email, provincia_ = :provincia_, "
      "pais_ = :pais_, fieldora = :fieldora, iddispositivo = :iddispositivo");
  sql->SQL().Add("WHERE almacen_ = :almacen_");
  AsignarAlmacen(sql, *this);
  // The names the warehouse holds itself: a load fills these and not the
  // embedded objects' names, so writing the objects' names here would
  // overwrite the stored names with whatever those objects happen to hold.
  sql->ParamByName("provincia").SetString(Provincia);
  sql->ParamByName("pais").SetString(Pais);
  const int32_t filas = Ejecutar(sql);
  // The flags change whatever the count: a code with no row gives 0 and still leaves the object
  // marked as updated, so a caller that must know looks at the result.
  SetActualizado(1);
  SetNuevo(0);
  SetModificado(0);
  return filas;
}

int32_t TAlmacen::InsertarArtAlmacen(TIBSQL* sql) {
  const TArticulo& art = ArticuloDeFila(Articulo);
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO ARTALMACEN (articulo_, almacen_, subfamilia_, familia_, iva_, stock, exmax, "
      "exmin, magnitud_, SINCRONIZADO_ARTALM)");
  sql->SQL().Add(
      "VALUES (:articulo_, :almacen_, :subfamilia_, :familia_, :iva_, :stock, :exmax, :exmin, "
      ":magnitud_, :sincronizado)");
  AsignarArtAlmacen(sql, *this, art);
  sql->ParamByName("stock").SetDouble(Stock);
  return Ejecutar(sql);
}

int32_t TAlmacen::ModificarArtAlmacen(TIBSQL* sql, bool conStock) {
  const TArticulo& art = ArticuloDeFila(Articulo);
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE ARTALMACEN SET subfamilia_ = :subfamilia_, familia_ = :familia_, iva_ = :iva_, "
      "exmax = :exmax, exmin = :exmin,");
  // This line and the binding below share one condition, because :stock exists only when the
  // column is written. Without it the stored stock stands, and what RestarStock has taken off in
  // the database is not overwritten by an older value of Stock.
  if (conStock) sql->SQL().Add("stock = :stock,");
  sql->SQL().Add("magnitud_ = :magnitud_, sincronizado_artalm = :sincronizado");
  sql->SQL().Add("WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_);");
  AsignarArtAlmacen(sql, *this, art);
  if (conStock) sql->ParamByName("stock").SetDouble(Stock);
  return Ejecutar(sql);
}

bool TAlmacen::ExisteArtAlmacen(TIBQuery* query) {
  const TArticulo& art = ArticuloDeFila(Articulo);
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT * FROM ARTALMACEN WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_);");
  query->ParamByName("articulo_").SetString(art.Codigo);
  query->ParamByName("almacen_").SetString(Codigo);
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

int32_t TAlmacen::RestarStock(TIBSQL* sql, double cantidad) {
  if (Articulo == nullptr || !Articulo->AfectaStock) return 0;
  // The server subtracts from the value in the row, not from Stock, which is neither read nor
  // updated: a row at 10 with cantidad 3 ends at 7, with -3 at 13, whatever Stock holds.
  SetSQLReutilizable(sql, {"UPDATE ARTALMACEN SET stock = stock - :cantidad, sincronizado_artalm=:sincronizado "
                           "WHERE (almacen_ = :almacen_ AND articulo_ = :articulo_);"});
  sql->ParamByName("articulo_").SetString(Articulo->Codigo);
  sql->ParamByName("almacen_").SetString(Codigo);
  sql->ParamByName("cantidad").SetDouble(cantidad);
  sql->ParamByName("sincronizado").SetString(EscribirSN(Sincronizado));
  return Ejecutar(sql);
}

double TAlmacen::CalcularStockAFecha(TIBQuery* query, const std::string& articulo,
                                     TDateTime fecha, TDesglose* desglose) {
  // One sum over the stocked movements of one direction up to the date.
  const auto sumar = [&](const char* columna, const char* es) {
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(std::string("SELECT sum(CANTIDAD) AS ") + columna);
    query->SQL().Add("FROM VIEW_MOVIMIENTOS_ES");
    query->SQL().Add("WHERE ART=:articulo_ AND ALMACEN_=:almacen_");
    // Without a variant the sum takes in the movements of all of them; the condition and its
    // parameter are added together or not at all.
    if (desglose != nullptr) query->SQL().Add("AND DESGLOSE=:desglose_");
    query->SQL().Add(std::string("AND ES='") + es + "' AND FECHA<=:fecha AND STOCKADO='S'");
    query->ParamByName("articulo_").SetString(articulo);
    query->ParamByName("almacen_").SetString(Codigo);
    query->ParamByName("fecha").SetDate(fecha);
    if (desglose != nullptr) query->ParamByName("desglose_").SetInteger(desglose->Codigo);
    Abrir(query);
    query->First();
    double total = 0;
    if (!query->Eof()) {
      const qv::db::TField& f = query->FieldByName(columna);
      // A sum over no rows still returns one row, with NULL in it; that counts as 0.
      if (!f.IsNull()) total = f.AsFloat();
    }
    query->Close();
    return total;
  };
  const double entradas = sumar("ENTRADAS", "E");
  const double salidas = sumar("SALIDAS", "S");
  // With 12 units in and 5 out the result is 7; more out than in gives a negative stock. It
  // replaces the Stock in memory, so a later write with stock would store the figure of that date.
  const double stock = entradas - salidas;
  SetStock(stock);
  return stock;
}

Variant TAlmacen::GetClave() { return Variant(Codigo); }
void TAlmacen::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TAlmacen::GetDescripcion() { return Nombre; }
std::string TAlmacen::GetImagen() { return std::string(); }

}  // namespace qv::business
