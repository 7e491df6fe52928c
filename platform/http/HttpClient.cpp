#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/http/CurlSupport.h"

namespace qv::http {

namespace {

// HTTP's names (methods aside) and schemes compare regardless of the case of
// their ASCII letters, whatever the process locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(begin, end - begin));
}

// RFC 7230 token characters, the only ones allowed in a method or field name.
bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(ch) == std::string_view::npos) return false;
  }
  return true;
}

// Methods a server may receive twice with the effect of once (RFC 9110).
bool IsIdempotent(std::string_view method) {
  for (const char* idempotent : {"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"}) {
    if (method == idempotent) return true;
  }
  return false;
}

// A field value may not break the header block.
bool IsFieldValue(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> OriginOf(const std::string& url) {
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::nullopt;
  std::optional<Origin> origin;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = Origin{Lower(scheme), Lower(host), port};
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(handle);
  return origin;
}

// "scheme://authority" and the character that ends the authority ('/', '?'
// or '#'), as written in the URL; empty when the URL has none of them after
// its authority. Two URLs that begin with the same such text name the same
// origin, whatever a parser would make of it.
std::string_view OriginText(std::string_view url) {
  const size_t start = url.find("://");
  if (start == std::string_view::npos) return {};
  const size_t end = url.find_first_of("/?#", start + 3);
  return end == std::string_view::npos ? std::string_view() : url.substr(0, end + 1);
}

bool SameOrigin(const std::string& a, const std::string& b) {
  const auto left = OriginOf(a);
  const auto right = OriginOf(b);
  return left && right && *left == *right;
}

// The value of `realm=` in a challenge, quoted or not.
std::string RealmOf(std::string_view params) {
  size_t pos = 0;
  while (pos < params.size()) {
    while (pos < params.size() && (params[pos] == ' ' || params[pos] == ',')) ++pos;
    const size_t eq = params.find('=', pos);
    if (eq == std::string_view::npos) break;
    const std::string name = Trim(params.substr(pos, eq - pos));
    size_t cursor = eq + 1;
    std::string value;
    if (cursor < params.size() && params[cursor] == '"') {
      ++cursor;
      while (cursor < params.size() && params[cursor] != '"') {
        if (params[cursor] == '\\' && cursor + 1 < params.size()) ++cursor;
        value += params[cursor++];
      }
      ++cursor;  // closing quote
    } else {
      const size_t comma = params.find(',', cursor);
      const size_t stop = comma == std::string_view::npos ? params.size() : comma;
      value = Trim(params.substr(cursor, stop - cursor));
      cursor = stop;
    }
    if (EqualsNoCase(name, "realm")) return value;
    pos = cursor;
  }
  return {};
}

// The challenge to answer among the WWW-Authenticate fields: Basic when
// offered, else Digest, else the first one.
std::optional<AuthChallenge> PickChallenge(const std::vector<std::string>& fields) {
  std::vector<AuthChallenge> offered;
  for (const auto& field : fields) {
    const std::string value = Trim(field);
    if (value.empty()) continue;
    const size_t space = value.find_first_of(" \t");
    AuthChallenge challenge;
    challenge.scheme = value.substr(0, space);
    if (space != std::string::npos) challenge.realm = RealmOf(std::string_view(value).substr(space));
    offered.push_back(std::move(challenge));
  }
  if (offered.empty()) return std::nullopt;
  for (const char* preferred : {"Basic", "Digest"}) {
    for (const auto& challenge : offered) {
      if (EqualsNoCase(challenge.scheme, preferred)) return challenge;
    }
  }
  return offered.front();
}

long CurlAuthFor(std::string_view scheme) {
  if (EqualsNoCase(scheme, "Basic")) return static_cast<long>(CURLAUTH_BASIC);
  if (EqualsNoCase(scheme, "Digest")) return static_cast<long>(CURLAUTH_DIGEST);
  return static_cast<long>(CURLAUTH_ANY);
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

void Append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw EHttpError("Out of memory", CURLE_OUT_OF_MEMORY);
  list.release();
  list.reset(grown);
}

}  // namespace

// ---------------------------------------------------------------------------
// HttpHeaders

