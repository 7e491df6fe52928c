// The shop write test of the configuration form: the blank product template
// is fetched, a test product created, read back, changed and read again to
// verify the change, then deleted. Every step is a line; every failed step
// counts one error; a product the test created is always deleted again
// (also after a failed change, a failed check or an exception).
#pragma once

#include <functional>
#include <string>

#include "platform/http/HttpClient.h"

namespace qv::gui {

struct ShopWriteTestInput {
  std::string url;             // the shop URL as typed
  std::string key;             // the key as typed
  bool keyInUrl = false;       // "Enviar el WebService API Key a través de la URL"
  std::string userAgent;       // as typed
  std::string idLangEdit;      // the language typed in the form (read side)
  std::string idLangStored;    // the stored "Id lang" (write side)
  int versionPrestaShop = 0;   // the stored "Version PrestaShop"
};

struct ShopWriteTestOutput {
  int errores = 0;
  bool exception = false;      // an exception ended the run (its text is the last line)
  std::string exceptionText;
};

// Runs the test with `client` (a challenged client: the key answers the
// shop's challenge as user name and password). line(text) gets each line,
// step() each step of progress, reset() a return of the progress to 0;
// pump() lets the window process its events between steps.
ShopWriteTestOutput EjecutarTestTienda(qv::http::HttpClient& client, const ShopWriteTestInput& in,
                                       const std::function<void(const std::string&)>& line,
                                       const std::function<void()>& step, const std::function<void()>& reset,
                                       const std::function<void()>& pump = {});

}  // namespace qv::gui
