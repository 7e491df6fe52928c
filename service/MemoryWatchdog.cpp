/*
 * Turns two /proc texts into figures in KB, puts them through a set of rules and carries the
 * decision out through the callbacks in the options. Each tick asks for the service's state first:
 * a running service gets a memory check, a stopped one a start attempt. Both paths end in the same
 * restart method and so share its pause. The last use reported, the time of the last request and
 * the count of stopped ticks are kept between ticks.
 */
#include "service/MemoryWatchdog.h"

#include <fstream>
#include <sstream>

#include "core/LogFiles.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;
using qv::core::kLogInfo;

namespace {

// The KB value of a "Name:   123 kB" line; nullopt when absent.
std::optional<uint64_t> Valor(const std::string& texto, const std::string& nombre) {
  std::istringstream in(texto);
  for (std::string line; std::getline(in, line);) {
    // The colon is part of the comparison, so a longer name that begins with this one does not
    // match.
    if (line.compare(0, nombre.size() + 1, nombre + ":") != 0) continue;
    std::istringstream v(line.substr(nombre.size() + 1));
    uint64_t n = 0;
    if (v >> n) return n;
  }
  return std::nullopt;
}

std::string Leer(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

MemoriaSistema LeerMemoriaSistema(const std::string& meminfo) {
  const std::string t = Leer(meminfo);
  auto total = Valor(t, "MemTotal"), libre = Valor(t, "MemAvailable");
  MemoriaSistema m;
  // Both values or neither: otherwise the defaults stay, and their 2,000,000 KB free lies above
  // the default floor, so an unreadable text does not pass for a shortage.
  if (total && libre) {
    m.totalKb = static_cast<uint32_t>(*total);
    m.libreKb = static_cast<uint32_t>(*libre);
  }
  return m;
}

uint64_t LeerMemoriaPropia(const std::string& status) {
  const std::string t = Leer(status);
  auto anon = Valor(t, "RssAnon");
  if (!anon) return 0;
  return *anon + Valor(t, "VmSwap").value_or(0);
}

DecisionMemoria DecidirMemoria(uint32_t libreKb, uint64_t propiaKb, int32_t limiteKb, uint32_t sueloLibreKb,
                               uint64_t& ultimaRegistrada, bool& informar) {
  informar = false;
  // The mark only rises. From 0, a use of 10,001 KB is reported and the next report needs more
  // than 20,001; a fall and a climb back report nothing.
  if (propiaKb > ultimaRegistrada + 10000) {
    informar = true;
    ultimaRegistrada = propiaKb;
  }
  const uint64_t limite = limiteKb > 0 ? static_cast<uint64_t>(limiteKb) : 0;
  // Tested first, so a shortage is the reason given when both rules hold. With a limit of 500,000
  // and a floor of 100,000, a use of 300,000 restarts at 90,000 free but not at 150,000.
  if (libreKb < sueloLibreKb && propiaKb > limite / 2) return DecisionMemoria::ReiniciarPorPocaMemoria;
  if (propiaKb > limite) return DecisionMemoria::ReiniciarPorLimite;
  return DecisionMemoria::Nada;
}

VigilanteMemoria::VigilanteMemoria(OpcionesVigilante opciones) : o_(std::move(opciones)) {}

bool VigilanteMemoria::Reiniciar() {
  const auto now = o_.ahora();
  if (ultimoReinicio_ && now - *ultimoReinicio_ < o_.pausaEntreReinicios) return false;
  // Noted before the call, so a request that throws also starts the pause.
  ultimoReinicio_ = now;
  ++reinicios_;
  if (o_.reiniciarServicio) o_.reiniciarServicio();
  return true;
}

void VigilanteMemoria::ComprobarMemoria() {
  try {
    const MemoriaSistema sis = o_.memoriaSistema();
    const uint64_t propia = o_.memoriaPropia();
    bool informar = false;
    const DecisionMemoria d = DecidirMemoria(sis.libreKb, propia, o_.limiteKb, o_.sueloLibreKb, ultima_, informar);
    if (informar) {
      EscribirLog(kLogInfo, true, "Sistema", "-", "Memoria del sistema (kb): " + std::to_string(sis.totalKb));
      EscribirLog(kLogInfo, true, "Sistema", "-",
                  "Memoria utilizada por Módulo PrestaShop (kb): " + std::to_string(propia));
      EscribirLog(kLogInfo, true, "Sistema", "-", "Memoria libre (kb): " + std::to_string(sis.libreKb));
    }
    if (d == DecisionMemoria::ReiniciarPorPocaMemoria) {
      // Recorded only when the request went out; during the pause the same decision comes back at
      // every tick and stays silent.
      if (Reiniciar())
        EscribirLog(kLogInfo, true, "Sistema", "-",
                    "El sistema se está quedando sin memoria disponible. Liberando memoria de Quiventa");
    } else if (d == DecisionMemoria::ReiniciarPorLimite) {
      if (Reiniciar())
        EscribirLog(kLogInfo, true, "Sistema", "-", "El servicio del Módulo PrestaShop se reiniciará para liberar memoria.");
    }
  } catch (...) {
  }
}

void VigilanteMemoria::Tick() {
  try {
    const int estado = o_.estadoServicio ? o_.estadoServicio() : 0;
    if (estado == 4) {
      ComprobarMemoria();
      ticksDetenido_ = 0;
    } else if (estado == 1 && !paradaSolicitada_) {
      // Only the first tick of a stop is recorded; the count returns to 0 once the service is seen
      // running.
      if (ticksDetenido_ == 0)
        EscribirLog(kLogInfo, true, "Sistema", "-", "El servicio Quiventa está detenido. Intentando iniciarlo...");
      ++ticksDetenido_;
      Reiniciar();
    }
  } catch (const std::exception& e) {
    EscribirLog(kLogError, true, "Sistema", "-", std::string("Error comprobando memoria: ") + e.what());
  }
}

}  // namespace qv::service
