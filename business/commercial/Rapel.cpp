/*
 * Keeps a customer's rebate, works out what it has earned from stored sales, and saves it with its
 * tranches. TRapel holds the customer, an optional article, family or subfamily that narrows the
 * sales, and an ordered list of TRapelTramo. CalcularImporteGenerado sums the matching lines of
 * three tables, picks a rate for the total with CuantiaTramo and writes amount and total back to
 * RAPEL. ImporteLinea applies the rate of that total to one sale line, so it needs a rebate
 * already calculated or loaded. Update replaces the tranche rows, numbered again by their place in
 * the list.
 */
#include "business/commercial/Rapel.h"

#include <cmath>
#include <exception>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/ArticuloPropio.h"
#include "business/customers/Cliente.h"
#include "business/framework/Sentencia.h"
#include "business/lines/LineaVenta.h"
#include "business/commercial/Carga.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

// ---- TRapelTramo ----

TRapelTramo::TRapelTramo() = default;
TRapelTramo::~TRapelTramo() = default;

void TRapelTramo::Limpiar() {
  Rapel = 0;
  Tramo = 0;
  UdsInicial = 0;
  UdsFinal = 0;
  Cuantia = 0;
}

// Fields are read in order, so a failure keeps the earlier ones: without uds_final, Rapel, Tramo
// and UdsInicial are new while UdsFinal and Cuantia hold their previous values. The caller is not
// told.
void TRapelTramo::LeerCampos(TDataSet* dataset) {
  try {
    Rapel = dataset->FieldByName("rapel_").AsInteger();
    Tramo = dataset->FieldByName("tramo_").AsInteger();
    UdsInicial = dataset->FieldByName("uds_inicial").AsInteger();
    UdsFinal = dataset->FieldByName("uds_final").AsInteger();
    Cuantia = dataset->FieldByName("cuantia").AsFloat();
  } catch (const std::exception&) {
    // A row without some of the columns keeps what was read up to there.
  }
}

int32_t TRapelTramo::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO RAPEL_TRAMO (rapel_, tramo_, uds_inicial, uds_final, cuantia) ");
  sql->SQL().Add("VALUES (:rapel_, :tramo_, :uds_inicial, :uds_final, :cuantia)");
  sql->ParamByName("rapel_").SetInteger(Rapel);
  sql->ParamByName("tramo_").SetInteger(Tramo);
  // The limits are stored as whole numbers, cut toward zero: 99.9 is saved as 99. They must fit in
  // 32 bits.
  sql->ParamByName("uds_inicial").SetInteger(static_cast<int32_t>(std::trunc(UdsInicial)));
  sql->ParamByName("uds_final").SetInteger(static_cast<int32_t>(std::trunc(UdsFinal)));
  sql->ParamByName("cuantia").SetDouble(Cuantia);
  return Ejecutar(sql);
}

// Rapel and Tramo together are the key and must both be set beforehand.
int32_t TRapelTramo::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA ");
  query->SQL().Add("FROM RAPEL_TRAMO ");
  query->SQL().Add("WHERE RAPEL_ = :RAPEL_ AND TRAMO_ = :TRAMO_ ");
  query->SQL().Add("ORDER BY TRAMO_");
  query->ParamByName("RAPEL_").SetString(std::to_string(Rapel));
  query->ParamByName("TRAMO_").SetString(std::to_string(Tramo));
  return CargarPrimeraFila(*this, query);
}

// Removes this one tranche and leaves the others' numbers alone; a gap in them closes at the
// rebate's next Update, which numbers the list from 1.
int32_t TRapelTramo::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM RAPEL_TRAMO WHERE rapel_ = :rapel_ AND tramo_ = :tramo_");
  sql->ParamByName("rapel_").SetInteger(Rapel);
  sql->ParamByName("tramo_").SetInteger(Tramo);
  return Ejecutar(sql);
}

// ---- TRapel ----

TRapel::TRapel() {
  Tabla = "RAPEL";
  CamposClave = "RAPEL_";
  ClaveNumerica = 1;
}

TRapel::~TRapel() { LiberarTramos(); }

