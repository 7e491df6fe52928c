/*
 * Sends one plain-text mail over SMTP with libcurl. Send checks the stored settings and the
 * addresses, composes the whole message in memory, and runs a single blocking transfer on a fresh
 * curl handle. A Transfer object on Send's stack links the curl callbacks: they feed the message
 * out, collect the server's replies and stop before MAIL FROM if a required login did not happen.
 * When the transfer fails, Send turns that collected state and curl's result into one ESmtpError.
 */
#include "platform/mail/SmtpClient.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>

#include "platform/http/CurlSupport.h"

namespace qv::mail {

namespace {

// ---------------------------------------------------------------------------
// Checks of what goes into the SMTP commands

// An address goes into MAIL FROM / RCPT TO between angle brackets: nothing
// that could end the command or the brackets may be in it.
bool IsSafeAddress(std::string_view address) {
  if (address.empty() || address.size() > 320) return false;
  for (const char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    // The first test covers blanks, tabs, CR and LF. Bytes from 0x80 up pass, so a UTF-8 address
    // is accepted.
    if (c <= 0x20 || c == 0x7F || c == '<' || c == '>') return false;
  }
  return true;
}

bool IsHostChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return std::isalnum(c) || ch == '.' || ch == '-' || ch == '_';
}

// The host is pasted into a URL, so characters that would start another part of it, such as '/',
// '@', '?' or '#', are refused. A colon passes only within brackets: "[::1]" is accepted, "::1"
// and "[]" are not.
bool IsSafeHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {  // IPv6 literal
    if (host.size() < 3 || host.back() != ']') return false;
    return std::all_of(host.begin() + 1, host.end() - 1, [](char ch) {
      return std::isxdigit(static_cast<unsigned char>(ch)) || ch == ':' || ch == '.';
    });
  }
  return std::all_of(host.begin(), host.end(), IsHostChar);
}

bool IsDomain(std::string_view text) {
  return !text.empty() && text.size() <= 253 && std::all_of(text.begin(), text.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-';
  });
}

// The name this machine greets the server with.
std::string HeloDomain() {
  // One byte is held back from gethostname, so the zeroed array stays terminated even if a long
  // name is cut. A name with an underscore fails IsDomain and gives "localhost".
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) == 0 && IsDomain(name.data())) return name.data();
  return "localhost";
}

// ---------------------------------------------------------------------------
// Message composition

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

std::string Base64(std::string_view data) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                       (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over gives two characters and "==", two give three characters and "=". For
  // example, "M" (0x4D) becomes "TQ==".
  if (i < data.size()) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < data.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Header text on one line: line breaks and other controls become blanks.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) ch = ' ';
  }
  return out;
}

// RFC 2047 encoded words, UTF-8 in base64, each under 76 characters and cut
// only between characters; words after the first go on folded lines.
std::string EncodedWords(std::string_view text) {
  // With the 12 characters of "=?UTF-8?B?" and "?=" around it, a full word is 72 long.
  constexpr size_t kChunk = 45;  // 60 base64 characters per word
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = std::min(text.size(), pos + kChunk);
    // Steps back while the next chunk would begin with a continuation byte. With 44 ASCII letters
    // followed by ñ, the cut at 45 falls inside the ñ, so end moves to 44 and the ñ opens the next
    // word.
    while (end < text.size() && end > pos &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
      --end;  // do not split a UTF-8 sequence
    }
    // Malformed input, a long run of continuation bytes, can push end back to pos. Cutting at the
    // full chunk then keeps the loop advancing; otherwise it would never finish.
    if (end == pos) end = std::min(text.size(), pos + kChunk);
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(pos, end - pos)) + "?=";
    pos = end;
  }
  return out;
}

std::string HeaderText(std::string_view text) {
  const std::string line = OneLine(text);
  // Plain text containing "=?" is encoded too, since a mail reader could take it for an encoded
  // word and decode it. The 900 limit keeps the unfolded header line below the 998 characters mail
  // allows.
  if (IsAscii(line) && line.size() <= 900 && line.find("=?") == std::string::npos) return line;
  return EncodedWords(line);
}

