// Extra text lines below a warehouse document line: TTexto is one text and
// TConjuntoTextos the ordered set of them that a TLineaAlmacen owns (rows of
// TEXTOS_SALIDA or TEXTOS_ENTRADA, after the line's document side). Also
// the table of the point-of-sale working modes.
#pragma once

#include <array>
#include <string>

#include "business/framework/ObjectList.h"
#include "platform/db/IBX.h"

namespace qv::business {

class TConjuntoTextos;
class TLineaAlmacen;

class TTexto {
 public:
  TTexto() = default;
  ~TTexto() = default;
  TTexto(const TTexto&) = delete;
  // Copies TEXTO and Conjunto.
  TTexto& operator=(const TTexto& o);

  std::string TEXTO;                  // TEXTO
  TConjuntoTextos* Conjunto = nullptr;  // the set holding the text; not owned
};

class TConjuntoTextos {
 public:
  TConjuntoTextos() = default;
  ~TConjuntoTextos();
  TConjuntoTextos(const TConjuntoTextos&) = delete;
  // Replaces the texts with copies of the other set's, held by this set;
  // Linea stays as it is (the copying line sets it).
  TConjuntoTextos& operator=(const TConjuntoTextos& o);

  // The texts in display order; a text's position (from 0) is its LIN.
  TObjectList<TTexto> Lista;
  // The line that owns the set; not owned, set by the line.
  TLineaAlmacen* Linea = nullptr;

  // Deletes every text and empties the list.
  void Limpiar();
  // Inserts one row per text, LIN counting from 0. Nothing without a line
  // that belongs to a document.
  void Save(qv::db::TIBSQL* sql);
  // Deletes every text row of the line (whether or not the set holds texts).
  void Eliminar(qv::db::TIBSQL* sql);
  // Replaces the texts with the line's rows in LIN order; an empty set when
  // the line belongs to no document.
  void Cargar(qv::db::TIBQuery* query);

 private:
  // The table's side and the key values of the line; false when the set has
  // no line or the line no document.
  struct Clave {
    bool salida = true;
    int32_t tipo = 0, serie = 0, numero = 0, numLin = 0;
  };
  bool ClaveLinea(Clave& clave) const;
  static void AsignarClave(qv::db::TIBCustomSQL& s, const Clave& clave);
};

// The point-of-sale working modes, by index.
inline const std::array<std::string, 4> ModosTPV = {
    "Modo Restaurante", "Modo Fastfood", "Modo Comanda sin Orden", "Modo Comanda con Orden"};

}  // namespace qv::business
