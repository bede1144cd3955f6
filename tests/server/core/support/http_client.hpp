// A small blocking HTTP(S) client for the server tests: requests with bounded waits, raw bytes, and
// event streams read one event at a time.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace srvtest {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResult {
  int Status = 0;
  std::string Body;
  boost::beast::http::fields Fields;
  // The body as JSON (throws when it is not JSON).
  nlohmann::json Json() const { return nlohmann::json::parse(Body); }
};

// One keep-alive connection to 127.0.0.1:port; reconnects when the server closed it.
class HttpClient {
 public:
  explicit HttpClient(std::uint16_t port, bool tls = false);
  ~HttpClient();

  HttpResult Request(boost::beast::http::verb method, const std::string& target, const std::string& body = "",
                     const Headers& headers = {});
  // POST /functions/NAME with {"data": data} and the token.
  HttpResult Call(const std::string& name, const nlohmann::json& data, const std::string& token);
  // GET/PUT/DELETE /PATH.json?ns=orvane-DB with the token ("" sends none).
  HttpResult Get(const std::string& db, const std::string& path, const std::string& token);
  HttpResult Put(const std::string& db, const std::string& path, const nlohmann::json& value, const std::string& token);
  HttpResult Delete(const std::string& db, const std::string& path, const std::string& token);

  // Sends `bytes` on a fresh connection and returns everything received until the server closes it.
  std::string Raw(const std::string& bytes);

  std::chrono::milliseconds Timeout{5000};

 private:
  struct Connection;
  std::unique_ptr<Connection> _conn;
  std::uint16_t _port;
  bool _tls;
};

struct SseEvent {
  std::string Name;
  nlohmann::json Data;
};

// A listener: GET with Accept: text/event-stream; then events one by one.
class EventStreamClient {
 public:
  EventStreamClient(std::uint16_t port, const std::string& db, const std::string& path, const std::string& token);
  ~EventStreamClient();
  // The response status (200 when the stream is open) and, for refusals, the body.
  int Status() const { return _status; }
  const std::string& Body() const { return _body; }
  // The next event that is not a keep-alive (unless `keepAlives`), or nullopt on timeout or close.
  std::optional<SseEvent> Next(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000), bool keepAlives = false);
  // True when the server closes the stream within `timeout`.
  bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

 private:
  bool ReadMore(std::chrono::steady_clock::time_point deadline);

  boost::asio::io_context _io;
  boost::beast::tcp_stream _stream;
  std::string _pending;
  int _status = 0;
  std::string _body;
  bool _closed = false;
};

}  // namespace srvtest
