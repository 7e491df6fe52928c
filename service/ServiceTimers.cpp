#include "service/ServiceTimers.h"

namespace qv::service {

TimerServicio::TimerServicio(boost::asio::io_context& io, uint32_t intervaloMs, bool activo,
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

void TimerServicio::SetInterval(uint32_t ms) {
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
  timer_.expires_after(std::chrono::milliseconds(intervalo_));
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

}  // namespace qv::service