void TRapel::Limpiar() {
  Codigo = 0;
  Nombre.clear();
  Periodicidad.clear();
  // The two dates are wide enough to take in any ordinary sale, so a new rebate is in practice not
  // limited by date.
  FechaIni = qv::EncodeDate(1899, 1, 1);
  FechaFin = qv::EncodeDate(2999, 1, 1);
  Cliente.reset();
  Articulo.reset();
  QuitarSubfamilia();
  Familia.reset();
  TipoRapel = 0;
  ImporteGenerado = 0;
  ImportePagado = 0;
  CantidadVendida = 0;
  LiberarTramos();
  // A new rebate starts with one tranche numbered 1 with limits 0 and 0. As a final limit of 0
  // means no upper limit, it covers any total above 0, with a rate of 0 until one is given.
  auto* tramo = new TRapelTramo();
  Tramos.Add(tramo);
  tramo->Limpiar();
  tramo->SetTramo(1);
  FijarEstados(*this, 1, 0, 0);
}

void TRapel::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("rapel_").AsInteger();
  // The customer is created for every row, while the article, subfamily and family below exist
  // only when their column is not NULL. Filtro and EnlazarRapel read a null pointer as the rebate
  // not being tied to that object.
  Cliente = std::make_unique<TCliente>();
  Cliente->SetCliente(dataset->FieldByName("cliente_").AsInteger());
  Nombre = dataset->FieldByName("nombre").AsString();
  FechaIni = dataset->FieldByName("fechaini").AsDateTime();
  FechaFin = dataset->FieldByName("fechafin").AsDateTime();
  Periodicidad = dataset->FieldByName("periodicidad").AsString();

  // Dropped before the test, so that reading a second row into the same object does not keep the
  // previous row's article.
  Articulo.reset();
  if (const auto& f = dataset->FieldByName("articulo_"); !f.IsNull()) {
    Articulo = std::make_unique<TArticuloPropio>(TArticuloPropio::TFamiliaSubfamilia::Propia);
    Articulo->Articulo()->SetCodigo(f.AsString());
  }
  QuitarSubfamilia();
  if (const auto& f = dataset->FieldByName("subfamilia_"); !f.IsNull()) {
    // The subfamily gets a family object of its own, apart from Familia. Filtro prefers Familia to
    // Subfamilia, so putting it in Familia would make a subfamily rebate filter by family.
    familiaSubfamilia_ = std::make_unique<TFamilia>();
    Subfamilia = std::make_unique<TSubFamilia>();
    Subfamilia->Familia = familiaSubfamilia_.get();
    Subfamilia->SetCodigo(f.AsString());
  }
  Familia.reset();
  if (const auto& f = dataset->FieldByName("familia_"); !f.IsNull()) {
    Familia = std::make_unique<TFamilia>();
    Familia->SetCodigo(f.AsString());
  }

  TipoRapel = dataset->FieldByName("tipo_rapel").AsInteger();
  ImporteGenerado = dataset->FieldByName("importe_generado").AsFloat();
  ImportePagado = dataset->FieldByName("importe_pagado").AsFloat();
  CantidadVendida = dataset->FieldByName("cantidad_vendida").AsFloat();
  ReferenciaPago = dataset->FieldByName("referencia_pago").AsString();
  Cerrado = LeerSN(dataset->FieldByName("cerrado"));
  FijarEstados(*this, 0, 0, 1);
}

Variant TRapel::GetClave() { return Variant(Codigo); }
void TRapel::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TRapel::GetDescripcion() { return Nombre; }
std::string TRapel::GetImagen() { return std::string(); }

void TRapel::LiberarTramos() { Tramos.Clear(); }

// Two steps: the member is a wrapper that holds the article, and the result is null when the
// rebate has no wrapper. The rebate keeps ownership.
TArticulo* TRapel::GetArticulo() const { return Articulo ? Articulo->Articulo() : nullptr; }

// Takes the code as an argument, so the tranches of another rebate can be loaded here;
// InsertarTramos later stamps them with this one's Codigo.
int32_t TRapel::CargarTramos(TIBQuery* query, int32_t codigo) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA");
  query->SQL().Add("FROM RAPEL_TRAMO");
  query->SQL().Add("WHERE RAPEL_ = :RAPEL_");
  query->SQL().Add("ORDER BY TRAMO_ ASC");
  query->ParamByName("RAPEL_").SetInteger(codigo);
  const int32_t filas = Abrir(query);
  // With no rows the current list stays, for example the default tranche that Limpiar adds.
  if (filas > 0) {
    LiberarTramos();
    query->First();
    while (!query->Eof()) {
      auto* t = new TRapelTramo();
      // Added before its fields are read, so a read that throws does not leave it held by the
      // local pointer alone.
      Tramos.Add(t);
      t->SetRapel(codigo);
      t->SetTramo(query->FieldByName("TRAMO_").AsInteger());
      t->SetUdsInicial(query->FieldByName("UDS_INICIAL").AsInteger());
      t->SetUdsFinal(query->FieldByName("UDS_FINAL").AsInteger());
      t->SetCuantia(query->FieldByName("CUANTIA").AsFloat());
      query->Next();
    }
  }
  query->Close();
  return filas;
}

