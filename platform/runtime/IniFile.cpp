#include "platform/runtime/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "platform/runtime/Exception.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/StrUtils.h"
#include "platform/runtime/StringList.h"

namespace qv {
namespace {

enum class LineKind { Other, Section, Key };

struct Line {
  std::string raw;
  LineKind kind = LineKind::Other;
  std::string name;   // section name or key, trimmed
  std::string value;  // trimmed value of a key line
};

Line ParseLine(std::string raw) {
  Line line;
  line.raw = std::move(raw);
  const std::string t = Trim(line.raw);
  if (t.empty() || t[0] == ';') return line;
  if (t[0] == '[') {
    const size_t close = t.find(']');
    if (close != std::string::npos) {
      line.kind = LineKind::Section;
      line.name = Trim(std::string_view(t).substr(1, close - 1));
    }
    return line;
  }
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return line;
  std::string key = Trim(std::string_view(t).substr(0, eq));
  if (key.empty()) return line;
  line.kind = LineKind::Key;
  line.name = std::move(key);
  line.value = Trim(std::string_view(t).substr(eq + 1));
  return line;
}

struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st) {
  Stamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
  s.ctimeSec = st.st_ctim.tv_sec;
  s.ctimeNsec = st.st_ctim.tv_nsec;
  return s;
}

// File times advance in coarse steps, so a rewrite of the same size right
// after a read can leave the stamp unchanged: a file changed in the last
// few seconds is always read again.
bool RecentlyChanged(const struct stat& st) {
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - st.st_mtim.tv_sec < 3 || now.tv_sec - st.st_ctim.tv_sec < 3;
}

const TFormatSettings& PointSettings() {
  static const TFormatSettings fs;
  return fs;
}

[[noreturn]] void CannotRead(const std::string& fileName, const std::string& why) {
  throw EFileError("No se puede leer el fichero " + fileName + ": " + why);
}

[[noreturn]] void CannotWrite(const std::string& fileName, const std::string& why) {
  throw EFileError("No se puede escribir en el fichero " + fileName + ": " + why);
}

// Writes all of text at fd's offset 0 on; false with errno set on failure.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The file that a path names, its symbolic links followed (a link may point
// at another, or at a file not made yet), so that a rewrite replaces that
// file and the links stay as they are. A path that cannot be looked at is
// given back as it is: the write that follows tells why.
std::string FileBehindLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return p;
    const std::string link(target, static_cast<size_t>(n));
    if (link[0] == '/') {
      p = link;
    } else {
      const std::filesystem::path folder = std::filesystem::path(p).parent_path();
      p = folder.empty() ? link : (folder / link).string();
    }
  }
  return p;  // a loop of links: opening it says so
}

// The whole of what fd holds from offset 0; false with errno set.
bool ReadAll(int fd, std::string& text) {
  text.clear();
  char buf[8192];
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buf, static_cast<size_t>(n));
  }
}

