/*
 * Stores, reloads and deletes the texts below a warehouse line, and copies them from one set to
 * another. Saving, deleting and loading each derive the key from the owning line, use it to choose
 * the table, bind its values and run one statement at a time on the caller's query object. Saving
 * only inserts, so replacing stored rows means deleting them first.
 */
#include "business/documents/Texto.h"

#include "business/documents/EntradaAlmacen.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"

namespace qv::business {

TTexto& TTexto::operator=(const TTexto& o) {
  if (this == &o) return *this;
  TEXTO = o.TEXTO;
  Conjunto = o.Conjunto;
  return *this;
}

TConjuntoTextos::~TConjuntoTextos() { Limpiar(); }

TConjuntoTextos& TConjuntoTextos::operator=(const TConjuntoTextos& o) {
  // Without this test, clearing the list would destroy the source's texts before they were copied.
  if (this == &o) return *this;
  Limpiar();
  for (const TTexto* origen : o.Lista) {
    auto* texto = new TTexto();
    Lista.Add(texto);
    *texto = *origen;
    // The text assignment has just copied the source set's pointer, so it must be redirected here
    // afterwards.
    texto->Conjunto = this;
  }
  return *this;
}

void TConjuntoTextos::Limpiar() { Lista.Clear(); }

// An outgoing document wins if both are set. On false the key keeps its defaults and callers send
// no SQL.
bool TConjuntoTextos::ClaveLinea(Clave& clave) const {
  if (Linea == nullptr) return false;
  const TDocumento* doc = nullptr;
  if (Linea->SalidaAlmacen != nullptr) {
    clave.salida = true;
    clave.tipo = Linea->SalidaAlmacen->TIPO_;
    doc = Linea->SalidaAlmacen;
  } else if (Linea->EntradaAlmacen != nullptr) {
    clave.salida = false;
    clave.tipo = Linea->EntradaAlmacen->GetTipo();
    doc = Linea->EntradaAlmacen;
  } else {
    return false;
  }
  clave.serie = doc->Serie->SERIE_;
  clave.numero = doc->Numero;
  clave.numLin = Linea->NUM_LIN;
  return true;
}

// Takes the common base so that both TIBSQL and TIBQuery fit. The SQL text must already be set,
// since parameters are found by name; the side is not bound because it selects the table.
void TConjuntoTextos::AsignarClave(qv::db::TIBCustomSQL& s, const Clave& clave) {
  s.ParamByName("TIPO_").SetInteger(clave.tipo);
  s.ParamByName("SERIE_").SetInteger(clave.serie);
  s.ParamByName("NUMERO_").SetInteger(clave.numero);
  s.ParamByName("NUM_LIN").SetInteger(clave.numLin);
}

void TConjuntoTextos::Save(qv::db::TIBSQL* sql) {
  Clave clave;
  if (!ClaveLinea(clave)) return;
  for (int i = 0; i < Lista.Count(); ++i) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(std::string(clave.salida ? "INSERT INTO TEXTOS_SALIDA" : "INSERT INTO TEXTOS_ENTRADA") +
                   "(TIPO_, SERIE_, NUMERO_, NUM_LIN, TEXTO, LIN)" +
                   "VALUES (:TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, :TEXTO, :LIN)");
    AsignarClave(*sql, clave);
    sql->ParamByName("TEXTO").SetString(Lista[static_cast<size_t>(i)]->TEXTO);
    // Position becomes LIN, so rows loaded with LIN 0, 2 and 5 are saved again as 0, 1 and 2.
    sql->ParamByName("LIN").SetInteger(i);
    Ejecutar(sql);
  }
}

void TConjuntoTextos::Eliminar(qv::db::TIBSQL* sql) {
  Clave clave;
  if (!ClaveLinea(clave)) return;
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(std::string(clave.salida ? "DELETE FROM TEXTOS_SALIDA " : "DELETE FROM TEXTOS_ENTRADA ") +
                 "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN = :NUM_LIN");
  AsignarClave(*sql, clave);
  Ejecutar(sql);
}

void TConjuntoTextos::Cargar(qv::db::TIBQuery* query) {
  // Clearing comes before the key check, so a line without a document does not keep old texts.
  Limpiar();
  Clave clave;
  if (!ClaveLinea(clave)) return;
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(std::string(clave.salida ? "SELECT * FROM TEXTOS_SALIDA " : "SELECT * FROM TEXTOS_ENTRADA ") +
                   "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN = :NUM_LIN " +
                   "ORDER BY LIN");
  AsignarClave(*query, clave);
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* texto = new TTexto();
    texto->TEXTO = query->FieldByName("Texto").AsString();
    texto->Conjunto = this;
    Lista.Add(texto);
  }
  query->Close();
}

}  // namespace qv::business
