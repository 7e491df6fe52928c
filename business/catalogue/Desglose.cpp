/*
 * Loads, compares, numbers and writes the variants of an article: one DESGLOSE row each, with
 * property values, stock per warehouse and barcodes in side tables. A set reads its article's rows
 * through one sorted query, lets each new variant consume its own rows from the open cursor, and
 * can add the combinations of property values that have no row yet. On writing, the set chooses
 * the variants and each one writes its own row before the side tables. Row keys come from the
 * variant's number and its article link, which the set hands down, and helper queries share the
 * caller's connection and transaction.
 */
#include "business/catalogue/Desglose.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaVenta.h"
#include "platform/calc/CalcExpress.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

// A variant may stand without an article; its key then goes out as an empty text, so the
// statements that bind it need no null check of their own.
std::string CodigoArticulo(const TArticulo* a) { return a != nullptr ? a->Codigo : std::string(); }

// The columns that the insert and the update both write, in their order.
const char* const kColumnas[] = {
    "tarifa1",     "tarifa1s",     "tarifa2",      "tarifa2s",     "tarifa3",     "tarifa3s",
    "factor",      "factorcompra", "imagen",       "preciocoste",  "portasa",     "imptasa",
    "dto_compra",  "coste_bruto",  "MARGENT1",     "MARGENT2",     "MARGENT3",    "MARGENT1S",
    "MARGENT2S",   "MARGENT3S",    "MARGENCOMT1",  "MARGENCOMT2",  "MARGENCOMT3", "MARGENCOMT1S",
    "MARGENCOMT2S", "MARGENCOMT3S", "FECHACAD"};

// The row values shared by the insert and the update. Only the kind of
// extra tax that the article has is written (the percentage when it has
// both); an expiry date without a day part goes in as NULL.
void AsignarValores(TIBSQL* sql, const TDesglose& d) {
  // Parameters are bound by name, so the order here is free, but the names have to match
  // kColumnas: a column added there needs its line here, or its parameter stays unbound in both
  // the insert and the update. desglose_ and articulo_ are not in that list because Update uses
  // them as the key in its WHERE clause, while Save adds them to the column text itself.
  sql->ParamByName("desglose_").SetInteger(d.Codigo);
  sql->ParamByName("articulo_").SetString(CodigoArticulo(d.Articulo));
  sql->ParamByName("tarifa1").SetDouble(d.Tarifa1);
  sql->ParamByName("tarifa1s").SetDouble(d.Tarifa1s);
  sql->ParamByName("tarifa2").SetDouble(d.Tarifa2);
  sql->ParamByName("tarifa2s").SetDouble(d.Tarifa2s);
  sql->ParamByName("tarifa3").SetDouble(d.Tarifa3);
  sql->ParamByName("tarifa3s").SetDouble(d.Tarifa3s);
  sql->ParamByName("factor").SetDouble(d.Factor);
  sql->ParamByName("factorcompra").SetDouble(d.FactorCompra);
  sql->ParamByName("imagen").SetString(d.Imagen);
  sql->ParamByName("preciocoste").SetDouble(d.PrecioCoste);
  double impTasa = 0;
  double porTasa = 0;
  // The article decides the kind of tax, the variant gives the amount. With PorTasa 5 and ImpTasa
  // 2 on the article and 4 and 1 on the variant, portasa is written as 4 and imptasa as 0. Without
  // an article both are written as 0.
  if (d.Articulo != nullptr) {
    if (d.Articulo->PorTasa != 0) {
      porTasa = d.PorTasa;
    } else if (d.Articulo->ImpTasa != 0) {
      impTasa = d.ImpTasa;
    }
  }
  sql->ParamByName("portasa").SetDouble(porTasa);
  sql->ParamByName("imptasa").SetDouble(impTasa);
  sql->ParamByName("dto_compra").SetDouble(d.DtoCompra);
  sql->ParamByName("coste_bruto").SetDouble(d.CosteBruto);
  sql->ParamByName("MARGENT1").SetDouble(d.MargenT1);
  sql->ParamByName("MARGENT2").SetDouble(d.MargenT2);
  sql->ParamByName("MARGENT3").SetDouble(d.MargenT3);
  sql->ParamByName("MARGENT1S").SetDouble(d.MargenT1s);
  sql->ParamByName("MARGENT2S").SetDouble(d.MargenT2s);
  sql->ParamByName("MARGENT3S").SetDouble(d.MargenT3s);
  sql->ParamByName("MARGENCOMT1").SetDouble(d.MargenComT1);
  sql->ParamByName("MARGENCOMT2").SetDouble(d.MargenComT2);
  sql->ParamByName("MARGENCOMT3").SetDouble(d.MargenComT3);
  sql->ParamByName("MARGENCOMT1S").SetDouble(d.MargenComT1s);
  sql->ParamByName("MARGENCOMT2S").SetDouble(d.MargenComT2s);
  sql->ParamByName("MARGENCOMT3S").SetDouble(d.MargenComT3s);
  auto& fecha = sql->ParamByName("FECHACAD");
  if (std::trunc(d.FechaCaducidad) != 0) {
    fecha.SetDate(d.FechaCaducidad);
  } else {
    fecha.SetNull();
  }
}

// The expiry date as the descriptions show it, or empty without a day part.
std::string TextoFecha(qv::TDateTime fecha) {
  // A value of 0.75 has only a time part, truncates to 0 and gives the empty text, which the
  // callers take as "no expiry date".
  if (std::trunc(fecha) <= 0) return std::string();
  qv::TFormatSettings fs;
  // In a FormatDateTime mask the slash stands for the configured date separator, so it is fixed
  // here to get the same text whatever the default settings hold.
  fs.DateSeparator = '/';
  return qv::FormatDateTime("yyyy/mm/dd", fecha, fs);
}

// A property object of its own for a variant's value: code, name and
// description of the given one.
TPropiedad* CopiaPropiedad(const TPropiedad& origen) {
  // ValoresVariables is not carried over, unlike in the set's operator=. The caller receives a new
  // object; once it hangs from a value, LimpiarValores is what deletes it.
  auto* p = new TPropiedad();
  p->SetCodigo(origen.Codigo);
  p->SetNombre(origen.Nombre);
  p->SetDescripcion(origen.Descripcion);
  return p;
}

}  // namespace

// ---- TDesglose ----

TDesglose::TDesglose() = default;

TDesglose::~TDesglose() {
  // The values need LimpiarValores rather than a bare Clear of the list, because their property
  // objects hang from raw pointers and must be deleted while the values can still be reached.
  LimpiarValores();
  LimpiarStocks();
  LimpiarCodigosBarras();
}

// Copies the row's fields and flags and builds new value and stock objects. The barcodes take no
// part: this variant's own list and its CodigosBarrasCargados flag stay as they were. The article
// is a shared link, not a copy.
TDesglose& TDesglose::operator=(const TDesglose& o) {
  // Without this check a self-assignment would empty Valores and Stocks below before reading them
  // as the source.
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Tarifa1 = o.Tarifa1;
  Tarifa2 = o.Tarifa2;
  Tarifa3 = o.Tarifa3;
  Tarifa1s = o.Tarifa1s;
  Tarifa2s = o.Tarifa2s;
  Tarifa3s = o.Tarifa3s;
  Factor = o.Factor;
  FactorCompra = o.FactorCompra;
  Imagen = o.Imagen;
  Generado = o.Generado;
  Seleccionado = o.Seleccionado;
  CantidadSeleccionada = o.CantidadSeleccionada;
  PrecioCoste = o.PrecioCoste;
  ImpTasa = o.ImpTasa;
  PorTasa = o.PorTasa;
  MargenT1 = o.MargenT1;
  MargenT2 = o.MargenT2;
  MargenT3 = o.MargenT3;
  MargenT1s = o.MargenT1s;
  MargenT2s = o.MargenT2s;
  MargenT3s = o.MargenT3s;
  MargenComT1 = o.MargenComT1;
  MargenComT2 = o.MargenComT2;
  MargenComT3 = o.MargenComT3;
  MargenComT1s = o.MargenComT1s;
  MargenComT2s = o.MargenComT2s;
  MargenComT3s = o.MargenComT3s;
  Articulo = o.Articulo;
  DtoCompra = o.DtoCompra;
  CosteBruto = o.CosteBruto;
  FechaCaducidad = o.FechaCaducidad;
  Nuevo = o.Nuevo;
  Modificado = o.Modificado;
  Actualizado = o.Actualizado;

  LimpiarValores();
  // A null entry in the source still gets a default value here, so positions and counts match
  // between both lists. That matters because comparisons and descriptions go by position, and
  // because the set's operator= later hangs the property objects by index.
  for (const TValorPropiedad* v : o.Valores) {
    auto* copia = new TValorPropiedad();
    Valores.Add(copia);
    if (v != nullptr) *copia = *v;
    // The back link must name the new owner; the assignment one line up may have brought the
    // source's.
    copia->Desglose = this;
  }
  LimpiarStocks();
  for (const TStock* s : o.Stocks) {
    auto* copia = new TStock();
    Stocks.Add(copia);
    if (s != nullptr) *copia = *s;
    copia->Desglose = this;
  }
  return *this;
}

