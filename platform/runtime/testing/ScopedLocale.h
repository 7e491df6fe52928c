// Tests that run a piece of the system under a user's locale: the C
// library's (setlocale) and the C++ global one (std::locale::global), both
// put back when the guard goes.
#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace qv::testing {

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    const char* now = std::setlocale(LC_ALL, nullptr);
    previousC_ = now ? now : "C";
    try {
      std::locale wanted(name);
      if (std::setlocale(LC_ALL, name) == nullptr) return;
      previousCpp_ = std::locale::global(wanted);
      active_ = true;
    } catch (const std::runtime_error&) {
    }
  }
  ~ScopedLocale() {
    if (!active_) return;
    std::locale::global(previousCpp_);
    std::setlocale(LC_ALL, previousC_.c_str());
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool Active() const { return active_; }

 private:
  std::string previousC_;
  std::locale previousCpp_;
  bool active_ = false;
};

}  // namespace qv::testing

// Puts the rest of the test under the Spanish locale (',' as the decimal
// separator), or skips it, saying why, where the locale is not installed.
#define QV_UNDER_SPANISH_LOCALE()                                                        \
  ::qv::testing::ScopedLocale qvSpanishLocale_("es_ES.UTF-8");                           \
  if (!qvSpanishLocale_.Active()) GTEST_SKIP() << "the es_ES.UTF-8 locale is not installed"
