// Where the business objects' "Error" reports go. A report is a caption and
// a text; the interactive program shows it in a message box, the service
// writes it to its log, tests record it. The process has one sink (stderr
// until a program installs its own); a thread may override it for a scope.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

class ErrorSink {
 public:
  virtual ~ErrorSink() = default;
  virtual void Report(const std::string& caption, const std::string& text) = 0;
  // An information message (a box with a single OK button in the panel);
  // sinks that keep no difference take it as a report.
  virtual void Inform(const std::string& caption, const std::string& text) { Report(caption, text); }
};

// Sends the report to the current thread's scoped sink, or else to the
// process's sink. A sink that fails is not allowed to turn the report into a
// new failure: its exception is swallowed and the report goes to stderr.
void ReportError(const std::string& caption, const std::string& text);

// Sends an information message the same way, to the sink's Inform.
void ShowInformation(const std::string& caption, const std::string& text);

// Installs the process-wide sink and returns the previous one; null puts the
// stderr sink back. Safe to call while other threads report.
std::shared_ptr<ErrorSink> SetErrorSink(std::shared_ptr<ErrorSink> sink);
// The sink a report from this thread would reach now.
std::shared_ptr<ErrorSink> CurrentErrorSink();

// Routes this thread's reports to a sink while the object lives; scopes nest.
class ScopedErrorSink {
 public:
  explicit ScopedErrorSink(std::shared_ptr<ErrorSink> sink);
  ~ScopedErrorSink();
  ScopedErrorSink(const ScopedErrorSink&) = delete;
  ScopedErrorSink& operator=(const ScopedErrorSink&) = delete;

 private:
  std::shared_ptr<ErrorSink> previous_;
};

// Writes "caption: text" lines to stderr.
class StderrErrorSink : public ErrorSink {
 public:
  void Report(const std::string& caption, const std::string& text) override;
};

// Keeps every report, for tests; thread-safe.
class RecordingErrorSink : public ErrorSink {
 public:
  struct Entry {
    std::string caption;
    std::string text;
    bool operator==(const Entry&) const = default;
  };
  void Report(const std::string& caption, const std::string& text) override;
  std::vector<Entry> Entries() const;
  size_t Count() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace qv