// A partial reset: barcodes, margins, expiry date and flags go back to those of a new variant,
// while the number, the prices, the values and the stocks are kept. Clearing CodigosBarrasCargados
// together with the list matters, since an empty list with the flag set makes Update delete the
// variant's stored barcodes.
void TDesglose::Limpiar() {
  LimpiarCodigosBarras();
  CodigosBarrasCargados = false;
  MargenT1 = MargenT2 = MargenT3 = 0;
  MargenT1s = MargenT2s = MargenT3s = 0;
  MargenComT1 = MargenComT2 = MargenComT3 = 0;
  MargenComT1s = MargenComT2s = MargenComT3s = 0;
  FechaCaducidad = 0;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

// Expects the cursor on the first row of a variant and reads every following row with the same
// number, so it leaves the cursor on the next variant or at the end. Cargar relies on this and
// never calls Next itself. Values and stocks are appended without clearing, so the object should
// be a fresh one, and the rows must come sorted by variant, then by warehouse.
void TDesglose::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("DESGLOSE_").AsInteger();
  Tarifa1 = dataset->FieldByName("TARIFA1").AsFloat();
  Tarifa1s = dataset->FieldByName("TARIFA1S").AsFloat();
  Tarifa2 = dataset->FieldByName("TARIFA2").AsFloat();
  Tarifa2s = dataset->FieldByName("TARIFA2S").AsFloat();
  Tarifa3 = dataset->FieldByName("TARIFA3").AsFloat();
  Tarifa3s = dataset->FieldByName("TARIFA3S").AsFloat();
  Factor = dataset->FieldByName("FACTOR").AsFloat();
  FactorCompra = dataset->FieldByName("FACTORCOMPRA").AsFloat();
  Imagen = dataset->FieldByName("IMAGEN").AsString();
  PrecioCoste = dataset->FieldByName("PRECIOCOSTE").AsFloat();
  DtoCompra = dataset->FieldByName("dto_compra").AsFloat();
  CosteBruto = dataset->FieldByName("coste_bruto").AsFloat();
  PorTasa = dataset->FieldByName("PORTASA").AsFloat();
  ImpTasa = dataset->FieldByName("IMPTASA").AsFloat();
  MargenT1 = dataset->FieldByName("MARGENT1").AsFloat();
  MargenT2 = dataset->FieldByName("MARGENT2").AsFloat();
  MargenT3 = dataset->FieldByName("MARGENT3").AsFloat();
  MargenT1s = dataset->FieldByName("MARGENT1S").AsFloat();
  MargenT2s = dataset->FieldByName("MARGENT2S").AsFloat();
  MargenT3s = dataset->FieldByName("MARGENT3S").AsFloat();
  MargenComT1 = dataset->FieldByName("MARGENCOMT1").AsFloat();
  MargenComT2 = dataset->FieldByName("MARGENCOMT2").AsFloat();
  MargenComT3 = dataset->FieldByName("MARGENCOMT3").AsFloat();
  MargenComT1s = dataset->FieldByName("MARGENCOMT1S").AsFloat();
  MargenComT2s = dataset->FieldByName("MARGENCOMT2S").AsFloat();
  MargenComT3s = dataset->FieldByName("MARGENCOMT3S").AsFloat();
  // The only optional column: a dataset without it leaves the expiry date as it was.
  if (auto* f = dataset->FindField("FECHACAD")) FechaCaducidad = f->AsDateTime();

  // One row per value and warehouse: the first warehouse's rows carry the
  // values, the first row of each warehouse its stock.
  const std::string primerAlmacen = dataset->FieldByName("ALMACEN_").AsString();
  std::string ultimoAlmacen;
  int32_t sinAlmacen = 0;
  // With two properties and warehouses A and B, the four rows come as A-p1, A-p2, B-p1, B-p2. Rows
  // one and two match the first warehouse and give the two values; rows one and three change the
  // warehouse and give the two stocks. Taking a value from each row would double the values.
  while (!dataset->Eof() && dataset->FieldByName("DESGLOSE_").AsInteger() == Codigo) {
    const qv::db::TField& almacen = dataset->FieldByName("ALMACEN_");
    const std::string codigoAlmacen = almacen.AsString();
    if (codigoAlmacen == primerAlmacen) {
      auto* valor = new TValorPropiedad();
      Valores.Add(valor);
      valor->LeerCampos(dataset);
      // The joined row only brings the property's code here, so name and description are not
      // filled from it. The object belongs to this value and is deleted with it.
      valor->Propiedad = new TPropiedad();
      valor->Propiedad->SetCodigo(dataset->FieldByName("PROPIEDAD_").AsString());
      valor->Desglose = this;
    }
    // A variant without stock rows comes with a NULL warehouse in all its rows: each still matches
    // the first warehouse and gives its value, but none creates a stock.
    if (!almacen.IsNull() && sinAlmacen == 0) {
      if (codigoAlmacen != ultimoAlmacen) {
        auto* stock = new TStock();
        Stocks.Add(stock);
        stock->Almacen->SetCodigo(codigoAlmacen);
        stock->SetStock(dataset->FieldByName("STOCK").AsFloat());
        stock->SetExMin(dataset->FieldByName("EXMIN").AsFloat());
        stock->SetExMax(dataset->FieldByName("EXMAX").AsFloat());
        stock->Desglose = this;
        ultimoAlmacen = codigoAlmacen;
        sinAlmacen = 0;
      }
    } else {
      ++sinAlmacen;
    }
    dataset->Next();
  }
  // The flags are set last and mark the variant as equal to its stored row, which makes Guardar
  // pass it by until something changes it.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

int32_t TDesglose::LimpiarValores() {
  // Each value owns the property object it refers to.
  for (TValorPropiedad* v : Valores) {
    if (v == nullptr) continue;
    // The pointer is set to null after the delete so that nothing done while the list is cleared
    // can reach the freed object.
    delete v->Propiedad;
    v->Propiedad = nullptr;
  }
  return Valores.Clear();
}

int32_t TDesglose::LimpiarStocks() { return Stocks.Clear(); }

int32_t TDesglose::LimpiarCodigosBarras() { return CodigosBarras.Clear(); }

TValorPropiedad* TDesglose::GetValorPropiedad(int32_t index) const {
  return Valores.At(index);
}

TStock* TDesglose::GetStock(int32_t index) const {
  return Stocks.At(index);
}

// ---- TDesglose: reads and writes ----

bool TDesglose::Existe(TIBQuery* query) {
  // The key is the pair of article and number: numbers start again at 1 for each article, so the
  // number alone would match variants of others.
  ResetSQL(query);
  query->SQL().Add(
      "SELECT articulo_,desglose_ FROM DESGLOSE WHERE articulo_=:articulo_ and "
      "desglose_=:desglose_");
  query->ParamByName("articulo_").SetString(CodigoArticulo(Articulo));
  query->ParamByName("desglose_").SetInteger(Codigo);
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

// Inserts the variant's row first and then the values, stocks and barcodes that refer to it by
// number and article. The result counts the DESGLOSE row only, not those of the side tables.
int32_t TDesglose::Save(TIBSQL* sql) {
  int32_t filas = 0;
  // A variant with a property of variable values gets no row of its own: nothing is written and 0
  // is returned, yet the flags below are still reset. RestarStock follows the same rule and takes
  // the stock of such a variant from the article.
  if (SinValoresVariables()) {
    ResetSQL(sql);
    std::string columnas = "INSERT INTO DESGLOSE (desglose_, articulo_";
    std::string valores = "VALUES (:desglose_, :articulo_";
    // Column names and parameter names come from the same list, so both texts keep the same order
    // and length.
    for (const char* c : kColumnas) {
      columnas += std::string(", ") + c;
      valores += std::string(", :") + c;
    }
    sql->SQL().Add(columnas + ")");
    sql->SQL().Add(valores + ")");
    AsignarValores(sql, *this);
    filas = Ejecutar(sql);
    InsertarValores(sql);
    InsertarStocks(sql);
    GuardarCodigosBarras(sql);
    // After the insert the list in memory counts as the full one, so a later Update may delete the
    // rows of barcodes removed from it.
    CodigosBarrasCargados = true;
  }
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TDesglose::Eliminar(TIBSQL* /*sql*/) { return 0; }

// Rewrites the row, brings the warehouses in line with Stocks and, under a condition, the
// barcodes. The DESG_PROP_VAL rows are not touched: here they are written by Save alone, so a
// changed property value does not reach the database through this method.
int32_t TDesglose::Update(TIBSQL* sql) {
  ResetSQL(sql);
  sql->SQL().Add("UPDATE DESGLOSE SET");
  std::string asignaciones;
  for (const char* c : kColumnas) {
    if (!asignaciones.empty()) asignaciones += ", ";
    asignaciones += std::string(c) + "=:" + c;
  }
  sql->SQL().Add(asignaciones);
  sql->SQL().Add("WHERE (desglose_=:desglose_ AND articulo_=:articulo_)");
  AsignarValores(sql, *this);
  const int32_t filas = Ejecutar(sql);
  ActualizarStocks(sql);
  // An empty list can mean "no barcodes" or "not read yet", and syncing an empty list deletes all
  // of the variant's barcode rows. The flag tells the two apart: a variant loaded without its
  // barcodes leaves them alone in the table.
  if (CodigosBarras.Count() > 0 || CodigosBarrasCargados) {
    ActualizarCodigosBarras(sql);
    CodigosBarrasCargados = true;
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// Writes the six price columns and nothing else, then sets the flags as Update does. Other fields
// changed in memory are not stored by it and, with Modificado at 0, Guardar would no longer pick
// the variant up for them; use Update in that case.
int32_t TDesglose::ModificarPrecios(TIBSQL* sql) {
  ResetSQL(sql);
  sql->SQL().Add(
      "UPDATE DESGLOSE SET tarifa1=:tarifa1, tarifa1s=:tarifa1s, tarifa2=:tarifa2, "
      "tarifa2s=:tarifa2s, tarifa3=:tarifa3, tarifa3s=:tarifa3s WHERE (desglose_=:desglose_ AND "
      "articulo_=:articulo_)");
  sql->ParamByName("tarifa1").SetDouble(Tarifa1);
  sql->ParamByName("tarifa1s").SetDouble(Tarifa1s);
  sql->ParamByName("tarifa2").SetDouble(Tarifa2);
  sql->ParamByName("tarifa2s").SetDouble(Tarifa2s);
  sql->ParamByName("tarifa3").SetDouble(Tarifa3);
  sql->ParamByName("tarifa3s").SetDouble(Tarifa3s);
  sql->ParamByName("desglose_").SetInteger(Codigo);
  sql->ParamByName("articulo_").SetString(CodigoArticulo(Articulo));
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// Replaces the stocks with those of the article's StocksLeidos when it covers this variant, and
// otherwise runs its own query. Returns the number of warehouses found.
int32_t TDesglose::CargarStock(TIBQuery* query) {
  LimpiarStocks();
  if (Articulo != nullptr && Articulo->StocksLeidos != nullptr) {
    // A null result means the variant was not part of the bulk read and has to be queried. A
    // pointer to an empty list means it was read and has no warehouses, so the method returns 0
    // without touching the database.
    if (const auto* filas = Articulo->StocksLeidos->De(Articulo->Codigo, Codigo)) {
      for (const TStocksLeidos::Fila& f : *filas) {
        auto* stock = new TStock();
        Stocks.Add(stock);
        stock->Almacen->SetCodigo(f.Almacen);
        stock->SetStock(f.Stock);
        stock->SetExMin(f.ExMin);
        stock->SetExMax(f.ExMax);
        stock->Desglose = this;
      }
      return static_cast<int32_t>(filas->size());
    }
  }
  ResetSQL(query);
  query->SQL().Add(
      "SELECT almacen_, stock, exmin, exmax FROM DESG_ALMACEN WHERE articulo_=:articulo_ AND "
      "desglose_=:desglose_");
  query->ParamByName("articulo_").SetString(CodigoArticulo(Articulo));
  query->ParamByName("desglose_").SetInteger(Codigo);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    while (!query->Eof()) {
      auto* stock = new TStock();
      Stocks.Add(stock);
      stock->Almacen->SetCodigo(query->FieldByName("ALMACEN_").AsString());
      stock->SetStock(query->FieldByName("STOCK").AsFloat());
      stock->SetExMin(query->FieldByName("EXMIN").AsFloat());
      stock->SetExMax(query->FieldByName("EXMAX").AsFloat());
      stock->Desglose = this;
      query->Next();
    }
  }
  query->Close();
  return filas;
}

// Reads the stocks of many variants in one query, for CargarStock to use later. The variantes text
// is a SELECT that must give the columns ARTICULO_ and DESGLOSE_, and enlazar binds whatever
// parameters it contains. A new call drops the earlier rows, and with them the lists that De
// pointed to.
void TStocksLeidos::Leer(TIBQuery* query, const std::string& variantes,
                         const std::function<void(TIBQuery&)>& enlazar) {
  filas_.clear();
  ResetSQL(query);
  // Each variant's rows through the same index, in the same order, as its
  // own read; a variant without rows comes once with a NULL warehouse.
  query->SQL().Add(
      "SELECT V.ARTICULO_ AS ARTICULO_VARIANTE, V.DESGLOSE_ AS CODIGO_VARIANTE, S.ALMACEN_, S.STOCK, S.EXMIN, "
      "S.EXMAX FROM (" + variantes + ") V LEFT OUTER JOIN DESG_ALMACEN S ON S.ARTICULO_=V.ARTICULO_ AND "
      "S.DESGLOSE_=V.DESGLOSE_");
  // The parameters only exist once the text is in the query and must have their values before it
  // is opened, so the callback runs exactly between both.
  enlazar(*query);
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    if (query->FieldByName("CODIGO_VARIANTE").IsNull()) continue;
    // The entry is created before the warehouse is checked, so a variant without stock rows ends
    // up with an empty list instead of no entry. Swapping the two steps would make CargarStock
    // query each of those variants again.
    auto& filas = filas_[{TArticulo::ClaveDeCodigo(query->FieldByName("ARTICULO_VARIANTE").AsString()),
                          query->FieldByName("CODIGO_VARIANTE").AsInteger()}];
    if (query->FieldByName("ALMACEN_").IsNull()) continue;
    filas.push_back({query->FieldByName("ALMACEN_").AsString(), query->FieldByName("STOCK").AsFloat(),
                     query->FieldByName("EXMIN").AsFloat(), query->FieldByName("EXMAX").AsFloat()});
  }
  query->Close();
}

const std::vector<TStocksLeidos::Fila>* TStocksLeidos::De(const std::string& articulo, int32_t desglose) const {
  // The article code goes through the same ClaveDeCodigo as in Leer; a raw code could miss its
  // entry. The pointer leads into the map and holds until the next Leer.
  const auto it = filas_.find({TArticulo::ClaveDeCodigo(articulo), desglose});
  return it != filas_.end() ? &it->second : nullptr;
}

// Gives the number after the highest one stored for the article: with 1, 2 and 7 stored it returns
// 8. Gaps are not filled, unlike in Cargar, and nothing is reserved, so two callers who ask before
// either inserts get the same number.
int32_t TDesglose::GetMaxCodigo(TIBQuery* query) {
  ResetSQL(query);
  query->SQL().Add("SELECT MAX(DESGLOSE_) AS MAXCODIGODESGLOSE");
  query->SQL().Add("FROM DESGLOSE");
  query->SQL().Add("WHERE articulo_=:articulo_");
  query->ParamByName("articulo_").SetString(CodigoArticulo(Articulo));
  int32_t siguiente = 1;
  // MAX without grouping returns one row even when the article has no variants, with NULL as its
  // value, so the count of rows alone does not tell whether any exist.
  if (Abrir(query) > 0) {
    query->First();
    siguiente = query->FieldByName("MAXCODIGODESGLOSE").AsInteger() + 1;
  }
  query->Close();
  return siguiente;
}

bool TDesglose::ExisteEnAlmacen(TIBQuery* query, const TAlmacen* almacen) {
  ResetSQL(query);
  query->SQL().Add(
      "SELECT articulo_,desglose_ FROM DESG_ALMACEN WHERE articulo_=:articulo_ AND "
      "desglose_=:desglose_ AND almacen_=:almacen_");
  query->ParamByName("articulo_").SetString(CodigoArticulo(Articulo));
  query->ParamByName("desglose_").SetInteger(Codigo);
  query->ParamByName("almacen_").SetString(almacen != nullptr ? almacen->Codigo : std::string());
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

// Looks only at the stocks in memory, so they must have been loaded; -1 means a null warehouse or
// one that is not in the list.
int32_t TDesglose::BuscarStock(const TAlmacen* almacen) const {
  if (almacen == nullptr) return -1;
  for (int32_t i = 0; i < Stocks.Count(); ++i) {
    const TStock* s = Stocks[static_cast<size_t>(i)];
    if (s != nullptr && s->Almacen->Codigo == almacen->Codigo) return i;
  }
  return -1;
}

// One property with variable values is enough for false. A variant without values, or whose values
// have no property object, counts as having none and gives true.
bool TDesglose::SinValoresVariables() const {
  for (const TValorPropiedad* v : Valores) {
    if (v != nullptr && v->Propiedad != nullptr && v->Propiedad->ValoresVariables) return false;
  }
  return true;
}

// Returns true when the stock was taken or when the article does not affect stock, so there was
// nothing to take; false means that no stock exists for that warehouse.
bool TDesglose::RestarStock(TIBSQL* sql, TAlmacen* almacen, double cantidad) {
  // Without article or warehouse there is no row to take the stock from.
  if (Articulo == nullptr || almacen == nullptr) return false;
  if (SinValoresVariables()) {
    // The variant keeps its own stock per warehouse.
    if (!Articulo->AfectaStock) return true;
    const int32_t i = BuscarStock(almacen);
    if (i < 0) return false;
    Stocks[static_cast<size_t>(i)]->RestarStock(sql, cantidad);
    return true;
  }
  // Variable values: the stock is the article's, in article units.
  if (!Articulo->AfectaStock) return true;
  // A separate query is used for the check because sql is needed for the write that follows; on
  // the same transaction it sees what has been written so far.
  TIBQuery query(sql->Database(), sql->Transaction());
  if (!Articulo->ExisteEnAlmacen(&query, almacen->Codigo)) return false;
  // Turns variant units into article units. If the formula multiplies p1 by p2 and the values are
  // 2 and 1.5, it gives 3, and a quantity of 4 takes 12 units from the article.
  const double unidades = cantidad * CalcularFormulaStock();
  // The warehouse is lent this article just for the call. The link is cleared on both ways out,
  // also when the write throws, so the caller's warehouse does not keep pointing at an article
  // that may be gone later.
  almacen->Articulo = Articulo;
  try {
    almacen->RestarStock(sql, unidades);
  } catch (...) {
    almacen->Articulo = nullptr;
    throw;
  }
  almacen->Articulo = nullptr;
  return true;
}

double TDesglose::CalcularFormulaStock() const {
  const std::string formula = Articulo != nullptr ? Articulo->FormulaStock : std::string();
  // A null article yields an empty formula and leaves here with factor 1, which is why the code
  // below can use Articulo without checking it.
  if (formula.empty()) return 1;
  qv::calc::TCalcExpress calc;
  std::vector<std::string> nombres;
  const int32_t numPropiedades = Articulo->Propiedades->NumElementos();
  // The variables are named by position: p1 is the article's first property and takes the first
  // entry of Valores, p2 the second. The order of the variant's values therefore decides the
  // result.
  for (int32_t i = 1; i <= numPropiedades; ++i) nombres.push_back("p" + std::to_string(i));
  calc.SetVariables(std::move(nombres));
  calc.SetFormula(formula);
  // Room for 100 values, as the formula has ever had.
  constexpr int32_t kMaxValores = 100;
  std::vector<double> valores;
  const qv::TFormatSettings fs;  // '.' as decimal separator
  for (const TValorPropiedad* v : Valores) {
    if (static_cast<int32_t>(valores.size()) >= kMaxValores) break;
    double numero = 0;
    // A description that is not a number counts as 0 instead of failing, so a formula that
    // multiplies by it gives 0.
    if (v == nullptr || !qv::TryStrToFloat(v->Descripcion, numero, fs)) numero = 0;
    valores.push_back(numero);
  }
  return calc.Calc(valores);
}

// Builds a text like "Size: M, Colour: Red" with the expiry date after a space. A variant without
// values gives an empty text even when it has an expiry date, because the date is only taken
// inside the loop.
std::string TDesglose::GetDescripcionValores() const {
  std::string texto;
  std::string fecha;
  const int32_t numPropiedades =
      Articulo != nullptr ? Articulo->Propiedades->NumElementos() : 0;
  for (int32_t k = 0; k < Valores.Count(); ++k) {
    const TValorPropiedad* v = Valores[static_cast<size_t>(k)];
    std::string etiqueta;
    // The article's property at the same position gives the label first; the value's own property
    // is the fallback, for a variant without article or with more values than the article has
    // properties.
    const TPropiedad* p = k < numPropiedades ? Articulo->Propiedades->GetPropiedad(k) : nullptr;
    if (p != nullptr) {
      etiqueta = p->Nombre;
    } else if (v != nullptr && v->Propiedad != nullptr) {
      etiqueta = v->Propiedad->Nombre;
    }
    if (k > 0) texto += ", ";
    const std::string descripcion = v != nullptr ? v->Descripcion : std::string();
    if (!etiqueta.empty()) {
      texto += etiqueta + ": " + descripcion;
    } else {
      texto += descripcion;
    }
    fecha = TextoFecha(FechaCaducidad);
  }
  if (!fecha.empty()) texto += " " + fecha;
  return texto;
}

// The same text without the labels, as in "M, Red", under the same rule for the date. A null value
// leaves its place empty but keeps its comma.
std::string TDesglose::GetTextoValores() const {
  std::string texto;
  std::string fecha;
  for (int32_t k = 0; k < Valores.Count(); ++k) {
    const TValorPropiedad* v = Valores[static_cast<size_t>(k)];
    if (k > 0) texto += ", ";
    if (v != nullptr) texto += v->Descripcion;
    fecha = TextoFecha(FechaCaducidad);
  }
  if (!fecha.empty()) texto += " " + fecha;
  return texto;
}

// Writes one DESG_PROP_VAL row per value, from the last to the first. The result is that of the
// last statement executed, not the sum, so it is 0 only when there was no value to insert or that
// statement touched no row.
int32_t TDesglose::InsertarValores(TIBSQL* sql) {
  int32_t filas = 0;
  for (int32_t k = Valores.Count() - 1; k >= 0; --k) {
    const TValorPropiedad* v = Valores[static_cast<size_t>(k)];
    if (v == nullptr) continue;
    ResetSQL(sql);
    sql->SQL().Add(
        "INSERT INTO DESG_PROP_VAL (propiedad_, valor_, desglose_, articulo_) VALUES "
        "(:propiedad_, :valor_, :desglose_, :articulo_)");
    sql->ParamByName("propiedad_").SetString(v->Propiedad != nullptr ? v->Propiedad->Codigo : std::string());
    sql->ParamByName("valor_").SetString(v->Valor);
    sql->ParamByName("desglose_").SetInteger(Codigo);
    sql->ParamByName("articulo_").SetString(CodigoArticulo(Articulo));
    filas = Ejecutar(sql);
  }
  return filas;
}

// Writes the level and both limits of each warehouse as a new row, which is right only for a
// variant that has none yet; Update goes through ActualizarStocks instead. The result is again
// that of the last statement.
int32_t TDesglose::InsertarStocks(TIBSQL* sql) {
  int32_t filas = 0;
  for (const TStock* s : Stocks) {
    if (s == nullptr) continue;
    ResetSQL(sql);
    sql->SQL().Add(
        "INSERT INTO DESG_ALMACEN (almacen_, desglose_, articulo_, stock, exmin, exmax) VALUES "
        "(:almacen_, :desglose_, :articulo_, :stock, :exmin, :exmax)");
    sql->ParamByName("almacen_").SetString(s->Almacen->Codigo);
    sql->ParamByName("desglose_").SetInteger(Codigo);
    sql->ParamByName("articulo_").SetString(CodigoArticulo(Articulo));
    sql->ParamByName("stock").SetDouble(s->Stock);
    sql->ParamByName("exmin").SetDouble(s->ExMin);
    sql->ParamByName("exmax").SetDouble(s->ExMax);
    filas = Ejecutar(sql);
  }
  return filas;
}

// Deletes the rows of the warehouses that are no longer in Stocks; the ones still listed are kept
// with their stored level.
int32_t TDesglose::EliminarStocks(TIBSQL* sql) {
  ResetSQL(sql);
  std::vector<std::string> almacenes;
  for (const TStock* s : Stocks) {
    if (s != nullptr) almacenes.push_back(s->Almacen->Codigo);
  }
  // An empty NOT IN list is not valid SQL, so having no warehouses needs its own statement, which
  // deletes all the rows of the variant. Calling this before the stocks are loaded would do the
  // same.
  if (almacenes.empty()) {
    sql->SQL().Add("DELETE FROM DESG_ALMACEN WHERE (articulo_ = :articulo_ AND desglose_=:desglose_)");
  } else {
    sql->SQL().Add("DELETE FROM DESG_ALMACEN WHERE (articulo_ = :articulo_ AND desglose_=:desglose_");
    // The last two parentheses close the NOT IN list and the condition opened in the line before.
    // The same prefix and the same vector must go to ParameterList and BindParameterList, so that
    // every name written gets its value.
    sql->SQL().Add("AND almacen_ NOT IN (" + ParameterList("A", almacenes.size()) + "))");
    BindParameterList(*sql, "A", almacenes);
  }
  sql->ParamByName("articulo_").SetString(CodigoArticulo(Articulo));
  sql->ParamByName("desglose_").SetInteger(Codigo);
  return Ejecutar(sql);
}

void TDesglose::ActualizarStocks(TIBSQL* sql) {
  EliminarStocks(sql);
  TIBQuery query(sql->Database(), sql->Transaction());
  for (TStock* s : Stocks) {
    if (s == nullptr) continue;
    // The check decides per warehouse: a row that survived the delete goes through
    // ModificarLimites, a missing one is inserted by Save. An insert for a warehouse already
    // stored would repeat its row.
    if (ExisteEnAlmacen(&query, s->Almacen.get())) {
      s->ModificarLimites(sql);
    } else {
      s->Save(sql);
    }
  }
}

int32_t TDesglose::GuardarCodigosBarras(TIBSQL* sql) {
  if (CodigosBarras.Empty()) return 0;
  int32_t filas = 0;
  TIBQuery query(sql->Database(), sql->Transaction());
  for (TCodigoBarras* cb : CodigosBarras) {
    if (cb == nullptr) continue;
    // Known as soon as any row holds the text, for this or another article.
    if (TCodigoBarras::CodigoRegistrado(&query, cb->Codigo)) continue;
    // The links are set just before saving, since a barcode added by hand may not have them yet,
    // and its row needs the variant and the article it belongs to.
    cb->Desglose = this;
    cb->Articulo = Articulo;
    filas = cb->Save(sql);
  }
  return filas;
}

// The counterpart of EliminarStocks for barcodes: rows whose code is not in the list are deleted,
// and an empty list deletes them all. Update guards the call with CodigosBarrasCargados for that
// reason.
int32_t TDesglose::EliminarCodigosBarras(TIBSQL* sql) {
  ResetSQL(sql);
  std::vector<std::string> codigos;
  for (const TCodigoBarras* cb : CodigosBarras) {
    if (cb != nullptr) codigos.push_back(cb->Codigo);
  }
  if (codigos.empty()) {
    sql->SQL().Add("DELETE FROM CODIGOBARRAS WHERE (articulo_ = :articulo_ AND desglose_=:desglose_)");
  } else {
    sql->SQL().Add("DELETE FROM CODIGOBARRAS WHERE (articulo_ = :articulo_ AND desglose_=:desglose_");
    sql->SQL().Add("AND codigo_ NOT IN (" + ParameterList("C", codigos.size()) + "))");
    BindParameterList(*sql, "C", codigos);
  }
  sql->ParamByName("articulo_").SetString(CodigoArticulo(Articulo));
  sql->ParamByName("desglose_").SetInteger(Codigo);
  return Ejecutar(sql);
}

int32_t TDesglose::ActualizarCodigosBarras(TIBSQL* sql) {
  // The delete spares the codes still listed, and the insert then skips them as already
  // registered, so only the differences are written: with A and B stored and B and C in the list,
  // A is deleted and C inserted.
  EliminarCodigosBarras(sql);
  return GuardarCodigosBarras(sql);
}

// Compares with a pointer and treats null as different. Margins, purchase factor, expiry date,
// stocks, barcodes and flags take no part, so two variants that differ only in those count as
// equal. Prices are compared exactly, without tolerance.
bool TDesglose::operator!=(const TDesglose* o) const {
  if (o == nullptr) return true;
  if (Codigo != o->Codigo) return true;
  if (Tarifa1 != o->Tarifa1 || Tarifa2 != o->Tarifa2 || Tarifa3 != o->Tarifa3) return true;
  if (Tarifa1s != o->Tarifa1s || Tarifa2s != o->Tarifa2s || Tarifa3s != o->Tarifa3s) return true;
  if (Factor != o->Factor) return true;
  if (Imagen != o->Imagen) return true;
  if (PrecioCoste != o->PrecioCoste) return true;
  if (PorTasa != o->PorTasa) return true;
  if (ImpTasa != o->ImpTasa) return true;
  if (Valores.Count() != o->Valores.Count()) return true;
  for (int32_t k = 0; k < Valores.Count(); ++k) {
    const TValorPropiedad* a = Valores[static_cast<size_t>(k)];
    const TValorPropiedad* b = o->Valores[static_cast<size_t>(k)];
    if (a == nullptr || b == nullptr) {
      // Two null entries at the same position are equal; one null against a value is a difference.
      if (a != b) return true;
      continue;
    }
    if (*a != *b) return true;
  }
  if (CosteBruto != o->CosteBruto) return true;
  if (DtoCompra != o->DtoCompra) return true;
  return false;
}

// ---- TConjuntoDesgloses ----

TConjuntoDesgloses::TConjuntoDesgloses() = default;

TConjuntoDesgloses::~TConjuntoDesgloses() { Limpiar(); }

// Makes deep copies of the variants with their values and property objects, so either set can be
// cleared without harming the other. A null source entry becomes a default variant to keep the
// positions. Generado ends as false, since Limpiar resets it and it is not copied.
TConjuntoDesgloses& TConjuntoDesgloses::operator=(const TConjuntoDesgloses& o) {
  if (this == &o) return *this;
  Limpiar();
  for (const TDesglose* origen : o.Desgloses) {
    auto* d = new TDesglose();
    Desgloses.Add(d);
    if (origen == nullptr) continue;
    *d = *origen;
    // The copied values come without property object: each gets its own,
    // like the one of the source's value.
    for (int32_t k = 0; k < d->Valores.Count() && k < origen->Valores.Count(); ++k) {
      const TValorPropiedad* vo = origen->Valores[static_cast<size_t>(k)];
      if (vo == nullptr || vo->Propiedad == nullptr) continue;
      auto* p = new TPropiedad();
      p->SetCodigo(vo->Propiedad->Codigo);
      p->SetNombre(vo->Propiedad->Nombre);
      p->SetDescripcion(vo->Propiedad->Descripcion);
      // Needed for SinValoresVariables to answer the same for the copy as for the source, as both
      // Save and RestarStock depend on it.
      p->SetValoresVariables(vo->Propiedad->ValoresVariables);
      d->Valores[static_cast<size_t>(k)]->Propiedad = p;
    }
  }
  Articulo = o.Articulo;
  return *this;
}

int32_t TConjuntoDesgloses::Limpiar() {
  Generado = false;
  return Desgloses.Clear();
}

// The variant takes the article the set has at this moment, so the set's Articulo should be
// assigned before variants are added; changing it later does not reach them.
void TConjuntoDesgloses::Anadir(TDesglose* desglose) {
  Desgloses.Add(desglose);
  if (desglose != nullptr) desglose->Articulo = Articulo;
}

TDesglose* TConjuntoDesgloses::GetDesglose(int32_t index) const {
  return Desgloses.At(index);
}

// Loads the stored variants in number order. With soloGuardados false it also adds the
// combinations of property values that have no row, under free numbers, and reads the barcodes. An
// article without properties leaves the set empty; a set without article is left as it was.
void TConjuntoDesgloses::Cargar(TIBQuery* query, bool soloGuardados, bool propiedadesLeidas) {
  if (Articulo == nullptr) return;
  Limpiar();
  if (Articulo->Propiedades->NumElementos() == 0) return;

  static const char* const kMargenes[] = {"MARGENT1",    "MARGENT2",    "MARGENT3",
                                          "MARGENT1S",   "MARGENT2S",   "MARGENT3S",
                                          "MARGENCOMT1", "MARGENCOMT2", "MARGENCOMT3",
                                          "MARGENCOMT1S", "MARGENCOMT2S", "MARGENCOMT3S"};
  std::string margenes;
  for (const char* m : kMargenes) {
    if (!margenes.empty()) margenes += ", ";
    // A margin that is NULL in the variant falls back to the article's. The alias keeps the plain
    // column name, which is the one LeerCampos asks for.
    margenes += std::string("COALESCE(D.") + m + ", A." + m + ") AS " + m;
  }
  const std::string cabecera =
      "D.DESGLOSE_, D.ARTICULO_, D.TARIFA1, D.TARIFA1S, D.TARIFA2, D.TARIFA2S, D.TARIFA3, "
      "D.TARIFA3S, D.FACTOR, D.FACTORCOMPRA, D.IMAGEN,";
  const std::string valores =
      "DPV.PROPIEDAD_, DPV.VALOR_, VP.VALOR, VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE,";
  const std::string costes =
      "D.PRECIOCOSTE, D.PORTASA, D.IMPTASA, D.DTO_COMPRA, D.COSTE_BRUTO, D.FECHACAD";
  const char* const kValores =
      "JOIN DESG_PROP_VAL DPV ON (D.DESGLOSE_=DPV.DESGLOSE_ AND D.ARTICULO_ = DPV.ARTICULO_)";
  const char* const kValorProp =
      "JOIN VALOR_PROP VP ON (VP.PROPIEDAD_ = DPV.PROPIEDAD_ AND VP.VALOR = DPV.VALOR_)";
  const char* const kArticulo = "JOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_";

  ResetSQL(query);
  auto& sql = query->SQL();
  // Both halves of the UNION need the same columns in the same order, which is why they share the
  // text blocks. The first half gives variants with warehouses, the second those without, with
  // typed NULLs in the four stock columns. The joins to the values are inner ones, so a variant
  // without any value row is not loaded.
  sql.Add("SELECT " + cabecera);
  sql.Add(margenes + ",");
  sql.Add(valores);
  sql.Add("DA.ALMACEN_, CAST(DA.STOCK AS DOUBLE PRECISION) AS STOCK, DA.EXMIN, DA.EXMAX,");
  sql.Add(costes);
  sql.Add("FROM DESGLOSE D");
  sql.Add(kValores);
  sql.Add(kValorProp);
  sql.Add("JOIN DESG_ALMACEN DA ON (D.DESGLOSE_=DA.DESGLOSE_ AND D.ARTICULO_ = DA.ARTICULO_)");
  sql.Add(kArticulo);
  sql.Add("WHERE D.ARTICULO_ = :articulo_");
  sql.Add("UNION");
  sql.Add("SELECT " + cabecera);
  sql.Add(margenes + ",");
  sql.Add(valores);
  sql.Add(
      "CAST(NULL AS VARCHAR(3)) AS ALMACEN_, CAST(NULL AS DOUBLE PRECISION) AS STOCK, "
      "CAST(NULL AS DOUBLE PRECISION) AS EXMIN, CAST(NULL AS DOUBLE PRECISION) AS EXMAX,");
  sql.Add(costes);
  sql.Add("FROM DESGLOSE D");
  sql.Add(kValores);
  sql.Add(kValorProp);
  sql.Add(kArticulo);
  sql.Add(
      "WHERE D.ARTICULO_ = :articulo_ AND D.DESGLOSE_ NOT IN (SELECT DG.DESGLOSE_ FROM DESGLOSE DG "
      "JOIN DESG_ALMACEN DAL ON (DG.DESGLOSE_=DAL.DESGLOSE_ AND DG.ARTICULO_ = DAL.ARTICULO_) "
      "WHERE DG.ARTICULO_=:articulo_)");
  // The sort goes by column position: 1 is the variant number, 30 is ALMACEN_ (11 header columns,
  // 12 margins and 6 value columns come before it) and 24 is PROPIEDAD_. LeerCampos depends on
  // this order, so a column added or removed before position 30 requires these numbers to change.
  sql.Add("ORDER BY 1 ASC, 30 ASC, 24;");
  query->ParamByName("articulo_").SetString(Articulo->Codigo);
  if (Abrir(query) > 0) query->First();

  const bool dinamicas = Articulo->TienePropiedadesDinamicas();
  while (!query->Eof()) {
    auto* d = new TDesglose();
    Desgloses.Add(d);
    d->Articulo = Articulo;
    // Advances the cursor past all the rows of this variant, which is what makes the loop end. The
    // article link is already set by then.
    d->LeerCampos(query);
    if (dinamicas) {
      // With dynamic properties the article's factors replace the ones just read from the
      // variant's row.
      d->SetFactor(Articulo->Factor);
      d->SetFactorCompra(Articulo->FactorCompra);
    }
  }
  query->Close();

  if (!soloGuardados) {
    // Complete the stored variants with the combinations not stored yet.
    for (TPropiedad* p : Articulo->Propiedades->Elementos) {
      if (p == nullptr) continue;
      if (propiedadesLeidas) {
        // The row is the one just read: its values alone, as the reload
        // would leave them.
        p->CargarValores(query, Articulo->Codigo);
        p->SetNuevo(0);
        p->SetModificado(0);
      } else {
        p->ConsultaPropiedad(query, Articulo->Codigo);
      }
    }
    TConjuntoDesgloses generados;
    generados.Articulo = Articulo;
    TConjuntoDesgloses guardados;
    // A copy taken before anything is inserted, so each generated combination is searched among
    // the stored variants only and not among those added in this loop.
    guardados = *this;
    if (generados.GenerarCombinaciones() > 0) {
      for (const TDesglose* g : generados.Desgloses) {
        if (g == nullptr || guardados.BuscarDesglose(g) != -1) continue;
        Articulo->SetModificado(1);
        auto* nuevo = new TDesglose();
        *nuevo = *g;
        // The first free number: the list stays sorted, so it goes where
        // the walk stops.
        int32_t numero = 1;
        // With 1, 2 and 4 stored, the walk stops at position 2 with number 3, and the new variant
        // goes in before 4. The next one walks over 1 to 4 and gets number 5 at the end.
        size_t posicion = 0;
        while (posicion < static_cast<size_t>(Desgloses.Count()) &&
               Desgloses[posicion]->Codigo == numero) {
          ++posicion;
          ++numero;
        }
        nuevo->SetCodigo(numero);
        for (int32_t k = 0; k < nuevo->Valores.Count() && k < g->Valores.Count(); ++k) {
          const TValorPropiedad* vg = g->Valores[static_cast<size_t>(k)];
          if (vg != nullptr && vg->Propiedad != nullptr) {
            // The assignment from the generated variant does not bring the property objects, so
            // each value gets its own copy here. Sharing the pointer would have it deleted twice,
            // because generados frees its own when it goes out of scope.
            nuevo->Valores[static_cast<size_t>(k)]->Propiedad = CopiaPropiedad(*vg->Propiedad);
          }
        }
        Desgloses.Insert(posicion, nuevo);
      }
    }
  }
  Ordenar();
  // Read last, when all the variants are in the list, because each barcode is handed to its
  // variant by number.
  if (!soloGuardados) CargarCodigosBarras(query);
}

void TConjuntoDesgloses::Ordenar() {
  std::vector<TDesglose*> items;
  while (!Desgloses.Empty()) items.push_back(Desgloses.Extract(0));
  // Sorting on a plain vector moves only the pointers: the same variant objects go back into the
  // list, so pointers to them held elsewhere stay good.
  std::stable_sort(items.begin(), items.end(), [](const TDesglose* a, const TDesglose* b) {
    return CompararDesgloses(a, b) < 0;
  });
  for (TDesglose* d : items) Desgloses.Add(d);
}

// Fills the barcodes of all the variants with one query. They are appended to what each variant
// holds, so the variants should come without barcodes, as right after Cargar. The result counts
// the rows of the outer join, including one for each variant that has no barcode.
int32_t TConjuntoDesgloses::CargarCodigosBarras(TIBQuery* query) {
  if (Articulo == nullptr) return 0;
  ResetSQL(query);
  query->SQL().Add("SELECT D.DESGLOSE_,D.ARTICULO_,CB.CODIGO_, CB.TIPO");
  query->SQL().Add(
      "FROM DESGLOSE D LEFT JOIN CODIGOBARRAS CB ON (D.DESGLOSE_=CB.DESGLOSE_ AND D.ARTICULO_ = "
      "CB.ARTICULO_)");
  query->SQL().Add("WHERE D.ARTICULO_ = :articulo_");
  query->SQL().Add("ORDER BY D.DESGLOSE_ ASC;");
  query->ParamByName("articulo_").SetString(Articulo->Codigo);
  // The flags go down before the read and up after it. If the query throws, they stay false, and
  // an Update of a variant with an empty list leaves its stored barcodes alone.
  for (TDesglose* d : Desgloses) d->CodigosBarrasCargados = false;
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    while (!query->Eof()) {
      const qv::db::TField& codigo = query->FieldByName("CODIGO_");
      // The variant is found by its number, wherever it stands in the list.
      const int32_t numero = query->FieldByName("DESGLOSE_").AsInteger();
      // A NULL code is the outer join's row for a variant without barcodes and creates nothing.
      const int32_t pos = codigo.IsNull() || numero < 1 ? -1 : BuscarCodigo(numero);
      if (pos >= 0) {
        TDesglose* d = Desgloses[static_cast<size_t>(pos)];
        auto* cb = new TCodigoBarras();
        d->CodigosBarras.Add(cb);
        cb->SetCodigo(codigo.AsString());
        cb->SetTipo(query->FieldByName("TIPO").AsString());
        cb->Desglose = d;
        cb->Articulo = d->Articulo;
      }
      query->Next();
    }
  }
  query->Close();
  for (TDesglose* d : Desgloses) d->CodigosBarrasCargados = true;
  return filas;
}

// Replaces the set with every combination of the article's property values, numbered from 1, and
// returns how many there are. The last property changes fastest. Nothing is read or written here,
// so the properties must already have their values loaded.
int32_t TConjuntoDesgloses::GenerarCombinaciones() {
  if (Articulo == nullptr || Articulo->SubFamilia == nullptr) return 0;
  Limpiar();
  TConjuntoPropiedades& propiedades = *Articulo->Propiedades;
  if (!propiedades.SinValoresVariables()) {
    // Variable values cannot be listed in advance: the set counts as generated but stays empty.
    Generado = true;
    return 0;
  }
  const int32_t numPropiedades = propiedades.NumElementos();
  std::vector<int64_t> numValores;
  int64_t total = numPropiedades > 0 ? 1 : 0;
  for (int32_t k = 0; k < numPropiedades; ++k) {
    const TPropiedad* p = propiedades.GetPropiedad(k);
    const int64_t n = p != nullptr ? p->Valores.Count() : 0;
    numValores.push_back(n);
    total *= n;
    // A property without values makes the product 0, so there are no combinations. The count stops
    // here and leaves numValores shorter than the list of properties, which is why the block sizes
    // are only worked out for a total above 0.
    if (total == 0) break;
  }
  // Block sizes: how many consecutive variants share property k's value.
  std::vector<int64_t> bloque(static_cast<size_t>(numPropiedades), 1);
  if (total > 0) {
    for (int32_t k = numPropiedades - 2; k >= 0; --k) {
      bloque[static_cast<size_t>(k)] =
          bloque[static_cast<size_t>(k) + 1] * numValores[static_cast<size_t>(k) + 1];
    }
  }
  for (int64_t v = 1; v <= total; ++v) {
    auto* d = new TDesglose();
    Desgloses.Add(d);
    d->SetCodigo(static_cast<int32_t>(v));
    d->Generado = true;
    d->SetNuevo(1);
    d->Articulo = Articulo;
    d->SetFactor(Articulo->Factor);
    d->SetFactorCompra(Articulo->FactorCompra);
    for (int32_t k = 0; k < numPropiedades; ++k) {
      const TPropiedad* p = propiedades.GetPropiedad(k);
      // With 3 sizes and 2 colours the blocks are 2 and 1 and the total is 6. Variant 4 takes size
      // (3 / 2) % 3 = 1 and colour (3 / 1) % 2 = 1, the second of each; variant 5 takes the third
      // size and the first colour.
      const size_t indice = static_cast<size_t>(((v - 1) / bloque[static_cast<size_t>(k)]) %
                                                numValores[static_cast<size_t>(k)]);
      auto* valor = new TValorPropiedad();
      d->Valores.Add(valor);
      const TValorPropiedad* origen = p->Valores[indice];
      if (origen != nullptr) *valor = *origen;
      // Set after the value has been copied, and as a new object for each variant, because
      // LimpiarValores deletes the property of each value.
      valor->Propiedad = CopiaPropiedad(*p);
      valor->Desglose = d;
    }
  }
  Generado = true;
  return static_cast<int32_t>(total);
}

// Finds the position of a variant with the same values and property codes, compared pair by pair
// in list order; number, prices and stock do not matter. The same values in another order do not
// match.
int32_t TConjuntoDesgloses::BuscarDesglose(const TDesglose* desglose) const {
  if (desglose == nullptr) return -1;
  const int32_t n = desglose->Valores.Count();
  for (int32_t i = 0; i < Desgloses.Count(); ++i) {
    const TDesglose* d = Desgloses[static_cast<size_t>(i)];
    if (d == nullptr) continue;
    // The variants of a set are expected to have the same number of values, so the first one with
    // another count ends the whole search, not just its own comparison.
    if (d->Valores.Count() != n) return -1;
    // Variants without values never match each other, so the result is -1 for them.
    if (n == 0) continue;
    bool iguales = true;
    for (int32_t k = 0; k < n && iguales; ++k) {
      const TValorPropiedad* a = d->Valores[static_cast<size_t>(k)];
      const TValorPropiedad* b = desglose->Valores[static_cast<size_t>(k)];
      if (a == nullptr || b == nullptr || *a != *b) {
        iguales = false;
        continue;
      }
      // Codes are trimmed because a fixed-width column can return them padded with blanks, while a
      // code from elsewhere may come without them.
      const std::string pa = a->Propiedad != nullptr ? qv::Trim(a->Propiedad->Codigo) : "";
      const std::string pb = b->Propiedad != nullptr ? qv::Trim(b->Propiedad->Codigo) : "";
      if (pa != pb) iguales = false;
    }
    if (iguales) return i;
  }
  return -1;
}

int32_t TConjuntoDesgloses::BuscarCodigo(int32_t codigo) const {
  for (int32_t i = 0; i < Desgloses.Count(); ++i) {
    const TDesglose* d = Desgloses[static_cast<size_t>(i)];
    if (d != nullptr && d->Codigo == codigo) return i;
  }
  return -1;
}

// Saves every variant whatever its flags, and only once the article itself is no longer new,
// because the variant rows carry its code. Returns the DESGLOSE rows inserted.
int32_t TConjuntoDesgloses::Insertar(TIBSQL* sql) {
  if (Articulo == nullptr || Articulo->Nuevo != 0) return 0;
  int32_t filas = 0;
  for (TDesglose* d : Desgloses) {
    if (d != nullptr) filas += d->Save(sql);
  }
  return filas;
}

int32_t TConjuntoDesgloses::Guardar(TIBSQL* sql) {
  if (Articulo == nullptr) return 0;
  int32_t filas = 0;
  for (TDesglose* d : Desgloses) {
    if (d == nullptr) continue;
    // Only modified variants are written: new ones are inserted, the others updated. A combination
    // that was generated but has Modificado at 0 is passed over, so it is not stored just because
    // it was listed.
    if (d->Nuevo != 0 && d->Modificado != 0) {
      filas += d->Save(sql);
    } else if (d->Modificado != 0) {
      filas += d->Update(sql);
    }
  }
  return filas;
}

TDesglose* TConjuntoDesgloses::GetPrimerSeleccionado() const {
  for (TDesglose* d : Desgloses) {
    if (d != nullptr && d->Seleccionado) return d;
  }
  return nullptr;
}

int32_t TConjuntoDesgloses::GetCodigoSeleccionado() const {
  const TDesglose* d = GetPrimerSeleccionado();
  return d != nullptr ? d->Codigo : 0;
}

// Leaves at most the variants with this number selected and drops any other selection; a number
// that is not in the list deselects all. The selected quantities are not touched.
void TConjuntoDesgloses::Seleccionar(int32_t codigo) {
  for (TDesglose* d : Desgloses) {
    if (d != nullptr) d->Seleccionado = d->Codigo == codigo;
  }
}

void TConjuntoDesgloses::Deseleccionar(bool tambienCantidades) {
  for (TDesglose* d : Desgloses) {
    if (d == nullptr) continue;
    d->Seleccionado = false;
    if (tambienCantidades) d->CantidadSeleccionada = 0;
  }
}

double TConjuntoDesgloses::GetCantidadSeleccionada() const {
  double total = 0;
  for (const TDesglose* d : Desgloses) {
    if (d != nullptr && d->Seleccionado) total += d->CantidadSeleccionada;
  }
  return total;
}

// Spreads a quantity over the variants with stock in one warehouse, ordered by expiry date or,
// without one, by the date of entry. It marks them as selected and returns what it could assign,
// which is less than asked when stock runs short. The variants must already be loaded, and those
// it does not reach keep their earlier selection.
double TConjuntoDesgloses::AsignarCantidadStock(TIBQuery* query, const TAlmacen* almacen,
                                               double cantidad, int16_t orden,
                                               const TObjectList<TLineaVenta>* lineas) {
  // Written as a negated comparison so that a quantity that is not a number is also turned away,
  // along with zero and negatives.
  if (Articulo == nullptr || almacen == nullptr || almacen->Codigo.empty() || !(cantidad > 0)) {
    return 0;
  }
  ResetSQL(query);
  // The rounding removes floating-point remains: a stock of 0.000000000001 passes the filter above
  // 0 but reads as 0 here, and the variant is skipped.
  query->SQL().Add(
      "SELECT DA.DESGLOSE_, CAST(ROUND(DA.STOCK, 10) AS DOUBLE PRECISION) AS STOCK, "
      "DA.DESGFECHAALTA, D.FECHACAD");
  query->SQL().Add("FROM DESG_ALMACEN DA");
  query->SQL().Add("JOIN DESGLOSE D ON (D.DESGLOSE_ = DA.DESGLOSE_ AND D.ARTICULO_ = DA.ARTICULO_)");
  query->SQL().Add("WHERE DA.ARTICULO_ = :articulo_ AND DA.ALMACEN_ = :almacen_ AND DA.STOCK > 0");
  query->SQL().Add(
      "AND EXISTS (SELECT 1 FROM DESG_PROP_VAL DPV JOIN VALOR_PROP VP ON (VP.PROPIEDAD_ = "
      "DPV.PROPIEDAD_ AND VP.VALOR = DPV.VALOR_) WHERE DPV.ARTICULO_ = DA.ARTICULO_ AND "
      "DPV.DESGLOSE_ = DA.DESGLOSE_)");
  std::string orderBy = "ORDER BY COALESCE(D.FECHACAD, CAST(DA.DESGFECHAALTA AS DATE))";
  // 1 sorts the earliest date first and 2 the latest; any other value leaves the direction out,
  // which SQL takes as ascending.
  if (orden == 1) {
    orderBy += " ASC";
  } else if (orden == 2) {
    orderBy += " DESC";
  }
  query->SQL().Add(orderBy);
  query->ParamByName("articulo_").SetString(Articulo->Codigo);
  query->ParamByName("almacen_").SetString(almacen->Codigo);
  if (Abrir(query) > 0) query->First();

  const std::string articulo = qv::Trim(Articulo->Codigo);
  double restante = cantidad;
  double asignado = 0;
  while (!query->Eof() && restante > 0) {
    const int32_t numero = query->FieldByName("DESGLOSE_").AsInteger();
    const int32_t pos = BuscarCodigo(numero);
    if (pos >= 0) {
      TDesglose* d = Desgloses[static_cast<size_t>(pos)];
      double disponible = query->FieldByName("STOCK").AsFloat();
      if (lineas != nullptr) {
        // Lines already in the document take stock of their batch.
        for (const TLineaVenta* l : *lineas) {
          if (l == nullptr || l->Articulo == nullptr) continue;
          if (qv::Trim(l->Articulo->Codigo) != articulo) continue;
          const TDesglose* s = l->Articulo->Desgloses->GetPrimerSeleccionado();
          // With 6 in stock and a document line that already takes 5 of this variant, only 1
          // remains. The line counts when its article code matches and its first selected variant
          // has this number.
          if (s != nullptr && s->Codigo == numero) disponible -= l->CANTIDAD;
        }
      }
      if (disponible > 0) {
        d->Seleccionado = true;
        d->CantidadSeleccionada = std::min(restante, disponible);
        // Subtracts all that is available rather than what was taken, so a negative rest just ends
        // the loop. For 10 units over stocks of 6 and 9, the first gives 6 and leaves 4, the
        // second gives 4 and leaves -5; the result is 10.
        restante -= disponible;
        asignado += d->CantidadSeleccionada;
      }
    }
    query->Next();
  }
  query->Close();
  return asignado;
}

// Orders by number, with null counted as 0 and so ahead of the numbers from 1 on; Ordenar uses it
// for its sort.
int32_t TConjuntoDesgloses::CompararDesgloses(const TDesglose* a, const TDesglose* b) {
  const int32_t ca = a != nullptr ? a->Codigo : 0;
  const int32_t cb = b != nullptr ? b->Codigo : 0;
  if (ca < cb) return -1;
  if (ca > cb) return 1;
  return 0;
}

}  // namespace qv::business
