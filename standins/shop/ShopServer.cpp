/*
 * Serves the shop's webservice over HTTP on the loopback address, together with control requests
 * under /_control that steer it. Dispatch counts and describes each API request, applies a
 * matching fault, checks the key and hands over to Api, which routes to Resource or Images;
 * failures there are thrown as ShopFailure and turned into replies by Dispatch. The store has one
 * mutex, and the counts, journal and faults share another. Changes made by API requests go to the
 * state file, if one is set, before the reply leaves. Construction only prepares the server, Start
 * runs it and Stop joins its thread.
 */
#include "standins/shop/ShopServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "standins/shop/ShopText.h"
#include "standins/shop/ShopXml.h"

namespace qv::shop {

namespace {

constexpr const char* kRealm =
    "Basic realm=\"Welcome to PrestaShop Webservice, please enter the authentication key as the login. No password "
    "required.\"";
constexpr const char* kXmlType = "text/xml;charset=utf-8";
constexpr size_t kJournalSize = 1000;

using Clock = std::chrono::steady_clock;

// The query string as the shop reads it: parameters in order, decoded.
struct Query {
  // A vector and not a map, because order and repeats matter: Resource walks through all filter
  // parameters, while Get returns the first of a name.
  std::vector<std::pair<std::string, std::string>> params;