// The name passes through OneLine first, so a line break in it cannot start a new header. The
// address is inserted as it is, which relies on Send having checked it with IsSafeAddress.
std::string FormatAddress(const MailAddress& who) {
  const std::string name = OneLine(who.name);
  if (name.empty()) return who.address;
  if (!IsAscii(name) || name.size() > 200 || name.find("=?") != std::string::npos) {
    return EncodedWords(name) + " <" + who.address + ">";
  }
  std::string quoted = "\"";
  // Inside a quoted string a quote or backslash needs a backslash before it: Ana "A" becomes "Ana
  // \"A\"".
  for (const char ch : name) {
    if (ch == '"' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  return quoted + "\" <" + who.address + ">";
}

// Day and month names come from fixed tables because mail dates need the English ones, whatever
// the process locale. The time is broken down in UTC, which is why the offset is a constant +0000.
std::string FormatDate(std::chrono::system_clock::time_point when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

std::string NewMessageId(const std::string& fromAddress) {
  std::random_device random;
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  // Each digit takes the low four bits of one random value, so 32 digits carry 128 bits.
  for (int i = 0; i < 32; ++i) id += kHex[random() & 15];
  const size_t at = fromAddress.rfind('@');
  std::string domain = at == std::string::npos ? "" : fromAddress.substr(at + 1);
  // An address without '@', or with a domain outside letters, digits, dots and hyphens, uses this
  // machine's name instead.
  if (!IsDomain(domain)) domain = HeloDomain();
  return "<" + id + "@" + domain + ">";
}

// The body's lines, whatever their breaks were.
std::vector<std::string_view> Lines(std::string_view text) {
  // CR, LF and CRLF each end one line, and a final break adds no empty line: "a\r\n\nb\r" gives
  // "a", "" and "b". The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string QuotedPrintableLine(std::string_view line) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t width = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    std::string token;
    // A blank or tab at the end of a line is escaped, because mail relays may strip trailing white
    // space. '=' is escaped since it introduces an escape itself: "a=b " becomes "a=3Db=20".
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
      token = static_cast<char>(c);
    } else {
      token = {'=', kHex[c >> 4], kHex[c & 15]};
    }
    // The break is decided before a token is added, so a three-character escape is never split
    // across lines.
    if (width + token.size() > 75) {  // soft break keeps lines at 76 with the '='
      out += "=\r\n";
      width = 0;
    }
    out += token;
    width += token.size();
  }
  return out;
}

std::string ComposeMessage(const MailMessage& message) {
  const auto lines = Lines(message.body);
  // 7bit needs both ASCII text and lines within the 998-character limit. One longer line switches
  // the whole body to quoted-printable, whose soft breaks shorten it.
  const bool plain = IsAscii(message.body) &&
                     std::all_of(lines.begin(), lines.end(),
                                 [](std::string_view l) { return l.size() <= 998; });
  std::string text;
  text += "Date: " + FormatDate(std::chrono::system_clock::now()) + "\r\n";
  text += "From: " + FormatAddress(message.from) + "\r\n";
  text += "To: ";
  // Each further recipient goes on a folded line, whose leading blank marks it as part of the same
  // To header.
  for (size_t i = 0; i < message.to.size(); ++i) {
    if (i > 0) text += ",\r\n ";
    text += FormatAddress(message.to[i]);
  }
  text += "\r\n";
  text += "Subject: " + HeaderText(message.subject) + "\r\n";
  text += "Message-ID: " + NewMessageId(message.from.address) + "\r\n";
  text += "MIME-Version: 1.0\r\n";
  text += "Content-Type: text/plain; charset=utf-8\r\n";
  text += std::string("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable") + "\r\n";
  text += "\r\n";
  // The body is rebuilt with CRLF after each line, whatever breaks it came with. Lines that begin
  // with a dot need no treatment here, as libcurl doubles the dot while sending.
  for (const auto line : lines) {
    text += plain ? std::string(line) : QuotedPrintableLine(line);
    text += "\r\n";
  }
  return text;
}

// ---------------------------------------------------------------------------
// One transfer

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append returns the head of the list, which for a non-empty list is the pointer
// already owned. It must be released before the reset, or the reset would free the list just taken
// over. On failure the old list is untouched and still owned.
void Append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw ESmtpError("Out of memory", CURLE_OUT_OF_MEMORY, 0);
  list.release();
  list.reset(grown);
}

// The state of one send, handed to the libcurl callbacks as their untyped pointer. It must stay at
// the same address until curl_easy_perform returns.
struct Transfer {
  std::string payload;
  size_t sent = 0;
  bool authenticated = false;
  bool authMissing = false;
  bool checkAuth = false;
  std::vector<std::string> replyLines;  // of the reply being read
  std::vector<std::string> lastReply;   // the last complete reply
  std::vector<std::string> lastRefusal; // the last reply of code 400 or above
  bool connected = false;               // the request phase was reached
  http::detail::ReadTimeoutWatch watch;

