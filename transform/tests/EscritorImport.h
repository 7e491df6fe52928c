// One writer of the pairing tests: the imports of the panel's import form,
// each run as the form runs it, on a connection of its own to a company
// database (through the database server), with the shop and the settings of
// an ini file. Two of them run the same imports at once, in the test's
// process or one of them in a second process (EscritorImportMain.cpp).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/IniFile.h"

namespace qv::transform::test {

class TEscritorImport {
 public:
  TEscritorImport(const std::string& conexion, const std::string& usuario, const std::string& clave,
                  const std::string& ini);
  ~TEscritorImport();
  TEscritorImport(const TEscritorImport&) = delete;
  TEscritorImport& operator=(const TEscritorImport&) = delete;

  // Runs one import and tells its outcome in one line: "ok ..." or
  // "error: " and the import's message. The orders: "producto ID",
  // "cliente ID", "categoria ID", "grupo ID", "valor ID", "pedido ID" (the
  // element asked of the shop first, as the form asks it), "pedido FILE"
  // and "combinacion FILE" (the element read from a file of the test's).
  std::string Ejecutar(const std::string& orden);

 private:
  qv::db::TIBDatabase db_;
  qv::db::TIBTransaction tr_;
  std::unique_ptr<qv::db::TIBQuery> query_;
  qv::core::SettingsHolder settings_;
  qv::http::HttpClient get_, del_, net_;
};

// The second writer in a process of its own (the program
// transform_escritor_import, started with `args`), talking over pipes: an
// order a line, its outcome a line.
class TProcesoEscritor {
 public:
  explicit TProcesoEscritor(const std::vector<std::string>& args);
  ~TProcesoEscritor();  // closes its input and waits a while for it to end
  TProcesoEscritor(const TProcesoEscritor&) = delete;
  TProcesoEscritor& operator=(const TProcesoEscritor&) = delete;

  void Enviar(const std::string& orden);
  // Its next line ("error: ..." when it has ended).
  std::string Linea();

 private:
  pid_t pid_ = -1;
  FILE* escribir_ = nullptr;
  FILE* leer_ = nullptr;
};

}  // namespace qv::transform::test
