#include "core/LogFiles.h"

#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/runtime/StrUtils.h"

namespace qv::core {

namespace {

constexpr size_t kTextBytes = kLogRecordSize - 2;

int OpenAppend(const std::string& path, bool truncate) {
  if (path.empty()) return -1;
  int flags = O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC;
  if (truncate) flags |= O_TRUNC;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// One write call for the whole buffer (a short write is not retried: the
// rest would land apart from its start), then the data flushed to disk.
void WriteWhole(int fd, const std::string& data) {
  if (fd < 0) return;
  ssize_t n;
  do {
    n = ::write(fd, data.data(), data.size());
  } while (n < 0 && errno == EINTR);
  ::fdatasync(fd);
}

// Appends a log record whole or not at all. The caller holds the file's
// exclusive lock, so the end found before the write is where the record
// goes; a write that comes back short (a full disk, a file size limit) is
// cut away again, so that every later record of every program still sits
// at its offset.
// Answers 0, or the error of a record that did not go in whole.
int AppendRecord(int fd, const std::string& record) {
  struct stat st {};
  if (fd < 0) return 0;
  if (::fstat(fd, &st) != 0) return errno;
  ssize_t n;
  do {
    n = ::write(fd, record.data(), record.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(record.size())) {
    // A short write leaves no error of its own: the next one would give it.
    const int error = n < 0 ? errno : ENOSPC;
    while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
    }
    return error;
  }
  ::fdatasync(fd);
  return 0;
}

// A record a log file could not take goes to the standard error once; the
// flag is set again by the next record that goes in.
void InformarFallo(int error, const std::string& path, bool& informado) {
  if (error == 0) {
    informado = false;
    return;
  }
  if (informado) return;
  informado = true;
  std::fprintf(stderr, "No se ha podido escribir en el fichero de log %s: %s\n", path.c_str(),
               std::strerror(error));
  std::fflush(stderr);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return n == 0;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Appends the lines of `from` (once its appenders are done) to `to` and
// removes `from`; false, leaving `from` in place, when that fails.
bool MergeInto(const std::string& from, const std::string& to) {
  int lockFd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (lockFd < 0) return false;
  ::flock(lockFd, LOCK_EX);
  std::string moved;
  bool ok = ReadWholeFile(from, moved);
  ::close(lockFd);
  if (!ok) return false;
  if (!moved.empty()) {
    int fd = OpenAppend(to, false);
    if (fd < 0) return false;
    ssize_t n;
    do {
      n = ::write(fd, moved.data(), moved.size());
    } while (n < 0 && errno == EINTR);
    bool whole = n == static_cast<ssize_t>(moved.size()) && ::fdatasync(fd) == 0;
    ::close(fd);
    if (!whole) return false;
  }
  ::unlink(from.c_str());
  return true;
}

std::mutex& InstalledMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<LogFiles>& Installed() {
  static std::shared_ptr<LogFiles> files;
  return files;
}

// The hand-over's lock: flock on a file beside the spool that stays, opened
// afresh by every takeover, so that takeovers exclude each other whether
// they run in one program or in two. The appenders never take it. -1 when
// the file cannot be opened.
int LockSpoolHandOver(const std::string& spoolPath) {
  int fd;
  do {
    fd = ::open((spoolPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

void UnlockSpoolHandOver(int& fd) {
  if (fd < 0) return;
  // Released explicitly: a copy of the descriptor (a forked child) must not
  // keep it.
  ::flock(fd, LOCK_UN);
  ::close(fd);
  fd = -1;
}

// Holds flock on a log file for one record or one rotation. Every program
// that appends to the logs writes through this class, so a record never
// lands in the middle of a rotation's copy and truncation.
class FileLockGuard {
 public:
  FileLockGuard(int fd, int mode) : fd_(fd) {
    if (fd_ < 0) return;
    while (::flock(fd_, mode) != 0 && errno == EINTR) {
    }
  }
  ~FileLockGuard() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }
  FileLockGuard(const FileLockGuard&) = delete;
  FileLockGuard& operator=(const FileLockGuard&) = delete;

 private:
  int fd_;
};

uint64_t FileSize(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// Copies the content of `fd` into a new file `target` (which must not
// exist); false, with nothing left behind, when that fails.
int CopyToNewFile(int fd, const std::string& target) {
  int out;
  do {
    out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (out < 0 && errno == EINTR);
  if (out < 0) return errno == EEXIST ? EEXIST : -1;
  char buf[65536];
  off_t offset = 0;
  bool ok = true;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
    offset += n;
  }
  if (ok && ::fsync(out) != 0) ok = false;
  ::close(out);
  if (!ok) {
    ::unlink(target.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

struct LogFiles::Impl {
  std::string mainPath, userPath, spoolPath;
  int mainFd = -1;
  int userFd = -1;
  // One record at a time in this process (size test, rotation, writes).
  std::mutex writeMutex;
  bool rotate = false;
  bool mainFailed = false, userFailed = false;  // reported on the standard error
  std::string logFolder, appCode;
  uint64_t limit = 20000000;
};


LogFiles::LogFiles(const std::string& mainLogPath, const std::string& userLogPath,
                   const std::string& spoolPath)
    : impl_(std::make_unique<Impl>()) {
  impl_->mainPath = mainLogPath;
  impl_->userPath = userLogPath;
  impl_->spoolPath = spoolPath;
  impl_->mainFd = OpenAppend(mainLogPath, false);
  impl_->userFd = OpenAppend(userLogPath, true);
}

LogFiles::~LogFiles() {
  if (impl_->mainFd >= 0) ::close(impl_->mainFd);
  if (impl_->userFd >= 0) ::close(impl_->userFd);
}

const std::string& LogFiles::MainLogPath() const { return impl_->mainPath; }
const std::string& LogFiles::UserLogPath() const { return impl_->userPath; }
const std::string& LogFiles::SpoolPath() const { return impl_->spoolPath; }

bool LogFiles::MainLogOpen() const { return impl_->mainFd >= 0; }
bool LogFiles::UserLogOpen() const { return impl_->userFd >= 0; }

std::string LogFiles::FormatTimestamp(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string LogFiles::FormatRecord(const std::string& timestamp, uint8_t level,
                                   const std::string& category, const std::string& origin,
                                   const std::string& message) {
  std::string text = timestamp;
  text += ", ";
  text += std::to_string(static_cast<unsigned>(level));
  text += ", ";
  text += qv::Trim(category);
  text += ", ";
  text += qv::Trim(origin);
  text += ", ";
  text += qv::Trim(message);
  if (text.size() > kTextBytes) {
    size_t cut = kTextBytes;
    // Never leave half a UTF-8 character at the cut: back off to the start
    // of the character and let the padding fill the gap.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  text.append(kTextBytes - text.size(), ' ');
  text += "\r\n";
  return text;
}

void LogFiles::EnableRotation(const std::string& logFolder, const std::string& appCode,
                              uint64_t limitBytes) {
  std::lock_guard<std::mutex> lock(impl_->writeMutex);
  impl_->rotate = true;
  impl_->logFolder = logFolder;
  impl_->appCode = appCode;
  impl_->limit = limitBytes;
}

std::string LogFiles::RotationCopyName(const std::string& logFolder, const std::string& appCode,
                                       std::time_t day, int sequence) {
  std::tm tm{};
  localtime_r(&day, &tm);
  std::string name = logFolder + "/" + appCode + "_" +
                     RellenarIzquierda(std::to_string(tm.tm_mday), "0", 2) +
                     RellenarIzquierda(std::to_string(tm.tm_mon + 1), "0", 2) +
                     RellenarIzquierda(std::to_string(tm.tm_year + 1900), "0", 2);
  if (sequence > 1) name += "_" + std::to_string(sequence);
  return name + ".log";
}

void LogFiles::Write(uint8_t level, bool toUserLog, const std::string& category,
                     const std::string& origin, const std::string& message) {
  try {
    const std::time_t now = std::time(nullptr);
    std::string record = FormatRecord(FormatTimestamp(now), level, category, origin, message);
    std::lock_guard<std::mutex> lock(impl_->writeMutex);
    {
      // The exclusive lock keeps the other programs' records out while the
      // log is copied and emptied, and while a record that may not fit is
      // written (and undone).
      FileLockGuard exclusive(impl_->mainFd, LOCK_EX);
      if (impl_->rotate && impl_->mainFd >= 0 && FileSize(impl_->mainFd) > impl_->limit) {
        int copied = -1;
        for (int sequence = 1; sequence <= 1000; ++sequence) {
          copied = CopyToNewFile(impl_->mainFd,
                                 RotationCopyName(impl_->logFolder, impl_->appCode, now, sequence));
          if (copied != EEXIST) break;
        }
        if (copied == 0 && ::ftruncate(impl_->mainFd, 0) == 0) {
          const std::string text = "Se ha realizado una copia del fichero de log";
          AppendRecord(impl_->mainFd,
                       FormatRecord(FormatTimestamp(now), kLogInfo, "Sistema", text, text));
        }
      }
      InformarFallo(AppendRecord(impl_->mainFd, record), impl_->mainPath, impl_->mainFailed);
    }
    if (toUserLog && impl_->userFd >= 0) {
      FileLockGuard exclusive(impl_->userFd, LOCK_EX);
      if (impl_->rotate && FileSize(impl_->userFd) > impl_->limit && ::ftruncate(impl_->userFd, 0) != 0) {
        // The record still goes to the full log.
      }
      InformarFallo(AppendRecord(impl_->userFd, record), impl_->userPath, impl_->userFailed);
    }
  } catch (...) {
  }
}

void LogFiles::AppendNotice(const std::string& text) {
  try {
    const std::string line = qv::Trim(text) + "\r\n";
    // The shared lock keeps a takeover from reading the file while this line
    // is on its way; a file renamed away between the open and the lock is
    // no longer the spool, so the line goes to the new one.
    for (int attempt = 0; attempt < 16; ++attempt) {
      int fd = OpenAppend(impl_->spoolPath, false);
      if (fd < 0) return;
      if (::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return;
      }
      struct stat byFd {}, byPath {};
      if (::fstat(fd, &byFd) == 0 && ::stat(impl_->spoolPath.c_str(), &byPath) == 0 &&
          byFd.st_dev == byPath.st_dev && byFd.st_ino == byPath.st_ino) {
        WriteWhole(fd, line);
        ::close(fd);
        return;
      }
      ::close(fd);
    }
  } catch (...) {
  }
}

std::string LogFiles::SendingSpoolPath() const {
  if (impl_->spoolPath.empty()) return {};
  return impl_->spoolPath + ".sending";
}

std::optional<LogFiles::SpoolBatch> LogFiles::TakeOverSpool() {
  try {
    const std::string sending = SendingSpoolPath();
    if (sending.empty()) return std::nullopt;
    SpoolBatch batch;
    batch.lock_ = LockSpoolHandOver(impl_->spoolPath);
    if (batch.lock_ < 0) return std::nullopt;
    const std::string taking = impl_->spoolPath + ".taking";
    // A file left by an interrupted takeover joins the batch first, so that
    // the rename below never lands on it.
    if (FileExists(taking) && !MergeInto(taking, sending)) return std::nullopt;
    // The spool moves away whole: an appender that opened it before the
    // rename finishes its line in the moved file (the exclusive lock waits
    // for it), one that opens it after creates a new spool. The moved lines
    // join the batch kept from an unsent takeover.
    if (::rename(impl_->spoolPath.c_str(), taking.c_str()) == 0) {
      if (!MergeInto(taking, sending)) return std::nullopt;
    }
    batch.path = sending;
    if (!ReadWholeFile(sending, batch.content)) return std::nullopt;
    if (batch.content.empty()) {
      ::unlink(sending.c_str());
      return std::nullopt;
    }
    return batch;
  } catch (...) {
    return std::nullopt;
  }
}

LogFiles::SpoolBatch::SpoolBatch(SpoolBatch&& other) noexcept
    : path(std::move(other.path)), content(std::move(other.content)), lock_(other.lock_) {
  other.lock_ = -1;
}

LogFiles::SpoolBatch& LogFiles::SpoolBatch::operator=(SpoolBatch&& other) noexcept {
  if (this != &other) {
    UnlockSpoolHandOver(lock_);
    path = std::move(other.path);
    content = std::move(other.content);
    lock_ = other.lock_;
    other.lock_ = -1;
  }
  return *this;
}

LogFiles::SpoolBatch::~SpoolBatch() { UnlockSpoolHandOver(lock_); }

void LogFiles::SpoolBatch::Finish(bool sent) {
  // Only the holder of the lock removes the file: its content is what this
  // batch read, since no other takeover could add to it meanwhile.
  if (sent && lock_ >= 0 && !path.empty()) ::unlink(path.c_str());
  UnlockSpoolHandOver(lock_);
}

void LogFiles::Install(std::shared_ptr<LogFiles> files) {
  std::lock_guard<std::mutex> lock(InstalledMutex());
  Installed() = std::move(files);
}

std::shared_ptr<LogFiles> LogFiles::Current() {
  std::lock_guard<std::mutex> lock(InstalledMutex());
  return Installed();
}

std::string RellenarIzquierda(const std::string& texto, const std::string& pad, int width) {
  if (pad.empty()) return texto;
  std::string out = texto;
  while (static_cast<int>(out.size()) < width) out = pad + out;
  return out;
}

void EscribirLog(uint8_t nivel, bool usuario, const std::string& categoria,
                 const std::string& origen, const std::string& mensaje) {
  try {
    if (auto files = LogFiles::Current()) files->Write(nivel, usuario, categoria, origen, mensaje);
  } catch (...) {
  }
}

void EscribirLogSinComas(uint8_t nivel, const std::string& categoria, const std::string& origen,
                         const std::string& mensaje) {
  try {
    std::string sinComas = mensaje;
    for (char& c : sinComas)
      if (c == ',') c = ' ';
    EscribirLog(nivel, true, categoria, origen, sinComas);
  } catch (...) {
  }
}

void AgregarAvisoCorreo(const std::string& texto) {
  try {
    if (auto files = LogFiles::Current()) files->AppendNotice(texto);
  } catch (...) {
  }
}

void IgnorarSenalLimiteFichero() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGXFSZ, &sa, nullptr);
}

void EscribirAvisoUnaVez(const std::string& texto) {
  static std::mutex mutex;
  static std::set<std::string> escritos;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!escritos.insert(texto).second) return;
  }
  EscribirLog(kLogWarning, false, "Sistema", "-", texto);
}

}  // namespace qv::core
