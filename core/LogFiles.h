// The two shared log files of fixed 500-byte records (the main log and the
// user log) and the notice-mail spool, with the free writers every part of
// the connector calls. The data module installs its LogFiles at start; the
// writers reach the installed one and never report a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace qv::core {

// Record levels.
enum : uint8_t { kLogError = 0, kLogWarning = 1, kLogInfo = 2, kLogSuccess = 3 };

// Every record of both logs is this long (498 bytes of text, CR LF).
inline constexpr size_t kLogRecordSize = 500;

class LogFiles {
 public:
  // Opens (or creates) the main log for appending and creates the user log
  // anew (emptied); a file that cannot be opened simply receives nothing.
  LogFiles(const std::string& mainLogPath, const std::string& userLogPath,
           const std::string& spoolPath);
  ~LogFiles();
  LogFiles(const LogFiles&) = delete;
  LogFiles& operator=(const LogFiles&) = delete;

  const std::string& MainLogPath() const;
  const std::string& UserLogPath() const;
  const std::string& SpoolPath() const;

  // One 500-byte record, appended with a single write and flushed, under
  // the file's exclusive lock (shared with every other program's writer); a
  // write the file cannot take whole (a full disk, a file-size limit) is cut
  // away again and reported once on the standard error, until a record of
  // that file goes through again.
  void Write(uint8_t level, bool toUserLog, const std::string& category, const std::string& origin,
             const std::string& message);
  // One spool line (the trimmed text and CR LF).
  void AppendNotice(const std::string& text);

  // Rotation (the service program's writer): before a record, a main log
  // past `limitBytes` is copied to "<folder>/<code>_<ddmmyyyy>.log" (a later
  // copy of the same day gets "_2", "_3"... before ".log", so no copy is
  // overwritten) and then emptied in place, so that another program that
  // appends to it keeps writing to the live file; it then holds the record
  // "Se ha realizado una copia del fichero de log". A failed copy leaves
  // the log whole and the next record tries again. A user log past the
  // limit is emptied. Off until asked for.
  void EnableRotation(const std::string& logFolder, const std::string& appCode,
                      uint64_t limitBytes = 20000000);
  // The copy name for a day and a sequence number (1: no number).
  static std::string RotationCopyName(const std::string& logFolder, const std::string& appCode,
                                      std::time_t day, int sequence);

  // False when the file could not be opened (it receives nothing).
  bool MainLogOpen() const;
  bool UserLogOpen() const;

  // The lines of the spool taken over for sending. A batch holds the
  // hand-over's file lock for its whole life: no other takeover, of this
  // program or of another one (the service's mail timer and the panel's
  // test both send this spool), starts before it is finished.
  class SpoolBatch {
   public:
    SpoolBatch() = default;
    SpoolBatch(SpoolBatch&& other) noexcept;
    SpoolBatch& operator=(SpoolBatch&& other) noexcept;
    ~SpoolBatch();  // unfinished: the lines stay for the next takeover

    // After sending: sent removes the private file (these lines went out);
    // otherwise it stays and its lines lead the next takeover. The lock is
    // released either way.
    void Finish(bool sent);

    std::string path;     // the private file that holds them
    std::string content;  // the lines, CR LF included

   private:
    friend class LogFiles;
    int lock_ = -1;
  };
  // Waits for the hand-over's lock, moves the spool away to a private file
  // (SendingSpoolPath) and returns every line not yet sent: the lines of a
  // batch that was not sent, then those of the spool. Lines appended
  // meanwhile go to a new spool and wait for the next takeover. Nothing
  // (and the lock released) when there is no line.
  std::optional<SpoolBatch> TakeOverSpool();
  std::string SendingSpoolPath() const;

  // "dd/mm/yyyy hh:nn:ss" of the local time t.
  static std::string FormatTimestamp(std::time_t t);

  // The record text as written (500 bytes, CR LF included) for a given time stamp text.
  static std::string FormatRecord(const std::string& timestamp, uint8_t level,
                                  const std::string& category, const std::string& origin,
                                  const std::string& message);

  // The files the free writers below use (null: they write nothing).
  static void Install(std::shared_ptr<LogFiles> files);
  static std::shared_ptr<LogFiles> Current();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The text with `pad` put in front of it, again and again, until it is at
// least `width` characters long; an empty pad leaves it as it is.
std::string RellenarIzquierda(const std::string& texto, const std::string& pad, int width);

void EscribirLog(uint8_t nivel, bool usuario, const std::string& categoria,
                 const std::string& origen, const std::string& mensaje);
void EscribirLogSinComas(uint8_t nivel, const std::string& categoria, const std::string& origen,
                         const std::string& mensaje);
void AgregarAvisoCorreo(const std::string& texto);

// A write past the process's file-size limit (RLIMIT_FSIZE, systemd's
// LimitFSIZE) raises SIGXFSZ, whose default ends the process before the
// writer can undo the part it wrote. Both programs call this first thing:
// the signal is ignored, the write fails with EFBIG, the writers cut it
// back, and the log writer reports it on the standard error (the service
// manager's journal).
void IgnorarSenalLimiteFichero();

// A warning record (category "Sistema", main log only) written once per
// process for each distinct text: the notices of the HTTP and mail clients
// (such as a TLS method mapped to what the TLS library offers) go here.
void EscribirAvisoUnaVez(const std::string& texto);

}  // namespace qv::core
