/*
 * Writes one variant's stock in one warehouse to DESG_ALMACEN, through a statement object that the
 * caller supplies. Save, ModificarLimites and RestarStock follow the same path: give up with 0
 * when no variant is set, close the statement, replace its text, bind the values and the key, then
 * run it through Ejecutar. Whatever text the caller's statement held before is lost, except when
 * the missing variant stops the call first.
 */
#include "business/catalogue/Stock.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

namespace {

// A variant without an article gives an empty code, so the key is still bound and the statement
// still runs.
std::string CodigoArticulo(const TDesglose* d) {
  return d->Articulo != nullptr ? d->Articulo->Codigo : std::string();
}

// Binds the row's key: warehouse, article and variant number.
void AsignarClave(qv::db::TIBSQL* sql, const TStock& s) {
  // Binding is by name, so the key may go in before or after the other values, but the SQL text
  // has to be in place first.
  sql->ParamByName("almacen_").SetString(s.Almacen->Codigo);
  sql->ParamByName("articulo_").SetString(CodigoArticulo(s.Desglose));
  sql->ParamByName("desglose_").SetInteger(s.Desglose->Codigo);
}

}  // namespace

TStock::TStock() : Almacen(new TAlmacen()) {}

// Defined here because the header only forward-declares TAlmacen, and unique_ptr needs the
// complete type to delete it.
TStock::~TStock() = default;

TStock& TStock::operator=(const TStock& o) {
  if (this == &o) return *this;
  Stock = o.Stock;
  ExMin = o.ExMin;
  ExMax = o.ExMax;
  FechaAlta = o.FechaAlta;
  *Almacen = *o.Almacen;
  Desglose = o.Desglose;
  return *this;
}

int32_t TStock::Save(qv::db::TIBSQL* sql) {
  if (Desglose == nullptr) return 0;
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO DESG_ALMACEN (almacen_, desglose_, articulo_, stock, exmin, exmax, "
      "desgfechaalta) VALUES (:almacen_, :desglose_, :articulo_, :stock, :exmin, :exmax, "
      ":desgfechaalta)");
  AsignarClave(sql, *this);
  sql->ParamByName("stock").SetDouble(Stock);
  sql->ParamByName("exmin").SetDouble(ExMin);
  sql->ParamByName("exmax").SetDouble(ExMax);
  // The current time goes into the row only; FechaAlta itself stays 0.
  sql->ParamByName("desgfechaalta").SetDateTime(FechaAlta != 0 ? FechaAlta : qv::Now());
  return Ejecutar(sql);
}

int32_t TStock::ModificarLimites(qv::db::TIBSQL* sql) {
  if (Desglose == nullptr) return 0;
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE DESG_ALMACEN SET exmin=:exmin, exmax=:exmax WHERE (almacen_ = :almacen_ AND "
      "articulo_ = :articulo_ AND desglose_ = :desglose_);");
  sql->ParamByName("exmin").SetDouble(ExMin);
  sql->ParamByName("exmax").SetDouble(ExMax);
  AsignarClave(sql, *this);
  return Ejecutar(sql);
}

// The database does the subtraction, so it starts from the stock the row holds now: 10 with a
// cantidad of 4 becomes 6, and with -2.5 becomes 12.5.
int32_t TStock::RestarStock(qv::db::TIBSQL* sql, double cantidad) {
  if (Desglose == nullptr) return 0;
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE DESG_ALMACEN SET stock = stock - :cantidad WHERE (almacen_ = :almacen_ AND "
      "articulo_ = :articulo_ AND desglose_ = :desglose_);");
  sql->ParamByName("cantidad").SetDouble(cantidad);
  AsignarClave(sql, *this);
  return Ejecutar(sql);
}

}  // namespace qv::business
