/*
 * Writes, deletes and reads back the texts attached to one warehouse line. The three functions
 * derive the line's key first and return when it names no owner, then run SQL against the table of
 * the line's side, with the key parameters bound by Enlazar. Saving does not clear what is stored,
 * so replacing the texts means deleting them before saving.
 */
#include "business/lines/TextosLinea.h"

#include <memory>
#include <string>

#include "business/documents/Texto.h"
#include "business/framework/Sentencia.h"
#include "business/lines/ClaveLinea.h"
#include "business/lines/LineaAlmacen.h"

namespace qv::business {

namespace {

std::string Tabla(const ClaveLinea& c) { return c.venta ? "TEXTOS_SALIDA" : "TEXTOS_ENTRADA"; }

}  // namespace

void GuardarTextosLinea(qv::db::TIBSQL* sql, const TLineaAlmacen& linea) {
  const ClaveLinea c = ClaveDe(linea);
  if (!c.tieneDueno) return;
  int32_t lin = 0;
  for (const TTexto* texto : linea.Textos->Lista) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add("INSERT INTO " + Tabla(c) + "(TIPO_, SERIE_, NUMERO_, NUM_LIN, TEXTO, LIN)" +
                   "VALUES (:TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, :TEXTO, :LIN)");
    c.Enlazar(*sql);
    sql->ParamByName("TEXTO").SetString(texto->TEXTO);
    // LIN comes from the position in the list, so gaps in the stored numbering disappear: texts
    // loaded from 3, 7 and 9 go back as 0, 1 and 2.
    sql->ParamByName("LIN").SetInteger(lin++);
    Ejecutar(sql);
  }
}

void EliminarTextosLinea(qv::db::TIBSQL* sql, const TLineaAlmacen& linea) {
  const ClaveLinea c = ClaveDe(linea);
  if (!c.tieneDueno) return;
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM " + Tabla(c) + " " +
                 "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN = :NUM_LIN");
  c.Enlazar(*sql);
  Ejecutar(sql);
}

void CargarTextosLinea(qv::db::TIBQuery* query, TLineaAlmacen& linea) {
  // Emptied before the owner check, so a line without an owner ends with no texts instead of stale
  // ones.
  linea.Textos->Limpiar();
  const ClaveLinea c = ClaveDe(linea);
  if (!c.tieneDueno) return;
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM " + Tabla(c) + " " +
                   "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN = :NUM_LIN " +
                   "ORDER BY LIN");
  c.Enlazar(*query);
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto texto = std::make_unique<TTexto>();
    texto->TEXTO = query->FieldByName("Texto").AsString();
    texto->Conjunto = linea.Textos.get();
    linea.Textos->Lista.Add(texto.release());
  }
  query->Close();
}

}  // namespace qv::business
