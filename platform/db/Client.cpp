// Firebird client entry points, errors, parameter blocks and the scanning of
// SQL texts (named parameters, script statements).
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/db/Internal.h"

namespace qv::db {
namespace detail {

Firebird::IMaster* Master() {
  static Firebird::IMaster* master = Firebird::fb_get_master_interface();
  return master;
}

Firebird::IProvider* Provider() {
  // The dispatcher lives as long as the process; it routes each attach to the
  // remote provider or to the embedded engine by the form of the name.
  static Firebird::IProvider* provider = Master()->getDispatcher();
  return provider;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* util = Master()->getUtilInterface();
  return util;
}

namespace {

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// A status that tells of a connection to the server that failed, broke or
// was shut down, anywhere in its vector.
bool IsConnectionLoss(const ISC_STATUS* errors) {
  static constexpr ISC_STATUS kLoss[] = {isc_network_error, isc_net_connect_err, isc_net_read_err,
                                         isc_net_write_err, isc_lost_db_connection, isc_conn_lost,
                                         isc_att_shutdown,  isc_shutdown,          isc_connect_reject};
  for (const ISC_STATUS* p = errors; p && *p != isc_arg_end;) {
    const ISC_STATUS kind = p[0];
    if (kind == isc_arg_gds) {
      for (ISC_STATUS c : kLoss)
        if (p[1] == c) return true;
    }
    p += kind == isc_arg_cstring ? 3 : 2;  // a counted string carries its length and its text
  }
  return false;
}

}  // namespace

ClientLocale::ClientLocale() : previous_(uselocale(CLocale())) {}
ClientLocale::~ClientLocale() { uselocale(previous_); }

void RaiseStatus(Firebird::IStatus* status) {
  const ISC_STATUS* errors = status->getErrors();
  int64_t code = 0;
  if (errors && errors[0] == isc_arg_gds) code = errors[1];
  char text[4096];
  text[0] = '\0';
  Util()->formatStatus(text, sizeof text, status);
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  if (message.empty()) message = "Error de Firebird " + std::to_string(code);
  if (IsConnectionLoss(errors)) message = "Sin conexión con la base de datos: " + message;
  const int sqlCode = errors ? static_cast<int>(isc_sqlcode(errors)) : 0;
  throw EIBError(message, code, sqlCode);
}

Xpb::Xpb(unsigned kind) : b_(Util()->getXpbBuilder(&st_, kind, nullptr, 0)) {}
Xpb::~Xpb() { b_->dispose(); }
void Xpb::Tag(unsigned char tag) { b_->insertTag(&st_, tag); }
void Xpb::Int(unsigned char tag, int value) { b_->insertInt(&st_, tag, value); }
void Xpb::Str(unsigned char tag, const std::string& value) {
  b_->insertString(&st_, tag, value.c_str());
}
unsigned Xpb::Length() { return b_->getBufferLength(&st_); }
const unsigned char* Xpb::Buffer() { return b_->getBuffer(&st_); }

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(UpperAscii(static_cast<unsigned char>(c)));
  return r;
}

void ToFirebird(TDateTime v, ISC_DATE& date, ISC_TIME& time) {
  const double whole = std::trunc(v);
  int64_t day = static_cast<int64_t>(whole);
  int64_t ticks = std::llround(std::fabs(v - whole) * 864000000.0);  // 1/10000 s
  if (ticks >= 864000000) {  // rounding carried the time into the next day
    ticks -= 864000000;
    day += 1;
  }
  date = static_cast<ISC_DATE>(day + kFirebirdDayOffset);
  time = static_cast<ISC_TIME>(ticks);
}

TDateTime FromFirebird(ISC_DATE date, ISC_TIME time, bool hasDate) {
  const double t = static_cast<double>(time) / 864000000.0;
  if (!hasDate) return t;
  const double day = static_cast<double>(static_cast<int64_t>(date) - kFirebirdDayOffset);
  return day >= 0 ? day + t : day - t;
}

// --- SQL scanning ---------------------------------------------------------

namespace {

bool IsNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

bool IsNameStart(unsigned char c) { return IsNameChar(c) && !(c >= '0' && c <= '9'); }

char ClosingOf(char open) {
  switch (open) {
    case '(': return ')';
    case '{': return '}';
    case '[': return ']';
    case '<': return '>';
    default: return open;
  }
}

}  // namespace

// If s[i] opens a string literal ('..', q'{..}'), a quoted identifier ("..")
// or a comment (-- .., /* .. */), returns the position just after it (the end
// of the text when it is not closed); otherwise returns i.
size_t SkipInert(std::string_view s, size_t i) {
  const size_t n = s.size();
  const char c = s[i];
  if (c == '\'' || c == '"') {
    size_t j = i + 1;
    while (j < n) {
      if (s[j] == c) {
        if (j + 1 < n && s[j + 1] == c) {
          j += 2;  // doubled quote inside
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return n;
  }
  if (c == '-' && i + 1 < n && s[i + 1] == '-') {
    const size_t e = s.find('\n', i + 2);
    return e == std::string_view::npos ? n : e + 1;
  }
  if (c == '/' && i + 1 < n && s[i + 1] == '*') {
    const size_t e = s.find("*/", i + 2);
    return e == std::string_view::npos ? n : e + 2;
  }
  if ((c == 'q' || c == 'Q') && i + 2 < n && s[i + 1] == '\'' &&
      (i == 0 || !IsNameChar(static_cast<unsigned char>(s[i - 1])))) {
    const char close = ClosingOf(s[i + 2]);
    for (size_t j = i + 3; j + 1 < n; ++j) {
      if (s[j] == close && s[j + 1] == '\'') return j + 2;
    }
    return n;
  }
  return i;
}

ParsedSql ParseParams(const std::string& sql) {
  ParsedSql r;
  r.processed.reserve(sql.size());
  const std::string_view s(sql);
  size_t i = 0;
  while (i < s.size()) {
    const size_t j = SkipInert(s, i);
    if (j != i) {
      r.processed.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    if (s[i] == ':' && i + 1 < s.size() && IsNameStart(static_cast<unsigned char>(s[i + 1]))) {
      size_t e = i + 1;
      while (e < s.size() && IsNameChar(static_cast<unsigned char>(s[e]))) ++e;
      r.names.push_back(Upper(s.substr(i + 1, e - i - 1)));
      r.processed.push_back('?');
      i = e;
      continue;
    }
    r.processed.push_back(s[i]);
    ++i;
  }
  return r;
}

namespace {

std::atomic<uint64_t> gScans{0};

// The binding order of a parse not yet learned: one hint per name, and one
// for the first parameter bound.
void NoHints(SqlParse& p) {
  p.then.reset(new std::atomic<int32_t>[p.names.size() + 1]);
  for (size_t i = 0; i <= p.names.size(); ++i) p.then[i].store(-1, std::memory_order_relaxed);
}

std::shared_ptr<SqlParse> Scan(const std::string& text) {
  gScans.fetch_add(1, std::memory_order_relaxed);
  ParsedSql parsed = ParseParams(text);
  auto r = std::make_shared<SqlParse>();
  r->text = text;
  r->processed = std::move(parsed.processed);
  r->byName.Reset(parsed.names.size());
  r->positions.reserve(parsed.names.size());
  for (std::string& name : parsed.names) {
    int at = r->Find(name);
    if (at < 0) {
      at = static_cast<int>(r->names.size());
      r->byName.Add(name, at);
      r->names.push_back(std::move(name));
    }
    r->positions.push_back(static_cast<size_t>(at));
  }
  NoHints(*r);
  return r;
}

// The texts parsed so far, by their text. A service runs a bounded set of
// texts (values never go into them), so the bound below is only a guard: past
// it the whole set is let go of and built again.
class ParseCache {
 public:
  std::shared_ptr<const SqlParse> Get(const std::string& text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = byText_.find(std::string_view(text));
      if (it != byText_.end()) return it->second;
    }
    std::shared_ptr<const SqlParse> made = Scan(text);  // outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    if (byText_.size() >= kMaxTexts || bytes_ + text.size() > kMaxBytes) {
      byText_.clear();
      bytes_ = 0;
    }
    auto [it, added] = byText_.emplace(std::string_view(made->text), made);
    if (added) bytes_ += text.size();
    return it->second;  // another thread's, when it was first
  }
  size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return byText_.size();
  }

 private:
  static constexpr size_t kMaxTexts = 4096;
  static constexpr size_t kMaxBytes = size_t{32} << 20;
  std::mutex mutex_;
  // Keyed by a view of the parse's own text, which the entry keeps alive.
  std::unordered_map<std::string_view, std::shared_ptr<const SqlParse>> byText_;
  size_t bytes_ = 0;
};

ParseCache& Parses() {
  static ParseCache* cache = new ParseCache;  // outlives the statements of static objects
  return *cache;
}

}  // namespace

int SqlParse::Find(std::string_view name) const {
  return byName.Find(name, [this](int32_t n) -> std::string_view { return names[static_cast<size_t>(n)]; });
}

std::shared_ptr<const SqlParse> ParseFor(const std::string& text) { return Parses().Get(text); }

std::shared_ptr<const SqlParse> Unparsed(const std::string& text) {
  auto r = std::make_shared<SqlParse>();
  r->text = text;
  r->processed = text;
  NoHints(*r);
  return r;
}

size_t ParsedTexts() { return Parses().Size(); }
uint64_t TextScans() { return gScans.load(std::memory_order_relaxed); }

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Drops blanks and comments in front of a statement and blanks behind it.
std::string StripStatement(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    if (IsBlank(s[b])) {
      ++b;
      continue;
    }
    if ((s[b] == '-' && b + 1 < s.size() && s[b + 1] == '-') ||
        (s[b] == '/' && b + 1 < s.size() && s[b + 1] == '*')) {
      b = SkipInert(s, b);
      continue;
    }
    break;
  }
  size_t e = s.size();
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// "SET TERM x": true with the new terminator in `term`.
bool IsSetTerm(const std::string& stmt, std::string& term) {
  size_t i = 0;
  auto word = [&](std::string_view w) {
    if (stmt.size() - i < w.size() || !EqualNoCase(std::string_view(stmt).substr(i, w.size()), w))
      return false;
    i += w.size();
    if (i >= stmt.size() || !IsBlank(stmt[i])) return false;
    while (i < stmt.size() && IsBlank(stmt[i])) ++i;
    return true;
  };
  if (!word("SET") || !word("TERM")) return false;
  std::string rest = stmt.substr(i);
  if (rest.empty()) return false;
  for (char c : rest) {
    if (IsBlank(c)) return false;
  }
  term = rest;
  return true;
}

}  // namespace

std::vector<std::string> SplitScript(const std::string& script) {
  std::vector<std::string> out;
  std::string term = ";";
  const std::string_view s(script);
  auto emit = [&](std::string_view piece) {
    std::string stmt = StripStatement(piece);
    if (stmt.empty()) return;
    std::string next;
    if (IsSetTerm(stmt, next)) {
      term = next;
      return;
    }
    out.push_back(std::move(stmt));
  };
  size_t start = 0, i = 0;
  while (i < s.size()) {
    const size_t j = SkipInert(s, i);
    if (j != i) {
      i = j;
      continue;
    }
    if (s.compare(i, term.size(), term) == 0) {
      const size_t length = term.size();  // emit() may switch the terminator
      emit(s.substr(start, i - start));
      i += length;
      start = i;
      continue;
    }
    ++i;
  }
  if (start < s.size()) emit(s.substr(start));
  return out;
}

}  // namespace detail

// --- TSQLText ---------------------------------------------------------------

void TSQLText::AppendLine(std::string_view line) {
  if (!ends_.empty()) text_.push_back('\n');
  text_.append(line);
  ends_.push_back(text_.size());
}

void TSQLText::Add(const std::string& line) {
  AppendLine(line);
  lines_.clear();
  ++version_;
}

void TSQLText::SetText(const std::string& text) {
  Clear();
  if (text.empty()) return;
  size_t b = 0;
  while (b <= text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    size_t end = e;
    if (end > b && text[end - 1] == '\r') --end;
    if (!(e == text.size() && end == b && !ends_.empty())) {
      AppendLine(std::string_view(text).substr(b, end - b));
    }
    b = e + 1;
  }
}

const std::string& TSQLText::operator[](size_t i) const {
  if (i >= ends_.size()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  if (lines_.size() != ends_.size()) {
    lines_.clear();
    size_t b = 0;
    for (size_t e : ends_) {
      lines_.push_back(text_.substr(b, e - b));
      b = e + 1;
    }
  }
  return lines_[i];
}

}  // namespace qv::db
