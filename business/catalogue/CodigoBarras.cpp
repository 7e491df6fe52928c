/*
 * Writes and looks up rows of CODIGOBARRAS, which tie a barcode text to an article or to one of
 * its variants. Save and Update share AsignarValores, which derives unit, VAT type, subfamily and
 * family from the owning article, so those references must be filled in beforehand. The lookups
 * run on the caller's query, replace its SQL and leave it closed. The rows change only when Save
 * or Update runs again, not when the article object does.
 */
#include "business/catalogue/CodigoBarras.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

TCodigoBarras::TCodigoBarras() = default;

TCodigoBarras::~TCodigoBarras() = default;

TArticulo* TCodigoBarras::ArticuloPropietario() const {
  // A variant takes precedence even when its own article is null: the result is then null, with no
  // fall back to Articulo.
  if (Desglose != nullptr) return Desglose->Articulo;
  return Articulo;
}

namespace {

std::string CodigoArticulo(const TArticulo* a) { return a != nullptr ? a->Codigo : std::string(); }

int32_t NumeroDesglose(const TDesglose* d) { return d != nullptr ? d->Codigo : 0; }

// The row values shared by the insert and the update.
void AsignarValores(qv::db::TIBCustomSQL& sql, const TCodigoBarras& cb) {
  // May be null; the article code is then bound as an empty text and the four derived columns as
  // NULL.
  const TArticulo* a = cb.ArticuloPropietario();
  sql.ParamByName("codigo_").SetString(cb.Codigo);
  sql.ParamByName("tipo").SetString(cb.Tipo);
  sql.ParamByName("articulo_").SetString(CodigoArticulo(a));
  sql.ParamByName("desglose_").SetInteger(NumeroDesglose(cb.Desglose));

  auto& magnitud = sql.ParamByName("magnitud_");
  if (a != nullptr && a->Magnitud != nullptr) {
    BindNullIfBlank(magnitud, a->Magnitud->Codigo);
  } else {
    magnitud.SetNull();
  }
  auto& iva = sql.ParamByName("iva_");
  if (a != nullptr && a->Iva != nullptr && a->Iva->Codigo > 0) {
    iva.SetInteger(a->Iva->Codigo);
  } else {
    iva.SetNull();
  }
  // The family is reached through the subfamily, so an article without a subfamily object stores
  // NULL in both columns.
  const TSubFamilia* sf = a != nullptr ? a->SubFamilia : nullptr;
  auto& subfamilia = sql.ParamByName("subfamilia_");
  if (sf != nullptr) {
    BindNullIfBlank(subfamilia, sf->Codigo);
  } else {
    subfamilia.SetNull();
  }
  auto& familia = sql.ParamByName("familia_");
  if (sf != nullptr && sf->Familia != nullptr) {
    BindNullIfBlank(familia, sf->Familia->Codigo);
  } else {
    familia.SetNull();
  }
}

}  // namespace

int32_t TCodigoBarras::Save(qv::db::TIBSQL* sql) {
  // Trim is used only for the test: a code of blanks counts as empty, but an accepted code is
  // stored untrimmed.
  if (qv::Trim(Codigo).empty() || qv::Trim(CodigoArticulo(ArticuloPropietario())).empty()) {
    return 0;
  }
  sql->Close();
  sql->SQL().Clear();
  // No column list is given, so the order of the values must stay that of the table's columns.
  sql->SQL().Add(
      "INSERT INTO CODIGOBARRAS VALUES (:codigo_, :tipo, :articulo_, :subfamilia_, :familia_, "
      ":iva_, :magnitud_, :desglose_)");
  AsignarValores(*sql, *this);
  const int32_t filas = Ejecutar(sql);
  return filas;
}

int32_t TCodigoBarras::Update(qv::db::TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // Article and code select the row and cannot be changed here; the variant number is a written
  // value, so a row with desglose_ 0 can become 3.
  sql->SQL().Add(
      "UPDATE CODIGOBARRAS SET magnitud_ = :magnitud_, iva_ = :iva_, subfamilia_ = :subfamilia_, "
      "familia_ = :familia_, tipo = :tipo, desglose_ = :desglose_ WHERE articulo_ = :articulo_ "
      "AND codigo_ = :codigo_");
  AsignarValores(*sql, *this);
  const int32_t filas = Ejecutar(sql);
  return filas;
}

bool TCodigoBarras::Existe(qv::db::TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT * FROM CODIGOBARRAS WHERE articulo_ = :articulo_ AND codigo_ = :codigo_  AND "
      "desglose_ = :desglose_");
  query->ParamByName("codigo_").SetString(Codigo);
  query->ParamByName("articulo_").SetString(CodigoArticulo(ArticuloPropietario()));
  query->ParamByName("desglose_").SetInteger(NumeroDesglose(Desglose));
  Abrir(query);
  const bool existe = query->RecordCount() > 0;
  query->Close();
  return existe;
}

bool TCodigoBarras::BuscarArticulo(qv::db::TIBQuery* query, const std::string& codigo) {
  // Cleared first so that a failed lookup leaves no result of an earlier one: with 0 or 2 rows the
  // caller gets false, an empty code and 0.
  ArticuloEncontrado.clear();
  DesgloseEncontrado = 0;
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT articulo_, desglose_ FROM CODIGOBARRAS WHERE codigo_ = :codigo");
  query->ParamByName("codigo").SetString(codigo);
  Abrir(query);
  const int filas = query->RecordCount();
  if (filas == 1) {
    query->First();
    ArticuloEncontrado = query->FieldByName("articulo_").AsString();
    DesgloseEncontrado = query->FieldByName("desglose_").AsInteger();
  }
  query->Close();
  return filas == 1;
}

bool TCodigoBarras::CodigoRegistrado(qv::db::TIBQuery* query, const std::string& codigo) {
  query->Close();
  query->SQL().Clear();
  // One row is enough to prove that the text is in use, so the select stops there.
  query->SQL().Add("SELECT FIRST 1 codigo_ FROM CODIGOBARRAS WHERE codigo_ = :codigo");
  query->ParamByName("codigo").SetString(codigo);
  const bool registrado = Abrir(query) > 0;
  query->Close();
  return registrado;
}

}  // namespace qv::business