void HttpHeaders::Add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::Set(std::string name, std::string value) {
  Remove(name);
  Add(std::move(name), std::move(value));
}

void HttpHeaders::Remove(std::string_view name) {
  std::erase_if(entries_, [&](const Entry& e) { return EqualsNoCase(e.first, name); });
}

std::string HttpHeaders::Get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (EqualsNoCase(key, name)) return value;
  }
  return {};
}

std::vector<std::string> HttpHeaders::GetAll(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : entries_) {
    if (EqualsNoCase(key, name)) values.push_back(value);
  }
  return values;
}

bool HttpHeaders::Has(std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return EqualsNoCase(e.first, name); });
}

// ---------------------------------------------------------------------------
// MultipartForm

std::string ContentTypeForFileName(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  const std::string ext = dot == std::string_view::npos ? "" : Lower(std::string(fileName.substr(dot)));
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".png") return "image/png";
  if (ext == ".gif") return "image/gif";
  return "application/octet-stream";
}

void MultipartForm::AddField(std::string name, std::string value) {
  parts_.push_back(Part{std::move(name), std::move(value), {}, {}});
}

void MultipartForm::AddFile(std::string name, std::string fileName, std::string data,
                            std::string contentType) {
  if (contentType.empty()) contentType = ContentTypeForFileName(fileName);
  parts_.push_back(Part{std::move(name), std::move(data), std::move(fileName), std::move(contentType)});
}

void MultipartForm::AddFileFromPath(std::string name, const std::string& path,
                                    std::string contentType) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw qv::EFileError("No se puede abrir el fichero " + path);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw qv::EFileError("No se puede leer el fichero " + path);
  AddFile(std::move(name), std::filesystem::path(path).filename().string(), std::move(data),
          std::move(contentType));
}

// ---------------------------------------------------------------------------
// HttpAbort

struct HttpAbort::Impl {
  std::mutex mutex;
  std::atomic<bool> aborted{false};
  std::vector<curl_socket_t> sockets;  // the client's open connections

  // A new socket of the client; false when the client is aborted already.
  bool Opened(curl_socket_t fd) {
    std::lock_guard<std::mutex> lock(mutex);
    if (aborted) return false;
    sockets.push_back(fd);
    return true;
  }
  // Called before the socket is closed, so that Abort never touches a
  // descriptor that may already stand for something else.
  void Closing(curl_socket_t fd) {
    std::lock_guard<std::mutex> lock(mutex);
    sockets.erase(std::remove(sockets.begin(), sockets.end(), fd), sockets.end());
  }
};

HttpAbort::HttpAbort() : impl_(std::make_unique<Impl>()) {}
HttpAbort::~HttpAbort() = default;

void HttpAbort::Abort() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->aborted = true;
  for (curl_socket_t fd : impl_->sockets) ::shutdown(fd, SHUT_RDWR);
}

bool HttpAbort::Aborted() const { return impl_->aborted; }

namespace {
thread_local std::shared_ptr<HttpAbort> t_scopeAbort;
}  // namespace

HttpAbortScope::HttpAbortScope(std::shared_ptr<HttpAbort> abort) : previous_(std::move(t_scopeAbort)) {
  t_scopeAbort = std::move(abort);
}
HttpAbortScope::~HttpAbortScope() { t_scopeAbort = std::move(previous_); }
std::shared_ptr<HttpAbort> HttpAbortScope::Current() { return t_scopeAbort; }

// ---------------------------------------------------------------------------
// HttpClient

struct HttpClient::Impl {
  explicit Impl(ClientKind k)
      : kind(k), preemptive(k == ClientKind::PreAuthenticating) {
    detail::EnsureCurlGlobalInit();
    curl = curl_easy_init();
    if (curl == nullptr) throw EHttpError("curl_easy_init failed", CURLE_FAILED_INIT);
    // Give the handle its in-memory cookie jar. Unlike CURLOPT_COOKIEFILE this
    // leaves nothing behind that the reset before each request would lose.
    curl_easy_setopt(curl, CURLOPT_COOKIELIST, "Set-Cookie: qv=1; domain=jar.invalid");
    curl_easy_setopt(curl, CURLOPT_COOKIELIST, "ALL");
  }
  ~Impl() { curl_easy_cleanup(curl); }

