/*
 * Checks the promises of ThreadPool and SingleFlight with real worker threads. A test typically
 * parks a task at a Gate, waits until that task reports it has started, looks at the handles while
 * the state is frozen, then opens the gate and checks the outcomes. Gate and Overlap are shared
 * between the test thread and the tasks, so they rely on a mutex or on atomics. Where a call such
 * as Shutdown blocks the test thread, a second thread opens the gate; without it the test would
 * hang.
 */
#include "platform/tasks/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// A door tasks wait at until the test opens it.
class Gate {
 public:
  // The flag is set under the mutex, so a task between its check and its sleep cannot miss the
  // notification. A gate stays open: a task that arrives after Open passes without waiting.
  void Open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Counts tasks inside a section and remembers the most at once.
struct Overlap {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  // A failed exchange reloads seen, so the loop ends once this thread has stored its count or
  // another has stored one at least as high. With most at 1 and two tasks inside, the second has
  // now = 2 and raises most to 2.
  void Enter() {
    int now = ++inside;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
  void Leave() { --inside; }
};

// Polls up to 500 times with 2 ms between, so it gives up after a second or somewhat more and
// returns false. A state that is not reached thus fails the test instead of hanging it.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return condition();
}

TEST(ThreadPoolTest, RunsTasksOnAllWorkersAndReportsTheirOutcome) {
  ThreadPool pool(3);
  EXPECT_EQ(pool.WorkerCount(), 3u);

  // Three tasks that each wait for the other two can only finish when the
  // three workers run them side by side.
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  std::vector<TaskHandle> handles;
  for (int i = 0; i < 3; ++i) {
    handles.push_back(pool.Run([&] {
      std::unique_lock<std::mutex> lock(m);
      ++arrived;
      cv.notify_all();
      // Waiting releases the mutex, which lets the other two tasks count themselves. With fewer
      // than three workers at once the count stays below 3, the wait times out and the exception
      // turns up as a Failed status below.
      if (!cv.wait_for(lock, 5s, [&] { return arrived == 3; })) throw std::runtime_error("workers not concurrent");
    }));
  }
  for (const TaskHandle& h : handles) {
    h.Wait();
    EXPECT_EQ(h.Status(), TaskStatus::Completed) << h.ErrorMessage();
    EXPECT_EQ(h.ErrorMessage(), "");
  }

  // Failures are kept in the handle and the workers carry on.
  TaskHandle failed = pool.Run([] { throw Exception("Error enviando mensaje: 535 login refused"); });
  // An int is not a std::exception and carries no text, so this covers the fixed message the
  // handle gives for such a throw.
  TaskHandle odd = pool.Run([] { throw 42; });
  failed.Wait();
  odd.Wait();
  EXPECT_EQ(failed.Status(), TaskStatus::Failed);
  EXPECT_EQ(failed.ErrorMessage(), "Error enviando mensaje: 535 login refused");
  EXPECT_EQ(odd.Status(), TaskStatus::Failed);
  EXPECT_EQ(odd.ErrorMessage(), "Unknown exception");

  std::atomic<int> after{0};
  std::vector<TaskHandle> more;
  for (int i = 0; i < 20; ++i) more.push_back(pool.Run([&] { ++after; }));
  for (const TaskHandle& h : more) h.Wait();
  EXPECT_EQ(after.load(), 20);
  // Zero workers asked: one is made.
  EXPECT_EQ(ThreadPool(0).WorkerCount(), 1u);
}

// The single worker is what makes the states predictable: while the first task stands at the gate,
// the second has no thread to run on and must read Waiting.
TEST(ThreadPoolTest, HandleShowsWaitingRunningAndFinished) {
  ThreadPool pool(1);
  Gate gate;
  std::atomic<bool> started{false};
  TaskHandle first = pool.Run([&] {
    started = true;
    gate.Pass();
  });
  TaskHandle second = pool.Run([] {});
  // Run returns before a worker has picked the task up. Without this wait the first task could
  // still read Waiting and the queue could hold two tasks instead of one.
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  EXPECT_EQ(first.Status(), TaskStatus::Running);
  EXPECT_EQ(second.Status(), TaskStatus::Waiting);
  EXPECT_EQ(pool.QueuedCount(), 1u);
  EXPECT_FALSE(second.WaitFor(20ms));
  gate.Open();
  // With one worker taking tasks in order, the second cannot complete before the first has ended,
  // so the check on the first needs no wait of its own.
  EXPECT_TRUE(second.WaitFor(5s));
  EXPECT_TRUE(first.Finished());
  EXPECT_EQ(second.Status(), TaskStatus::Completed);

  // An empty handle designates nothing and never blocks.
  TaskHandle none;
  EXPECT_FALSE(none.Valid());
  none.Wait();
  EXPECT_TRUE(none.WaitFor(0ms));
}

TEST(ThreadPoolTest, ShutdownFinishesRunningTasksAndRunsOrDropsQueuedOnes) {
  for (ShutdownMode mode : {ShutdownMode::RunQueued, ShutdownMode::DropQueued}) {
    ThreadPool pool(1);
    Gate gate;
    std::atomic<bool> started{false};
    std::atomic<bool> running_done{false};
    std::atomic<int> queued_ran{0};
    TaskHandle running = pool.Run([&] {
      started = true;
      gate.Pass();
      running_done = true;
    });
    std::vector<TaskHandle> queued;
    for (int i = 0; i < 3; ++i) queued.push_back(pool.Run([&] { ++queued_ran; }));
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));

