/*
 * Helpers that imports share for querying in batches, fitting text to a column and coping with
 * other writers. SinOtroEscritor runs a step under a savepoint of the caller's transaction. When
 * the step meets a write conflict, its writes are undone, EsperarOtroEscritor waits in a separate
 * transaction for the disputed rows, and the step runs again. The final commit or rollback is left
 * to the caller.
 */
#include "transform/ImportSupport.h"

#include <algorithm>

#include "business/framework/CodigoLibre.h"
#include "business/framework/Sentencia.h"
#include "transform/TransformContext.h"

namespace qv::transform {

// Runs one query for each 200 values: 450 values give lists of 200, 200 and 50, and none gives no
// query. The text in inicio must end where the bracketed list can follow. As the query is being
// walked, fila must not reuse it, and any ordering holds only within a batch.
void EnLotes(qv::db::TIBQuery& query, const std::string& inicio, size_t n,
             const std::function<void(qv::db::TParam&, size_t)>& valor,
             const std::function<void(qv::db::TIBQuery&)>& fila,
             const std::function<void(qv::db::TIBQuery&)>& otros) {
  constexpr size_t kLote = 200;
  for (size_t desde = 0; desde < n; desde += kLote) {
    const size_t hasta = std::min(n, desde + kLote);
    std::string lista;
    // Parameter numbers restart in each batch while i stays absolute: value 200 is bound as P0 of
    // the second one.
    for (size_t i = desde; i < hasta; ++i) lista += (i == desde ? ":P" : ", :P") + std::to_string(i - desde);
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(inicio + "(" + lista + ")");
    for (size_t i = desde; i < hasta; ++i) valor(query.ParamByName("P" + std::to_string(i - desde)), i);
    // The SQL text is replaced for each batch, so the other parameters have to be bound again too.
    if (otros) otros(query);
    query.Open();
    for (; !query.Eof(); query.Next()) fila(query);
    query.Close();
  }
}

// The result is cut to the smaller of corte and the declared width, counted in characters: 100
// against a column of 60 gives 60. A column that is not found or has no character length leaves
// corte. Firebird compares these names exactly, so pass them as stored, normally in capitals. The
// query is reused, and its previous result is lost.
std::string TextoParaColumna(qv::db::TIBQuery& query, const std::string& texto, size_t corte,
                             const std::string& tabla, const std::string& columna) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT F.RDB$CHARACTER_LENGTH AS ANCHO FROM RDB$RELATION_FIELDS RF");
  query.SQL().Add("JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE");
  query.SQL().Add("WHERE RF.RDB$RELATION_NAME = :TABLA AND RF.RDB$FIELD_NAME = :COLUMNA");
  query.ParamByName("TABLA").SetString(tabla);
  query.ParamByName("COLUMNA").SetString(columna);
  query.Open();
  size_t ancho = corte;
  if (!query.IsEmpty() && !query.FieldByName("ANCHO").IsNull()) {
    const int32_t declarado = query.FieldByName("ANCHO").AsInteger();
    if (declarado > 0) ancho = std::min(corte, static_cast<size_t>(declarado));
  }
  query.Close();
  return PrimerosCaracteres(texto, ancho);
}

// Failures are swallowed, so a catch block can call this and still rethrow the error it is
// handling.
void DeshacerTransaccion(qv::db::TIBQuery& query) {
  qv::db::TIBTransaction* tr = query.Transaction();
  if (!tr || !tr->InTransaction()) return;
  try {
    query.Close();
    tr->Rollback();
  } catch (const std::exception&) {
  }
}

// A duplicate key counts as a conflict because two imports inserting the same row at once end that
// way, not only in a lock.
bool EsConflictoDeEscritura(const std::exception& e) {
  if (qv::business::EsClaveDuplicada(e)) return true;
  const auto* error = dynamic_cast<const qv::db::EIBError*>(&e);
  return error != nullptr && qv::business::EsBloqueo(*error);
}

// The table and column go into the SQL text as they are, so they must be plain identifiers. The id
// is captured by value and bound when the row is read.
TFilaDisputada EnlaceDisputado(const char* tabla, const char* columna, int32_t id) {
  return {std::string("SELECT 1 FROM ") + tabla + " WHERE " + columna + " = :ID",
          [id](qv::db::TIBQuery& q) { q.ParamByName("ID").SetInteger(id); }};
}