  // Splits before decoding, so an encoded "&" or "=" inside a value does not cut it. In
  // "/api/products?a=b=c&&d" the first '=' parts name and value, giving a the value "b=c"; the
  // empty piece is skipped, and d gets an empty value.
  static Query Parse(const std::string& target) {
    Query q;
    const size_t mark = target.find('?');
    if (mark == std::string::npos) return q;
    std::string_view rest = std::string_view(target).substr(mark + 1);
    while (!rest.empty()) {
      const size_t amp = rest.find('&');
      const std::string_view part = rest.substr(0, amp);
      rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
      if (part.empty()) continue;
      const size_t eq = part.find('=');
      q.params.emplace_back(DecodeQueryPart(part.substr(0, eq)),
                            eq == std::string_view::npos ? "" : DecodeQueryPart(part.substr(eq + 1)));
    }
    return q;
  }
  // Null means that the parameter is absent, which differs from a pointer to empty text; the key
  // check in Dispatch relies on this. The pointer goes into params and lives no longer than the
  // Query.
  const std::string* Get(const std::string& name) const {
    for (const auto& [k, v] : params)
      if (k == name) return &v;
    return nullptr;
  }
};

// Hides the key before a target goes into the journal: "/api/orders?ws_key=ABC&limit=5" becomes
// "/api/orders?ws_key=***&limit=5". A further ws_key parameter is treated the same way.
std::string MaskKey(const std::string& target) {
  std::string out = target;
  for (size_t pos = 0; (pos = out.find("ws_key=", pos)) != std::string::npos;) {
    // Only a whole parameter name counts, so "my_ws_key=" is passed over. 7 is the length of
    // "ws_key=", and moving on by it keeps the loop from finding the same place again.
    if (pos > 0 && out[pos - 1] != '?' && out[pos - 1] != '&') {
      pos += 7;
      continue;
    }
    const size_t start = pos + 7;
    const size_t end = out.find('&', start);
    out.replace(start, (end == std::string::npos ? out.size() : end) - start, "***");
    pos = start;
  }
  return out;
}

std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(path);
  for (std::string s; std::getline(in, s, '/');)
    if (!s.empty()) out.push_back(s);
  return out;
}

std::string DidYouMean(const std::string& message, const std::string& word, std::vector<std::string> candidates) {
  std::string best;
  size_t bestDistance = std::string::npos;
  for (const std::string& c : candidates) {
    const size_t d = EditDistance(word, c);
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  std::string list;
  for (const std::string& c : candidates) list += (list.empty() ? "\"" : ", \"") + c + "\"";
  return message + " Did you mean: \"" + best + "\"? The full list is: " + list;
}

bool ValueEquals(const std::string& a, const std::string& b) {
  // Numbers go first, so that two notations of one value, such as "5" and "5.000000", are equal if
  // both parse. If just one side is a number, both are compared as text without regard to case.
  // CompareValues follows the same rule, which puts 9 before 10.
  const auto x = ParseNumber(a), y = ParseNumber(b);
  if (x && y) return *x == *y;
  return ToLower(a) == ToLower(b);
}

int CompareValues(const std::string& a, const std::string& b) {
  const auto x = ParseNumber(a), y = ParseNumber(b);
  if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
  const std::string l = ToLower(a), r = ToLower(b);
  return l < r ? -1 : l > r ? 1 : 0;
}

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool EndsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// The shop's filter forms: [v] equal, [a|b] one of, [a,b] from a to b,
// %[v]% containing, [v]% beginning with, %[v] ending with, v equal.
bool FilterMatches(const std::string& value, const std::string& pattern) {
  // For "%[ab]%" the length is 6, and the 2 characters from index 2 are searched for. The three
  // forms with a percent sign compare text only, so a number is matched by its digits; the others
  // go through ValueEquals or CompareValues.
  const std::string v = ToLower(value);
  if (StartsWith(pattern, "%[") && EndsWith(pattern, "]%") && pattern.size() >= 4)
    return v.find(ToLower(pattern.substr(2, pattern.size() - 4))) != std::string::npos;
  if (StartsWith(pattern, "[") && EndsWith(pattern, "]%") && pattern.size() >= 3)
    return StartsWith(v, ToLower(pattern.substr(1, pattern.size() - 3)).c_str());
  if (StartsWith(pattern, "%[") && EndsWith(pattern, "]") && pattern.size() >= 3)
    return EndsWith(v, ToLower(pattern.substr(2, pattern.size() - 3)));
  if (StartsWith(pattern, "[") && EndsWith(pattern, "]") && pattern.size() >= 2) {
    const std::string inner = pattern.substr(1, pattern.size() - 2);
    // The bar is looked for before the comma, so "[1,2|3]" offers the two options "1,2" and "3"
    // and is not a range.
    if (inner.find('|') != std::string::npos) {
      std::istringstream in(inner);
      for (std::string option; std::getline(in, option, '|');)
        if (ValueEquals(value, option)) return true;
      return false;
    }
    // Both ends belong to the range, so "[5,10]" keeps 5, 7 and 10.
    const size_t comma = inner.find(',');
    if (comma != std::string::npos)
      return CompareValues(value, inner.substr(0, comma)) >= 0 && CompareValues(value, inner.substr(comma + 1)) <= 0;
    return ValueEquals(value, inner);
  }
  return ValueEquals(value, pattern);
}

std::vector<std::string> SplitList(const std::string& bracketed) {
  std::string inner = bracketed;
  if (StartsWith(inner, "[") && EndsWith(inner, "]")) inner = inner.substr(1, inner.size() - 2);
  std::vector<std::string> out;
  std::istringstream in(inner);
  for (std::string item; std::getline(in, item, ',');) {
    // On an item of spaces only, find_first_not_of returns npos and the first erase clears it; in
    // the second, npos + 1 wraps to 0, which does no harm to empty text.
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// Decides by the leading bytes and not by the type or file name that the client states. An empty
// result means no known format, and the upload code in Images builds its refusals on that.
std::string SniffImageType(const std::string& bytes) {
  if (bytes.size() > 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return "image/jpeg";
  if (bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return "image/png";
  if (bytes.size() > 6 && (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0))
    return "image/gif";
  if (bytes.size() > 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) return "image/webp";
  return "";
}

// Picture bytes that run to their format's end marker.
bool WholePicture(const std::string& bytes, const std::string& type) {
  if (type == "image/jpeg") return bytes.size() >= 4 && bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
  // The first chunk's type stands at offset 12, after the 8-byte signature and the 4-byte length.
  // IEND may be anywhere, so bytes after the end are accepted. GIF and WebP are not examined
  // further.
  if (type == "image/png") return bytes.find("IHDR") == 12 && bytes.find("IEND") != std::string::npos;
  return true;
}

// The bitwise CRC-32 that PNG uses, needed for the chunk built in Reencoded. 0u - (crc & 1u) is
// all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch.
uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// What the shop stores of an upload: the picture written again by its image
// library (a JPEG comes back larger, a PNG stays a PNG), so the bytes never
// equal what was sent.
std::string Reencoded(std::string bytes, const std::string& type) {
  static const std::string kNote = "Written by the shop's image library";
  if (type == "image/jpeg") {
    std::string segment = "\xFF\xFE";
    // The length of a JPEG comment segment counts its own two bytes: 35 characters of note give
    // 37, stored as 0x00 0x25, high byte first. The segment goes in at offset 2, right behind the
    // start marker, and the file grows by 39 bytes.
    const size_t length = kNote.size() + 2;
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += kNote;
    bytes.insert(2, segment);
  } else if (type == "image/png") {
    // The last IEND is taken, and the new chunk goes in 4 bytes before it: a chunk begins with its
    // length, and the length field of IEND must stay attached to it.
    const size_t end = bytes.rfind("IEND");
    if (end != std::string::npos && end >= 4) {
      // The checksum covers chunk type and data, so both are in body, while the length counts the
      // data alone: 8 characters of keyword, one null byte and 35 of note give n = 44.
      const std::string body = "tEXt" + std::string("Software") + '\0' + kNote;
      std::string chunk;
      const uint32_t n = static_cast<uint32_t>(body.size() - 4), crc = Crc32(body);
      for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((n >> shift) & 0xFF);
      chunk += body;
      for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((crc >> shift) & 0xFF);
      bytes.insert(end - 4, chunk);
    }
  }
  return bytes;
}

bool IsDateField(const FieldDef& f) { return f.type == FieldType::Date || f.type == FieldType::DateTime; }

// Gives an empty string for another scheme, for text that is not Base64 and for an empty user
// name, so callers cannot tell these apart. The scheme name is matched in upper or lower case, and
// text without a colon is taken as the user.
std::string DecodeBasicUser(const std::string& header) {
  if (header.size() < 6 || ToLower(header.substr(0, 6)) != "basic ") return "";
  const auto decoded = Base64Decode(header.substr(6));
  if (!decoded) return "";
  return decoded->substr(0, decoded->find(':'));
}

// Closes a connection of this process without a reply: the socket whose
// local port is the server's and whose peer port is the client's.
void DropConnection(int localPort, int remotePort) {
  // The request and response give no socket, so the process's own descriptors are searched through
  // Linux's /proc for the one with the right pair of ports.
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2) continue;
    sockaddr_in self{}, peer{};
    socklen_t selfLength = sizeof self, peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0 || self.sin_family != AF_INET ||
        ntohs(self.sin_port) != localPort)
      continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || ntohs(peer.sin_port) != remotePort)
      continue;
    // Linger on with zero seconds makes the later close discard unsent data and not wait. The
    // descriptor is only shut down here, because the HTTP server owns it and still closes it; a
    // second close could hit a number already reused.
    const linger abortive{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    shutdown(fd, SHUT_RDWR);
  }
  closedir(dir);
}

std::string Seconds(Clock::duration d) {
  std::string s = FormatFixed(std::chrono::duration<double>(d).count(), 3);
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
    const bool dot = s.back() == '.';
    s.pop_back();
    if (dot) break;
  }
  return s;
}

}  // namespace

// storeMutex guards store, and statsMutex guards the four members below it. No function here takes
// one while it holds the other, which rules out a deadlock between them; keep it so. The port is
// atomic because Base reads it on worker threads without a lock.
struct ShopServer::Impl {
  explicit Impl(ShopOptions o) : options(std::move(o)) {}

