// TCodigoBarras: one row of CODIGOBARRAS, a barcode text tied to an article
// or to one variant of an article. A plain class; it never owns the article
// or the variant it refers to.
#pragma once

#include <cstdint>
#include <string>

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
};

}  // namespace qv::business
