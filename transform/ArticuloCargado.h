// An ERP article with the reference objects it only points to (VAT, unit,
// subfamily with its family, family, supplier), owned together, ready to be
// loaded by code.
#pragma once

#include <memory>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/purchases/Proveedor.h"
#include "platform/db/IBX.h"

namespace qv::transform {

struct TArticuloCargado {
  std::unique_ptr<qv::business::TProveedor> proveedor = std::make_unique<qv::business::TProveedor>();
  std::unique_ptr<qv::business::TFamilia> familia = std::make_unique<qv::business::TFamilia>();
  std::unique_ptr<qv::business::TFamilia> familiaSub = std::make_unique<qv::business::TFamilia>();
  std::unique_ptr<qv::business::TSubFamilia> subfamilia = std::make_unique<qv::business::TSubFamilia>();
  std::unique_ptr<qv::business::TMagnitud> magnitud = std::make_unique<qv::business::TMagnitud>();
  std::unique_ptr<qv::business::TIva> iva = std::make_unique<qv::business::TIva>();
  qv::business::TArticulo articulo;

  TArticuloCargado();
  TArticuloCargado(const TArticuloCargado&) = delete;
  TArticuloCargado& operator=(const TArticuloCargado&) = delete;

  // Loads the article of that code through the query; the rows found.
  int32_t Cargar(qv::db::TIBQuery& query, const std::string& codigo);
};

}  // namespace qv::transform