  HttpResponse Run(std::string_view method, const std::string& url, const std::string& body,
                   const std::string& contentType, const MultipartForm* form);
  HttpResponse Perform(std::string_view method, const std::string& url, const std::string& body,
                       const std::string& contentType, const MultipartForm* form,
                       const std::optional<Credentials>& credentials, std::string_view scheme);
  Mime BuildMime(const MultipartForm& form);
  void CheckRequestFields(std::string_view method, const std::string& contentType) const;

  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnPrereq(void* self, char*, char*, int, int);
  static int OnSocket(void* self, curl_socket_t fd, curlsocktype purpose);
  static int OnCloseSocket(void* self, curl_socket_t fd);
  bool Aborted() const { return abort && abort->Aborted(); }

  ClientKind kind;
  CURL* curl = nullptr;
  std::optional<Credentials> credentials;
  bool preemptive;
  AuthEvent authEvent;
  // The Basic answer last accepted and the origin it was accepted for (with
  // that origin as the accepted URL wrote it, so that the next URL written
  // the same way needs no parsing).
  struct AcceptedAnswer {
    Origin origin;
    std::string originText;
    Credentials answer;
  };
  std::optional<AcceptedAnswer> accepted;
  std::chrono::milliseconds connectTimeout{0};
  std::chrono::milliseconds readTimeout{0};
  std::optional<std::chrono::milliseconds> totalTimeout;  // unset: derived from readTimeout
  std::function<HttpClient::Timeouts()> timeoutSource;
  bool followRedirects = true;
  long maxRedirects = 15;
  std::string userAgent;
  HttpHeaders requestHeaders;
  TlsMethod tlsMethod = TlsMethod::Default;
  std::string caFile;
  LogCallback log;
  std::shared_ptr<HttpAbort> abort;
  unsigned tlsNoticed = 0;
  detail::ReadTimeoutWatch watch;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HttpResponse* current = nullptr;
  std::vector<HttpHeaders::Entry> headerFields;  // of the reply being read

  // What the handle was set up with after its last reset, and whether the
  // last request left it fit for the next one without a reset.
  struct HandleSetup {
    std::string caFile;
    long sslVersion = 0;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds readTimeout{0};
    std::string userAgent;
    bool followRedirects = true;
    long maxRedirects = 0;
    bool operator==(const HandleSetup&) const = default;
  };
  HandleSetup applied;
  bool handleReusable = false;
  std::string customRequest;
  std::vector<std::string> headerLines;  // scratch, kept for its capacity
  std::vector<std::string> sentHeaders;  // the lines of headerList
  Slist headerList;
};

size_t HttpClient::Impl::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* impl = static_cast<Impl*>(self);
  if (impl->Aborted()) return 0;  // ends the transfer
  impl->watch.Activity();
  impl->current->body.append(data, size * count);
  return size * count;
}

size_t HttpClient::Impl::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* impl = static_cast<Impl*>(self);
  impl->watch.Activity();
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  HttpResponse& response = *impl->current;
  auto& fields = impl->headerFields;
  if (line.starts_with("HTTP/")) {
    // A new reply begins (interim, redirect or challenge): keep only the last.
    response.statusText = std::string(line);
    fields.clear();
    response.body.clear();
  } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
    if (!fields.empty()) fields.back().second += ' ' + Trim(line);  // folded line
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    fields.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return size * count;
}

int HttpClient::Impl::OnPrereq(void* self, char*, char*, int, int) {
  auto* impl = static_cast<Impl*>(self);
  if (impl->Aborted()) return CURL_PREREQFUNC_ABORT;
  impl->watch.Arm();
  return CURL_PREREQFUNC_OK;
}

int HttpClient::Impl::OnSocket(void* self, curl_socket_t fd, curlsocktype) {
  auto* impl = static_cast<Impl*>(self);
  if (impl->abort && !impl->abort->Internals().Opened(fd)) return CURL_SOCKOPT_ERROR;
  return CURL_SOCKOPT_OK;
}

