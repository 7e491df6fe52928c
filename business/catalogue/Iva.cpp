/*
 * Loads, stores and browses the rows of two small tables, VAT types (IVA) and extra taxes (TASAS),
 * one object standing for one row. The caller sets the code, passes a query or a statement and
 * gets back a row count: Consulta fills the object through LeerCampos, while Save, Update and
 * Eliminar bind its fields and run through Ejecutar. A TTasa holds two TIva objects, filled from
 * their own columns of its row and written back as codes alone. Nuevo, Modificado and Actualizado
 * tell the last step: 1/0/0 after Limpiar, 0/0/1 after a read or delete, 0/0/0 after an insert or
 * update.
 */
#include "business/catalogue/Iva.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/NumberText.h"

namespace qv::business {

// ---- TIva ----

TIva::TIva() {
  Tabla = "IVA";
  CamposClave = "IVA_";
  ClaveNumerica = 1;
  LongitudCodigo = 0;
  NombreObjeto = "Tipo de Iva";
  CodigoObjeto = "TIVA";
}

TIva::~TIva() = default;

// The flags stay the receiver's own: copying a loaded type into a new object leaves that object
// marked as new.
TIva& TIva::operator=(const TIva& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Iva = o.Iva;
  Recargo = o.Recargo;
  return *this;
}

void TIva::Limpiar() {
  // 0 here, not the -1 of a freshly built object; EnlazarTasa treats both as no VAT type.
  Codigo = 0;
  Iva = 0;
  Recargo = 0;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

// Shared by the four column sets below. A missing rate or surcharge column leaves the member as it
// was, so a reused object keeps its earlier percentages. The flags change to loaded even when an
// optional code column is absent, which is why TTasa::LeerCampos tests for the column first.
void TIva::Leer(TDataSet* dataset, const char* codigo, bool codigoObligatorio, const char* iva,
                const char* rec) {
  if (codigoObligatorio) {
    // FieldByName raises when the column is missing, before any member has changed; FindField
    // returns null instead.
    Codigo = dataset->FieldByName(codigo).AsInteger();
  } else if (auto* f = dataset->FindField(codigo)) {
    Codigo = f->AsInteger();
  }
  if (auto* f = dataset->FindField(iva)) Iva = f->AsFloat();
  if (auto* f = dataset->FindField(rec)) Recargo = f->AsFloat();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

void TIva::LeerCampos(TDataSet* dataset) { Leer(dataset, "iva_", true, "iva", "rec"); }

// The numbered rate columns let one joined row carry several VAT types side by side, each read
// into its own object without clashing with the plain iva and rec.
void TIva::LeerCamposCompra(TDataSet* dataset) {
  Leer(dataset, "ivacompra_", true, "iva1", "rec1");
}

void TIva::LeerCamposCompraTasa(TDataSet* dataset) {
  Leer(dataset, "ivacompra_tasa_", false, "iva2", "rec2");
}

void TIva::LeerCamposVentaTasa(TDataSet* dataset) {
  Leer(dataset, "ivaventa_tasa_", false, "iva3", "rec3");
}

void TIva::Localizar() {
  if (DataSetNavegacion == nullptr) return;
  // Puts the cursor on the object's code before a step, because the code may have been set or
  // loaded since the last move.
  DataSetNavegacion->Locate("iva_", Variant(Codigo));
}

// Steps from the row of the current code: with rows 1, 2 and 4 and Codigo 2, the code becomes 4.
// On the last row Next has nowhere to go and the code stays. The result is true in every case, so
// it does not tell whether the code moved. Rate and surcharge still belong to the old code until
// the row is loaded.
bool TIva::Siguiente() {
  if (DataSetNavegacion == nullptr) return true;
  Localizar();
  DataSetNavegacion->Next();
  if (!DataSetNavegacion->IsEmpty()) Codigo = DataSetNavegacion->FieldByName("iva_").AsInteger();
  return true;
}

// The mirror of Siguiente: with rows 1, 2 and 4 and Codigo 4, the code becomes 2; from 1 it stays
// 1.
bool TIva::Anterior() {
  if (DataSetNavegacion == nullptr) return true;
  Localizar();
  DataSetNavegacion->Prior();
  if (!DataSetNavegacion->IsEmpty()) Codigo = DataSetNavegacion->FieldByName("iva_").AsInteger();
  return true;
}

// Unlike the two steps above, this reports false when there is no dataset or no row, and then
// leaves the code alone. Localizar is not needed, since First does not depend on the current row.
bool TIva::Primero() {
  if (DataSetNavegacion == nullptr || DataSetNavegacion->IsEmpty()) return false;
  DataSetNavegacion->First();
  Codigo = DataSetNavegacion->FieldByName("iva_").AsInteger();
  return true;
}

bool TIva::Ultimo() {
  if (DataSetNavegacion == nullptr || DataSetNavegacion->IsEmpty()) return false;
  DataSetNavegacion->Last();
  Codigo = DataSetNavegacion->FieldByName("iva_").AsInteger();
  return true;
}

Variant TIva::NuevoCodigo(TIBQuery* query) {
  // VAT codes run from 1 to 99.
  constexpr int32_t kUltimo = 99;
  query->Close();
  query->SQL().Clear();
  // The walk below relies on both the ascending order and the filter: the first row must hold 1,
  // the second 2, and so on up to the first gap.
  query->SQL().Add("SELECT iva_ FROM iva WHERE iva_>0 ORDER BY iva_ ASC;");
  Abrir(query);
  int32_t n = 1;
  // Compares each row with the number expected there. Rows 1, 2, 4: 1 and 2 match, then 4 is met
  // where 3 is expected, so 3 is free. An empty table reads as 0, which differs from 1, so 1 is
  // free.
  while (n < kUltimo) {
    const int32_t codigo = query->IsEmpty() ? 0 : query->FieldByName("iva_").AsInteger();
    if (codigo != n) break;
    if (query->Eof()) break;
    query->Next();
    ++n;
  }
  // The walk stops at 99 without looking at it: 99 is free only when the
  // row the walk stands on is not 99.
  const bool ocupado = n == kUltimo && !query->IsEmpty() && !query->Eof() &&
                       query->FieldByName("iva_").AsInteger() == kUltimo;
  // Closed before the throw, so the query is left closed on both ways out.
  query->Close();
  if (ocupado) throw qv::Exception("No hay ningún código libre en IVA");
  return Variant(n);
}

int32_t TIva::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // There is no column list, so the values depend on the table having exactly these three columns
  // in this order: code, rate, surcharge.
  sql->SQL().Add("INSERT INTO iva VALUES (:iva_, :iva, :rec)");
  sql->ParamByName("iva_").SetInteger(Codigo);
  sql->ParamByName("iva").SetDouble(Iva);
  sql->ParamByName("rec").SetDouble(Recargo);
  // The flags are touched only after the statement has run; if Ejecutar throws, the object keeps
  // its earlier state.
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TIva::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM iva WHERE iva_ = :iva_");
  query->ParamByName("iva_").SetInteger(Codigo);
  Abrir(query);
  if (query->RecordCount() > 0) {
    query->First();
    LeerCampos(query);
  }
  // The count is taken before Close, which drops the rows.
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

int32_t TIva::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM iva WHERE iva_ = :iva_");
  sql->ParamByName("iva_").SetString(std::to_string(Codigo));
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
  return filas;
}

int32_t TIva::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE iva SET iva = :iva, rec = :rec WHERE iva_ = :iva_");
  sql->ParamByName("iva_").SetInteger(Codigo);
  sql->ParamByName("iva").SetDouble(Iva);
  sql->ParamByName("rec").SetDouble(Recargo);
  // A code without a row gives 0 rows, yet the flags are cleared all the same, so only the
  // returned count shows that nothing was written.
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

Variant TIva::GetClave() { return Variant(Codigo); }

std::string TIva::GetDescripcion() {
  // Halves round away from zero, as the rate's two decimals are shown.
  const double redondeado = std::round(Iva * 100.0) / 100.0;
  std::string s = RealToText(redondeado, std::chars_format::fixed, 2);
  const auto punto = s.find('.');
  // Fixed format gives two decimals: "21.00" is cut to "21." and then "21", "10.50" to "10.5". The
  // point stops the loop, so "100.00" keeps the zeros of its whole part.
  if (punto != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative rate such as -0.001 rounds to minus zero and arrives here as "-0".
  if (s == "-0") s = "0";
  return s + "%";
}

// ---- TTasa ----

TTasa::TTasa() : IvaVenta(std::make_unique<TIva>()), IvaCompra(std::make_unique<TIva>()) {
  Tabla = "TASAS";
  CamposClave = "TASA_";
  ClaveNumerica = 1;
  LongitudCodigo = 0;
  NombreObjeto = "Tasa";
  CodigoObjeto = "TASA";
}

TTasa::~TTasa() = default;

// The VAT types are assigned through the pointers, so the receiver keeps its own two objects and
// pointers to them stay valid. Its flags are not copied.
TTasa& TTasa::operator=(const TTasa& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  *IvaVenta = *o.IvaVenta;
  *IvaCompra = *o.IvaCompra;
  Porcentaje = o.Porcentaje;
  Importe = o.Importe;
  Incluida = o.Incluida;
  CtaConVenta = o.CtaConVenta;
  CtaConCompra = o.CtaConCompra;
  return *this;
}

void TTasa::Limpiar() {
  Codigo = 0;
  Nombre.clear();
  // The VAT objects are reset in place, never replaced, which keeps the two pointers non-null for
  // the other methods.
  IvaVenta->Limpiar();
  IvaCompra->Limpiar();
  Porcentaje = 0;
  Importe = 0;
  Incluida = false;
  CtaConVenta.clear();
  CtaConCompra.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TTasa::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("TASA_").AsInteger();
  if (auto* f = dataset->FindField("NOMBRE_TASA")) Nombre = f->AsString();
  // The test keeps a VAT object untouched, flags included, when the row lacks its code column.
  if (dataset->FindField("ivaventa_tasa_") != nullptr) IvaVenta->LeerCamposVentaTasa(dataset);
  if (dataset->FindField("ivacompra_tasa_") != nullptr) IvaCompra->LeerCamposCompraTasa(dataset);
  if (auto* f = dataset->FindField("PORCENTAJE_TASA")) Porcentaje = f->AsFloat();
  if (auto* f = dataset->FindField("IMPORTE_TASA")) Importe = f->AsFloat();
  if (auto* f = dataset->FindField("TASA_INCLUIDA")) Incluida = LeerSN(*f);
  if (auto* f = dataset->FindField("CCVENTA_TASA")) CtaConVenta = f->AsString();
  if (auto* f = dataset->FindField("CCCOMPRA_TASA")) CtaConCompra = f->AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

namespace {

// Binds all nine parameters for both Save and Update. A new column has to be added here and in
// both statements, under the same parameter name.
void EnlazarTasa(TIBSQL* sql, const TTasa& t) {
  sql->ParamByName("TASA_").SetInteger(t.Codigo);
  sql->ParamByName("NOMBRE_TASA").SetString(t.Nombre);
  // Only the code of each VAT type is stored; 0 or below becomes NULL, so "no VAT type" is not
  // written as a reference to code 0.
  BindNullIfNotAboveZero(sql->ParamByName("IVAVENTA_TASA_"), t.IvaVenta->Codigo);
  BindNullIfNotAboveZero(sql->ParamByName("IVACOMPRA_TASA_"), t.IvaCompra->Codigo);
  sql->ParamByName("PORCENTAJE_TASA").SetDouble(t.Porcentaje);
  sql->ParamByName("IMPORTE_TASA").SetDouble(t.Importe);
  sql->ParamByName("TASA_INCLUIDA").SetString(EscribirSN(t.Incluida));
  sql->ParamByName("CCVENTA_TASA").SetString(t.CtaConVenta);
  sql->ParamByName("CCCOMPRA_TASA").SetString(t.CtaConCompra);
}

}  // namespace

int32_t TTasa::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, PORCENTAJE_TASA, "
      "IMPORTE_TASA, TASA_INCLUIDA, CCVENTA_TASA, CCCOMPRA_TASA)");
  sql->SQL().Add(
      "VALUES (:TASA_, :NOMBRE_TASA, :IVAVENTA_TASA_, :IVACOMPRA_TASA_, :PORCENTAJE_TASA, "
      ":IMPORTE_TASA, :TASA_INCLUIDA, :CCVENTA_TASA, :CCCOMPRA_TASA)");
  EnlazarTasa(sql, *this);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TTasa::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM TASAS T WHERE T.TASA_=:TASA_");
  query->ParamByName("TASA_").SetInteger(Codigo);
  Abrir(query);
  if (query->RecordCount() > 0) {
    query->First();
    // The plain row has no iva2, rec2, iva3 or rec3 columns, so the VAT objects get new codes
    // while their rates stay as they were.
    LeerCampos(query);
    Actualizado = 1;
    Nuevo = 0;
    Modificado = 0;
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

int32_t TTasa::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM TASAS WHERE TASA_ = :TASA_");
  sql->ParamByName("TASA_").SetInteger(Codigo);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
  return filas;
}

int32_t TTasa::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE TASAS SET NOMBRE_TASA=:NOMBRE_TASA, IVAVENTA_TASA_=:IVAVENTA_TASA_, "
      "IVACOMPRA_TASA_=:IVACOMPRA_TASA_, ");
  sql->SQL().Add(
      "PORCENTAJE_TASA=:PORCENTAJE_TASA, IMPORTE_TASA=:IMPORTE_TASA, TASA_INCLUIDA=:TASA_INCLUIDA, "
      "CCVENTA_TASA=:CCVENTA_TASA, CCCOMPRA_TASA=:CCCOMPRA_TASA");
  sql->SQL().Add("WHERE TASA_=:TASA_");
  EnlazarTasa(sql, *this);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

Variant TTasa::GetClave() { return Variant(Codigo); }
void TTasa::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TTasa::GetDescripcion() { return Nombre; }

}  // namespace qv::business
