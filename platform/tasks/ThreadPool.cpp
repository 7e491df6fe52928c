#include "platform/tasks/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv {

const char* TaskStatusName(TaskStatus status) {
  switch (status) {
    case TaskStatus::Waiting: return "waiting";
    case TaskStatus::Running: return "running";
    case TaskStatus::Completed: return "completed";
    case TaskStatus::Failed: return "failed";
    case TaskStatus::Cancelled: return "cancelled";
  }
  return "unknown";
}

// ---------------------------------------------------------------- TaskHandle

struct TaskHandle::State {
  mutable std::mutex mutex;
  std::condition_variable finished;
  TaskStatus status = TaskStatus::Waiting;
  std::string error;

  void Set(TaskStatus s, std::string message = {}) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      status = s;
      error = std::move(message);
    }
    if (s != TaskStatus::Waiting && s != TaskStatus::Running) finished.notify_all();
  }
  static bool Done(TaskStatus s) { return s != TaskStatus::Waiting && s != TaskStatus::Running; }
};

TaskStatus TaskHandle::Status() const {
  if (!state_) return TaskStatus::Cancelled;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->status;
}

bool TaskHandle::Finished() const { return State::Done(Status()); }

std::string TaskHandle::ErrorMessage() const {
  if (!state_) return {};
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->error;
}

void TaskHandle::Wait() const {
  if (!state_) return;
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->finished.wait(lock, [this] { return State::Done(state_->status); });
}

bool TaskHandle::WaitFor(std::chrono::milliseconds timeout) const {
  if (!state_) return true;
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->finished.wait_for(lock, timeout, [this] { return State::Done(state_->status); });
}

// ---------------------------------------------------------------- ThreadPool

namespace {

struct QueuedTask {
  std::function<void()> body;
  std::shared_ptr<TaskHandle::State> state;
};

const char* kRefused = "The thread pool is shut down";
const char* kDropped = "Dropped at thread pool shutdown";

void RunTask(QueuedTask& task) {
  task.state->Set(TaskStatus::Running);
  try {
    task.body();
    task.state->Set(TaskStatus::Completed);
  } catch (const std::exception& e) {
    task.state->Set(TaskStatus::Failed, e.what());
  } catch (...) {
    task.state->Set(TaskStatus::Failed, "Unknown exception");
  }
}

}  // namespace

struct ThreadPool::Impl {
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<QueuedTask> queue;
  std::vector<std::thread> workers;
  std::vector<std::thread::id> worker_ids;
  bool accepting = true;  // false from the start of shutdown
  bool stop = false;      // workers end once the queue is empty
  bool joined = false;
  ShutdownMode on_destroy = ShutdownMode::DropQueued;
  std::mutex shutdown_mutex;  // one shutdown at a time

  void WorkerLoop() {
    for (;;) {
      QueuedTask task;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stop || !queue.empty(); });
        if (queue.empty()) return;  // stop and nothing left
        task = std::move(queue.front());
        queue.pop_front();
      }
      RunTask(task);
      // The body (and whatever it holds) goes here, outside the lock.
      task = QueuedTask{};
    }
  }
};

ThreadPool::ThreadPool(std::size_t workers, ShutdownMode on_destroy) : impl_(std::make_unique<Impl>()) {
  impl_->on_destroy = on_destroy;
  const std::size_t n = std::max<std::size_t>(1, workers);
  impl_->workers.reserve(n);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  for (std::size_t i = 0; i < n; ++i) {
    impl_->workers.emplace_back([impl = impl_.get()] { impl->WorkerLoop(); });
    impl_->worker_ids.push_back(impl_->workers.back().get_id());
  }
}

ThreadPool::~ThreadPool() {
  try {
    Shutdown(impl_->on_destroy);
  } catch (...) {
    // Destroyed from one of its own tasks: the workers cannot be joined
    // here. Let them go; they end when the queue is empty.
    for (std::thread& t : impl_->workers) {
      if (t.joinable()) t.detach();
    }
    impl_.release();  // the detached workers still use it
  }
}

TaskHandle ThreadPool::Run(std::function<void()> body) {
  auto state = std::make_shared<TaskHandle::State>();
  if (!Submit(std::move(body), state)) state->Set(TaskStatus::Cancelled, kRefused);
  return TaskHandle(state);
}

bool ThreadPool::Submit(std::function<void()>&& body, const std::shared_ptr<TaskHandle::State>& state) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->accepting) return false;
    impl_->queue.push_back(QueuedTask{std::move(body), state});
  }
  impl_->wake.notify_one();
  return true;
}

