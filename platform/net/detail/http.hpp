// Internal: the HTTP(S) engine of the client. Its own IO threads run every socket; requests and
// event streams complete on those threads (callers move the results on themselves).
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/settings.hpp"

namespace net::detail {

// Where a connection goes.
struct Origin {
  bool Tls = false;
  std::string Host;
  std::uint16_t Port = 0;
  std::string Text() const;  // "https://host:port"
  static Origin Of(const ServerAddress& address);
  friend auto operator<=>(const Origin&, const Origin&) = default;
};

struct HttpRequest {
  std::string Method = "GET";  // GET, PUT, POST, DELETE
  Origin Where;
  std::string Target = "/";
  std::string HostHeader;      // empty: Where's host and port
  std::string Body;
  std::string ContentType;
  std::string Accept = "application/json";
  std::string Bearer;          // the id token; empty: no Authorization header
  std::string Locale;          // Accept-Language; empty: none
  std::chrono::milliseconds Timeout{60000};
};

struct HttpResponse {
  int Status = 0;
  std::string Body;
};

// Error is a NetworkError when the exchange failed; else Response holds the server's answer.
using HttpDone = std::function<void(std::exception_ptr error, HttpResponse response)>;

// What an open event stream reports, one call at a time, in order.
struct StreamHandlers {
  std::function<void(int status, std::string body)> OnRefused;  // an answer other than 200
  std::function<void(std::string name, std::string data)> OnEvent;
  std::function<void(std::string why)> OnClosed;  // the connection failed or ended (not after Close())
};

// One listening connection. Close() ends it from any thread; no handler runs after it has run.
class EventStream {
 public:
  virtual ~EventStream() = default;
  virtual void Close() = 0;
};

// A one-shot timer; Cancel() from any thread stops a pending run.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void Cancel() = 0;
};

class HttpEngine {
 public:
  explicit HttpEngine(const Settings& settings);
  ~HttpEngine();
  HttpEngine(const HttpEngine&) = delete;
  HttpEngine& operator=(const HttpEngine&) = delete;

  // Sends one request (reusing an idle keep-alive connection when there is one).
  void Send(HttpRequest request, HttpDone done);
  // Opens an event stream (GET with Accept: text/event-stream).
  std::shared_ptr<EventStream> Listen(HttpRequest request, StreamHandlers handlers);
  // Runs fn on an IO thread after delay.
  std::shared_ptr<Timer> After(std::chrono::milliseconds delay, std::function<void()> fn);

  // Stops the IO threads; pending work is dropped. Idempotent; not from an IO thread.
  void Shutdown();
  bool IsIoThread() const;

  struct Impl;  // defined with the engine's code

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace net::detail