int HttpClient::Impl::OnCloseSocket(void* self, curl_socket_t fd) {
  auto* impl = static_cast<Impl*>(self);
  if (impl->abort) impl->abort->Internals().Closing(fd);
  return ::close(fd);
}

void HttpClient::Impl::CheckRequestFields(std::string_view method,
                                          const std::string& contentType) const {
  if (!IsToken(method)) throw EHttpError("Invalid request method", CURLE_BAD_FUNCTION_ARGUMENT);
  if (!IsFieldValue(userAgent) || !IsFieldValue(contentType)) {
    throw EHttpError("Invalid header value", CURLE_BAD_FUNCTION_ARGUMENT);
  }
  for (const auto& [name, value] : requestHeaders.Entries()) {
    if (!IsToken(name) || !IsFieldValue(value)) {
      throw EHttpError("Invalid header field", CURLE_BAD_FUNCTION_ARGUMENT);
    }
  }
}

Mime HttpClient::Impl::BuildMime(const MultipartForm& form) {
  Mime mime(curl_mime_init(curl));
  if (!mime) throw EHttpError("Out of memory", CURLE_OUT_OF_MEMORY);
  for (const auto& part : form.Parts()) {
    curl_mimepart* p = curl_mime_addpart(mime.get());
    if (p == nullptr) throw EHttpError("Out of memory", CURLE_OUT_OF_MEMORY);
    curl_mime_name(p, part.name.c_str());
    curl_mime_data(p, part.data.data(), part.data.size());
    if (!part.fileName.empty()) curl_mime_filename(p, part.fileName.c_str());
    if (!part.contentType.empty()) curl_mime_type(p, part.contentType.c_str());
  }
  return mime;
}

HttpResponse HttpClient::Impl::Run(std::string_view method, const std::string& url,
                                   const std::string& body, const std::string& contentType,
                                   const MultipartForm* form) {
  CheckRequestFields(method, contentType);
  if (!abort) abort = HttpAbortScope::Current();
  if (timeoutSource) {
    const HttpClient::Timeouts t = timeoutSource();
    connectTimeout = t.connect;
    readTimeout = t.read;
  }

  const bool haveCredentials = credentials && !credentials->user.empty();
  const bool sentUpFront = preemptive && haveCredentials;
  // Once a Basic challenge of this origin was answered, later requests to it
  // carry the accepted answer at once, as a browser does, instead of being
  // challenged again each time.
  bool reuse = false;
  if (!sentUpFront && accepted) {
    if (!accepted->originText.empty() && std::string_view(url).starts_with(accepted->originText)) {
      reuse = true;
    } else {
      const std::optional<Origin> requested = OriginOf(url);
      reuse = requested && *requested == accepted->origin;
    }
  }
  // A pre-emptive challenged client without credentials of its own asks its
  // event before the first request instead of waiting for a 401.
  HttpResponse response =
      Perform(method, url, body, contentType, form,
              sentUpFront ? credentials
              : reuse     ? std::optional<Credentials>(accepted->answer)
              : preemptive && authEvent ? authEvent(AuthChallenge{"Basic", "", url})
                                        : std::nullopt,
              "Basic");
  if (reuse && response.statusCode == 401) accepted.reset();

  if (!sentUpFront && response.statusCode == 401) {
    // Answer the challenge once, and only when it comes from the host the
    // request was addressed to.
    auto challenge = PickChallenge(response.headers.GetAll("WWW-Authenticate"));
    if (challenge && SameOrigin(url, response.url)) {
      challenge->url = response.url;
      std::optional<Credentials> answer;
      if (authEvent) {
        answer = authEvent(*challenge);
      } else if (haveCredentials) {
        answer = credentials;
      }
      if (answer && !answer->user.empty()) {
        response = Perform(method, url, body, contentType, form, answer, challenge->scheme);
        if (response.statusCode != 401 && EqualsNoCase(challenge->scheme, "Basic")) {
          if (auto origin = OriginOf(url)) {
            accepted = AcceptedAnswer{std::move(*origin), std::string(OriginText(url)), *answer};
          }
        }
      }
    }
  }

  if (kind == ClientKind::PreAuthenticating &&
      (response.statusCode < 200 || response.statusCode > 299)) {
    throw EHttpProtocolError(response.statusCode, response.statusText, std::move(response.body),
                             std::move(response.headers));
  }
  return response;
}

