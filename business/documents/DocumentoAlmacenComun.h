// What the outgoing and the incoming stock documents do alike, written once
// for both sides: the first free number of a type and series, the line
// stores that keep every row stored under a line with its line (property
// values, texts, Intrastat and e-invoice rows, links in both directions),
// the deletion of all the lines, the served and ordered states and the text
// of an advance paid on a document. A side is described by TLadoAlmacen
// (its tables and its letter, 'S' or 'E').
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "business/framework/ValueOrNull.h"
#include "platform/db/IBX.h"

namespace qv::business {

class TAlmacen;
class TArticulo;
class TDesglose;
class TLineaAlmacen;

// The tables of one side of the warehouse documents.
struct TLadoAlmacen {
  const char* cabecera;        // SALIDAALMACEN, ENTRADAALMACEN
  const char* columnaNumero;   // NUMEROSALIDA_, NUMEROENTRADA_
  const char* parametroInicio; // the start of the number scan: salidaIni, entradaIni
  const char* lineas;          // LINEASALIDA, LINEAENTRADA
  // The tables besides the line table that hold rows under a line's key
  // (TIPO_, SERIE_, NUMERO_, NUM_LIN) without a side column.
  std::vector<const char*> tablasDeLinea;
  const char* referencias;     // the side's own link table
  const char* es;              // "S" or "E": the side in INTST_DECLARACION and the links
};

extern const TLadoAlmacen kLadoSalida;
extern const TLadoAlmacen kLadoEntrada;

// The stored key of a document: type, series code and number.
struct TClaveAlmacen {
  int32_t tipo = 0;
  int32_t serie = 0;
  int32_t numero = 0;
};

// The lines of a document as they stand stored: each line object with the
// NUM_LIN its rows carry (also marked in the line, NumLinGuardada). The line load and the line stores keep it, so that
// a later store knows which rows belong to which line even after the lines
// were renumbered, removed or reordered in memory.
class TLineasGuardadas {
 public:
  void Recordar(const TObjectList<TLineaAlmacen>& lineas);
  void Olvidar() { guardadas_.clear(); }
  bool Vacia() const { return guardadas_.empty(); }
  // The NUM_LIN under which the line's rows are stored, -1 when it was never
  // stored (or is not the line that was).
  int32_t Numero(const TLineaAlmacen* linea) const;

 private:
  struct Guardada {
    const TLineaAlmacen* linea;
    int32_t numLin;
  };
  std::vector<Guardada> guardadas_;
};

// The first number of the type and series, at or above `inicio`, that no
// stored document of the side uses; the query is left open on the scan. When
// even 2147483647 is taken, raises ESinNumeroLibre ("No hay ningún número
// libre en ..."): an answer in use would only fail later on the key.
int32_t NuevoNumeroAlmacen(qv::db::TIBQuery* query, const TLadoAlmacen& lado, const TClaveAlmacen& clave,
                           int32_t inicio);

// Numbers the lines from 0, gives each a copy of the document's warehouse
// and inserts it (its Save, as a line of a document just inserted under a
// new number); remembers them as stored. The number of lines.
int32_t InsertarLineasAlmacen(qv::db::TIBSQL* sql, TObjectList<TLineaAlmacen>& lineas, const TAlmacen& almacen,
                              TLineasGuardadas& guardadas);

// Makes the stored lines match the list. The rows of lines no longer in the
// list go with everything stored under their number; a line whose position
// changed takes its own rows to its new number; then every line is updated,
// or inserted when it was never stored. Lines that no load or store of this
// document remembered (a document filled by other means) count as stored
// under the NUM_LIN they carry when their row exists. The number of lines.
int32_t GuardarLineasAlmacen(qv::db::TIBSQL* sql, const TLadoAlmacen& lado, const TClaveAlmacen& clave,
                             TObjectList<TLineaAlmacen>& lineas, const TAlmacen& almacen,
                             TLineasGuardadas& guardadas);

// Deletes the document's Intrastat rows and every stored line with what is
// stored under it; the line rows deleted.
int32_t EliminarLineasAlmacen(qv::db::TIBSQL* sql, const TLadoAlmacen& lado, const TClaveAlmacen& clave,
                              TLineasGuardadas& guardadas);

// A state over the lines' field (SERVIDO or PEDIDO): 0 when every line is 0
// (also with no lines), 1 when every line is 1, otherwise 2.
int32_t EstadoDeLineas(const TObjectList<TLineaAlmacen>& lineas, int32_t TLineaAlmacen::*campo);

// In a line load whose rows come in line order, the rows of one line (one
// per property value of its variant) in any order: moves from the line's
// first row to its row of the first property (PROPIEDAD_ in the database's
// order), the row a load ordered by line and property would start the line
// on.
void SituarEnPrimeraPropiedad(qv::db::TIBQuery* query);

// The variant a stored line was made for, read from the line load's rows:
// the rows of the same NUM_LIN, next to each other in any order, carry one
// property value each (PROPIEDAD_, VALOR_, VALOR_LIN), taken in property
// order; the current row (one of them) gives the variant's DESGLOSE_,
// PORTASA_DESG and IMPTASA_DESG. When the article already has a
// variant with the same values (compared in order, trimmed) that one is
// selected; otherwise the new variant is selected, given its stock (when the
// article affects stock, with `temporal`) and added to the article. Leaves
// the query on the line's last row. Nothing is read when the article has no
// properties or the row names no variant.
void LeerDesgloseLinea(qv::db::TIBQuery* query, qv::db::TIBQuery* temporal, TArticulo& articulo, int32_t numLin,
                       double factorVenta, double factorCompra);

// Reads from a line load's current row what every warehouse line stores
// alike: the extra-tax amounts and tax (tasa_ and its texts), the comment,
// the four discounts, the withholding, the price and the amounts.
void LeerImportesLinea(TLineaAlmacen& linea, qv::db::TDataSet* fila);
// The same columns found once in the rows of an open query, for a load that
// reads them from one row after another (the fields of an open query follow
// its row). Raises as FieldByName when the rows lack one.
class TImportesLinea {
 public:
  explicit TImportesLinea(qv::db::TDataSet* fila);
  // LeerImportesLinea from the current row.
  void Leer(TLineaAlmacen& linea) const;

