// HTTP client over libcurl, in the two kinds the shop access uses:
//
//  - PreAuthenticating: sends its basic credentials with the first request
//    and turns every final status outside 200..299 into EHttpProtocolError.
//  - Challenged: sends no credentials until the server answers 401 with a
//    challenge, then asks the authentication event (or, without one, takes
//    the stored credentials) and repeats the request once; every status comes
//    back to the caller, only a missing reply raises. A Basic answer that the
//    server took goes with the later requests to the same origin straight
//    away, until the server refuses it or the credentials or event change.
//
// Credentials are never sent to another host (scheme, name and port) reached
// through a redirect, and a challenge from such a host is not answered.
//
// One client keeps one libcurl handle for its whole life, so keep-alive
// connections, TLS sessions and its in-memory cookies carry over from one
// request to the next. A client is not thread-safe: use each one from one
// thread at a time (separate clients may run on separate threads freely).
// A moved-from client may only be assigned to or destroyed.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/TlsMethod.h"
#include "platform/runtime/Exception.h"

namespace qv::http {

// A list of header fields; names compare regardless of case.
class HttpHeaders {
 public:
  using Entry = std::pair<std::string, std::string>;

  void Add(std::string name, std::string value);
  // Replaces every field of that name by one.
  void Set(std::string name, std::string value);
  void Remove(std::string_view name);
  void Clear() { entries_.clear(); }

  // The first value of the field, empty text when there is none.
  std::string Get(std::string_view name) const;
  std::vector<std::string> GetAll(std::string_view name) const;
  bool Has(std::string_view name) const;
  bool Empty() const { return entries_.empty(); }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

struct HttpResponse {
  int statusCode = 0;
  std::string statusText;  // the status line as sent: "HTTP/1.1 404 Not Found"
  HttpHeaders headers;     // of the final reply
  std::string body;
  std::string url;         // where the request ended, after redirects
};

// A request that got no reply: connection refused, unknown host, TLS or
// certificate failure, connect time-out, too many redirects...
class EHttpError : public qv::Exception {
 public:
  EHttpError(const std::string& message, int curlCode) : Exception(message), curlCode_(curlCode) {}
  // libcurl's CURLcode of the failure (0 for a status error).
  int CurlCode() const { return curlCode_; }

 private:
  int curlCode_;
};

// The connection stayed silent for longer than the read time-out.
class EHttpReadTimeout : public EHttpError {
 public:
  using EHttpError::EHttpError;
};

// A pre-authenticating client's reply whose final status is outside 200..299.
// The message is the status line.
class EHttpProtocolError : public EHttpError {
 public:
  EHttpProtocolError(int statusCode, const std::string& statusText, std::string body,
                     HttpHeaders headers)
      : EHttpError(statusText, 0),
        statusCode_(statusCode),
        statusText_(statusText),
        body_(std::move(body)),
        headers_(std::move(headers)) {}
  int StatusCode() const { return statusCode_; }
  const std::string& StatusText() const { return statusText_; }
  const std::string& Body() const { return body_; }
  const HttpHeaders& Headers() const { return headers_; }

 private:
  int statusCode_;
  std::string statusText_;
  std::string body_;
  HttpHeaders headers_;
};

// A multipart/form-data body: plain fields and file parts in the order added.
class MultipartForm {
 public:
  struct Part {
    std::string name;
    std::string data;
    std::string fileName;     // empty for a plain field
    std::string contentType;  // empty for a plain field
  };

  void AddField(std::string name, std::string value);
  // A file part from memory. An empty content type is chosen from the file
  // name's extension (jpg/jpeg, png, gif; otherwise application/octet-stream).
  void AddFile(std::string name, std::string fileName, std::string data,
               std::string contentType = {});
  // A file part read now from disk, named after the file; EFileError when the
  // file cannot be read.
  void AddFileFromPath(std::string name, const std::string& path, std::string contentType = {});

  const std::vector<Part>& Parts() const { return parts_; }

 private:
  std::vector<Part> parts_;
};

// The content type a file part gets from its name when none is given.
std::string ContentTypeForFileName(std::string_view fileName);

enum class ClientKind { PreAuthenticating, Challenged };

// A switch that ends, from any thread, what a client does: Abort() closes
// the connections the client has open (a request in flight fails at once
// with EHttpError) and makes every later request of the client fail before
// it is sent. Give it to the client with SetAbort before its first request.
// Safe to use after the client is gone.
class HttpAbort {
 public:
  HttpAbort();
  ~HttpAbort();
  HttpAbort(const HttpAbort&) = delete;
  HttpAbort& operator=(const HttpAbort&) = delete;
  void Abort();
  bool Aborted() const;

