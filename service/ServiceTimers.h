// The service's timers on the main event loop (Boost.Asio). A timer fires
// every interval while it is on; its handler runs on the loop's thread and
// is never entered twice at once. An interval of 0 keeps a timer from ever
// firing.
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
  TimerServicio(boost::asio::io_context& io, uint32_t intervaloMs, bool activo,
                std::function<void()> handler);
  ~TimerServicio();
  TimerServicio(const TimerServicio&) = delete;
  TimerServicio& operator=(const TimerServicio&) = delete;

  // Switching a timer on starts a full interval from now; switching an active
  // one on again leaves it as it is. Call them on the loop's thread.
  void SetEnabled(bool activo);
  bool Enabled() const { return activo_; }
  void SetInterval(uint32_t ms);
  uint32_t Interval() const { return intervalo_; }
  // How often the handler has run.
  uint64_t Disparos() const { return disparos_; }

 private:
  void Armar();

  boost::asio::steady_timer timer_;
  uint32_t intervalo_;
  bool activo_;
  bool enHandler_ = false;
  uint64_t disparos_ = 0;
  uint64_t generacion_ = 0;
  std::function<void()> handler_;
  std::shared_ptr<bool> vivo_;
};

}  // namespace qv::service