 private:
  qv::db::TField &importeTasas_, &ivaTasas_, &impIvaTasas_, &recargoTasas_, &impRecargoTasas_, &tasa_,
      &descripcionTasa_, &porcentajeTasa_, &importeTasa_, &comentario_, &dto_, &impDto_, &importeDto_, &dto2_,
      &impDto2_, &dto3_, &impDto3_, &dto4_, &impDto4_, &porRetencion_, &impRetencion_, &precio_, &base_, &iva_,
      &importeIva_, &hora_, &recargo_, &importeRecargo_, &importeTotal_;
};
// Gives the line its article's pack when the article is one (with
// `temporal`); whether it is.
bool CargarPackLinea(TLineaAlmacen& linea, qv::db::TIBQuery* temporal);
// The line's four discounts in cascade, each on what the ones before left of
// price x quantity; nothing rounded, nothing else touched.
void DescuentosEnCascada(TLineaAlmacen& linea);

// Binds, for each of them the statement's text holds, the header columns
// that both sides' documents store alike: warehouse, salesperson's name,
// date, line count, the document discount and financial surcharge, the three
// VAT bases with their VAT and surcharge, the totals, stock, reference and
// invoiced flags, packages, carriage with its VAT, payment method, the served
// and ordered states (0), the remarks, the withholding (its rate always 0),
// taxes, advances and the finished flag. Each side binds its own key, party
// and the columns only it has.
template <typename Doc>
void AsignarImportesCabeceraAlmacen(qv::db::TIBSQL* sql, const Doc& d) {
  auto p = [&](const char* n) { return sql->FindParam(n); };
  auto str = [&](const char* n, const std::string& v) { if (auto* q = p(n)) q->SetString(v); };
  auto dbl = [&](const char* n, double v) { if (auto* q = p(n)) q->SetDouble(v); };
  auto in = [&](const char* n, int32_t v) { if (auto* q = p(n)) q->SetInteger(v); };
  str("ALMACEN_", d.Almacen->GetCodigo());
  str("NOMVENDEDOR", d.Vendedor->Nombre);
  if (auto* q = p("FECHA")) q->SetDateTime(d.FECHA);
  in("NUMLINEAS", d.Lineas.Count());
  dbl("PORDTO", d.PORDTO);
  dbl("IMPORTEDTO", d.IMPORTEDTO);
  dbl("PORRECFINANCIERO", d.PORRECFINANCIERO);
  dbl("IMPORTERECFINANCIERO", d.IMPORTERECFINANCIERO);
  dbl("BASE1", d.BASE1);
  dbl("BASE2", d.BASE2);
  dbl("BASE3", d.BASE3);
  dbl("BASEEXENTA", d.BASEEXENTA);
  dbl("IVA1", d.IVA1);
  dbl("IVA2", d.IVA2);
  dbl("IVA3", d.IVA3);
  dbl("RECARGO1", d.RECARGO1);
  dbl("RECARGO2", d.RECARGO2);
  dbl("RECARGO3", d.RECARGO3);
  dbl("TOTALBASE", d.TOTALBASE);
  dbl("TOTALIVA", d.TOTALIVA);
  dbl("TOTALRECARGO", d.TOTALRECARGO);
  dbl("TOTAL", d.TOTAL);
  str("STOCK", EscribirSN(d.STOCK));
  str("REFERENCIA", d.REFERENCIA);
  str("FACTURADO", EscribirSN(d.FACTURADO));
  in("NUMBULTOS", d.NUMBULTOS);
  dbl("SUBTOTAL", d.SUBTOTAL);
  dbl("PORTES", d.PORTES);
  in("CODIVAPORTES", d.IvaPortes->Codigo);
  dbl("IVAPORTES", d.IVAPORTES);
  dbl("RECPORTES", d.RECPORTES);
  if (auto* q = p("FORMAPAGO_")) BindNullIfZero(*q, static_cast<int32_t>(d.FormaPago->Codigo));
  in("SERVIDO", 0);
  in("PEDIDO", 0);
  str("OBSERVACIONES", d.OBSERVACIONES);
  dbl("PORRETENCION", 0);
  dbl("IMPRETENCION", d.IMPRETENCION);
  dbl("TOTALTASAS", d.TOTALTASAS);
  dbl("ANTICIPO", d.ANTICIPO);
  if (auto* q = p("CCARTANTICIPO")) q->SetNull();
  dbl("ANTICIPOTOTAL", d.ANTICIPOTOTAL);
  str("FINALIZADO", EscribirSN(d.FINALIZADO));
  dbl("TOTALIVA_TASAS", d.TOTALIVA_TASAS);
  dbl("TOTALRECARGO_TASAS", d.TOTALRECARGO_TASAS);
}

// "Anticipo Pedido 0003/0000025", "Anticipo Albarán 0003/0000125": the text
// of an advance paid on an order (type 9) or a delivery note (10); other
// types get "Anticipo " with the key alone. Wider numbers keep all digits.
std::string TextoAnticipo(int32_t tipo, int32_t serie, int32_t numero);

}  // namespace qv::business