HttpResponse HttpClient::Impl::Perform(std::string_view method, const std::string& url,
                                       const std::string& body, const std::string& contentType,
                                       const MultipartForm* form,
                                       const std::optional<Credentials>& answer,
                                       std::string_view scheme) {
  // The options that follow from the client's settings stay on the handle
  // from one request to the next while those settings stay the same; any
  // change, a form, or an answer other than Basic (whose state libcurl
  // keeps on the handle) starts from a reset handle instead.
  const bool plainAuth = !answer || EqualsNoCase(scheme, "Basic");
  HandleSetup wanted{caFile,        detail::ChooseTls(tlsMethod).sslVersion, connectTimeout, readTimeout,
                     userAgent,     followRedirects,                         maxRedirects};
  if (!(handleReusable && form == nullptr && plainAuth && wanted == applied)) {
    curl_easy_reset(curl);
    handleReusable = false;
    sentHeaders.clear();
    headerList.reset();
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // never a proxy, not even from the environment
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, wanted.sslVersion);
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    if (connectTimeout.count() > 0) {
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    }
    if (!userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Impl::OnPrereq);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &Impl::OnSocket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Impl::OnCloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    applied = std::move(wanted);
  }
  // A form is built afresh for every try: libcurl does not rewind a form that
  // an earlier transfer has read.
  Mime mimeHolder = form != nullptr ? BuildMime(*form) : Mime();
  curl_mime* mime = mimeHolder.get();
  HttpResponse response;
  current = &response;
  headerFields.clear();
  errorBuffer[0] = '\0';

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  watch.SetTimeout(readTimeout);
  watch.SetTotalTimeout(totalTimeout ? *totalTimeout : readTimeout * HttpClient::kTotalTimeoutFactor);
  watch.Install(curl);

  // Every option of the request itself is set each time, to its default
  // when the request does not use it, so that nothing of the one before
  // stays on a reused handle.
  const bool withBody = mime != nullptr || method == "POST" || method == "PUT" || !body.empty();
  if (mime != nullptr) {
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
  } else if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (withBody) {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  const bool plainMethod =
      method == "HEAD" || (method == "POST" && withBody) || (method == "GET" && !withBody);
  customRequest.assign(method);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, plainMethod ? static_cast<const char*>(nullptr) : customRequest.c_str());
  // When a kept-alive connection closes before the first byte of the reply,
  // libcurl sends the request again on a new one; for a creation that may
  // create the element twice. Such a request gets a connection of its own,
  // which libcurl never re-sends on, and a lost reply is an error for the
  // caller. The connection stays open for the requests that follow.
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, IsIdempotent(method) ? 0L : 1L);

  // The header lines; the list given to libcurl is built again only when
  // they differ from the last request's.
  size_t lines = 0;
  auto line = [&](std::string_view name, std::string_view separator, std::string_view value) {
    if (lines == headerLines.size()) headerLines.emplace_back();
    std::string& l = headerLines[lines++];
    l.assign(name);
    l.append(separator);
    l.append(value);
  };
  for (const auto& [name, value] : requestHeaders.Entries()) {
    if (EqualsNoCase(name, "Content-Type") && (mime != nullptr || !contentType.empty())) continue;
    if (value.empty()) {
      line(name, ";", {});
    } else {
      line(name, ": ", value);
    }
  }
  if (mime == nullptr) {
    if (!contentType.empty()) {
      line("Content-Type", ": ", contentType);
    } else if (withBody && method != "HEAD" && !requestHeaders.Has("Content-Type")) {
      line("Content-Type:", {}, {});  // no made-up form content type
    }
  }
  line("Expect:", {}, {});
  if (!headerList || sentHeaders.size() != lines ||
      !std::equal(sentHeaders.begin(), sentHeaders.end(), headerLines.begin())) {
    Slist headers;
    for (size_t i = 0; i < lines; ++i) Append(headers, headerLines[i]);
    sentHeaders.assign(headerLines.begin(), headerLines.begin() + static_cast<std::ptrdiff_t>(lines));
    headerList = std::move(headers);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());

  if (answer) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CurlAuthFor(scheme));
    curl_easy_setopt(curl, CURLOPT_USERNAME, answer->user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, answer->password.c_str());
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, static_cast<const char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_PASSWORD, static_cast<const char*>(nullptr));
  }
  handleReusable = mime == nullptr && plainAuth;

  if (StartsWithNoCase(url, "https:")) detail::NoticeTlsOnce(tlsNoticed, tlsMethod, log);

  if (Aborted()) throw EHttpError("Request aborted", CURLE_ABORTED_BY_CALLBACK);
  const CURLcode rc = curl_easy_perform(curl);
  current = nullptr;
  if (rc != CURLE_OK && Aborted()) throw EHttpError("Request aborted", CURLE_ABORTED_BY_CALLBACK);
  if (rc != CURLE_OK) {
    if (watch.TotalFired()) throw EHttpReadTimeout("Request timed out.", CURLE_OPERATION_TIMEDOUT);
    if (watch.Fired()) throw EHttpReadTimeout("Read timed out.", CURLE_OPERATION_TIMEDOUT);
    const std::string message = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc);
    throw EHttpError(message, rc);
  }
  for (auto& [name, value] : headerFields) response.headers.Add(std::move(name), std::move(value));
  headerFields.clear();
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  response.statusCode = static_cast<int>(status);
  char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  response.url = effective != nullptr ? effective : url;
  return response;
}