// Numbers follow the list, whatever they were: tranches 1, 2 and 5 become 1, 2 and 3, in memory as
// well as in the table. CargarTramos orders by that number, so the list comes back in the same
// order, which matters because CuantiaTramo takes the first match.
int32_t TRapel::InsertarTramos(TIBSQL* sql) {
  int32_t numero = 0;
  for (TRapelTramo* t : Tramos) {
    t->SetTramo(++numero);
    t->SetRapel(Codigo);
    t->Save(sql);
  }
  return numero;
}

// Deletes by rebate, so rows of tranches no longer in the list go too. The list in memory is not
// touched, which lets Update insert it again afterwards. It also sets every flag to 0, so a caller
// wanting other flags must set them after this call.
int32_t TRapel::EliminarTramos(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM RAPEL_TRAMO WHERE RAPEL_=:RAPEL_");
  sql->ParamByName("RAPEL_").SetInteger(Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

// The initial limit is excluded and the final one included; a final limit of 0 has no end. With
// tranches 0 to 100 at 0.5 and 100 to 0 at 0.8, a total of 100 gives 0.5 and 101 gives 0.8. A
// total of 0, or one that falls in no tranche, gives 0. Where tranches overlap, the first in the
// list wins.
double TRapel::CuantiaTramo(double total) const {
  for (const TRapelTramo* t : Tramos) {
    if (t->UdsInicial < total && (t->UdsFinal >= total || t->UdsFinal == 0)) return t->Cuantia;
  }
  return 0;
}

namespace {

// The filter of the sales query on one source's lines (alias LS, LV or LF):
// the article, else the family, else the subfamily, else none.
struct FiltroRapel {
  const char* columna = nullptr;  // ARTICULO_, FAMILIA_ or SUBFAMILIA_
  std::string codigo;
};

// One condition at most: a rebate with both an article and a family is filtered by the article
// alone. The code is copied, so the filter does not depend on the rebate's objects afterwards.
FiltroRapel Filtro(const TRapel& r) {
  if (TArticulo* a = r.GetArticulo()) return {"ARTICULO_", a->Codigo};
  if (r.Familia) return {"FAMILIA_", r.Familia->Codigo};
  if (r.Subfamilia) return {"SUBFAMILIA_", r.Subfamilia->Codigo};
  return {};
}

// For an article filter and alias LS it gives "AND (LS.ARTICULO_ = :ARTICULO_) ". The parameter
// takes the column's name without the alias, so the three parts of the query share it. Without a
// filter the text is empty and all the customer's lines count.
std::string LineaFiltro(const FiltroRapel& f, const char* alias) {
  if (f.columna == nullptr) return std::string();
  return std::string("AND (") + alias + "." + f.columna + " = :" + f.columna + ") ";
}

}  // namespace

// The amounts passed in are ignored: the totals are always summed again from the stored lines, so
// repeating the call does not add a sale twice, and a line not yet stored does not count.
void TRapel::CalcularImporteGenerado(TIBQuery* query, double /*cantidad*/, double /*litros*/,
                                     double /*base*/, double /*bruto*/) {
  if (!Cliente) throw qv::Exception("El rapel " + std::to_string(Codigo) + " no tiene cliente");
  const FiltroRapel filtro = Filtro(*this);
  // The rebate's row is taken first: a document of the same customer stored
  // at once by another transaction holds it until that one ends, and the
  // sums below then count that document's lines too.
  {
    qv::db::TIBSQL bloqueo(query->Database(), query->Transaction());
    // Setting the column to itself leaves the amount unchanged; the write is what makes Firebird
    // hold the row for this transaction.
    bloqueo.SQL().Add("UPDATE RAPEL SET CANTIDAD_VENDIDA=CANTIDAD_VENDIDA WHERE RAPEL_=:RAPEL_");
    bloqueo.ParamByName("RAPEL_").SetInteger(Codigo);
    EjecutarEsperandoBloqueo(&bloqueo);
  }
  query->Close();
  query->SQL().Clear();
  auto& q = query->SQL();
  // The outer sum skips NULL, so a source without lines, whose own sums are NULL, does not spoil
  // the totals of the other two.
  q.Add("SELECT SUM(CANTIDAD) AS CANTIDAD, SUM(LITROS) AS LITROS, SUM(NETO) AS NETO, "
        "SUM(BRUTO) AS BRUTO ");
  q.Add("FROM ( ");
  q.Add("SELECT SUM(LS.CANTIDAD) AS CANTIDAD, SUM(LS.CANTIDAD*A.LITROS) AS LITROS, "
        "SUM(LS.BASE) AS NETO, SUM(LS.BASE)+SUM(LS.IMPORTEIVA) AS BRUTO ");
  q.Add("FROM LINEASALIDA LS ");
  q.Add("LEFT JOIN SALIDAALMACEN SA ON SA.TIPO_=LS.TIPO_ AND SA.SERIE_=LS.SERIE_ AND "
        "SA.NUMEROSALIDA_=LS.NUMERO_ ");
  q.Add("LEFT JOIN CLIENTE C ON C.CLIENTE_ = SA.CLIENTE_ ");
  q.Add("LEFT JOIN ARTICULO A ON A.ARTICULO_ = LS.ARTICULO_ ");
  // The conditions on SA and C drop lines whose document or customer was not matched, despite the
  // LEFT JOIN. The article has no such condition: a line whose article is missing still adds its
  // quantity and amounts, but no litres.
  q.Add("WHERE (SA.TIPO_=10 AND SA.STOCK = 'S') AND (:FECHAINICIAL <= SA.FECHA AND SA.FECHA <= "
        ":FECHAFINAL) ");
  q.Add("AND (C.CLIENTE_ = :CLIENTE_) ");
  q.Add(LineaFiltro(filtro, "LS"));
  // ALL is needed because each source gives one row of sums: with plain UNION, two sources that
  // happened to have identical sums would be merged and counted once.
  q.Add("UNION ALL ");
  // The amount added to BASE is called CUANTIAIVA here and in LINEAFACTURA, but IMPORTEIVA in
  // LINEASALIDA.
  q.Add("SELECT SUM(LV.CANTIDAD) AS CANTIDAD, SUM(LV.CANTIDAD*A.LITROS) AS LITROS, "
        "SUM(LV.BASE) AS NETO, SUM(LV.BASE)+SUM(LV.CUANTIAIVA) AS BRUTO ");
  q.Add("FROM LINEAVENTA LV ");
  q.Add("LEFT JOIN TICKET TI ON TI.TICKET_=LV.TICKET_ AND TI.SERIE_=LV.SERIE_ AND "
        "TI.CAJA_=LV.CAJA_ ");
  q.Add("LEFT JOIN CLIENTE C ON C.CLIENTE_ = TI.CLIENTE_ ");
  q.Add("LEFT JOIN ARTICULO A ON A.ARTICULO_ = LV.ARTICULO_ ");
  q.Add("WHERE (:FECHAINICIAL <= TI.FECHA_APERTURA AND TI.FECHA_APERTURA <= :FECHAFINAL) ");
  q.Add("AND (C.CLIENTE_ = :CLIENTE_) ");
  q.Add(LineaFiltro(filtro, "LV"));
  q.Add("UNION ALL ");
  q.Add("SELECT SUM(LF.CANTIDAD) AS CANTIDAD, SUM(LF.CANTIDAD*A.LITROS) AS LITROS, "
        "SUM(LF.BASE) AS NETO, SUM(LF.BASE)+SUM(LF.CUANTIAIVA) AS BRUTO ");
  q.Add("FROM LINEAFACTURA LF ");
  q.Add("LEFT JOIN FACTURA F ON F.FACTURA_=LF.FACTURA_ AND F.SERIE_=LF.SERIE_ ");
  q.Add("LEFT JOIN ARTICULO A ON A.ARTICULO_ = LF.ARTICULO_ ");
  q.Add("WHERE (:FECHAINICIAL <= F.FECHA_APERTURA AND F.FECHA_APERTURA <= :FECHAFINAL) ");
  q.Add("AND (F.CLIENTE_ = :CLIENTE_) ");
  q.Add(LineaFiltro(filtro, "LF"));
  q.Add(") ");
  query->ParamByName("FECHAINICIAL").SetDate(FechaIni);
  query->ParamByName("FECHAFINAL").SetDate(FechaFin);
  query->ParamByName("CLIENTE_").SetInteger(Cliente->CLIENTE_);
  // Bound only when LineaFiltro put the parameter in the text; without a filter the query has no
  // such name.
  if (filtro.columna != nullptr) query->ParamByName(filtro.columna).SetString(filtro.codigo);
  double cantidad = 0, litros = 0, neto = 0, bruto = 0;
  if (Abrir(query) > 0) {
    query->First();
    cantidad = query->FieldByName("CANTIDAD").AsFloat();
    litros = query->FieldByName("LITROS").AsFloat();
    neto = query->FieldByName("NETO").AsFloat();
    bruto = query->FieldByName("BRUTO").AsFloat();
  }
  query->Close();

  double importe = 0;
  // The rate applies to the whole total, not just to the part inside the tranche. For units and
  // litres it is an amount for each one: 120 units at 0.5 earn 60. For net and gross it is a
  // percentage: 2000 at 3 also earns 60. CantidadVendida takes the measure of the type, be it
  // units, litres or money, and ImporteLinea counts on that. Any other type earns 0 and leaves
  // CantidadVendida as it was.
  switch (TipoRapel) {
    case kTipoUnidades:
      importe = cantidad * CuantiaTramo(cantidad);
      CantidadVendida = cantidad;
      break;
    case kTipoLitros:
      importe = litros * CuantiaTramo(litros);
      CantidadVendida = litros;
      break;
    case kTipoNeto:
      importe = CuantiaTramo(neto) / 100 * neto;
      CantidadVendida = neto;
      break;
    case kTipoBruto:
      importe = CuantiaTramo(bruto) / 100 * bruto;
      CantidadVendida = bruto;
      break;
    default:
      break;
  }
  SetImporteGenerado(importe);

  // Uses the query's transaction, so the row taken above, the sums and this result belong
  // together. Only the two calculated columns are written; other changes in the object wait for
  // Update.
  qv::db::TIBSQL sql(query->Database(), query->Transaction());
  sql.SQL().Add("UPDATE RAPEL SET IMPORTE_GENERADO=:IMPORTE_GENERADO, "
                "CANTIDAD_VENDIDA=:CANTIDAD_VENDIDA WHERE RAPEL_=:RAPEL_");
  sql.ParamByName("IMPORTE_GENERADO").SetDouble(ImporteGenerado);
  sql.ParamByName("CANTIDAD_VENDIDA").SetDouble(CantidadVendida);
  sql.ParamByName("RAPEL_").SetInteger(Codigo);
  Ejecutar(&sql);
}

// The tranche is chosen by the rebate's accumulated CantidadVendida, not by the size of the line.
// With 120 units sold and a rate of 0.5 for that total, a line of 3 units gives 1.5. A line
// without an article counts as 0 litres.
double TRapel::ImporteLinea(const TLineaVenta& linea) const {
  const double cuantia = CuantiaTramo(CantidadVendida);
  switch (TipoRapel) {
    case kTipoUnidades:
      return cuantia * linea.CANTIDAD;
    case kTipoLitros:
      return cuantia * linea.CANTIDAD * (linea.Articulo ? linea.Articulo->Litros : 0);
    case kTipoNeto:
      return cuantia / 100 * linea.BASE;
    case kTipoBruto:
      return cuantia / 100 * (linea.BASE + linea.IMPORTEIVA);
    default:
      return 0;
  }
}

namespace {

// Serves both Save and Update, so each of these parameters must appear in both statements. The
// INSERT writes the names in lower case and the UPDATE in upper case, so the lookup has to ignore
// case.
void EnlazarRapel(TIBSQL* sql, const TRapel& r) {
  sql->ParamByName("rapel_").SetInteger(r.Codigo);
  sql->ParamByName("nombre").SetString(r.Nombre);
  if (r.Cliente) sql->ParamByName("cliente_").SetInteger(r.Cliente->CLIENTE_);
  else sql->ParamByName("cliente_").SetNull();
  sql->ParamByName("fechaini").SetDate(r.FechaIni);
  sql->ParamByName("fechafin").SetDate(r.FechaFin);
  sql->ParamByName("periodicidad").SetString(r.Periodicidad);
  // An object the rebate lacks travels as NULL; one it has, with its code.
  const auto codigo = [sql](const char* nombre, const std::string* v) {
    if (v != nullptr) sql->ParamByName(nombre).SetString(*v);
    else sql->ParamByName(nombre).SetNull();
  };
  codigo("articulo_", r.GetArticulo() ? &r.GetArticulo()->Codigo : nullptr);
  codigo("subfamilia_", r.Subfamilia ? &r.Subfamilia->Codigo : nullptr);
  codigo("familia_", r.Familia ? &r.Familia->Codigo : nullptr);
  sql->ParamByName("tipo_rapel").SetString(std::to_string(r.TipoRapel));
  sql->ParamByName("importe_generado").SetDouble(r.ImporteGenerado);
  sql->ParamByName("importe_pagado").SetDouble(r.ImportePagado);
  sql->ParamByName("referencia_pago").SetString(r.ReferenciaPago);
  sql->ParamByName("cantidad_vendida").SetDouble(r.CantidadVendida);
  sql->ParamByName("cerrado").SetString(EscribirSN(r.Cerrado));
}

}  // namespace

int32_t TRapel::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, PERIODICIDAD, "
      "ARTICULO_, SUBFAMILIA_, FAMILIA_, TIPO_RAPEL, IMPORTE_GENERADO, IMPORTE_PAGADO, "
      "REFERENCIA_PAGO, CANTIDAD_VENDIDA, CERRADO) ");
  sql->SQL().Add(
      "VALUES (:rapel_, :nombre, :cliente_, :fechaini, :fechafin, :periodicidad, :articulo_, "
      ":subfamilia_, :familia_, :tipo_rapel, :importe_generado, :importe_pagado, "
      ":referencia_pago, :cantidad_vendida, :cerrado) ");
  EnlazarRapel(sql, *this);
  const int32_t filas = Ejecutar(sql);
  // The rebate's row goes in before its tranches, and Eliminar takes them out the other way round,
  // so no tranche row is left without its rebate.
  InsertarTramos(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TRapel::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, PERIODICIDAD, ARTICULO_, "
      "SUBFAMILIA_, FAMILIA_, TIPO_RAPEL, IMPORTE_GENERADO, IMPORTE_PAGADO, REFERENCIA_PAGO, "
      "CANTIDAD_VENDIDA, CERRADO");
  query->SQL().Add("FROM RAPEL R ");
  query->SQL().Add("WHERE R.RAPEL_ = :rapel_");
  query->ParamByName("rapel_").SetInteger(Codigo);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    // All the columns must be read before the loads below, which reuse this same query and replace
    // its result.
    LeerCampos(query);
    try {
      if (Cliente) Cliente->Consulta(query);
      if (Articulo) Articulo->Articulo()->Consulta(query);
      if (Subfamilia) Subfamilia->Consulta(query);
      if (Familia) Familia->Consulta(query);
    } catch (const qv::Exception&) {
      // A customer, article, subfamily or family that does not load leaves
      // the rebate with the code it read.
    }
    // Outside the try, so the tranches are loaded even when one of the related objects failed.
    // They use Codigo, since the query no longer holds the rebate's row.
    CargarTramos(query, Codigo);
    Nuevo = 0;
    Modificado = 0;
  }
  query->Close();
  return filas;
}