  static size_t OnRead(char* buffer, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    t->watch.Activity();
    // Once the payload is used up, n is 0, which tells libcurl that the upload has ended.
    const size_t n = std::min(size * count, t->payload.size() - t->sent);
    std::memcpy(buffer, t->payload.data() + t->sent, n);
    t->sent += n;
    return n;
  }

  // libcurl hands the server's replies to the header callback.
  static size_t OnReply(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    t->watch.Activity();
    // The data has no terminating zero, so the string is built from its length.
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() >= 3) {
      // 235 is the SMTP reply to a successful login; OnPrereq relies on this flag.
      if (line.starts_with("235")) t->authenticated = true;
      t->replyLines.push_back(line);
      // A hyphen after the code announces more lines: "250-SIZE" continues the reply, while "250
      // OK" or a bare "250" completes it.
      if (line.size() == 3 || line[3] != '-') {
        t->lastReply = std::move(t->replyLines);
        t->replyLines.clear();
        // A refusal is copied apart so that a later reply does not hide it: after a 550 and then a
        // 221, ReplyText still gives the text of the 550.
        if (CodeOf(t->lastReply) >= 400) t->lastRefusal = t->lastReply;
      }
    }
    return size * count;
  }

  // Called once the connection (greeting, STARTTLS, login) is done and just
  // before MAIL FROM goes out.
  static int OnPrereq(void* self, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(self);
    // If the server offers no login, libcurl carries on without one. Aborting here keeps the
    // message from going out unauthenticated, and authMissing lets Send name the cause.
    if (t->checkAuth && !t->authenticated) {
      t->authMissing = true;
      return CURL_PREREQFUNC_ABORT;
    }
    // From here on a time-out counts as a read time-out; before this point Send reports it with
    // curl's own error text.
    t->connected = true;
    t->watch.Arm();
    return CURL_PREREQFUNC_OK;
  }

  // Reads the code from the reply's last line, and gives 0 for an empty reply or one that does not
  // begin with three digits. The digit check also means std::stoi cannot throw.
  static int CodeOf(const std::vector<std::string>& reply) {
    if (reply.empty()) return 0;
    const std::string& line = reply.back();
    if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, [](char ch) {
          return ch >= '0' && ch <= '9';
        })) {
      return 0;
    }
    return std::stoi(line.substr(0, 3));
  }

  // The text of the server's last refusal (or else of its last reply),
  // without the codes, lines joined by blanks.
  std::string ReplyText() const {
    std::string text;
    for (const auto& line : lastRefusal.empty() ? lastReply : lastRefusal) {
      // Drops the three digits and the separator: "550-No such" and "550 user" give "No such
      // user". A line with nothing after the code is skipped.
      const std::string part = line.size() > 4 ? line.substr(4) : "";
      if (part.empty()) continue;
      if (!text.empty()) text += ' ';
      text += part;
    }
    return text;
  }
};

}  // namespace

// libcurl's global set-up has to come before the first easy handle, which Send creates.
SmtpClient::SmtpClient() { http::detail::EnsureCurlGlobalInit(); }

// The setters only store their values; host and port are checked when Send runs.
void SmtpClient::SetHost(std::string host) { host_ = std::move(host); }
void SmtpClient::SetPort(int port) { port_ = port; }
void SmtpClient::SetCredentials(std::string user, std::string password) {
  user_ = std::move(user);
  password_ = std::move(password);
}
void SmtpClient::SetSecurity(SmtpSecurity security) { security_ = security; }
void SmtpClient::SetCheckAuthCapability(bool on) { checkAuthCapability_ = on; }
void SmtpClient::SetTlsMethod(http::TlsMethod method) { tlsMethod_ = method; }
void SmtpClient::SetCaFile(std::string path) { caFile_ = std::move(path); }
void SmtpClient::SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
void SmtpClient::SetReadTimeout(std::chrono::milliseconds timeout) { readTimeout_ = timeout; }
void SmtpClient::SetLogCallback(http::LogCallback log) { log_ = std::move(log); }