bool HasLineBreakOrNul(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

struct IniFile::Impl {
  std::mutex mutex;
  std::vector<Line> lines;
  Stamp stamp;
  bool loadedOnce = false;
  bool bom = false;
  std::string lineBreak = "\n";

  // No file: nothing in it.
  void Missing() {
    if (!loadedOnce || stamp.exists) {
      lines.clear();
      bom = false;
      lineBreak.assign(1, '\n');
    }
    stamp = Stamp();
    loadedOnce = true;
  }

  // Re-reads the file when it changed on disk since the last look.
  void Refresh(const std::string& fileName) {
    // What is in memory no longer stands for the file until it is read whole.
    auto unreadable = [&](int err) {
      lines.clear();
      stamp = Stamp();
      loadedOnce = false;
      CannotRead(fileName, std::strerror(err));
    };
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0) {
      // Only a file that is not there is a missing one; a folder that may
      // not be searched hides a file that may well be there.
      if (errno != ENOENT) unreadable(errno);
      Missing();
      return;
    }
    if (loadedOnce && StampOf(st) == stamp && !RecentlyChanged(st)) return;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) {  // gone since the look
        Missing();
        return;
      }
      unreadable(errno);
    }
    struct stat fst{};
    ::fstat(fd, &fst);
    std::string text;
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        ::close(fd);
        unreadable(err);
      }
      if (n == 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    Parse(text);
    stamp = StampOf(fst);
    loadedOnce = true;
  }

  void Parse(std::string text) {
    lines.clear();
    bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (bom) text.erase(0, 3);
    const size_t firstBreak = text.find('\n');
    lineBreak = (firstBreak != std::string::npos && firstBreak > 0 && text[firstBreak - 1] == '\r')
                    ? "\r\n"
                    : "\n";
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' || text[i] == '\r') {
        lines.push_back(ParseLine(text.substr(start, i - start)));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
      }
    }
    if (start < text.size()) lines.push_back(ParseLine(text.substr(start)));
  }

  // Index of the first header of a section, or npos.
  size_t FindSection(std::string_view section, size_t from = 0) const {
    for (size_t i = from; i < lines.size(); ++i) {
      if (lines[i].kind == LineKind::Section && AnsiSameText(lines[i].name, section)) return i;
    }
    return std::string::npos;
  }

  // One past the last line of the section whose header is at index h.
  size_t SectionEnd(size_t h) const {
    size_t i = h + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section) ++i;
    return i;
  }

  const Line* FindKey(std::string_view section, std::string_view key) const {
    const size_t h = FindSection(section);
    if (h == std::string::npos) return nullptr;
    const size_t end = SectionEnd(h);
    for (size_t i = h + 1; i < end; ++i) {
      if (lines[i].kind == LineKind::Key && AnsiSameText(lines[i].name, key)) return &lines[i];
    }
    return nullptr;
  }

  // The whole file is written to a temporary beside it and renamed over it,
  // so that no reader ever sees half of it. Where the name is a symbolic
  // link, the file it points to is the one written, beside which the
  // temporary is made: the link stays. The file keeps its owner, group and
  // mode; where this account cannot give the new file the old one's owner
  // (another account's file that this one may write) or the folder takes no
  // new file, the file is rewritten in place instead. A file that this
  // account may not write (read-only, or no write right) is refused, and
  // left as it is. Whatever fails (a full disk, say), the file holds either
  // what it held or the whole of the new text.
  void Save(const std::string& fileName) {
    std::string text = bom ? "\xEF\xBB\xBF" : "";
    for (const Line& line : lines) {
      text += line.raw;
      text += lineBreak;
    }
    const std::string target = FileBehindLinks(fileName);
    static std::atomic<unsigned> counter{0};
    const std::string temp = target + ".tmp." + std::to_string(::getpid()) + "." +
                             std::to_string(counter.fetch_add(1));
    // On any failure the lines in memory no longer match the file: forget
    // them, so that the next read looks at the file again.
    auto fail = [&](const std::string& why, bool removeTemp) {
      if (removeTemp) ::unlink(temp.c_str());
      loadedOnce = false;
      stamp = Stamp();
      CannotWrite(fileName, why);
    };
    struct stat st{};
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (!existed && errno != ENOENT) fail(std::strerror(errno), false);
    if (existed) {
      if (S_ISDIR(st.st_mode)) fail(std::strerror(EISDIR), false);
      // Even an account that passes every permission check leaves a file
      // that nobody may write as it is.
      if ((st.st_mode & 0222) == 0) fail("el fichero es de solo lectura", false);
      if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        fail("esta cuenta no tiene permiso de escritura sobre él (" + std::string(std::strerror(errno)) + ")",
             false);
      }
    }
    const mode_t mode = existed ? (st.st_mode & 07777) : 0666;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      const int err = errno;
      if (existed && (err == EACCES || err == EPERM || err == EROFS)) {
        SaveInPlace(target, text, fail);
        return;
      }
      fail(std::strerror(err), false);
    }
    if (existed) {
      // The owner first (a change of owner may clear mode bits), then the
      // mode, which the umask must not narrow.
      if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        SaveInPlace(target, text, fail);
        return;
      }
      (void)::fchmod(fd, mode);
    }
    if (!WriteAll(fd, text)) {
      const std::string why = std::strerror(errno);
      ::close(fd);
      fail(why, true);
    }
    if (::fsync(fd) != 0) {
      const std::string why = std::strerror(errno);
      ::close(fd);
      fail(why, true);
    }
    if (::close(fd) != 0) fail(std::strerror(errno), true);
    if (::rename(temp.c_str(), target.c_str()) != 0) fail(std::strerror(errno), true);
    struct stat now{};
    stamp = ::stat(target.c_str(), &now) == 0 ? StampOf(now) : Stamp();
    loadedOnce = true;
  }

  // The same file rewritten: its owner, group and mode stay as they are.
  // The room the new text needs is taken first where the file system can
  // (so that a full disk refuses the write before the file is touched);
  // a write that fails all the same puts the old text back whole.
  template <typename Fail>
  void SaveInPlace(const std::string& target, const std::string& text, Fail& fail) {
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fail(std::strerror(errno), false);
    auto failClosing = [&](int err, const std::string& also = std::string()) {
      ::close(fd);
      fail(std::strerror(err) + also, false);
    };
    std::string old;
    if (!ReadAll(fd, old)) failClosing(errno);
    if (text.size() > old.size() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
      failClosing(errno);  // no room: nothing was written
    }
    // Puts the old text back after a failed step; what it says when even
    // that fails.
    auto restore = [&]() -> std::string {
      if (WriteAll(fd, old) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0) return {};
      return std::string(" (y no se pudo dejar como estaba: ") + std::strerror(errno) + ")";
    };
    auto failRestoring = [&] {
      const int err = errno;
      const std::string also = restore();
      failClosing(err, also);
    };
    if (!WriteAll(fd, text)) failRestoring();
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) failRestoring();
    if (::fsync(fd) != 0) failRestoring();
    struct stat now{};
    const bool known = ::fstat(fd, &now) == 0;
    if (::close(fd) != 0) fail(std::strerror(errno), false);
    stamp = known ? StampOf(now) : Stamp();
    loadedOnce = true;
  }
};

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)), impl_(std::make_unique<Impl>()) {}

