/*
 * Checks where ReportError delivers: to the innermost ScopedErrorSink of the calling thread, or
 * else to the process-wide sink set with SetErrorSink. Recording sinks collect the reports for
 * comparison. The process-wide sink outlives a test, so the tests that replace it put it back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/runtime/ErrorReport.h"

namespace qv {
namespace {

using Entry = RecordingErrorSink::Entry;

class ThrowingSink : public ErrorSink {
 public:
  void Report(const std::string&, const std::string&) override { throw std::runtime_error("boom"); }
};

TEST(ErrorReportTest, ProcessSinkIsReplaceable) {
  // Holds only while no earlier test has left its own sink in place.
  EXPECT_NE(dynamic_cast<StderrErrorSink*>(CurrentErrorSink().get()), nullptr);
  auto recorder = std::make_shared<RecordingErrorSink>();
  const std::shared_ptr<ErrorSink> previous = SetErrorSink(recorder);
  ReportError("Error", "Consulta - Marca\n\n");
  // Joining at once fixes the order of the two entries and makes sure the second has arrived
  // before it is read.
  std::thread([] { ReportError("Error", "from a thread"); }).join();
  EXPECT_EQ(recorder->Entries(),
            (std::vector<Entry>{{"Error", "Consulta - Marca\n\n"}, {"Error", "from a thread"}}));
  // SetErrorSink hands back the sink it replaces, which is what lets a caller restore it.
  EXPECT_EQ(SetErrorSink(previous), recorder);
  SetErrorSink(nullptr);  // back to stderr
  EXPECT_NE(dynamic_cast<StderrErrorSink*>(CurrentErrorSink().get()), nullptr);
}

TEST(ErrorReportTest, ScopedSinksBelongToTheirThreadAndNest) {
  auto global = std::make_shared<RecordingErrorSink>();
  auto outer = std::make_shared<RecordingErrorSink>();
  auto inner = std::make_shared<RecordingErrorSink>();
  const std::shared_ptr<ErrorSink> previous = SetErrorSink(global);
  {
    ScopedErrorSink a(outer);
    ReportError("c", "1");
    {
      ScopedErrorSink b(inner);
      ReportError("c", "2");
      // Both scopes are open here, yet they belong to the test's thread, so this report goes to
      // the global sink.
      std::thread([] { ReportError("c", "other thread"); }).join();
    }
    ReportError("c", "3");
  }
  ReportError("c", "4");
  SetErrorSink(previous);
  EXPECT_EQ(outer->Entries(), (std::vector<Entry>{{"c", "1"}, {"c", "3"}}));
  EXPECT_EQ(inner->Entries(), (std::vector<Entry>{{"c", "2"}}));
  EXPECT_EQ(global->Entries(), (std::vector<Entry>{{"c", "other thread"}, {"c", "4"}}));
}

TEST(ErrorReportTest, AFailingSinkDoesNotTurnTheReportIntoAFailure) {
  ScopedErrorSink scope(std::make_shared<ThrowingSink>());
  EXPECT_NO_THROW(ReportError("Error", "Eliminar - Marca\n\nlost connection"));
}

TEST(ErrorReportTest, RecordingSinkTakesReportsFromManyThreads) {
  auto recorder = std::make_shared<RecordingErrorSink>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The scope is opened inside each thread because one opened outside would not apply there.
    // Four threads of 200 reports share one recorder, so a lost entry shows as fewer than 800.
    threads.emplace_back([recorder] {
      ScopedErrorSink scope(recorder);
      for (int i = 0; i < 200; ++i) ReportError("Error", "x");
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(recorder->Count(), 800u);
  recorder->Clear();
  EXPECT_EQ(recorder->Count(), 0u);
}

}  // namespace
}  // namespace qv
