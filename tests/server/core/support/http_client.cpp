// A small blocking HTTP(S) client for the server tests.
#include "tests/server/core/support/http_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <stdexcept>

namespace srvtest {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// Runs `io` until `done` or the deadline; on timeout cancels the stream's work and throws.
template <class Stream>
void Await(net::io_context& io, Stream& lowest, bool& done, std::chrono::steady_clock::time_point deadline) {
  // A context that has run out of work stays stopped, and the run call below would then return at
  // once without waiting. The restart lets one context serve many operations in turn.
  io.restart();
  // Each pass runs at most one handler. The call returns 0 when the deadline passes or no work is
  // left, and either one ends the loop with `done` still false.
  while (!done && io.run_one_until(deadline)) {
  }
  if (!done) {
    // The pending handlers hold references to locals of the caller, such as its error code and
    // buffers. Cancelling and then running the context dry makes them fire before the throw
    // unwinds that frame.
    lowest.cancel();
    io.restart();
    io.run();
    throw std::runtime_error("timed out waiting for the server");
  }
}

}  // namespace

// At most one of Plain and Secure is set. Both null means there is no connection, and that is what
// makes Request open one.
struct HttpClient::Connection {
  // Declared before the streams so that it is destroyed after them, since they are built on it.
  net::io_context Io;
  net::ssl::context Tls{net::ssl::context::tls_client};
  std::unique_ptr<beast::tcp_stream> Plain;
  std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> Secure;
  beast::flat_buffer Buffer;

  // Needs an open or opening connection: with Plain null it dereferences Secure. Connecting and
  // cancelling act on this TCP layer even when TLS runs on top.
  beast::tcp_stream& Lowest() { return Plain ? *Plain : beast::get_lowest_layer(*Secure); }

  void Open(std::uint16_t port, bool tls, std::chrono::milliseconds timeout) {
    // One deadline covers both connect and handshake: with a timeout of 5000 ms, a connect that
    // takes 2 s leaves 3 s for the handshake.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
    // Bytes left over from an earlier connection would otherwise be parsed as the start of the
    // next response.
    Buffer.clear();
    if (tls) {
      Plain.reset();
      Tls.set_verify_mode(net::ssl::verify_none);  // tests use a throw-away self-signed certificate
      Secure = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(Io, Tls);
    } else {
      Secure.reset();
      Plain = std::make_unique<beast::tcp_stream>(Io);
    }
    bool done = false;
    beast::error_code err;
    Lowest().async_connect(endpoint, [&](beast::error_code ec) { done = true; err = ec; });
    Await(Io, Lowest(), done, deadline);
    if (err) throw beast::system_error(err);
    if (tls) {
      // The connect left this true, and Await would return before the handshake had finished.
      done = false;
      Secure->async_handshake(net::ssl::stream_base::client, [&](beast::error_code ec) { done = true; err = ec; });
      Await(Io, Lowest(), done, deadline);
      if (err) throw beast::system_error(err);
    }
  }

  // The two stream types share no base class, so `f` is a generic callable, compiled once for each
  // of them.
  template <class F>
  void With(F&& f) {
    if (Plain) f(*Plain);
    else f(*Secure);
  }
};

HttpClient::HttpClient(std::uint16_t port, bool tls) : _conn(std::make_unique<Connection>()), _port(port), _tls(tls) {}
// Defined here because destroying the unique_ptr needs the complete Connection, which the header
// only declares.
HttpClient::~HttpClient() = default;