IniFile::~IniFile() = default;

std::string IniFile::ReadString(const std::string& section, const std::string& ident,
                                const std::string& def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Refresh(fileName_);
  const Line* line = impl_->FindKey(Trim(section), Trim(ident));
  return line ? line->value : def;
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& ident,
                             int32_t def) const {
  return StrToIntDef(ReadString(section, ident, ""), def);
}

bool IniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const std::string& section, const std::string& ident, double def) const {
  return StrToFloatDef(ReadString(section, ident, ""), def, PointSettings());
}

TDateTime IniFile::ReadDate(const std::string& section, const std::string& ident,
                            TDateTime def) const {
  return StrToDateDef(ReadString(section, ident, ""), def);
}

TDateTime IniFile::ReadDateTime(const std::string& section, const std::string& ident,
                                TDateTime def) const {
  return StrToDateTimeDef(ReadString(section, ident, ""), def);
}

namespace {

// Refuses what would not read back as the one entry written.
void CheckEntry(const std::string& fileName, const IniEntry& e) {
  const std::string sec = Trim(e.section);
  const std::string key = Trim(e.ident);
  if (HasLineBreakOrNul(e.section) || sec.find(']') != std::string::npos) {
    CannotWrite(fileName, "nombre de sección no válido");
  }
  if (key.empty() || HasLineBreakOrNul(e.ident) || key.find('=') != std::string::npos ||
      key[0] == ';' || key[0] == '[') {
    CannotWrite(fileName, "nombre de clave no válido");
  }
  if (HasLineBreakOrNul(e.value)) CannotWrite(fileName, "un valor no puede contener saltos de línea");
}

void ApplyEntry(std::vector<Line>& lines, const IniEntry& e, size_t h, size_t end) {
  const std::string key = Trim(e.ident);
  size_t lastKey = h;
  for (size_t i = h + 1; i < end; ++i) {
    if (lines[i].kind != LineKind::Key) continue;
    if (AnsiSameText(lines[i].name, key)) {
      lines[i] = ParseLine(lines[i].name + "=" + e.value);
      return;
    }
    lastKey = i;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), ParseLine(key + "=" + e.value));
}

}  // namespace

