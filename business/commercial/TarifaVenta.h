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

  // 1 when the price list's row exists, else 0; the flags stay.
  bool Existe(TIBQuery* query) override;
  // The header row, then the lines afresh (InsertarLineas); every flag 0;
  // rows of the header insert.
  int32_t Save(TIBSQL* sql) override;
  // The header with its lines (in NUMLIN_ order, each with its VAT row);
  // the record count (0: nothing changes).
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the header row (the lines stay); every flag 0; rows affected.
  int32_t Eliminar(TIBSQL* sql) override;
  // The description rewritten, then the lines afresh; updated 1, new and
  // modified 0; rows of the header update.
  int32_t Update(TIBSQL* sql) override;
  // Deletes every stored line of the code; every flag 0; rows affected.
  virtual int32_t EliminarLineas(TIBSQL* sql);
  // Frees every line and empties the list; returns how many there were.
  virtual int32_t LimpiarLineas();
  // Numbers the lines from 0, deletes the stored ones and inserts every
  // line in list order; returns the number of lines.
  int32_t InsertarLineas(TIBSQL* sql);

  void SetCodigo(int32_t v) { Codigo = v; }
  // The line at position index (from 0); raises EListError outside the list.
  TLineaTarifaVenta* GetLinea(int32_t index) const;
  // A new empty line, linked to this list and appended to it.
  TLineaTarifaVenta* NuevaLinea();
  // Each line's number becomes its position in the list, from 0.
  void NumerarLineas();
};

}  // namespace qv::business
