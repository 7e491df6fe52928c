// The notice e-mail's interval as the panel offers it: "Cantidad" up to 60
// with "Medida" days, past what 32 bits of milliseconds hold.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <filesystem>

#include "service/QuiventaService.h"
#include "service/tests/ServiceTestSupport.h"

using namespace qv::service;

namespace {
// Takes the notice interval from the settings file through the data module into the service's mail
// timer, checking both the stored interval and the deadline. The unit conversions are then checked
// directly, without a service.
class LongIntervalTest : public qv::service::testing::ServiceEnv {};
}  // namespace

TEST_F(LongIntervalTest, NoticesEveryFortyNineToSixtyDaysAreArmed) {
  struct Case {
    const char* dias;
    uint64_t ms;
  };
  // 32 bits end at 4294967296 ms, about 49.7 days: 49 days still fits, while 50 days would wrap to
  // 25032704 ms, some seven hours.
  const Case cases[] = {{"1", 86400000ull}, {"49", 4233600000ull}, {"50", 4320000000ull}, {"60", 5184000000ull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dias);
    // Each case starts without the settings file the previous one left.
    std::filesystem::remove(dataDir_ + "/Quiventa.ini");
    WriteSettings({{"Email avisos", "HabilitarEnvio", "1"},
                   {"Email avisos", "Cantidad", c.dias},
                   {"Email avisos", "Medida", "2"},
                   {"PrestaShop", "BD Ordalis ERP", ""}});
    ModuloServicio modulo;
    ArrancarModuloDatos(modulo, Arranque());
    boost::asio::io_context io;
    OpcionesServicio o;
    o.arranque = Arranque();
    TQuiventa svc(io, modulo, o);
    ASSERT_TRUE(svc.TimerMail().Enabled());
    EXPECT_EQ(svc.TimerMail().IntervalMs(), c.ms);
    // Armed for that far ahead: it fires then, not never.
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(svc.TimerMail().Vencimiento() -
                                                                             std::chrono::steady_clock::now());
    // The ten minutes' slack covers the time between arming the timer and reading the clock here.
    EXPECT_GT(falta.count(), static_cast<int64_t>(c.ms) - 600000);
    EXPECT_LE(falta.count(), static_cast<int64_t>(c.ms));
  }
}

// Units 0, 1 and 2 are minutes, hours and days; an unknown unit or a count below one gives 0.
TEST(IntervalosTest, UnitsAndOutOfRange) {
  EXPECT_EQ(IntervaloAvisosMs(3, 0), 180000u);
  EXPECT_EQ(IntervaloAvisosMs(3, 1), 10800000u);
  EXPECT_EQ(IntervaloAvisosMs(3, 2), 259200000u);
  EXPECT_EQ(IntervaloAvisosMs(3, 3), 0u);
  EXPECT_EQ(IntervaloAvisosMs(0, 2), 0u);
  EXPECT_EQ(IntervaloAvisosMs(-1, 2), 0u);
  EXPECT_EQ(IntervaloAvisosMs(2147483647, 2), 0u);  // beyond a hundred years
  EXPECT_EQ(IntervaloMinutosMs(30), 1800000u);
  // 100000 × 60000 ms also exceeds 32 bits.
  EXPECT_EQ(IntervaloMinutosMs(100000), 6000000000u);
  EXPECT_EQ(IntervaloMinutosMs(0), 0u);
}