void IniFile::WriteString(const std::string& section, const std::string& ident,
                          const std::string& value) {
  WriteStrings({IniEntry{section, ident, value}});
}

void IniFile::WriteStrings(const std::vector<IniEntry>& entries) {
  for (const IniEntry& e : entries) CheckEntry(fileName_, e);
  if (entries.empty()) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl& d = *impl_;
  d.Refresh(fileName_);
  for (const IniEntry& e : entries) {
    const std::string sec = Trim(e.section);
    const size_t h = d.FindSection(sec);
    if (h == std::string::npos) {
      d.lines.push_back(ParseLine("[" + sec + "]"));
      d.lines.push_back(ParseLine(Trim(e.ident) + "=" + e.value));
    } else {
      ApplyEntry(d.lines, e, h, d.SectionEnd(h));
    }
  }
  d.Save(fileName_);
}

void IniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void IniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
  WriteString(section, ident, FloatToStr(value, PointSettings()));
}

void IniFile::WriteDate(const std::string& section, const std::string& ident, TDateTime value) {
  WriteString(section, ident, DateToStr(value));
}

void IniFile::WriteDateTime(const std::string& section, const std::string& ident,
                            TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

bool IniFile::SectionExists(const std::string& section) const {
  return !ReadSection(section).empty();
}

bool IniFile::ValueExists(const std::string& section, const std::string& ident) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Refresh(fileName_);
  return impl_->FindKey(Trim(section), Trim(ident)) != nullptr;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Refresh(fileName_);
  std::vector<std::string> keys;
  const size_t h = impl_->FindSection(Trim(section));
  if (h == std::string::npos) return keys;
  const size_t end = impl_->SectionEnd(h);
  for (size_t i = h + 1; i < end; ++i) {
    if (impl_->lines[i].kind == LineKind::Key) keys.push_back(impl_->lines[i].name);
  }
  return keys;
}

void IniFile::ReadSection(const std::string& section, TStringList& keys) const {
  keys.Clear();
  for (const std::string& k : ReadSection(section)) keys.Add(k);
}

std::vector<std::string> IniFile::ReadSections() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Refresh(fileName_);
  std::vector<std::string> names;
  for (const Line& line : impl_->lines) {
    if (line.kind != LineKind::Section) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || AnsiSameText(n, line.name);
    if (!seen) names.push_back(line.name);
  }
  return names;
}

void IniFile::ReadSections(TStringList& sections) const {
  sections.Clear();
  for (const std::string& s : ReadSections()) sections.Add(s);
}

void IniFile::ReadSectionValues(const std::string& section, TStringList& values) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Refresh(fileName_);
  values.Clear();
  const size_t h = impl_->FindSection(Trim(section));
  if (h == std::string::npos) return;
  const size_t end = impl_->SectionEnd(h);
  for (size_t i = h + 1; i < end; ++i) {
    const Line& line = impl_->lines[i];
    if (line.kind == LineKind::Key) values.Add(line.name + "=" + line.value);
  }
}

void IniFile::EraseSection(const std::string& section) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl& d = *impl_;
  d.Refresh(fileName_);
  const std::string sec = Trim(section);
  bool changed = false;
  for (size_t h = d.FindSection(sec); h != std::string::npos; h = d.FindSection(sec, h)) {
    const size_t end = d.SectionEnd(h);
    d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(h),
                  d.lines.begin() + static_cast<std::ptrdiff_t>(end));
    changed = true;
  }
  if (changed) d.Save(fileName_);
}

void IniFile::DeleteKey(const std::string& section, const std::string& ident) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl& d = *impl_;
  d.Refresh(fileName_);
  const std::string sec = Trim(section);
  const std::string key = Trim(ident);
  bool changed = false;
  for (size_t h = d.FindSection(sec); h != std::string::npos; h = d.FindSection(sec, h + 1)) {
    size_t end = d.SectionEnd(h);
    for (size_t i = h + 1; i < end;) {
      if (d.lines[i].kind == LineKind::Key && AnsiSameText(d.lines[i].name, key)) {
        d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(i));
        --end;
        changed = true;
      } else {
        ++i;
      }
    }
  }
  if (changed) d.Save(fileName_);
}

}  // namespace qv