    // Shutdown blocks this thread until the running task ends, so another thread has to open the
    // gate. The delay gives Shutdown time to begin while the worker is still held; otherwise the
    // worker could go on to the queued tasks before DropQueued takes effect.
    std::thread opener([&] {
      std::this_thread::sleep_for(30ms);
      gate.Open();
    });
    pool.Shutdown(mode);  // waits for the running task
    opener.join();

    EXPECT_TRUE(running_done.load());
    EXPECT_EQ(running.Status(), TaskStatus::Completed);
    const TaskStatus expected = mode == ShutdownMode::RunQueued ? TaskStatus::Completed : TaskStatus::Cancelled;
    for (const TaskHandle& h : queued) EXPECT_EQ(h.Status(), expected);
    // The counter confirms what the statuses say: all 3 bodies ran under RunQueued, and none did
    // under DropQueued.
    EXPECT_EQ(queued_ran.load(), mode == ShutdownMode::RunQueued ? 3 : 0);

    TaskHandle late = pool.Run([] {});
    EXPECT_EQ(late.Status(), TaskStatus::Cancelled);
    EXPECT_TRUE(pool.IsShutDown());
    pool.Shutdown(mode);  // a second call does nothing
  }
}

TEST(ThreadPoolTest, DestructorDropsQueuedTasksAndRefusesShutdownFromItsTasks) {
  // The handles are declared outside the block because they are read after the pool is gone; the
  // shared state behind them does not depend on the pool's lifetime.
  TaskHandle self_shutdown;
  TaskHandle blocking;
  TaskHandle dropped;
  std::thread opener;
  Gate gate;  // outlives the pool, whose destructor waits for a task at it
  {
    ThreadPool pool(1);
    ThreadPool* p = &pool;
    // Shutdown raises inside the task body, so the exception ends up in this task's handle and the
    // pool goes on to the next task.
    self_shutdown = pool.Run([p] { p->Shutdown(ShutdownMode::RunQueued); });
    blocking = pool.Run([&gate] { gate.Pass(); });
    dropped = pool.Run([] { FAIL() << "dropped task ran"; });
    self_shutdown.Wait();
    // The blocking task must hold the only worker before the block ends, so that the third task is
    // still queued when the destructor starts.
    ASSERT_TRUE(WaitUntil([&] { return blocking.Status() == TaskStatus::Running; }));
    // The destructor drops the queued task first, then waits for the running one.
    opener = std::thread([&] {
      // The gate opens after the queued task has been cancelled, which ties the test to the order
      // in the destructor. Should that not happen, WaitUntil gives up and the gate opens anyway,
      // so the destructor can still return.
      WaitUntil([&] { return dropped.Finished(); });
      gate.Open();
    });
  }
  opener.join();
  EXPECT_EQ(self_shutdown.Status(), TaskStatus::Failed);
  EXPECT_NE(self_shutdown.ErrorMessage().find("own tasks"), std::string::npos);
  EXPECT_EQ(blocking.Status(), TaskStatus::Completed);
  EXPECT_EQ(dropped.Status(), TaskStatus::Cancelled);
}

