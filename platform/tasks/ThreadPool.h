// Background tasks on a small pool of worker threads.
//
// ThreadPool runs each task given to Run once, on one of a fixed number of
// worker threads, in the order the tasks were given. Run returns at once with
// a TaskHandle through which the caller may wait for the task and read its
// outcome, or which it may simply drop (fire and forget). An exception that
// escapes a task is caught and kept in its handle as the task's failure; it
// never reaches the worker thread or ends the process.
//
// Shutdown (explicit, or by the destructor):
// - new tasks are refused from the moment it begins: their handles come back
//   already cancelled;
// - tasks that are running are always allowed to finish (nothing is
//   interrupted), and Shutdown waits for them;
// - tasks still waiting in the queue either run before the workers end
//   (ShutdownMode::RunQueued) or are dropped without running and their
//   handles cancelled (ShutdownMode::DropQueued). The destructor uses the mode
//   given to the constructor, DropQueued by default.
// Shutdown must not be called from one of the pool's own tasks (it raises);
// a pool destroyed from one of its tasks lets its workers end by themselves.
//
// SingleFlight keeps tasks of one kind (a name of the caller's choice) from
// running side by side on a pool: RunOrSkip does not start a task while one
// of its kind is waiting or running; RunOrQueue lines it up to run after the
// tasks of its kind before it, one at a time, in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qv {

enum class TaskStatus {
  Waiting,    // queued, not started yet
  Running,    // its body runs now
  Completed,  // its body returned
  Failed,     // its body raised; ErrorMessage() holds the exception's text
  Cancelled,  // it never ran: refused or dropped at shutdown
};

const char* TaskStatusName(TaskStatus status);

// Shared view of one task. Copies designate the same task. A default handle
// designates no task (Valid() is false; it reads as Cancelled and waiting on
// it returns at once).
class TaskHandle {
 public:
  TaskHandle() = default;

  bool Valid() const { return static_cast<bool>(state_); }
  TaskStatus Status() const;
  // Completed, Failed or Cancelled.
  bool Finished() const;
  // The text of the exception that ended a failed task (for an exception
  // that is not a std::exception: "Unknown exception"); the reason of a
  // cancelled one; empty otherwise.
  std::string ErrorMessage() const;

  // Waits until the task has finished.
  void Wait() const;
  // Waits at most the given time; true when the task has finished.
  bool WaitFor(std::chrono::milliseconds timeout) const;

  struct State;

 private:
  friend class ThreadPool;
  friend class SingleFlight;
  explicit TaskHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

enum class ShutdownMode { RunQueued, DropQueued };

class ThreadPool {
 public:
  // workers: number of worker threads (at least one is made).
  explicit ThreadPool(std::size_t workers, ShutdownMode on_destroy = ShutdownMode::DropQueued);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues a task; returns at once.
  TaskHandle Run(std::function<void()> body);

  // Ends the pool as described above and joins its workers. A second call
  // does nothing. Raises qv::Exception when called from one of its tasks.
  void Shutdown(ShutdownMode mode);

  std::size_t WorkerCount() const;
  // Tasks waiting in the queue (not the running ones).
  std::size_t QueuedCount() const;
  bool IsShutDown() const;

  struct Impl;

 private:
  friend class SingleFlight;
  // Queues body for an existing handle state. When the pool refuses new
  // tasks it returns false and leaves body and the state untouched, so that
  // the caller releases body where it is safe to.
  bool Submit(std::function<void()>&& body, const std::shared_ptr<TaskHandle::State>& state);
  std::unique_ptr<Impl> impl_;
};

// At most one task of a given kind at a time on a pool. The pool must outlive
// the tasks given through this object. Safe to use from any thread.
class SingleFlight {
 public:
  explicit SingleFlight(ThreadPool& pool);
  ~SingleFlight();

  // Starts body unless a task of this kind is waiting or running; when one
  // is, nothing is started and the returned handle is not Valid().
  TaskHandle RunOrSkip(const std::string& kind, std::function<void()> body);
  // Starts body at once when no task of this kind is waiting or running;
  // otherwise lines it up behind them (its handle reads Waiting until it is
  // started). Lined-up tasks of a kind run one after the other in the order
  // given. When the pool refuses or drops one, those behind it are cancelled
  // as well.
  TaskHandle RunOrQueue(const std::string& kind, std::function<void()> body);

  // True while a task of this kind is waiting or running.
  bool Busy(const std::string& kind) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace qv