  struct Impl;
  Impl& Internals() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// While it lives, a client without a switch of its own that makes a request
// on this thread takes `abort` as its switch for the rest of its life, so a
// caller can cut, from another thread, the requests of work it runs on this
// thread (of clients that work creates deep inside too).
class HttpAbortScope {
 public:
  explicit HttpAbortScope(std::shared_ptr<HttpAbort> abort);
  ~HttpAbortScope();
  HttpAbortScope(const HttpAbortScope&) = delete;
  HttpAbortScope& operator=(const HttpAbortScope&) = delete;
  // The switch of the innermost scope of this thread, if any.
  static std::shared_ptr<HttpAbort> Current();

 private:
  std::shared_ptr<HttpAbort> previous_;
};


struct Credentials {
  std::string user;
  std::string password;
};

// What a server asked for in its 401 reply.
struct AuthChallenge {
  std::string scheme;  // "Basic", "Digest" ...
  std::string realm;
  std::string url;     // the URL that was challenged
};

// Supplies credentials for a challenge, or declines with std::nullopt (the
// 401 reply then goes back to the caller).
using AuthEvent = std::function<std::optional<Credentials>(const AuthChallenge&)>;

class HttpClient {
 public:
  explicit HttpClient(ClientKind kind);
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  ClientKind Kind() const;

  // Credentials: a pre-authenticating client sends them as basic
  // authentication with every request; a challenged one offers them on a
  // challenge when no authentication event is set. An empty user name sends
  // none.
  void SetCredentials(std::string user, std::string password);
  void ClearCredentials();
  // The credentials set, if any.
  std::optional<Credentials> GetCredentials() const;
  // Whether the credentials go with the first request (default: true for the
  // pre-authenticating kind, false for the challenged one). Without it a
  // challenge is answered once, as the challenged kind does.
  void SetPreemptiveAuthentication(bool on);
  void SetAuthEvent(AuthEvent event);

  // Time allowed to connect (TCP and TLS); zero keeps libcurl's default.
  void SetConnectTimeout(std::chrono::milliseconds timeout);
  // Longest silence allowed once connected; zero waits for ever. A transfer
  // that exceeds it raises EHttpReadTimeout (checked about once a second).
  void SetReadTimeout(std::chrono::milliseconds timeout);
  // Longest a request may take as a whole, from its start to the last byte
  // of the reply (each try of a challenged request counts apart): a reply
  // that trickles in never outlasts it. Past it the transfer is aborted
  // with EHttpReadTimeout (checked about once a second). Unless set, it is
  // kTotalTimeoutFactor times the read time-out (none without one); zero
  // sets none.
  void SetTotalTimeout(std::chrono::milliseconds timeout);
  static constexpr int kTotalTimeoutFactor = 10;
  // For a client whose time-outs follow settings that may change between
  // two requests: asked at the start of every request, its answer takes the
  // place of what SetConnectTimeout and SetReadTimeout set (the overall
  // limit follows the read time-out as above). An empty function stops it.
  struct Timeouts {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds read{0};
  };
  void SetTimeoutSource(std::function<Timeouts()> source);

  void SetFollowRedirects(bool on);  // default: on
  void SetMaxRedirects(int count);   // default: 15; too many raises EHttpError

  // The User-Agent header; empty text sends none.
  void SetUserAgent(std::string userAgent);
  // Extra header fields sent with every request (Accept and the like). A
  // request's own content type takes the place of a Content-Type set here.
  HttpHeaders& RequestHeaders();

  // Forgets every cookie the client has been given.
  void ClearCookies();

  void SetTlsMethod(TlsMethod method);
  // A PEM file of certificate authorities to verify servers against instead
  // of the machine's trusted ones. Servers are always verified.
  void SetCaFile(std::string path);
  // Where the client's notices go (default: standard error).
  void SetLogCallback(LogCallback log);
  // The switch that may end this client's requests from another thread.
  void SetAbort(std::shared_ptr<HttpAbort> abort);

  // One request. `contentType`, when not empty, is sent as Content-Type; the
  // body goes with POST, PUT and with any other method when not empty.
  HttpResponse Send(std::string_view method, const std::string& url, const std::string& body = {},
                    const std::string& contentType = {});
  HttpResponse Get(const std::string& url) { return Send("GET", url); }
  HttpResponse Head(const std::string& url) { return Send("HEAD", url); }
  HttpResponse Delete(const std::string& url) { return Send("DELETE", url); }
  HttpResponse Post(const std::string& url, const std::string& body,
                    const std::string& contentType) {
    return Send("POST", url, body, contentType);
  }
  HttpResponse Put(const std::string& url, const std::string& body,
                   const std::string& contentType) {
    return Send("PUT", url, body, contentType);
  }
  // POST of a multipart/form-data body.
  HttpResponse Post(const std::string& url, const MultipartForm& form);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::http
