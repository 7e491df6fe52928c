// Article variants: TDesglose (one row of DESGLOSE, the article broken down
// by one value of each of its properties, with its values, its stock per
// warehouse and its barcodes) and TConjuntoDesgloses (all variants of one
// article, as the article owns them).
#pragma once

#include <cstdint>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TArticulo;
class TCodigoBarras;
class TStock;
class TValorPropiedad;

class TDesglose : public TObjetoGestion {
 public:
  // Number 1, factors 1, everything else 0 or empty, three empty lists; the
  // base's table and key stay empty.
  TDesglose();
  // Frees the values (each with its property object), the stock entries and
  // the barcodes; never the article.
  ~TDesglose() override;
  TDesglose(const TDesglose&) = delete;
  // Copies the number, rates, factors, image, Generado, Seleccionado,
  // CantidadSeleccionada, cost fields, extra tax, margins, Articulo, expiry
  // date and the base's three flags; replaces the values by copies without
  // property object and the stock entries by copies, both pointing back at
  // this variant. The barcodes are left alone.
  TDesglose& operator=(const TDesglose& o);

  int32_t Codigo = 1;           // DESGLOSE_
  double Tarifa1 = 0;           // TARIFA1
  double Tarifa2 = 0;           // TARIFA2
  double Tarifa3 = 0;           // TARIFA3
  double Tarifa1s = 0;          // TARIFA1S
  double Tarifa2s = 0;          // TARIFA2S
  double Tarifa3s = 0;          // TARIFA3S
  double MargenT1 = 0;          // MARGENT1
  double MargenT2 = 0;          // MARGENT2
  double MargenT3 = 0;          // MARGENT3
  double MargenT1s = 0;         // MARGENT1S
  double MargenT2s = 0;         // MARGENT2S
  double MargenT3s = 0;         // MARGENT3S
  double MargenComT1 = 0;       // MARGENCOMT1
  double MargenComT2 = 0;       // MARGENCOMT2
  double MargenComT3 = 0;       // MARGENCOMT3
  double MargenComT1s = 0;      // MARGENCOMT1S
  double MargenComT2s = 0;      // MARGENCOMT2S
  double MargenComT3s = 0;      // MARGENCOMT3S
  double Factor = 1;            // FACTOR
  double FactorCompra = 1;      // FACTORCOMPRA
  // Made by combination generation (or a documents' dialog); still to be
  // numbered and stored.
  bool Generado = false;
  // The article (ARTICULO_); not owned.
  TArticulo* Articulo = nullptr;
  bool Seleccionado = false;    // chosen by a document line
  std::string Imagen;           // IMAGEN
  double CantidadSeleccionada = 0;
  double PrecioCoste = 0;       // PRECIOCOSTE
  double ImpTasa = 0;           // IMPTASA
  double PorTasa = 0;           // PORTASA
  double DtoCompra = 0;         // DTO_COMPRA
  double CosteBruto = 0;        // COSTE_BRUTO
  qv::TDateTime FechaCaducidad = 0;  // FECHACAD, 0 = none
  // Property values (DESG_PROP_VAL) in the order of the article's
  // properties; owned, and each value's property object is owned too.
  TObjectList<TValorPropiedad> Valores;
  // Stock per warehouse (DESG_ALMACEN); owned, each pointing back here.
  TObjectList<TStock> Stocks;
  // Barcodes of this variant (CODIGOBARRAS); owned.
  TObjectList<TCodigoBarras> CodigosBarras;

  // Frees the barcodes, sets the twelve margins and the expiry date to 0;
  // flags of a new object. Everything else stays.
  void Limpiar() override;
  // Reads the variant's group of rows (one per value and warehouse, ordered
  // by number, warehouse and property) from the current row on, and leaves
  // the dataset on the next variant's first row or at its end.
  void LeerCampos(TDataSet* dataset) override;

  // Each frees every item of its list (values with their property objects),
  // empties it and returns how many items there were.
  int32_t LimpiarValores();
  int32_t LimpiarStocks();
  int32_t LimpiarCodigosBarras();

  // Item i of a list; an index outside it raises EListError.
  TValorPropiedad* GetValorPropiedad(int32_t index) const;
  TStock* GetStock(int32_t index) const;

  void SetCodigo(int32_t v) { Codigo = v; }
  void SetTarifa1(double v) { Tarifa1 = v; }
  void SetTarifa2(double v) { Tarifa2 = v; }
  void SetTarifa3(double v) { Tarifa3 = v; }
  void SetTarifa1s(double v) { Tarifa1s = v; }
  void SetTarifa2s(double v) { Tarifa2s = v; }
  void SetTarifa3s(double v) { Tarifa3s = v; }
  void SetFactor(double v) { Factor = v; }
  void SetFactorCompra(double v) { FactorCompra = v; }
  void SetImpTasa(double v) { ImpTasa = v; }
  void SetPorTasa(double v) { PorTasa = v; }
  void SetDtoCompra(double v) { DtoCompra = v; }
  void SetCosteBruto(double v) { CosteBruto = v; }
  void SetFechaCaducidad(qv::TDateTime v) { FechaCaducidad = v; }
};

class TConjuntoDesgloses {
 public:
  // Empty, no article, not generated.
  TConjuntoDesgloses();
  // Frees every variant.
  virtual ~TConjuntoDesgloses();
  TConjuntoDesgloses(const TConjuntoDesgloses&) = delete;
  // Frees its variants, then holds a copy of each of the other's variants
  // whose values carry their own property objects (code, name, description
  // and variable-values mark of the other's); takes the other's article.
  // Generado stays false.
  TConjuntoDesgloses& operator=(const TConjuntoDesgloses& o);

  // The variants; owned.
  TObjectList<TDesglose> Desgloses;
  // The article whose variants these are; not owned.
  TArticulo* Articulo = nullptr;
  // Set by combination generation.
  bool Generado = false;

  // Frees every variant, empties the list, Generado false; returns how many
  // variants there were.
  int32_t Limpiar();
  // Appends the variant (owned from now on) and points it at the article.
  void Anadir(TDesglose* desglose);
  int32_t NumDesgloses() const { return Desgloses.Count(); }
  // The variant at index (from 0); raises EListError outside the list.
  TDesglose* GetDesglose(int32_t index) const;
};

}  // namespace qv::business
