// The service's timers on the main event loop (Boost.Asio). A timer fires
// every interval while it is on; its handler runs on the loop's thread and
// is never entered twice at once. An interval of 0 keeps a timer from ever
// firing. Intervals are 64-bit milliseconds: the notice e-mail may come
// every 60 days, past what 32 bits hold.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace qv::service {

class TimerServicio {
 public:
  TimerServicio(boost::asio::io_context& io, uint64_t intervaloMs, bool activo,
                std::function<void()> handler);
  ~TimerServicio();
  TimerServicio(const TimerServicio&) = delete;
  TimerServicio& operator=(const TimerServicio&) = delete;

  // Switching a timer on starts a full interval from now; switching an active
  // one on again leaves it as it is. Call them on the loop's thread.
  void SetEnabled(bool activo);
  bool Enabled() const { return activo_; }
  void SetInterval(uint64_t ms);
  uint64_t IntervalMs() const { return intervalo_; }
  // The interval where it fits 32 bits (the timers of a few minutes or
  // seconds), UINT32_MAX beyond.
  uint32_t Interval() const {
    return intervalo_ > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(intervalo_);
  }
  // When the next tick is due (only meaningful while the timer is on, its
  // interval is not 0 and its handler is not running).
  std::chrono::steady_clock::time_point Vencimiento() const { return timer_.expiry(); }
  // How often the handler has run.
  uint64_t Disparos() const { return disparos_; }

 private:
  void Armar();

  boost::asio::steady_timer timer_;
  uint64_t intervalo_;
  bool activo_;
  bool enHandler_ = false;
  uint64_t disparos_ = 0;
  uint64_t generacion_ = 0;
  std::function<void()> handler_;
  std::shared_ptr<bool> vivo_;
};

// The interval of the notice e-mail: "Cantidad" times the unit of "Medida"
// (0 minutes, 1 hours, 2 days); 0, never firing, for another unit or a
// quantity below 1 or beyond a hundred years.
uint64_t IntervaloAvisosMs(int64_t cantidad, int medida);
// "Intervalo productos" and "Intervalo pedidos": minutes (0 below 1).
uint64_t IntervaloMinutosMs(int64_t minutos);

}  // namespace qv::service
