/*
 * Gives keyed business objects their shared mechanics: finding a free number, browsing a dataset,
 * loading one row and running one write. Callers set the SQL text and parameters first; the load
 * and write helpers then execute the statement and settle the object's state flags. Navegar
 * reaches the key only through its two callbacks, so it works for any key columns.
 */
#include "business/treasury/Comun.h"

#include <cmath>
#include <cstdio>

#include "business/framework/Sentencia.h"

namespace qv::business {

// Rows must come in ascending order, without repeats and from 1 up. With 1, 2, 4 the candidate is
// 3 when row 4 arrives, and the walk stops there.
int32_t PrimerNumeroLibre(qv::db::TIBQuery* query, int64_t limite, const std::string& que) {
  int64_t candidato = 1;
  if (!query->IsEmpty()) {
    query->First();
    while (!query->Eof()) {
      const int64_t fila = query->Fields(0).AsInt64();
      if (candidato < fila) break;
      // One step per row: the numbers are a key, so the candidate is never
      // one of the rows already passed.
      ++candidato;
      query->Next();
    }
  }
  if (candidato > limite) {
    throw ESinNumeroLibre("No hay ningún número libre en " + que);
  }
  return static_cast<int32_t>(candidato);
}

bool Navegar(qv::db::TDataSet* ds, TPaso paso, const std::function<void()>& localizar,
             const std::function<void(qv::db::TDataSet*)>& tomar) {
  switch (paso) {
    case TPaso::Siguiente:
    case TPaso::Anterior:
      if (ds == nullptr) return true;
      // The step is relative to the object's own row, wherever the dataset stood before.
      localizar();
      if (paso == TPaso::Siguiente) {
        ds->Next();
      } else {
        ds->Prior();
      }
      if (!ds->IsEmpty()) tomar(ds);
      return true;
    case TPaso::Primero:
    case TPaso::Ultimo:
      if (ds == nullptr || ds->IsEmpty()) return false;
      if (paso == TPaso::Primero) {
        ds->First();
      } else {
        ds->Last();
      }
      tomar(ds);
      return true;
  }
  return false;
}

int32_t ConsultarFila(TObjetoGestion& objeto, qv::db::TIBQuery* query) {
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    objeto.LeerCampos(query);
    objeto.Nuevo = 0;
    objeto.Modificado = 0;
  }
  query->Close();
  return filas;
}

int32_t EjecutarEscritura(TObjetoGestion& objeto, qv::db::TIBSQL* sql, uint8_t actualizado) {
  const int32_t filas = Ejecutar(sql);
  // Reached only if Ejecutar returns, so an exception leaves the flags as they were; a write that
  // touches no row still resets them.
  objeto.Nuevo = 0;
  objeto.Modificado = 0;
  objeto.Actualizado = actualizado;
  return filas;
}

char PrimeraLetra(const qv::db::TField& f) {
  const std::string s = f.AsString();
  return s.empty() ? '\0' : s[0];
}

std::string TextoLetra(char c) { return c == '\0' ? std::string() : std::string(1, c); }

// Rounding the absolute value keeps both signs symmetric: -0.125 becomes 12.5, then 13, and
// returns as -0.13, where flooring the signed value would give -0.12.
double RedondearCentimos(double valor) {
  const bool negativo = valor < 0;
  double r = std::floor(std::fabs(valor) * 100.0 + 0.5) / 100.0;
  return negativo ? -r : r;
}

std::string ConCeros(int64_t numero, int ancho) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", ancho, static_cast<long long>(numero));
  return buf;
}

}  // namespace qv::business