HttpClient::HttpClient(ClientKind kind) : impl_(std::make_unique<Impl>(kind)) {}
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

ClientKind HttpClient::Kind() const { return impl_->kind; }

void HttpClient::SetCredentials(std::string user, std::string password) {
  impl_->credentials = Credentials{std::move(user), std::move(password)};
  impl_->accepted.reset();
}
void HttpClient::ClearCredentials() { impl_->credentials.reset(); }

std::optional<Credentials> HttpClient::GetCredentials() const { return impl_->credentials; }
void HttpClient::SetPreemptiveAuthentication(bool on) { impl_->preemptive = on; }
void HttpClient::SetAuthEvent(AuthEvent event) {
  impl_->authEvent = std::move(event);
  impl_->accepted.reset();
}
void HttpClient::SetConnectTimeout(std::chrono::milliseconds timeout) {
  impl_->connectTimeout = timeout;
}
void HttpClient::SetReadTimeout(std::chrono::milliseconds timeout) { impl_->readTimeout = timeout; }
void HttpClient::SetTotalTimeout(std::chrono::milliseconds timeout) { impl_->totalTimeout = timeout; }
void HttpClient::SetTimeoutSource(std::function<Timeouts()> source) {
  impl_->timeoutSource = std::move(source);
}
void HttpClient::SetFollowRedirects(bool on) { impl_->followRedirects = on; }
void HttpClient::SetMaxRedirects(int count) { impl_->maxRedirects = std::max(0, count); }
void HttpClient::SetUserAgent(std::string userAgent) { impl_->userAgent = std::move(userAgent); }
HttpHeaders& HttpClient::RequestHeaders() { return impl_->requestHeaders; }
void HttpClient::ClearCookies() { curl_easy_setopt(impl_->curl, CURLOPT_COOKIELIST, "ALL"); }
void HttpClient::SetTlsMethod(TlsMethod method) { impl_->tlsMethod = method; }
void HttpClient::SetCaFile(std::string path) { impl_->caFile = std::move(path); }
void HttpClient::SetLogCallback(LogCallback log) { impl_->log = std::move(log); }
void HttpClient::SetAbort(std::shared_ptr<HttpAbort> abort) { impl_->abort = std::move(abort); }

HttpResponse HttpClient::Send(std::string_view method, const std::string& url,
                              const std::string& body, const std::string& contentType) {
  return impl_->Run(method, url, body, contentType, nullptr);
}

HttpResponse HttpClient::Post(const std::string& url, const MultipartForm& form) {
  return impl_->Run("POST", url, {}, {}, &form);
}

}  // namespace qv::http
