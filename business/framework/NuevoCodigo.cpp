// The next-free-code scan of the business-object base. There is no counter
// table: the scan reads the codes the table holds and answers the first free
// one (the first gap for numeric keys; for text keys the next number, or the
// next prefix-and-counter code, after the object's current key).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "business/framework/ObjetoGestion.h"
#include "business/framework/Sentencia.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {
namespace {

std::string Recortar(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// An optional sign and decimal digits that fit in 32 bits.
bool EsEntero32(const std::string& s, long long& valor) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t j = i; j < s.size(); ++j) {
    if (s[j] < '0' || s[j] > '9') return false;
  }
  errno = 0;
  valor = std::strtoll(s.c_str(), nullptr, 10);
  return errno == 0 && valor >= INT_MIN && valor <= INT_MAX;
}

// n in decimal with at least `ancho` digits, zero-padded on the left.
std::string ConCeros(long long n, size_t ancho) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0*lld", static_cast<int>(ancho), n);
  return buf;
}

// A LIKE pattern that matches texts beginning with `prefijo` literally.
std::string PatronPrefijo(const std::string& prefijo) {
  std::string p;
  for (char c : prefijo) {
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += c;
  }
  return p + "%";
}

[[noreturn]] void SinCodigoLibre(const std::string& tabla) {
  throw qv::Exception("No hay ningún código libre en " + tabla);
}

}  // namespace