TEST(SingleFlightTest, RunOrSkipKeepsOneTaskOfAKind) {
  // Two workers, so that the task of kind "ip" can run while the one of kind "mail" occupies a
  // thread at the gate.
  ThreadPool pool(2);
  SingleFlight flight(pool);
  Gate gate;
  std::atomic<int> mail_runs{0};
  TaskHandle first = flight.RunOrSkip("mail", [&] {
    gate.Pass();
    ++mail_runs;
  });
  ASSERT_TRUE(first.Valid());
  EXPECT_TRUE(flight.Busy("mail"));

  // A second request while the first runs is skipped; another kind runs.
  TaskHandle skipped = flight.RunOrSkip("mail", [&] { ++mail_runs; });
  EXPECT_FALSE(skipped.Valid());
  TaskHandle other = flight.RunOrSkip("ip", [] {});
  ASSERT_TRUE(other.Valid());
  EXPECT_TRUE(other.WaitFor(5s));

  gate.Open();
  first.Wait();
  // Once a task has finished, its kind is free, also after a failure.
  EXPECT_FALSE(flight.Busy("mail"));
  TaskHandle failing = flight.RunOrSkip("mail", [] { throw std::runtime_error("smtp down"); });
  ASSERT_TRUE(failing.Valid());
  failing.Wait();
  EXPECT_EQ(failing.ErrorMessage(), "smtp down");
  EXPECT_FALSE(flight.Busy("mail"));
  TaskHandle again = flight.RunOrSkip("mail", [&] { ++mail_runs; });
  ASSERT_TRUE(again.Valid());
  again.Wait();
  // The first task and the last one count, which gives 2. The skipped body did not run and the
  // failing one threw without counting.
  EXPECT_EQ(mail_runs.load(), 2);
}

TEST(SingleFlightTest, RunOrQueueRunsTasksOfAKindOneAfterTheOtherInOrder) {
  // Four workers and a short sleep in the task leave ample room for an overlap, so a highest count
  // of 1 comes from the lining up and not from a lack of threads.
  ThreadPool pool(4);
  SingleFlight flight(pool);
  Overlap overlap;
  std::mutex m;
  std::vector<int> order;
  std::vector<TaskHandle> handles;
  for (int i = 0; i < 6; ++i) {
    handles.push_back(flight.RunOrQueue("update", [&, i] {
      overlap.Enter();
      std::this_thread::sleep_for(3ms);
      {
        std::lock_guard<std::mutex> lock(m);
        order.push_back(i);
      }
      // Leaving comes before the throw. If task 2 threw first, inside would stay at 1 and task 3
      // would record an overlap of 2 that did not happen.
      overlap.Leave();
      if (i == 2) throw std::runtime_error("one fails");
    }));
  }
  for (const TaskHandle& h : handles) h.Wait();
  EXPECT_EQ(overlap.most.load(), 1);
  // Number 2 is in the list because it is added before the throw; its failure does not stop 3, 4
  // and 5 behind it.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(handles[2].Status(), TaskStatus::Failed);
  EXPECT_EQ(handles[5].Status(), TaskStatus::Completed);
  EXPECT_FALSE(flight.Busy("update"));
}

TEST(SingleFlightTest, LinedUpTasksAreCancelledWhenThePoolShutsDown) {
  ThreadPool pool(1);
  SingleFlight flight(pool);
  Gate gate;
  std::atomic<bool> started{false};
  TaskHandle running = flight.RunOrQueue("k", [&] {
    started = true;
    gate.Pass();
  });
  TaskHandle lined1 = flight.RunOrQueue("k", [] { FAIL() << "ran after shutdown"; });
  TaskHandle lined2 = flight.RunOrQueue("k", [] { FAIL() << "ran after shutdown"; });
  // A task of the same pool but outside the flight, still queued.
  TaskHandle queued_other = flight.RunOrSkip("other", [] {});
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  EXPECT_EQ(lined1.Status(), TaskStatus::Waiting);

  // As the running task ends during shutdown, the pool takes no new work: the first lined-up task
  // is refused and the one behind it is cancelled with it. The delay lets Shutdown begin before
  // that happens.
  std::thread opener([&] {
    std::this_thread::sleep_for(20ms);
    gate.Open();
  });
  pool.Shutdown(ShutdownMode::DropQueued);
  opener.join();
  EXPECT_EQ(running.Status(), TaskStatus::Completed);
  // Waiting with a limit makes a handle that was left unfinished fail the test rather than block
  // it for good.
  EXPECT_TRUE(lined1.WaitFor(5s));
  EXPECT_TRUE(lined2.WaitFor(5s));
  EXPECT_EQ(lined1.Status(), TaskStatus::Cancelled);
  EXPECT_EQ(lined2.Status(), TaskStatus::Cancelled);
  EXPECT_EQ(queued_other.Status(), TaskStatus::Cancelled);
  EXPECT_FALSE(flight.Busy("k"));
  EXPECT_FALSE(flight.Busy("other"));

  // After shutdown every request is refused at once and leaves no kind busy.
  TaskHandle refused = flight.RunOrQueue("k", [] {});
  EXPECT_EQ(refused.Status(), TaskStatus::Cancelled);
  EXPECT_FALSE(flight.Busy("k"));
}

}  // namespace
}  // namespace qv