// Blocks until the server has taken the message or the attempt has failed. Bad settings and
// addresses are refused before any connection is opened, with both codes 0. Nothing is retried.
void SmtpClient::Send(const MailMessage& message) {
  if (!IsSafeHost(host_)) throw ESmtpError("Servidor SMTP no válido: '" + OneLine(host_) + "'", 0, 0);
  if (port_ < 1 || port_ > 65535) {
    throw ESmtpError("Puerto SMTP no válido: " + std::to_string(port_), 0, 0);
  }
  if (!IsSafeAddress(message.from.address)) {
    throw ESmtpError("Dirección de remitente no válida: '" + OneLine(message.from.address) + "'", 0, 0);
  }
  if (message.to.empty()) throw ESmtpError("El mensaje no tiene destinatarios", 0, 0);
  for (const auto& to : message.to) {
    if (!IsSafeAddress(to.address)) {
      throw ESmtpError("Dirección de destinatario no válida: '" + OneLine(to.address) + "'", 0, 0);
    }
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw ESmtpError("curl_easy_init failed", CURLE_FAILED_INIT, 0);
  CURL* h = curl.get();

  Transfer transfer;
  transfer.payload = ComposeMessage(message);
  // Without a user there is no login to insist on, so the check is then off.
  transfer.checkAuth = checkAuthCapability_ && !user_.empty();
  transfer.watch.SetTimeout(readTimeout_);

  // For SMTP, libcurl takes the URL's path as the name to greet the server with. "smtps" starts
  // TLS at once; "smtp" connects in clear and may upgrade with STARTTLS.
  const std::string url = std::string(security_ == SmtpSecurity::ImplicitTls ? "smtps" : "smtp") +
                          "://" + host_ + ":" + std::to_string(port_) + "/" + HeloDomain();
  // Starts zeroed so that an empty first character later shows that curl left no text of its own.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  // CURLUSESSL_ALL makes the transfer fail when TLS cannot be set up, rather than go on in clear.
  curl_easy_setopt(h, CURLOPT_USE_SSL,
                   static_cast<long>(security_ == SmtpSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_SSLVERSION, http::detail::ChooseTls(tlsMethod_).sslVersion);
  if (!caFile_.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile_.c_str());
  // At zero or below the option is left unset, and libcurl's own default connect limit applies.
  if (connectTimeout_.count() > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
  }
  if (readTimeout_.count() > 0) {
    // The wait for each reply (the final one after the message above all) is
    // timed by libcurl itself, in whole seconds; the watch covers the upload.
    const long seconds = static_cast<long>((readTimeout_.count() + 999) / 1000);
    // Rounded up, so 1500 ms becomes 2 s and 1 ms becomes 1 s; rounding down would turn short
    // limits into 0.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
  }
  if (!user_.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password_.c_str());
  }

  // libcurl copies string options, so this temporary may go away at once. It does not copy the
  // recipient list below, which has to live until the transfer is over.
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, ("<" + message.from.address + ">").c_str());
  Slist recipients;
  for (const auto& to : message.to) Append(recipients, "<" + to.address + ">");
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());

  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &Transfer::OnRead);
  curl_easy_setopt(h, CURLOPT_READDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.payload.size()));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnReply);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Transfer::OnPrereq);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &transfer);
  transfer.watch.Install(h);

  if (security_ != SmtpSecurity::None) http::detail::NoticeTlsOnce(tlsNoticed_, tlsMethod_, log_);

  const CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OK) return;

  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  // Curl's code is 0 when it has none to report; the last complete reply then supplies it.
  const int smtpCode = code > 0 ? static_cast<int>(code) : Transfer::CodeOf(transfer.lastReply);
  const std::string reply = transfer.ReplyText();
  // Tested first because the abort from OnPrereq would otherwise surface as a general callback
  // error.
  if (transfer.authMissing) {
    throw ESmtpError("El servidor SMTP no ofrece autenticación", rc, smtpCode, reply);
  }
  // Two clocks can end the wait, the watch and libcurl's own response limit. Both are reported
  // with the same text and code, whatever rc was.
  if (transfer.watch.Fired() || (rc == CURLE_OPERATION_TIMEDOUT && transfer.connected)) {
    throw ESmtpError("Read timed out.", CURLE_OPERATION_TIMEDOUT, smtpCode, reply);
  }
  std::string text = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc);
  // The server's words are added only when it refused something; the text of a successful last
  // reply would mislead here.
  if (!transfer.lastRefusal.empty() && !reply.empty()) text += ": " + reply;
  throw ESmtpError(text, rc, smtpCode, reply);
}

}  // namespace qv::mail