Variant TObjetoGestion::NuevoCodigo(TIBQuery* query) {
  if (CamposClave.find(';') != std::string::npos) return Variant::Null();

  std::string T = Tabla, K = CamposClave;
  if (Tabla == "MENU" || Tabla == "PACK" || Tabla == "BONO") {
    T = "ARTICULO";
    K = "ARTICULO_";
  }

  if (ClaveNumerica == 1) {
    // Codes below 1 are never candidates: they are skipped, so the first gap
    // is looked for among the positive codes only.
    query->Close();
    query->SQL().Clear();
    query->SQL().Add("SELECT " + K + " FROM " + T + " WHERE " + K + " >= 1 ORDER BY 1 ASC;");
    Abrir(query);
    int32_t n = 1;
    while (n < INT32_MAX) {
      const int32_t codigo = query->IsEmpty() ? 0 : query->FieldByName(K).AsInteger();
      if (codigo != n) break;
      if (query->Eof()) break;
      ++n;
      query->Next();
    }
    query->Close();
    if (n == INT32_MAX) SinCodigoLibre(T);
    return Variant(n);
  }

  std::string e = Recortar(GetClave().ToString());
  std::string resultado;
  bool resuelto = false;
  int intentos = 0;
  while (!resuelto && intentos < 4) {
    query->Close();
    query->SQL().Clear();
    long long valor = 0;
    const bool numerico = e.empty() || (EsEntero32(e, valor) && valor != -1);
    if (!numerico) {
      size_t fin = e.size();
      while (fin > 0 && e[fin - 1] >= '0' && e[fin - 1] <= '9') --fin;
      const std::string prefijo = e.substr(0, fin);
      const size_t w = e.size() - prefijo.size();
      // Lengths go to STRLEN and SUBSTR, which count characters.
      const size_t largoPrefijo = qv::Utf8Length(prefijo);
      if (largoPrefijo >= LongitudCodigo) {
        e.clear();
        continue;
      }
      query->SQL().Add("SELECT TRIM(" + K + ") AS " + K + " FROM " + T + " WHERE TRIM(" + K +
                       ") LIKE :CODPREFIXLIKE ESCAPE '\\' AND STRLEN(TRIM(" + K +
                       "))=:LENCOD AND SUBSTR(TRIM(" + K +
                       "),:START,:COUNT) SIMILAR TO '[0-9]*' AND TRIM(" + K +
                       ")>:CODPREFIX ORDER BY 1 ASC");
      query->ParamByName("LENCOD").SetInteger(static_cast<int32_t>(qv::Utf8Length(e)));
      query->ParamByName("CODPREFIXLIKE").SetString(PatronPrefijo(prefijo));
      query->ParamByName("CODPREFIX").SetString(prefijo);
      query->ParamByName("START").SetInteger(static_cast<int32_t>(largoPrefijo + 1));
      query->ParamByName("COUNT").SetInteger(static_cast<int32_t>(w));
      Abrir(query);
      long long k = 1;
      std::string candidato = prefijo + ConCeros(k, w);
      if (!query->IsEmpty()) {
        query->First();
        while (true) {
          if (query->FieldByName(K).AsString() > candidato) break;
          if (query->Eof()) break;
          ++k;
          candidato = prefijo + ConCeros(k, w);
          query->Next();
        }
      }
      query->Close();
      // A counter that has outgrown the column has no free code left.
      if (LongitudCodigo > 0 && qv::Utf8Length(candidato) > LongitudCodigo) SinCodigoLibre(T);
      query->SQL().Clear();
      query->SQL().Add("SELECT " + K + " FROM " + T + " WHERE " + K + " = :CODIGO");
      query->ParamByName("CODIGO").SetString(candidato);
      query->Open();
      if (query->IsEmpty()) {
        resultado = candidato;
        resuelto = true;
        query->Close();
      } else {
        query->Close();
        e = candidato;
        ++intentos;
      }
      continue;
    }

    const std::string f = e.empty() ? "0" : e;
    const long long valorF = e.empty() ? 0 : valor;
    // DECIMAL takes a precision from 1 to 18.
    int precision = LongitudCodigo < 1 ? 1 : (LongitudCodigo > 18 ? 18 : LongitudCodigo);
    query->SQL().Add("SELECT CAST(" + K + " AS DOUBLE PRECISION) AS CODNUM, TRIM(" + K + ") AS " +
                     K + ", STRLEN(TRIM(" + K + ")) AS LONGITUD");
    query->SQL().Add("FROM " + T);
    if (f.size() >= 2 && f[0] == '0') {
      query->SQL().Add("WHERE TRIM(" + K + ") SIMILAR TO '[0-9]*' AND STRLEN(TRIM(" + K +
                       ")) = :LENCOD AND TRIM(" + K + ") > :CODIGO");
      query->SQL().Add("ORDER BY 1 ASC");
      query->ParamByName("LENCOD").SetInteger(static_cast<int32_t>(e.size()));
      query->ParamByName("CODIGO").SetString(e);
    } else {
      const std::string cast = "CAST(" + K + " AS DECIMAL(" + std::to_string(precision) + ",0))";
      std::string where = "WHERE TRIM(" + K + ") <> ''";
      if (f == "0") where += " AND SUBSTRING(TRIM(" + K + ") FROM 1 FOR 1) <> '0'";
      where += " AND TRIM(" + K + ") SIMILAR TO '[0-9]*' AND STRLEN(TRIM(" + K +
               ")) <= :LENCOD AND " + cast + " > :CODIGO";
      query->SQL().Add(where);
      query->SQL().Add(f == "0" ? "ORDER BY 1 ASC, 2 ASC" : "ORDER BY 3 ASC, 1 ASC");
      query->ParamByName("LENCOD").SetInteger(LongitudCodigo);
      query->ParamByName("CODIGO").SetDouble(static_cast<double>(valorF));
    }
    Abrir(query);
    long long k = 1;
    std::string candidato = ConCeros(valorF + k, f.size());
    if (!query->IsEmpty()) {
      query->First();
      while (!query->Eof()) {
        if (query->FieldByName(K).AsString() != candidato) break;
        ++k;
        candidato = ConCeros(valorF + k, f.size());
        query->Next();
      }
    }
    query->Close();
    if (LongitudCodigo > 0 && candidato.size() > LongitudCodigo) SinCodigoLibre(T);
    resultado = candidato;
    resuelto = true;
  }
  return Variant(resultado);
}

}  // namespace qv::business
