/*
 * Keeps a sales price list in step between memory and two tables: a header row in TARIFAVENTA and
 * its lines in TARIFASVENTA. Consulta fetches both with one join, and LeerCampos walks the joined
 * rows, letting each line read itself. Save and Update write the header first and then call
 * InsertarLineas, which replaces the stored lines with those in memory. The lines must therefore
 * be loaded before an Update, or the stored ones are deleted with nothing to take their place.
 */
#include "business/commercial/TarifaVenta.h"

#include <string>

#include "business/catalogue/LineaTarifaVenta.h"
#include "business/framework/Sentencia.h"
#include "business/commercial/Carga.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TTarifaVenta::TTarifaVenta() {
  NombreObjeto = "Tarifa venta";
  CodigoObjeto = "TARVEN";
  Tabla = "TARIFAVENTA";
  CamposClave = "TARIFA_";
  ClaveNumerica = 1;
}

TTarifaVenta::~TTarifaVenta() { LimpiarLineas(); }

TTarifaVenta& TTarifaVenta::operator=(const TTarifaVenta& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  LimpiarLineas();
  for (const TLineaTarifaVenta* linea : o.Lineas) *NuevaLinea() = *linea;
  return *this;
}

void TTarifaVenta::Limpiar() {
  Codigo = 0;
  Descripcion.clear();
  LimpiarLineas();
  FijarEstados(*this, 1, 0, 0);
}

void TTarifaVenta::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("TARIFA_").AsInteger();
  Descripcion = dataset->FieldByName("DESCTARIFA").AsString();
  LimpiarLineas();
  dataset->First();
  // A dataset that holds only the header has no such column, and the list then stays without
  // lines.
  if (dataset->FindField("NUMLIN_") != nullptr) {
    while (!dataset->Eof()) {
      // The outer join gives a list without lines one row whose line columns are NULL; stopping
      // here keeps that row from becoming an empty line.
      if (dataset->FieldByName("NUMLIN_").IsNull()) break;
      NuevaLinea()->LeerCampos(dataset);
      dataset->Next();
    }
  }
  FijarEstados(*this, 0, 0, 1);
}

Variant TTarifaVenta::GetClave() { return Variant(static_cast<uint32_t>(Codigo)); }
void TTarifaVenta::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TTarifaVenta::GetDescripcion() { return Descripcion; }

bool TTarifaVenta::Existe(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT TARIFA_");
  query->SQL().Add("FROM TARIFAVENTA");
  query->SQL().Add("WHERE TARIFA_ = :TARIFA_");
  query->ParamByName("TARIFA_").SetInteger(Codigo);
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

int32_t TTarifaVenta::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO TARIFAVENTA (TARIFA_,DESCTARIFA) VALUES (:TARIFA_,:DESCTARIFA)");
  sql->ParamByName("TARIFA_").SetInteger(Codigo);
  sql->ParamByName("DESCTARIFA").SetString(Descripcion);
  const int32_t filas = Ejecutar(sql);
  InsertarLineas(sql);
  // Set last, because EliminarLineas, run inside InsertarLineas, also sets the flags.
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TTarifaVenta::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT T.*,L.*,I.*");
  query->SQL().Add(
      "FROM TARIFAVENTA T LEFT OUTER JOIN TARIFASVENTA L ON T.TARIFA_=L.TARIFA_ LEFT OUTER JOIN "
      "IVA I ON L.IVA_=I.IVA_");
  query->SQL().Add("WHERE T.TARIFA_ = :TARIFA_");
  query->SQL().Add("ORDER BY L.NUMLIN_");
  query->ParamByName("TARIFA_").SetInteger(Codigo);
  return CargarPrimeraFila(*this, query, false);
}

int32_t TTarifaVenta::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM TARIFAVENTA WHERE TARIFA_ = :TARIFA_");
  sql->ParamByName("TARIFA_").SetInteger(Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TTarifaVenta::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE TARIFAVENTA SET DESCTARIFA = :DESCTARIFA");
  sql->SQL().Add("WHERE TARIFA_ = :TARIFA_");
  sql->ParamByName("TARIFA_").SetInteger(Codigo);
  sql->ParamByName("DESCTARIFA").SetString(Descripcion);
  const int32_t filas = Ejecutar(sql);
  InsertarLineas(sql);
  // Must follow InsertarLineas: the EliminarLineas within it clears the updated flag that this
  // call sets.
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

int32_t TTarifaVenta::EliminarLineas(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM TARIFASVENTA WHERE TARIFA_ = :TARIFA_");
  sql->ParamByName("TARIFA_").SetInteger(Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TTarifaVenta::InsertarLineas(TIBSQL* sql) {
  NumerarLineas();
  // Deleting before inserting lets lines removed from memory vanish from the table, and keeps the
  // fresh numbers from meeting old rows with the same ones.
  EliminarLineas(sql);
  for (TLineaTarifaVenta* l : Lineas) l->Save(sql);
  return Lineas.Count();
}

int32_t TTarifaVenta::LimpiarLineas() { return Lineas.Clear(); }

TLineaTarifaVenta* TTarifaVenta::GetLinea(int32_t index) const {
  // Tested while still signed: cast to size_t, -1 would become a huge position and the message
  // would lose the real index.
  if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Lineas.Items(static_cast<size_t>(index));
}

TLineaTarifaVenta* TTarifaVenta::NuevaLinea() {
  auto* linea = new TLineaTarifaVenta();
  linea->Tarifa = this;
  Lineas.Add(linea);
  return linea;
}

void TTarifaVenta::NumerarLineas() {
  int32_t n = 0;
  // Three lines get 0, 1 and 2; Consulta sorts by this number, so a reload restores the order.
  for (TLineaTarifaVenta* linea : Lineas) linea->SetNumLinea(n++);
}

}  // namespace qv::business