  ShopOptions options;
  httplib::Server http;
  std::thread thread;
  std::atomic<int> port{0};

  std::mutex storeMutex;
  Store store;

  mutable std::mutex statsMutex;
  std::map<std::string, int> counts;
  int total = 0;
  std::deque<RequestRecord> journal;
  std::vector<Fault> faults;

  void Dispatch(const httplib::Request& req, httplib::Response& res);
  void Api(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& seg,
           const Query& query, Clock::time_point started);
  void Resource(const httplib::Request& req, httplib::Response& res, const ResourceDef& r,
                const std::vector<std::string>& seg, const Query& query, Clock::time_point started);
  void Images(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& seg,
              Clock::time_point started);
  void Control(const httplib::Request& req, httplib::Response& res);
  std::optional<Fault> TakeFault(const std::string& method, const std::string& path);
  std::string Base(const httplib::Request& req) const;
  void Persist();
  void Record(RequestRecord record);
};

namespace {

void Reply(httplib::Response& res, int status, const std::string& body, const std::string& contentType, bool digest,
           Clock::time_point started) {
  res.status = status;
  res.set_header("Access-Time", std::to_string(std::time(nullptr)));
  res.set_header("X-Powered-By", "PrestaShop Webservice");
  res.set_header("PSWS-Version", "8.2.1");
  res.set_header("Execution-Time", Seconds(Clock::now() - started));
  if (digest) res.set_header("Content-Sha1", Sha1Hex(body));
  if (status == 400 || status == 500) res.set_header("Connection", "close");
  if (!body.empty()) res.set_content(body, contentType.c_str());
}

void ReplyXml(httplib::Response& res, int status, const std::string& inner, Clock::time_point started) {
  Reply(res, status, Document(inner), kXmlType, status < 300, started);
}

// A failure without errors is sent with its status and an empty body, as with ShopFailure(404, {})
// for an unknown id.
void ReplyFailure(httplib::Response& res, const ShopFailure& f, Clock::time_point started) {
  if (f.errors.empty()) Reply(res, f.status, "", "", false, started);
  else ReplyXml(res, f.status, RenderErrors(f.errors), started);
}

[[noreturn]] void MethodNotAllowed(const std::string& method) {
  throw ShopFailure(405, {{1, "Method " + method + " is not allowed for this resource"}});
}

// 0 stands for text that is not a positive integer, such as "abc", "0" or "-3". PUT and DELETE
// refuse it before they touch the store.
long long IdSegment(const std::string& text) {
  const auto id = ParseInteger(text);
  return id && *id > 0 ? *id : 0;
}

}  // namespace

std::string ShopServer::Impl::Base(const httplib::Request& req) const {
  const std::string host = req.get_header_value("Host");
  return "http://" + (host.empty() ? "127.0.0.1:" + std::to_string(port.load()) : host) + "/";
}

void ShopServer::Impl::Record(RequestRecord record) {
  std::lock_guard lock(statsMutex);
  journal.push_back(std::move(record));
  while (journal.size() > kJournalSize) journal.pop_front();
}

// The first match in the order of adding wins. An empty method or "*" fits any method, and an
// empty prefix any path. With times 2 the fault serves two requests and is then removed; with 0 it
// is not counted down and stays until cleared.
std::optional<Fault> ShopServer::Impl::TakeFault(const std::string& method, const std::string& path) {
  std::lock_guard lock(statsMutex);
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    const bool methodMatches = it->method.empty() || it->method == "*" || ToLower(it->method) == ToLower(method);
    if (!methodMatches || path.rfind(it->pathPrefix, 0) != 0) continue;
    Fault hit = *it;
    if (it->times > 0 && --it->times == 0) faults.erase(it);
    return hit;
  }
  return std::nullopt;
}

