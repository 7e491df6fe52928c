#include "service/ServiceTimers.h"

namespace qv::service {

namespace {
// A hundred years: the steady clock's nanoseconds hold well beyond it.
constexpr int64_t kIntervaloMaximoMs = 100LL * 365 * 86400000;
}  // namespace

TimerServicio::TimerServicio(boost::asio::io_context& io, uint64_t intervaloMs, bool activo,
                             std::function<void()> handler)
    : timer_(io), intervalo_(intervaloMs), activo_(false), handler_(std::move(handler)),
      vivo_(std::make_shared<bool>(true)) {
  SetEnabled(activo);
}

TimerServicio::~TimerServicio() {
  *vivo_ = false;
  timer_.cancel();
}

void TimerServicio::SetEnabled(bool activo) {
  if (activo == activo_) return;
  activo_ = activo;
  ++generacion_;
  timer_.cancel();
  if (activo_) Armar();
}

void TimerServicio::SetInterval(uint64_t ms) {
  if (ms == intervalo_) return;
  intervalo_ = ms;
  if (activo_) {
    ++generacion_;
    timer_.cancel();
    Armar();
  }
}

void TimerServicio::Armar() {
  if (!activo_ || intervalo_ == 0 || enHandler_) return;
  const uint64_t gen = generacion_;
  std::weak_ptr<bool> vivo = vivo_;
  timer_.expires_after(std::chrono::milliseconds(static_cast<int64_t>(intervalo_)));
  timer_.async_wait([this, gen, vivo](const boost::system::error_code& ec) {
    auto v = vivo.lock();
    if (!v || !*v || ec || gen != generacion_ || !activo_) return;
    enHandler_ = true;
    ++disparos_;
    try {
      handler_();
    } catch (...) {
      // The handlers report their own failures.
    }
    if (!*v) return;
    enHandler_ = false;
    // Arming waits for the end of the handler, so the next interval counts
    // from here, also when the handler switched the timer off and on.
    if (activo_) Armar();
  });
}

uint64_t IntervaloAvisosMs(int64_t cantidad, int medida) {
  const int64_t unidad = medida == 0 ? 60000 : medida == 1 ? 3600000 : medida == 2 ? 86400000 : 0;
  if (cantidad < 1 || unidad == 0 || cantidad > kIntervaloMaximoMs / unidad) return 0;
  return static_cast<uint64_t>(cantidad) * static_cast<uint64_t>(unidad);
}

uint64_t IntervaloMinutosMs(int64_t minutos) { return IntervaloAvisosMs(minutos, 0); }

}  // namespace qv::service