// Sends one request over the kept connection and waits for the whole response. An HTTP error
// status is a normal result; only transport failures and timeouts throw.
HttpResult HttpClient::Request(http::verb method, const std::string& target, const std::string& body,
                               const Headers& headers) {
  for (int attempt = 0;; ++attempt) {
    if (!_conn->Plain && !_conn->Secure) _conn->Open(_port, _tls, Timeout);
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    // Setting a field replaces one of the same name, so a caller can override Host, and the last
    // of two equal names wins.
    for (const auto& [name, value] : headers) req.set(name, value);
    req.body() = body;
    // This adds the Content-Length. An empty POST or PUT announces a length of 0, while a GET
    // without a body carries no length at all.
    if (!body.empty() || method == http::verb::post || method == http::verb::put) req.prepare_payload();
    http::response<http::string_body> res;
    beast::error_code err;
    bool done = false;
    // Taken afresh for each attempt and after any Open, so a call that reconnects can last longer
    // than one Timeout.
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    // The read starts inside the write's handler, so `done` turns true once for the whole
    // exchange: on a failed write, or when the read ends. The request and response are locals that
    // must live until then, which Await ensures.
    _conn->With([&](auto& stream) {
      http::async_write(stream, req, [&](beast::error_code ec, std::size_t) {
        if (ec) {
          done = true;
          err = ec;
          return;
        }
        http::async_read(stream, _conn->Buffer, res, [&](beast::error_code ec2, std::size_t) {
          done = true;
          err = ec2;
        });
      });
    });
    Await(_conn->Io, _conn->Lowest(), done, deadline);
    if (err) {
      // Both streams are dropped on any error, so the next attempt or the next call starts on a
      // new connection.
      _conn->Plain.reset();
      _conn->Secure.reset();
      // A keep-alive connection that the server has closed meanwhile: retry once on a new one.
      if (attempt == 0 && (err == http::error::end_of_stream || err == net::error::connection_reset ||
                           err == net::error::broken_pipe || err == net::error::eof))
        continue;
      throw beast::system_error(err);
    }
    HttpResult out{static_cast<int>(res.result_int()), res.body(), {}};
    // Setting field by field keeps just the last value of a header that the response repeats.
    for (const auto& field : res) out.Fields.set(field.name_string(), field.value());
    // The server will not take another request on this connection, so it is dropped now rather
    // than failing on the next call.
    if (!res.keep_alive()) {
      _conn->Plain.reset();
      _conn->Secure.reset();
    }
    return out;
  }
}

HttpResult HttpClient::Call(const std::string& name, const nlohmann::json& data, const std::string& token) {
  Headers headers = {{"Content-Type", "application/json"}};
  if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
  return Request(http::verb::post, "/functions/" + name, nlohmann::json{{"data", data}}.dump(), headers);
}

namespace {
Headers TokenHeader(const std::string& token) {
  return token.empty() ? Headers{} : Headers{{"Authorization", "Bearer " + token}};
}
// Database "a" and path "m/x" give "/m/x.json?ns=orvane-a". The path goes in as it is, without
// escaping.
std::string DbTarget(const std::string& db, const std::string& path) {
  return "/" + path + ".json?ns=orvane-" + db;
}
}  // namespace

HttpResult HttpClient::Get(const std::string& db, const std::string& path, const std::string& token) {
  return Request(http::verb::get, DbTarget(db, path), "", TokenHeader(token));
}

// The value is sent as JSON text, so a string travels with its quotes and a null as the word null.
HttpResult HttpClient::Put(const std::string& db, const std::string& path, const nlohmann::json& value,
                           const std::string& token) {
  return Request(http::verb::put, DbTarget(db, path), value.dump(), TokenHeader(token));
}

HttpResult HttpClient::Delete(const std::string& db, const std::string& path, const std::string& token) {
  return Request(http::verb::delete_, DbTarget(db, path), "", TokenHeader(token));
}

// Uses a connection of its own, always without TLS, and leaves the kept one alone. One deadline
// covers the write and all reads, and a server that does not close in time makes Await throw.
std::string HttpClient::Raw(const std::string& bytes) {
  Connection conn;
  conn.Open(_port, false, Timeout);
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  bool done = false;
  beast::error_code err;
  net::async_write(*conn.Plain, net::buffer(bytes), [&](beast::error_code ec, std::size_t) { done = true; err = ec; });
  Await(conn.Io, *conn.Plain, done, deadline);
  std::string received;
  char chunk[4096];
  for (;;) {
    done = false;
    std::size_t n = 0;
    conn.Plain->async_read_some(net::buffer(chunk), [&](beast::error_code ec, std::size_t got) {
      done = true;
      err = ec;
      n = got;
    });
    Await(conn.Io, *conn.Plain, done, deadline);
    // Appended before the error check, with `n` at 0 when nothing came. Any read error, not just a
    // clean end of stream, finishes the call with what was received so far.
    received.append(chunk, n);
    if (err) break;
  }
  return received;
}

