// The memory watchdog: five times a second it measures this process's
// private memory and the machine's physical memory (from /proc) and asks
// for a restart of the service when the process has grown past its limit,
// or past half of it while the machine runs short of memory. A service
// found stopped is started again, unless its stop was asked for; restarts
// are never asked for more than once a minute.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv::service {

struct MemoriaSistema {
  uint32_t totalKb = 2000000;  // both 2,000,000 when they cannot be read
  uint32_t libreKb = 2000000;
};

// MemTotal and MemAvailable of a meminfo text.
MemoriaSistema LeerMemoriaSistema(const std::string& meminfo = "/proc/meminfo");
// The process's private memory in KB (RssAnon plus VmSwap of a status
// text); 0 when it cannot be read.
uint64_t LeerMemoriaPropia(const std::string& status = "/proc/self/status");

enum class DecisionMemoria { Nada, ReiniciarPorPocaMemoria, ReiniciarPorLimite };

// The rules of one check: strict comparisons; `ultimaRegistrada` moves to
// `propia` when the use has grown by more than 10,000 KB, and then `informar`
// is set (the three memory records are due).
DecisionMemoria DecidirMemoria(uint32_t libreKb, uint64_t propiaKb, int32_t limiteKb,
                               uint32_t sueloLibreKb, uint64_t& ultimaRegistrada, bool& informar);

struct OpcionesVigilante {
  int32_t limiteKb = 500000;
  uint32_t sueloLibreKb = 100000;
  std::function<int()> estadoServicio;         // 1 stopped, 4 running... 0 unknown
  std::function<void()> reiniciarServicio;     // asks the service manager for a restart
  std::function<MemoriaSistema()> memoriaSistema = [] { return LeerMemoriaSistema(); };
  std::function<uint64_t()> memoriaPropia = [] { return LeerMemoriaPropia(); };
  std::function<std::chrono::steady_clock::time_point()> ahora = [] { return std::chrono::steady_clock::now(); };
  std::chrono::seconds pausaEntreReinicios{60};
};

class VigilanteMemoria {
 public:
  explicit VigilanteMemoria(OpcionesVigilante opciones);
  // The 200 ms tick.
  void Tick();
  // An operator's stop: from now on a stopped service is left stopped.
  void ParadaSolicitada() { paradaSolicitada_ = true; }

  uint64_t UltimaMemoriaRegistrada() const { return ultima_; }
  int32_t TicksServicioDetenido() const { return ticksDetenido_; }
  int Reinicios() const { return reinicios_; }

 private:
  void ComprobarMemoria();
  bool Reiniciar();

  OpcionesVigilante o_;
  uint64_t ultima_ = 0;
  int32_t ticksDetenido_ = 0;
  int reinicios_ = 0;
  bool paradaSolicitada_ = false;
  std::optional<std::chrono::steady_clock::time_point> ultimoReinicio_;
};

}  // namespace qv::service
