// TCodigoBarras: one row of CODIGOBARRAS, a barcode text tied to an article
// or to one variant of an article. A plain class; it never owns the article
// or the variant it refers to.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/IBX.h"

namespace qv::business {

class TArticulo;
class TDesglose;

class TCodigoBarras {
 public:
  TCodigoBarras();
  // Never frees the variant or the article.
  ~TCodigoBarras();
  TCodigoBarras(const TCodigoBarras&) = delete;
  TCodigoBarras& operator=(const TCodigoBarras&) = delete;

  std::string Tipo;                // tipo, free text
  std::string ArticuloEncontrado;  // articulo_ found by a barcode lookup
  int32_t DesgloseEncontrado = 0;  // desglose_ found by a barcode lookup
  // The variant the barcode belongs to, if any; not owned. When set, the
  // barcode's article is the variant's article.
  TDesglose* Desglose = nullptr;
  // The article of a barcode without variant; not owned.
  TArticulo* Articulo = nullptr;
  std::string Codigo;  // codigo_

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetTipo(const std::string& v) { Tipo = v; }

  // The article the barcode belongs to: the variant's article when a variant
  // is set, else the article reference; null when neither is set.
  TArticulo* ArticuloPropietario() const;

  // Inserts the row (codigo_, tipo, articulo_, subfamilia_, familia_, iva_,
  // magnitud_, desglose_ in the table's column order). The owning article
  // gives the article code, subfamily, its family, VAT type and unit; an
  // empty unit, subfamily or family code and a VAT code not above 0 go in
  // as NULL; desglose_ is the variant's number, 0 without variant. Returns
  // 0 without running anything when the code or the owning article's code
  // is empty; otherwise the rows affected.
  int32_t Save(qv::db::TIBSQL* sql);
  // Rewrites unit, VAT type, subfamily, family, type and variant number of
  // the row of the owning article and this code; returns the rows affected.
  int32_t Update(qv::db::TIBSQL* sql);
  // True when the row of the owning article, this code and the variant
  // number (0 without variant) exists.
  bool Existe(qv::db::TIBQuery* query);
  // Looks the barcode text up. True, with the found article code and
  // variant number, only when exactly one row holds it; a text held by
  // several rows names no article (false, empty and 0).
  bool BuscarArticulo(qv::db::TIBQuery* query, const std::string& codigo);
  // Whether at least one row (of any article or variant) holds the text;
  // the barcode registration skips such a text. Found fields untouched.
  static bool CodigoRegistrado(qv::db::TIBQuery* query, const std::string& codigo);
};

}  // namespace qv::business