EventStreamClient::EventStreamClient(std::uint16_t port, const std::string& db, const std::string& path,
                                     const std::string& token)
    : _stream(_io) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool done = false;
  beast::error_code err;
  _stream.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](beast::error_code ec) {
    done = true;
    err = ec;
  });
  Await(_io, _stream, done, deadline);
  if (err) throw beast::system_error(err);
  std::string request = "GET /" + path + ".json?ns=orvane-" + db + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  request += "\r\n";
  done = false;
  // The buffer only points into `request`, so the string has to outlive the write. Await returns
  // or throws only after the handler has run.
  net::async_write(_stream, net::buffer(request), [&](beast::error_code ec, std::size_t) {
    done = true;
    err = ec;
  });
  Await(_io, _stream, done, deadline);
  if (err) throw beast::system_error(err);
  // The status line and header; a refusal carries a JSON body with a Content-Length.
  std::size_t end;
  // A read may bring event bytes along with the header. They stay in _pending, where Next finds
  // them first.
  while ((end = _pending.find("\r\n\r\n")) == std::string::npos)
    if (!ReadMore(deadline)) throw std::runtime_error("the server closed before answering");
  const std::string header = _pending.substr(0, end);
  _pending.erase(0, end + 4);
  // In "HTTP/1.1 200 OK" the status code is the three characters from index 9.
  _status = std::stoi(header.substr(9, 3));
  if (_status != 200) {
    // The name is matched with exactly this spelling, and 16 is the length of the text searched
    // for. Without the header the length is 0 and the body stays empty.
    const auto lengthAt = header.find("Content-Length: ");
    const std::size_t length = lengthAt == std::string::npos ? 0 : std::stoul(header.substr(lengthAt + 16));
    while (_pending.size() < length && ReadMore(deadline)) {
    }
    _body = _pending.substr(0, length);
  }
}

EventStreamClient::~EventStreamClient() {
  beast::error_code ec;
  _stream.socket().close(ec);
}

// Returns true only when a read succeeded. False means a timeout or an end of the stream, and
// _closed tells the two apart.
bool EventStreamClient::ReadMore(std::chrono::steady_clock::time_point deadline) {
  if (_closed) return false;
  char chunk[8192];
  bool done = false;
  beast::error_code err;
  std::size_t n = 0;
  _stream.async_read_some(net::buffer(chunk), [&](beast::error_code ec, std::size_t got) {
    done = true;
    err = ec;
    n = got;
  });
  // The same wait as in Await, but a timeout is an ordinary answer here and must not throw.
  _io.restart();
  while (!done && _io.run_one_until(deadline)) {
  }
  if (!done) {
    _stream.cancel();
    _io.restart();
    _io.run();
    // The read may have completed just as it was cancelled, so its bytes are kept for the next
    // call. Any other error falls through and marks the stream closed.
    if (!err || err == net::error::operation_aborted) {
      _pending.append(chunk, n);
      return false;  // timed out; the stream stays usable
    }
  }
  _pending.append(chunk, n);
  if (err) _closed = true;
  return !err;
}

// A complete event already in _pending is returned without touching the socket, even with a zero
// timeout. A partial event stays there for a later call.
std::optional<SseEvent> EventStreamClient::Next(std::chrono::milliseconds timeout, bool keepAlives) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::size_t end;
    while ((end = _pending.find("\n\n")) == std::string::npos) {
      if (!ReadMore(deadline)) return std::nullopt;
    }
    const std::string block = _pending.substr(0, end);
    _pending.erase(0, end + 2);
    SseEvent event;
    std::size_t start = 0;
    // For "event: put\ndata: {}" the lines start at 0 and 11. The last one stops at the size, 19,
    // which moves `start` to 20 and ends the loop.
    while (start <= block.size()) {
      std::size_t stop = block.find('\n', start);
      if (stop == std::string::npos) stop = block.size();
      const std::string line = block.substr(start, stop - start);
      if (line.rfind("event: ", 0) == 0) event.Name = line.substr(7);
      if (line.rfind("data: ", 0) == 0) event.Data = nlohmann::json::parse(line.substr(6));
      start = stop + 1;
    }
    // Skipped blocks do not extend the wait, because the deadline was fixed on entry.
    if (event.Name.empty()) continue;  // a comment
    if (event.Name == "keep-alive" && !keepAlives) continue;
    return event;
  }
}

// Whatever arrives meanwhile is added to _pending, so Next can still return those events
// afterwards.
bool EventStreamClient::WaitClosed(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (ReadMore(deadline)) {
  }
  return _closed;
}

}  // namespace srvtest