int32_t TRapel::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM RAPEL_TRAMO WHERE RAPEL_ = :rapel_");
  sql->ParamByName("rapel_").SetInteger(Codigo);
  Ejecutar(sql);
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM RAPEL WHERE RAPEL_ = :rapel_");
  sql->ParamByName("rapel_").SetInteger(Codigo);
  // Only the rebate's own row is counted, not its tranches. The object keeps its fields and
  // tranche list in memory.
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TRapel::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE RAPEL SET NOMBRE=:NOMBRE, CLIENTE_=:CLIENTE_, FECHAINI=:FECHAINI, "
      "FECHAFIN=:FECHAFIN, PERIODICIDAD=:PERIODICIDAD, ARTICULO_=:ARTICULO_, "
      "SUBFAMILIA_=:SUBFAMILIA_, FAMILIA_=:FAMILIA_, TIPO_RAPEL=:TIPO_RAPEL, "
      "IMPORTE_GENERADO=:IMPORTE_GENERADO, IMPORTE_PAGADO=:IMPORTE_PAGADO, "
      "REFERENCIA_PAGO=:REFERENCIA_PAGO, CANTIDAD_VENDIDA=:CANTIDAD_VENDIDA, "
      "CERRADO=:CERRADO WHERE RAPEL_=:RAPEL_");
  EnlazarRapel(sql, *this);
  const int32_t filas = Ejecutar(sql);
  EliminarTramos(sql);
  InsertarTramos(sql);
  // Must come last: EliminarTramos has just set every flag to 0, and the rebate has to end as
  // updated.
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

// The subfamily holds a plain pointer to familiaSubfamilia_, so it goes first and never points to
// a freed family.
void TRapel::QuitarSubfamilia() {
  Subfamilia.reset();
  familiaSubfamilia_.reset();
}

}  // namespace qv::business