void EsperarOtroEscritor(qv::db::TIBQuery& query, const std::string& elemento,
                         const std::vector<TFilaDisputada>& filas, int segundos) {
  qv::db::TIBTransaction espera(query.Database());
  // With no_rec_version and wait, a read that meets an uncommitted change waits for that
  // transaction to end instead of taking the older version. The time-out applies to each wait, so
  // several disputed rows can take longer than segundos in total.
  espera.SetParams({"read_committed", "no_rec_version", "wait", "lock_timeout=" + std::to_string(segundos), "read"});
  espera.StartTransaction();
  qv::db::TIBQuery lectura(query.Database(), &espera);
  try {
    for (const TFilaDisputada& f : filas) {
      lectura.Close();
      lectura.SQL().Clear();
      lectura.SQL().Add(f.sql);
      if (f.parametros) f.parametros(lectura);
      lectura.Open();
      while (!lectura.Eof()) lectura.Next();
      lectura.Close();
    }
    espera.Commit();
  } catch (const qv::db::EIBError& e) {
    // A failed cleanup is ignored so that the error e still decides what is raised below.
    try {
      lectura.Close();
      espera.Rollback();
    } catch (const std::exception&) {
    }
    // A read that waits reports its time-out (and a cycle of waits) as a
    // conflict with the transaction it waited for, or as the time-out.
    constexpr int64_t kTiempoDeBloqueoAgotado = 335544510;  // isc_lock_timeout
    if (!qv::business::EsBloqueo(e) && e.ErrorCode() != kTiempoDeBloqueoAgotado) throw;
    throw EOtroEscritor("No se ha podido escribir " + elemento + ": otra importación lo está escribiendo a la vez " +
                        "y no ha terminado en " + std::to_string(segundos) + (segundos == 1 ? " segundo" : " segundos") +
                        ". Vuelva a intentarlo cuando termine.");
  }
}

namespace {

void Punto(qv::db::TIBSQL& punto, const std::string& texto) {
  punto.Close();
  punto.SQL().Clear();
  punto.SQL().Add(texto);
  punto.ExecQuery();
  punto.Close();
}

// The savepoint of a step that gives up goes, what it wrote undone already;
// a failure to let it go is the caller's rollback's to mend.
void SoltarPunto(qv::db::TIBSQL& punto, const std::string& nombre) {
  try {
    Punto(punto, "RELEASE SAVEPOINT " + nombre);
  } catch (const std::exception&) {
  }
}

// Each step inside another gets a savepoint of its own name.
thread_local int profundidad = 0;

}  // namespace

// The step may run several times, so it must be repeatable and must not end the transaction, which
// would take the savepoint with it. Undoing covers the database only: objects the step changed in
// memory stay changed, and trasEspera tells it that this is a repeat.
void SinOtroEscritor(qv::db::TIBQuery& query, const std::string& elemento, const std::vector<TFilaDisputada>& filas,
                     const std::function<void(bool trasEspera)>& paso) {
  qv::db::TIBTransaction* tr = query.Transaction();
  if (!tr->InTransaction()) tr->StartTransaction();
  qv::db::TIBSQL punto(query.Database(), tr);
  // The destructor lowers the depth on exceptions too. A step nested in another uses suffix 2
  // inside 1. With a shared name, Firebird would replace the outer savepoint and the outer step
  // could no longer be undone.
  struct Nivel {
    Nivel() { ++profundidad; }
    ~Nivel() { --profundidad; }
  } nivel;
  const std::string nombre = "QV_OTRO_ESCRITOR_" + std::to_string(profundidad);
  for (int intento = 1;; ++intento) {
    Punto(punto, "SAVEPOINT " + nombre);
    try {
      paso(intento > 1);
      Punto(punto, "RELEASE SAVEPOINT " + nombre);
      return;
    } catch (const std::exception& e) {
      bool deshecho = true;
      try {
        query.Close();
        Punto(punto, "ROLLBACK TO SAVEPOINT " + nombre);
      } catch (const std::exception&) {
        // The connection itself failed: the caller's rollback undoes it all.
        deshecho = false;
      }
      // Rethrows the step's own error, not the one from the failed undo.
      if (!deshecho) throw;
      // The last attempt raises its conflict without waiting: a limit of 3 would mean two waits at
      // most. Errors that are not conflicts are never retried.
      if (intento >= kIntentosOtroEscritor || !EsConflictoDeEscritura(e)) {
        SoltarPunto(punto, nombre);
        throw;
      }
    }
    try {
      // The wait comes after the step's writes are undone. If it times out, its EOtroEscritor
      // reaches the caller in place of the conflict.
      EsperarOtroEscritor(query, elemento, filas);
    } catch (...) {
      SoltarPunto(punto, nombre);
      throw;
    }
  }
}

}  // namespace qv::transform
