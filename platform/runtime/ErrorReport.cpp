/*
 * Delivers reports to the sink in force for the calling thread: its scoped sink if it has one,
 * otherwise the process-wide sink guarded by a mutex. The sink is called after that mutex is
 * released, through a shared pointer that keeps it alive even if another thread replaces it
 * meanwhile.
 */
#include "platform/runtime/ErrorReport.h"

#include <cstdio>

namespace qv {
namespace {

std::mutex& GlobalMutex() {
  static std::mutex m;
  return m;
}

// Use the returned reference only while holding GlobalMutex.
std::shared_ptr<ErrorSink>& GlobalSink() {
  static std::shared_ptr<ErrorSink> sink = std::make_shared<StderrErrorSink>();
  return sink;
}

// Null means no override; only its own thread touches it, so it needs no lock.
thread_local std::shared_ptr<ErrorSink> t_scoped;

void WriteToStderr(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace

void ReportError(const std::string& caption, const std::string& text) {
  const std::shared_ptr<ErrorSink> sink = CurrentErrorSink();
  try {
    sink->Report(caption, text);
  } catch (...) {
    WriteToStderr(caption, text);
  }
}

void ShowInformation(const std::string& caption, const std::string& text) {
  const std::shared_ptr<ErrorSink> sink = CurrentErrorSink();
  try {
    sink->Inform(caption, text);
  } catch (...) {
    WriteToStderr(caption, text);
  }
}

std::shared_ptr<ErrorSink> SetErrorSink(std::shared_ptr<ErrorSink> sink) {
  if (!sink) sink = std::make_shared<StderrErrorSink>();
  std::lock_guard<std::mutex> lock(GlobalMutex());
  std::swap(GlobalSink(), sink);
  return sink;
}

std::shared_ptr<ErrorSink> CurrentErrorSink() {
  if (t_scoped) return t_scoped;
  std::lock_guard<std::mutex> lock(GlobalMutex());
  return GlobalSink();
}

// A null sink sends this thread back to the process sink for the scope. Destroy guards on the
// thread that made them, innermost first, or the wrong sink is restored.
ScopedErrorSink::ScopedErrorSink(std::shared_ptr<ErrorSink> sink) : previous_(std::move(t_scoped)) {
  t_scoped = std::move(sink);
}

ScopedErrorSink::~ScopedErrorSink() { t_scoped = std::move(previous_); }

void StderrErrorSink::Report(const std::string& caption, const std::string& text) {
  WriteToStderr(caption, text);
}

void RecordingErrorSink::Report(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back({caption, text});
}

std::vector<RecordingErrorSink::Entry> RecordingErrorSink::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

size_t RecordingErrorSink::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

void RecordingErrorSink::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

}  // namespace qv