void ThreadPool::Shutdown(ShutdownMode mode) {
  const std::thread::id self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (std::find(impl_->worker_ids.begin(), impl_->worker_ids.end(), self) != impl_->worker_ids.end()) {
      throw Exception("ThreadPool::Shutdown called from one of the pool's own tasks");
    }
  }
  std::lock_guard<std::mutex> once(impl_->shutdown_mutex);
  if (impl_->joined) return;
  std::deque<QueuedTask> dropped;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->accepting = false;
    if (mode == ShutdownMode::DropQueued) dropped.swap(impl_->queue);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  // Dropped bodies are released outside the lock: releasing one may ask the
  // pool for something (a refused Submit), which must not deadlock.
  for (QueuedTask& t : dropped) {
    t.state->Set(TaskStatus::Cancelled, kDropped);
    t.body = nullptr;
  }
  dropped.clear();
  for (std::thread& t : impl_->workers) {
    if (t.joinable()) t.join();
  }
  impl_->joined = true;
}

std::size_t ThreadPool::WorkerCount() const { return impl_->workers.size(); }

std::size_t ThreadPool::QueuedCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->queue.size();
}

bool ThreadPool::IsShutDown() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return !impl_->accepting;
}

// ---------------------------------------------------------------- SingleFlight

struct SingleFlight::Impl : std::enable_shared_from_this<SingleFlight::Impl> {
  struct Pending {
    std::function<void()> body;
    std::shared_ptr<TaskHandle::State> state;
  };
  struct Kind {
    std::deque<Pending> pending;
  };

  explicit Impl(ThreadPool& p) : pool(p) {}

  ThreadPool& pool;
  mutable std::mutex mutex;
  std::map<std::string, Kind> active;  // a kind is here while one of its tasks waits or runs

  // Marks the end of the current task of a kind when the last copy of this
  // token goes: after its body ran, or when the pool dropped it unrun.
  class Token {
   public:
    Token(std::shared_ptr<Impl> owner, std::string kind) : owner_(std::move(owner)), kind_(std::move(kind)) {}
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { Release(); }
    void Release() noexcept {
      if (!released_.exchange(true)) owner_->Finish(kind_);
    }

   private:
    std::shared_ptr<Impl> owner_;
    std::string kind_;
    std::atomic<bool> released_{false};
  };

  std::function<void()> Wrap(const std::string& kind, std::function<void()> body) {
    auto token = std::make_shared<Token>(shared_from_this(), kind);
    return [token, body = std::move(body)] {
      // The kind is retired (or its next task started) before the pool marks
      // this task finished, also when the body raises: a caller that waited
      // for the task finds the kind free.
      struct Guard {
        Token& token;
        ~Guard() { token.Release(); }
      } guard{*token};
      body();
    };
  }

  // Starts the next lined-up task of the kind, or retires the kind.
  void Finish(const std::string& kind) noexcept {
    std::vector<std::shared_ptr<TaskHandle::State>> cancelled;
    // Refused wrappers are released after the lock is let go: releasing one
    // ends its token, which comes back here.
    std::vector<std::function<void()>> refused;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = active.find(kind);
      if (it == active.end()) return;
      bool started = false;
      while (!it->second.pending.empty() && !started) {
        Pending next = std::move(it->second.pending.front());
        it->second.pending.pop_front();
        std::function<void()> wrapped = Wrap(kind, std::move(next.body));
        // Submit only takes the pool's lock, and the pool never calls back
        // into this object while it holds that lock.
        started = pool.Submit(std::move(wrapped), next.state);
        if (!started) {
          cancelled.push_back(next.state);
          refused.push_back(std::move(wrapped));
        }
      }
      if (!started) active.erase(it);
    }
    for (auto& s : cancelled) s->Set(TaskStatus::Cancelled, kRefused);
    refused.clear();
  }
};

SingleFlight::SingleFlight(ThreadPool& pool) : impl_(std::make_shared<Impl>(pool)) {}
SingleFlight::~SingleFlight() = default;

TaskHandle SingleFlight::RunOrSkip(const std::string& kind, std::function<void()> body) {
  auto state = std::make_shared<TaskHandle::State>();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->active.count(kind)) return TaskHandle();
    impl_->active[kind];
  }
  // Outside the lock: a refused wrapper is released at the end of this
  // function, and its token retires the kind through Finish.
  std::function<void()> wrapped = impl_->Wrap(kind, std::move(body));
  if (!impl_->pool.Submit(std::move(wrapped), state)) state->Set(TaskStatus::Cancelled, kRefused);
  return TaskHandle(state);
}

TaskHandle SingleFlight::RunOrQueue(const std::string& kind, std::function<void()> body) {
  auto state = std::make_shared<TaskHandle::State>();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->active.find(kind);
    if (it != impl_->active.end()) {
      it->second.pending.push_back(Impl::Pending{std::move(body), state});
      return TaskHandle(state);
    }
    impl_->active[kind];
  }
  std::function<void()> wrapped = impl_->Wrap(kind, std::move(body));
  if (!impl_->pool.Submit(std::move(wrapped), state)) state->Set(TaskStatus::Cancelled, kRefused);
  return TaskHandle(state);
}

bool SingleFlight::Busy(const std::string& kind) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->active.count(kind) != 0;
}

}  // namespace qv
