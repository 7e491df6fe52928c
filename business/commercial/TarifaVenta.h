// TTarifaVenta: a sales price list, a row of TARIFAVENTA with its ordered
// lines (rows of TARIFASVENTA, each a TLineaTarifaVenta that gives a price
// and discounts for an article, family or subfamily over a period). The
// list owns its lines; each line points back at the list that holds it.
#pragma once

#include <cstdint>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TLineaTarifaVenta;

class TTarifaVenta : public TObjetoGestion {
 public:
  // "Tarifa venta", "TARVEN", table TARIFAVENTA, numeric key TARIFA_; code
  // 0, empty description, no lines.
  TTarifaVenta();
  // Frees the lines.
  ~TTarifaVenta() override;
  TTarifaVenta(const TTarifaVenta&) = delete;
  // Copies code and description, frees this list's lines and copies every
  // line of the other into a new line of this list; the flags stay.
  TTarifaVenta& operator=(const TTarifaVenta& o);

  int32_t Codigo = 0;       // TARIFA_
  std::string Descripcion;  // DESCTARIFA
  // The lines in list order; owned, each with Tarifa pointing at this list.
  TObjectList<TLineaTarifaVenta> Lineas;

  // Code 0, empty description, the lines freed; the flags of a new object.
  void Limpiar() override;
  // TARIFA_ and DESCTARIFA from the current row; then the lines are freed
  // and, when the dataset has NUMLIN_, every row from the first up to the
  // end or to the first whose NUMLIN_ is NULL becomes a new line that reads
  // itself from that row. Flags of a loaded object.
  void LeerCampos(TDataSet* dataset) override;
  // The code as an unsigned 32-bit integer.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The description.
  std::string GetDescripcion() override;

  // Frees every line and empties the list; returns how many there were.
  virtual int32_t LimpiarLineas();

  void SetCodigo(int32_t v) { Codigo = v; }
  // The line at position index (from 0); raises EListError outside the list.
  TLineaTarifaVenta* GetLinea(int32_t index) const;
  // A new empty line, linked to this list and appended to it.
  TLineaTarifaVenta* NuevaLinea();
  // Each line's number becomes its position in the list, from 0.
  void NumerarLineas();
};

}  // namespace qv::business
