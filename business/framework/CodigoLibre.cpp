/*
 * Stores a new record whose code another connection may take first. Each attempt sets a savepoint,
 * runs the caller's insert with its error reports held back, then either releases the savepoint or
 * rolls back to it. A duplicate key leads to a new code and another attempt; SiguienteCodigoLibre
 * can supply that code from the scan in NuevoCodigo. The transaction is never committed here, so
 * that stays with the caller.
 */
#include "business/framework/CodigoLibre.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/runtime/ErrorReport.h"

namespace qv::business {

namespace {

// Firebird's codes for a duplicate key: the violated primary or unique key
// constraint, and the duplicate in a unique index.
constexpr int64_t kViolacionClaveUnica = 335544665;
constexpr int64_t kDuplicadoIndiceUnico = 335544349;

constexpr const char* kPuntoCodigoLibre = "QV_CODIGO_LIBRE";

// The reports of one attempt, held until it is known whether the attempt is
// tried again.
class InformesRetenidos : public qv::ErrorSink {
 public:
  void Report(const std::string& caption, const std::string& text) override {
    informes_.push_back({caption, text, false});
  }
  void Inform(const std::string& caption, const std::string& text) override {
    informes_.push_back({caption, text, true});
  }
  // To the sink that reports reach now.
  void Entregar() const {
    for (const Informe& i : informes_) {
      if (i.informativo)
        qv::ShowInformation(i.caption, i.text);
      else
        qv::ReportError(i.caption, i.text);
    }
  }

 private:
  struct Informe {
    std::string caption, text;
    bool informativo;
  };
  std::vector<Informe> informes_;
};

void EjecutarPunto(qv::db::TIBSQL& punto, const std::string& texto) {
  punto.Close();
  punto.SQL().Clear();
  punto.SQL().Add(texto);
  punto.ExecQuery();
  punto.Close();
}

}  // namespace

bool EsClaveDuplicada(const std::exception& e) {
  const auto* error = dynamic_cast<const qv::db::EIBError*>(&e);
  return error != nullptr &&
         (error->ErrorCode() == kViolacionClaveUnica || error->ErrorCode() == kDuplicadoIndiceUnico);
}

int32_t GuardarConCodigoLibre(qv::db::TIBSQL& sql, const std::function<int32_t()>& guardar,
                              const std::function<void()>& otroCodigo, int intentos) {
  if (!sql.Transaction()->InTransaction()) sql.Transaction()->StartTransaction();
  // A separate statement on the same transaction, so the savepoint commands leave the text of
  // `sql` alone.
  qv::db::TIBSQL punto(sql.Database(), sql.Transaction());
  for (int intento = 1;; ++intento) {
    EjecutarPunto(punto, std::string("SAVEPOINT ") + kPuntoCodigoLibre);
    auto retenidos = std::make_shared<InformesRetenidos>();
    try {
      int32_t filas = 0;
      {
        // The inner scope ends before Entregar runs, on failure too; otherwise the held reports
        // would come back into the list being walked.
        qv::ScopedErrorSink retener(retenidos);
        filas = guardar();
      }
      retenidos->Entregar();
      EjecutarPunto(punto, std::string("RELEASE SAVEPOINT ") + kPuntoCodigoLibre);
      return filas;
    } catch (const std::exception& e) {
      try {
        EjecutarPunto(punto, std::string("ROLLBACK TO SAVEPOINT ") + kPuntoCodigoLibre);
      } catch (const std::exception&) {
        // The connection itself failed: the caller's rollback undoes it all.
      }
      // With intentos = 5, refusals 1 to 4 are retried and the fifth is rethrown.
      if (intento < intentos && EsClaveDuplicada(e)) {
        otroCodigo();
        continue;
      }
      retenidos->Entregar();
      throw;
    }
  }
}

void SiguienteCodigoLibre(TObjetoGestion& objeto, qv::db::TIBQuery& query, const std::string& ocupado) {
  const bool digitos =
      !ocupado.empty() && ocupado.find_first_not_of("0123456789") == std::string::npos;
  // The scan starts from the current key: a refused "0041" makes "0042" the first candidate, while
  // "A7" becomes empty and the scan starts at 1.
  objeto.SetClave(Variant(digitos ? ocupado : std::string()));
  objeto.SetClave(objeto.NuevoCodigo(&query));
}

}  // namespace qv::business