// The caller must hold storeMutex, as the store is read here. Does nothing when no state file is
// set.
void ShopServer::Impl::Persist() {
  if (options.stateFile.empty()) return;
  const std::string temp = options.stateFile + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << store.ToJson();
    if (!out) throw std::runtime_error("cannot write " + temp);
  }
  // The inner block has closed the stream by now, so buffered text is written out before the file
  // takes the old one's place. The rename replaces it in one step, so a reader does not meet a
  // half-written state under the final name.
  std::filesystem::rename(temp, options.stateFile);
}

void ShopServer::Impl::Dispatch(const httplib::Request& req, httplib::Response& res) {
  const Clock::time_point started = Clock::now();
  // Control requests leave before the counting, the journal and the faults, so a client can look
  // at these without changing them and can clear a fault that fits every path.
  if (req.path == "/_control" || req.path.rfind("/_control/", 0) == 0) {
    Control(req, res);
    return;
  }
  if (req.path != "/api" && req.path.rfind("/api/", 0) != 0) {
    res.status = 404;
    return;
  }
  const std::vector<std::string> seg = Segments(req.path.substr(4));
  // The counter key leaves out ids: GET on /api/products/5 is counted as "GET products", an upload
  // as "POST images/products" and a read of the root as "GET /".
  const std::string resource =
      seg.empty() ? "/" : (seg[0] == "images" && seg.size() > 1 ? "images/" + seg[1] : seg[0]);
  {
    // Counted before the key check and the faults, so refused and dropped requests are in the
    // totals too.
    std::lock_guard lock(statsMutex);
    ++counts[req.method + " " + resource];
    ++total;
  }
  RequestRecord record;
  record.method = req.method;
  record.target = MaskKey(req.target);
  record.resource = resource;
  record.contentType = req.get_header_value("Content-Type");
  record.bodySize = req.body.size();
  record.remotePort = req.remote_port;

  const Query query = Query::Parse(req.target);
  // The basic-authentication user wins over ws_key when both come; a key
  // that is sent but empty is refused apart from a request without any.
  std::string key;
  bool keySent = false;
  const std::string basicUser =
      req.has_header("Authorization") ? DecodeBasicUser(req.get_header_value("Authorization")) : std::string();
  const std::string* wsKey = query.Get("ws_key");
  if (!basicUser.empty()) {
    key = basicUser;
    keySent = true;
  } else if (wsKey) {
    key = *wsKey;
    keySent = true;
  } else {
    // A header that gave no user still counts as a key that was sent, so the reply is error 17 and
    // not the plain 401.
    keySent = req.has_header("Authorization");
  }
  // The journal says where the key travelled: in the URL when it did, even
  // beside a basic user.
  record.keySource = wsKey && !wsKey->empty() ? "ws_key" : !basicUser.empty() ? "basic" : "none";
  // The shop matches keys without regard to case.
  record.keyValid = !key.empty() && SecretEquals(ToLower(key), ToLower(options.key));

  // Taken before the key is judged, so a fault also hits requests that would be refused, and uses
  // up one of its times on them.
  const auto fault = TakeFault(req.method, req.path);
  if (fault) {
    // Both waits block this worker thread, but no mutex is held, so other requests are served as
    // long as a worker is free.
    if (fault->hold) fault->hold();
    if (fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (fault->drop) {
      // Recorded before the client learns of the drop, as every other
      // request is recorded before its reply leaves, so that the journal
      // holds it by the time the client goes on.
      Record(std::move(record));
      DropConnection(req.local_port, req.remote_port);
      res.status = 500;
      return;
    }
    if (fault->status > 0 && fault->gateway) {
      res.status = fault->status;
      res.set_header("Server", "nginx");
      if (!fault->body.empty()) res.set_content(fault->body, fault->contentType.c_str());
      record.status = fault->status;
      Record(std::move(record));
      return;
    }
    if (fault->status > 0) {
      Reply(res, fault->status, fault->body, fault->contentType, false, started);
      record.status = fault->status;
      Record(std::move(record));
      return;
    }
  }

  const auto refuseKey = [&](const std::vector<WsError>& errors) {
    res.status = 401;
    res.set_header("WWW-Authenticate", kRealm);
    res.set_header("Access-Time", std::to_string(std::time(nullptr)));
    res.set_header("X-Powered-By", "PrestaShop Webservice");
    res.set_header("PSWS-Version", "0");
    res.set_header("Execution-Time", "0");
    res.set_content(Document(RenderErrors(errors)), kXmlType);
  };
  // The cases go from missing to wrong: no key gives plain text, an empty one error 17, a wrong
  // length 18, and the right length with other characters 20 and 21. Only the last branch reaches
  // the store.
  if (key.empty() && !keySent) {
    res.status = 401;
    res.set_header("WWW-Authenticate", kRealm);
    res.set_content("401 Unauthorized", "text/html; charset=utf-8");
  } else if (key.empty()) {
    refuseKey({{17, "Authentication key is empty"}});
  } else if (key.size() != options.key.size()) {
    refuseKey({{18, "Invalid authentication key format"}});
  } else if (!record.keyValid) {
    refuseKey({{20, "Authentification key is not active"}, {21, "No permission for this authentication key"}});
  } else {
    try {
      Api(req, res, seg, query, started);
    } catch (const ShopFailure& f) {
      ReplyFailure(res, f, started);
    } catch (const std::exception& e) {
      ReplyXml(res, 500, RenderErrors({{0, e.what()}}), started);
    }
  }
  record.status = res.status;
  // The request has done its work by now, so a POST may have made its element although the client
  // gets no reply. The journal shows it with status 0.
  if (fault && fault->dropAfter) {
    // Served, and the reply lost on its way back.
    record.status = 0;
    Record(std::move(record));
    DropConnection(req.local_port, req.remote_port);
    res.status = 500;
    return;
  }
  Record(std::move(record));
}

void ShopServer::Impl::Api(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& seg,
                           const Query& query, Clock::time_point started) {
  // Held until the reply is built, so API requests use the store one at a time, and the pointers
  // to elements and images below stay valid while they are rendered.
  std::lock_guard lock(storeMutex);
  if (seg.empty()) {
    if (req.method != "GET" && req.method != "HEAD") MethodNotAllowed(req.method);
    ReplyXml(res, 200, RenderApiRoot(Base(req), options.shopName), started);
    return;
  }
  if (seg[0] == "images") {
    Images(req, res, seg, started);
    return;
  }
  const ResourceDef* r = FindResource(seg[0]);
  if (!r) {
    std::vector<std::string> names{"images"};
    for (const ResourceDef& d : Resources()) names.push_back(d.name);
    std::sort(names.begin(), names.end());
    throw ShopFailure(400, {{27, DidYouMean("Resource of type \"" + seg[0] + "\" does not exists.", seg[0], names)}});
  }
  Resource(req, res, *r, seg, query, started);
}

void ShopServer::Impl::Resource(const httplib::Request& req, httplib::Response& res, const ResourceDef& r,
                                const std::vector<std::string>& seg, const Query& query,
                                Clock::time_point started) {
  const std::string base = Base(req);
  if (seg.size() > 2) throw ShopFailure(404, {});
  const bool hasId = seg.size() == 2;
  const long long id = hasId ? IdSegment(seg[1]) : 0;

  if (req.method == "GET" || req.method == "HEAD") {
    if (hasId) {
      const Element* e = store.Find(r.name, id);
      if (!e) throw ShopFailure(404, {});
      ReplyXml(res, 200, RenderElement(store, r, *e, base), started);
      return;
    }
    // Looked at only for the collection; with an id in the path the parameter is ignored.
    if (const std::string* schema = query.Get("schema")) {
      if (*schema == "blank") ReplyXml(res, 200, RenderBlank(store, r), started);
      else if (*schema == "synopsis") ReplyXml(res, 200, RenderSynopsis(store, r, base), started);
      else
        throw ShopFailure(400, {{30, "Please select a schema of type 'synopsis' to get the whole schema information "
                                     "(which fields are required, which kind of content...) or 'blank' to get an "
                                     "empty schema to fill before using POST request"}});
      return;
    }
    // Used only for the suggestions in the error texts of filters and sorting. Multi-language
    // fields are left out of it, though a filter on one is accepted.
    std::vector<std::string> fieldNames;
    for (const FieldDef& f : r.fields)
      if (!f.multiLanguage) fieldNames.push_back(f.name);

    // The list holds pointers to elements that the store owns, so filtering, sorting and cutting
    // below change this list and leave the store as it is.
    std::vector<const Element*> items = store.List(r.name);
    // Drafts (state 0) are not listed, as a shop of version 1.7 or later
    // keeps them out of its lists; they are still read by id.
    if (r.name == "products")
      std::erase_if(items, [](const Element* e) {
        const auto state = e->values.find("state");
        return state != e->values.end() && state->second == "0";
      });
    const std::string* dateParam = query.Get("date");
    const bool dates = dateParam && *dateParam == "1";
    // The filters thin out the same list one after the other, so an element must match them all.
    // In "filter[id]", 10 characters long, the field name is the 2 characters from index 7.
    for (const auto& [name, pattern] : query.params) {
      if (!StartsWith(name, "filter[") || !EndsWith(name, "]")) continue;
      const std::string fieldName = name.substr(7, name.size() - 8);
      const FieldDef* f = r.field(fieldName);
      if (!f) throw ShopFailure(500, {{32, DidYouMean("This filter does not exist.", fieldName, fieldNames)}});
      // Dates are filtered only when the request says date=1.
      if (IsDateField(*f) && !dates)
        throw ShopFailure(400, {{32, "This filter does not exist. The field \"" + fieldName +
                                         "\" is a date: add the parameter date=1 to filter by it."}});
      std::erase_if(items, [&](const Element* e) {
        if (!f->multiLanguage) return !FilterMatches(store.Value(r, *e, *f), pattern);
        for (long long lang : store.LanguageIds())
          if (FilterMatches(store.Text(*e, *f, lang), pattern)) return false;
        return true;
      });
    }
    if (const std::string* sort = query.Get("sort")) {
      std::vector<std::pair<const FieldDef*, bool>> keys;  // field, descending
      for (const std::string& item : SplitList(*sort)) {
        // Cut at the last underscore, as field names have their own: "date_add_DESC" gives
        // date_add and desc. Without an underscore the direction is empty and refused below.
        const size_t cut = item.rfind('_');
        const std::string fieldName = item.substr(0, cut);
        const std::string direction = cut == std::string::npos ? "" : ToLower(item.substr(cut + 1));
        const FieldDef* f = r.field(fieldName);
        if (!f || f->multiLanguage || (direction != "asc" && direction != "desc"))
          throw ShopFailure(400, {{37, DidYouMean("Unable to sort by this field \"" + item + "\".", fieldName,
                                                  fieldNames)}});
        if (IsDateField(*f) && !dates)
          throw ShopFailure(400, {{38, "Unable to sort by this field \"" + item +
                                           "\": add the parameter date=1 to sort by a date."}});
        keys.emplace_back(f, direction == "desc");
      }
      // Later keys decide only when earlier ones are equal, and the stable sort leaves full ties
      // in the order of the list. These must return false, as the comparison has to be strict.
      std::stable_sort(items.begin(), items.end(), [&](const Element* a, const Element* b) {
        for (const auto& [f, descending] : keys) {
          const int c = CompareValues(store.Value(r, *a, *f), store.Value(r, *b, *f));
          if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
      });
    }
    if (const std::string* limit = query.Get("limit")) {
      const std::vector<std::string> parts = SplitList(*limit);
      // A count of -1 means no limit and is also what an unreadable number gives. "10" keeps the
      // first ten, "5,10" skips five and keeps the next ten, and any other number of parts changes
      // nothing.
      long long offset = 0, count = -1;
      if (parts.size() == 1) count = ParseInteger(parts[0]).value_or(-1);
      if (parts.size() == 2) {
        offset = std::max(0LL, ParseInteger(parts[0]).value_or(0));
        count = ParseInteger(parts[1]).value_or(-1);
      }
      if (offset >= static_cast<long long>(items.size())) items.clear();
      else items.erase(items.begin(), items.begin() + offset);
      if (count >= 0 && count < static_cast<long long>(items.size())) items.resize(static_cast<size_t>(count));
    }
    const std::string* display = query.Get("display");
    if (!display) {
      ReplyXml(res, 200, RenderList(store, r, items, base, false), started);
    } else if (*display == "full") {
      ReplyXml(res, 200, RenderList(store, r, items, base, true), started);
    } else {
      std::vector<const FieldDef*> only;
      std::vector<std::string> all;
      for (const FieldDef& f : r.fields) all.push_back(f.name);
      for (const std::string& name : SplitList(*display)) {
        const FieldDef* f = r.field(name);
        if (!f) throw ShopFailure(400, {{35, DidYouMean("Unable to display this field \"" + name + "\".", name, all)}});
        only.push_back(f);
      }
      ReplyXml(res, 200, RenderList(store, r, items, base, false, &only), started);
    }
    return;
  }

  if (req.method == "POST") {
    const IncomingElement in = ParseBody(req.body);
    // The element is looked up again after Create, so the reply is rendered from the store.
    // Persist comes before the reply, so a client that sees 201 can rely on the state file, if
    // set, having been written.
    const long long created = store.Create(r, in);
    Persist();
    ReplyXml(res, 201, RenderElement(store, r, *store.Find(r.name, created), base, nullptr, &in), started);
    return;
  }
  if (req.method == "PUT") {
    if (!hasId || id == 0) throw ShopFailure(404, {{92, "Invalid ID"}});
    const IncomingElement in = ParseBody(req.body);
    const long long updated = store.Update(r, id, in);
    Persist();
    ReplyXml(res, 200, RenderElement(store, r, *store.Find(r.name, updated), base, nullptr, &in), started);
    return;
  }
  if (req.method == "DELETE") {
    if (!hasId || id == 0) throw ShopFailure(404, {{92, "Invalid ID"}});
    try {
      store.Remove(r, id);
    } catch (const ShopFailure&) {
      Persist();  // a removal that reports an error may still have removed
      throw;
    }
    Persist();
    Reply(res, 200, "", "", false, started);
    return;
  }
  MethodNotAllowed(req.method);
}

void ShopServer::Impl::Images(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& seg,
                              Clock::time_point started) {
  const std::string base = Base(req);
  const bool reading = req.method == "GET" || req.method == "HEAD";
  if (seg.size() == 1) {
    if (!reading) MethodNotAllowed(req.method);
    ReplyXml(res, 200, RenderImageTypes(base), started);
    return;
  }
  if (seg[1] != "products") throw ShopFailure(400, {{50, "Image type \"" + seg[1] + "\" is not served here"}});
  if (seg.size() == 2) {
    if (!reading) MethodNotAllowed(req.method);
    ReplyXml(res, 200, RenderProductImageList(store, base), started);
    return;
  }
  if (seg.size() > 4) throw ShopFailure(404, {});
  const long long productId = IdSegment(seg[2]);
  if (seg.size() == 3) {
    if (reading) {
      const auto images = store.ProductImages(productId);
      if (images.empty()) throw ShopFailure(404, {});
      ReplyXml(res, 200, RenderProductImages(productId, images, base), started);
      return;
    }
    if (req.method != "POST") MethodNotAllowed(req.method);
    if (!store.Find("products", productId)) throw ShopFailure(404, {});
    if (!req.has_file("image"))
      throw ShopFailure(400, {{64, "Please set an \"image\" parameter with image data for value"}});
    std::string bytes = req.get_file_value("image").content;
    const std::string type = SniffImageType(bytes);
    // The size and the format are checked once the image row is made, and
    // a refusal keeps the row, as with a picture that cannot be read.
    if (bytes.size() > options.imageMaxBytes) {
      store.AddImage(productId, std::move(bytes), "", true);
      Persist();
      throw ShopFailure(400, {{72, "The image size is too large (maximum allowed is " +
                                       std::to_string(options.imageMaxBytes / 1000) + " KB)"}});
    }
    if (type.empty() && bytes.size() > 2 && bytes.compare(0, 2, "BM") == 0) {
      store.AddImage(productId, std::move(bytes), "", true);
      Persist();
      throw ShopFailure(400, {{73, "This type of image format is not recognized, allowed formats are: image/gif\", "
                                   "\"image/jpg\", \"image/jpeg\", \"image/pjpeg\", \"image/png\", \"image/x-png"}});
    }
    if (type.empty() || !WholePicture(bytes, type)) {
      // The shop makes the image row before it reads the picture, and keeps
      // it when the picture cannot be read.
      store.AddImage(productId, std::move(bytes), "", true);
      Persist();
      throw ShopFailure(400, {{76, "Error while copying image to the directory"}});
    }
    const Image& image = store.AddImage(productId, Reencoded(std::move(bytes), type), type);
    Persist();
    ReplyXml(res, 200, RenderUploadedImage(store, image, base), started);
    return;
  }
  const long long imageId = IdSegment(seg[3]);
  // An image id the product does not have (or no longer has) is a bad
  // request to the shop, not a missing resource.
  const Image* image = store.FindImage(productId, imageId);
  // A broken image cannot be read but can still be deleted, so the flag counts only when reading.
  if (!image || (reading && image->broken)) throw ShopFailure(400, {{57, "This image id does not exist"}});
  if (reading) {
    Reply(res, 200, image->bytes, image->contentType, true, started);
    return;
  }
  if (req.method != "DELETE") MethodNotAllowed(req.method);
  store.RemoveImage(productId, imageId);
  Persist();
  Reply(res, 200, "", "", true, started);
}

void ShopServer::Impl::Control(const httplib::Request& req, httplib::Response& res) {
  const Query query = Query::Parse(req.target);
  const std::string* wsKey = query.Get("ws_key");
  // Here the key in the URL goes before the basic user, and upper and lower case differ, both
  // unlike in Dispatch.
  const std::string key =
      wsKey && !wsKey->empty() ? *wsKey : DecodeBasicUser(req.get_header_value("Authorization"));
  if (key.empty() || !SecretEquals(key, options.key)) {
    res.status = 401;
    res.set_header("WWW-Authenticate", kRealm);
    res.set_content("401 Unauthorized", "text/plain");
    return;
  }
  const auto json = [&](const nlohmann::json& j, int status = 200) {
    res.status = status;
    res.set_content(j.dump(), "application/json");
  };
  try {
    if (req.path == "/_control/counts" && req.method == "GET") {
      std::lock_guard lock(statsMutex);
      json({{"total", total}, {"counts", counts}});
    } else if (req.path == "/_control/requests" && req.method == "GET") {
      nlohmann::json list = nlohmann::json::array();
      std::lock_guard lock(statsMutex);
      for (const RequestRecord& r : journal)
        list.push_back({{"method", r.method}, {"target", r.target}, {"resource", r.resource}, {"status", r.status},
                        {"key_source", r.keySource}, {"key_valid", r.keyValid}, {"content_type", r.contentType},
                        {"body_size", r.bodySize}, {"remote_port", r.remotePort}});
      json(list);
    } else if (req.path == "/_control/reset" && req.method == "POST") {
      // Without data the store is left alone, and only the counters, journal and faults are
      // cleared. The store lock ends with this block, before statsMutex is taken.
      if (const std::string* data = query.Get("data")) {
        std::lock_guard lock(storeMutex);
        store.Seed(*data);
        Persist();
      }
      std::lock_guard lock(statsMutex);
      counts.clear();
      total = 0;
      journal.clear();
      faults.clear();
      json({{"ok", true}});
    } else if (req.path == "/_control/fault" && req.method == "POST") {
      // Bad JSON or a value of the wrong type throws and becomes a 400 before anything is added.
      // Absent members take defaults, so an empty object is a fault that fits the next API request
      // and changes nothing about it. A hold function cannot be set this way, only through
      // AddFault.
      const nlohmann::json j = nlohmann::json::parse(req.body);
      Fault f;
      f.method = j.value("method", "");
      f.pathPrefix = j.value("path", "");
      f.times = j.value("times", 1);
      f.delayMs = j.value("delay_ms", 0);
      f.status = j.value("status", 0);
      f.body = j.value("body", "");
      f.contentType = j.value("content_type", std::string(kXmlType));
      f.drop = j.value("drop", false);
      f.dropAfter = j.value("drop_after", false);
      f.gateway = j.value("gateway", false);
      std::lock_guard lock(statsMutex);
      faults.push_back(std::move(f));
      json({{"ok", true}});
    } else if (req.path == "/_control/fault" && req.method == "DELETE") {
      std::lock_guard lock(statsMutex);
      faults.clear();
      json({{"ok", true}});
    } else {
      json({{"error", "unknown control request"}}, 404);
    }
  } catch (const std::exception& e) {
    json({{"error", e.what()}}, 400);
  }
}

// Throws when the key is empty or an existing state file cannot be opened, before the server is
// set up. Such a file wins over the data set, so saved changes survive a restart.
ShopServer::ShopServer(ShopOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  if (impl_->options.key.empty()) throw std::invalid_argument("the shop stand-in needs a webservice key");
  if (!impl_->options.stateFile.empty() && std::filesystem::exists(impl_->options.stateFile))
    LoadState(impl_->options.stateFile);
  else
    impl_->store.Seed(impl_->options.dataSet);

  Impl* impl = impl_.get();
  // At least two workers, so that one request waiting in a fault leaves another to answer, for
  // example for a control request that clears the faults.
  const int threads = std::max(2, impl->options.threads);
  impl->http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  impl->http.set_keep_alive_max_count(100000);
  impl->http.set_keep_alive_timeout(5);
  impl->http.set_tcp_nodelay(true);  // small replies must not wait on delayed ACKs
  // 64 MiB is 67108864 bytes. The library refuses a larger body before the handler runs, so such a
  // request is neither counted nor put in the journal.
  impl->http.set_payload_max_length(64 * 1024 * 1024);
  const auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->Dispatch(req, res); };
  // The library also sends HEAD requests to Get handlers, which is why Api, Resource and Images
  // test for HEAD. The pattern takes every path, as Dispatch does the routing.
  impl->http.Get(".*", handler);
  impl->http.Post(".*", handler);
  impl->http.Put(".*", handler);
  impl->http.Delete(".*", handler);
  impl->http.Patch(".*", handler);
}

ShopServer::~ShopServer() { Stop(); }

int ShopServer::Start(int port) {
  if (impl_->thread.joinable()) return impl_->port;
  const int bound = port == 0 ? impl_->http.bind_to_any_port("127.0.0.1")
                              : (impl_->http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("the shop stand-in cannot listen on 127.0.0.1:" + std::to_string(port));
  impl_->port = bound;
  // Set when listening ends; without it the wait below would never finish if the server failed to
  // start. It is shared so that it lives on for whichever of this call and the thread ends last.
  const auto ended = std::make_shared<std::atomic<bool>>(false);
  impl_->thread = std::thread([impl = impl_.get(), ended] {
    impl->http.listen_after_bind();
    *ended = true;
  });
  // Until the server runs, a stop would not reach it.
  while (!impl_->http.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return bound;
}

// Can be called repeatedly: after the join the thread is no longer joinable, so a further call,
// such as the destructor's, returns at once. The join also waits for running handlers, which use
// Impl, so a request held by a fault delays it.
void ShopServer::Stop() {
  if (!impl_ || !impl_->thread.joinable()) return;
  impl_->http.stop();
  impl_->thread.join();
}

int ShopServer::Port() const { return impl_->port; }

std::string ShopServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port.load()); }

std::map<std::string, int> ShopServer::Counts() const {
  std::lock_guard lock(impl_->statsMutex);
  return impl_->counts;
}

// Both parts are compared exactly, so the method is in capitals and the resource in the form that
// Dispatch builds. Using find adds no entry for a missing key, as operator[] would.
int ShopServer::Count(const std::string& method, const std::string& resource) const {
  std::lock_guard lock(impl_->statsMutex);
  const auto it = impl_->counts.find(method + " " + resource);
  return it == impl_->counts.end() ? 0 : it->second;
}

int ShopServer::TotalCount() const {
  std::lock_guard lock(impl_->statsMutex);
  return impl_->total;
}

std::vector<RequestRecord> ShopServer::Requests() const {
  std::lock_guard lock(impl_->statsMutex);
  return {impl_->journal.begin(), impl_->journal.end()};
}

void ShopServer::ResetCounts() {
  std::lock_guard lock(impl_->statsMutex);
  impl_->counts.clear();
  impl_->total = 0;
  impl_->journal.clear();
}

void ShopServer::AddFault(Fault fault) {
  std::lock_guard lock(impl_->statsMutex);
  impl_->faults.push_back(std::move(fault));
}

void ShopServer::ClearFaults() {
  std::lock_guard lock(impl_->statsMutex);
  impl_->faults.clear();
}

// fn runs under storeMutex, which is not recursive: it must not call Reseed, SaveState, LoadState
// or WithStore, nor wait for an API request to this server. If it throws, Persist is not run, and
// changes it made stay in memory.
void ShopServer::WithStore(const std::function<void(Store&)>& fn) {
  std::lock_guard lock(impl_->storeMutex);
  fn(impl_->store);
  impl_->Persist();
}

void ShopServer::Reseed(const std::string& dataSet) {
  std::lock_guard lock(impl_->storeMutex);
  impl_->store.Seed(dataSet);
  impl_->Persist();
}

// Writes straight to the path, without the temporary file that Persist uses, and leaves the
// configured state file as it is.
void ShopServer::SaveState(const std::string& path) {
  std::lock_guard lock(impl_->storeMutex);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << impl_->store.ToJson();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The file is read completely before the lock is taken, so requests are not held up by the disk.
// The loaded state is not written to the configured state file until a later change persists it.
void ShopServer::LoadState(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  std::lock_guard lock(impl_->storeMutex);
  impl_->store.FromJson(text.str());
}

}  // namespace qv::shop
