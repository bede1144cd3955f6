// The HTTP(S) engine over Boost.Beast: connecting (resolve, connect, TLS handshake with host name
// checks), a small pool of idle keep-alive connections, one-shot requests and event streams.
//
// Every connection has its own strand; all work on one connection runs there. Timeouts are the
// tcp_stream's own: each step arms one before it starts.
#include "platform/net/detail/http.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <array>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/net/detail/sse.hpp"
#include "platform/net/errors.hpp"

namespace net::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Sends HTTP requests and holds event streams open on IO threads that all run one io_context. Send
// makes a RequestOp, Listen a StreamOp and After a TimerOp, and each stays alive through the
// shared_ptr in its pending handler. New connections come from Impl::Connect, where a Connector
// resolves, connects and handshakes; a RequestOp first tries the pool of idle connections and
// gives its connection back when the answer allows. PoolMutex guards the pool and the Stopped flag
// across threads. Shutdown stops the io_context and joins the threads before it closes the pooled
// connections.
std::string Origin::Text() const {
  const bool v6 = Host.find(':') != std::string::npos;
  return std::string(Tls ? "https://" : "http://") + (v6 ? "[" + Host + "]" : Host) + ":" + std::to_string(Port);
}

Origin Origin::Of(const ServerAddress& address) { return Origin{address.Tls(), address.Host, address.Port}; }

namespace {

constexpr std::uint64_t kMaxBodyBytes = 32u << 20;     // largest answer body
constexpr std::size_t kMaxRefusalBytes = 64u << 10;    // largest body kept from a refused listen
constexpr auto kMaxIdle = std::chrono::seconds(15);    // idle connections older than this are dropped
constexpr std::size_t kMaxIdlePerOrigin = 4;
constexpr const char* kUserAgent = "orvane-client/1";

using Strand = asio::strand<asio::io_context::executor_type>;

// One TCP connection, with TLS when its origin asks for it.
struct Connection {
  Connection(Strand strand, ssl::context& tls, Origin where) : Where(std::move(where)), Executor(strand) {
    // Exactly one of Secure and Plain is set here and stays set, which Lowest and Visit rely on.
    if (Where.Tls) {
      Secure.emplace(strand, tls);
    } else {
      Plain.emplace(strand);
    }
  }
  beast::tcp_stream& Lowest() { return Secure ? beast::get_lowest_layer(*Secure) : *Plain; }
  // The two streams have different types, so f must be generic; its body is compiled once for
  // each.
  template <class F>
  void Visit(F&& f) {
    if (Secure) {
      f(*Secure);
    } else {
      f(*Plain);
    }
  }
  // Errors go into ec and are ignored, so closing a socket the peer has already dropped does not
  // throw. An operation still pending on the socket completes with an error.
  void Close() {
    beast::error_code ec;
    Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
    Lowest().socket().close(ec);
  }

  Origin Where;
  Strand Executor;
  std::optional<beast::tcp_stream> Plain;
  std::optional<beast::ssl_stream<beast::tcp_stream>> Secure;
  beast::flat_buffer Buffer;
  std::chrono::steady_clock::time_point IdleSince;
};

std::string Describe(const char* stage, const Origin& where, const beast::error_code& ec) {
  if (ec == beast::error::timeout) return std::string(stage) + " " + where.Text() + " timed out";
  return std::string(stage) + " " + where.Text() + " failed: " + ec.message();
}

bool IsIpAddress(const std::string& host) {
  beast::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

using ConnectDone = std::function<void(std::string failure, std::unique_ptr<Connection>)>;

// Resolve, connect and (for https) the TLS handshake with the certificate checked for the host.
class Connector : public std::enable_shared_from_this<Connector> {
 public:
  Connector(Strand strand, ssl::context& tls, Origin where, std::chrono::milliseconds timeout, ConnectDone done)
      : _resolver(strand),
        _conn(std::make_unique<Connection>(strand, tls, std::move(where))),
        _timeout(timeout),
        _done(std::move(done)) {}

  void Start() {
    // The port is passed as a number, and numeric_service keeps the resolver from looking it up as
    // a service name.
    _resolver.async_resolve(_conn->Where.Host, std::to_string(_conn->Where.Port), tcp::resolver::numeric_service,
                            [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                              self->OnResolve(ec, std::move(results));
                            });
  }

 private:
  void OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
    if (ec) return Fail("resolving", ec);
    _conn->Lowest().expires_after(_timeout);
    // Tries the resolved addresses in turn; the one deadline set above covers all the attempts
    // together.
    _conn->Lowest().async_connect(results, [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
      self->OnConnect(ec);
    });
  }

  void OnConnect(beast::error_code ec) {
    if (ec) return Fail("connecting to", ec);
    // Small requests go out without waiting to be merged with later data. A failure here only
    // costs speed, so ec is not looked at.
    _conn->Lowest().socket().set_option(tcp::no_delay(true), ec);
    if (!_conn->Secure) return Succeed();
    const std::string& host = _conn->Where.Host;
    // Server name indication for host names; the certificate must name the host (or its address).
    if (!IsIpAddress(host)) SSL_set_tlsext_host_name(_conn->Secure->native_handle(), host.c_str());
    _conn->Secure->set_verify_mode(ssl::verify_peer);
    // verify_peer checks the certificate chain, and this callback checks the name. Without it a
    // valid certificate issued for another host would be accepted.
    _conn->Secure->set_verify_callback(ssl::host_name_verification(host));
    _conn->Lowest().expires_after(_timeout);
    _conn->Secure->async_handshake(ssl::stream_base::client,
                                   [self = shared_from_this()](beast::error_code ec) {
                                     if (ec) return self->Fail("the TLS handshake with", ec);
                                     self->Succeed();
                                   });
  }

  void Succeed() {
    // The deadline of the last step must not run on into the next owner's work; whoever takes the
    // connection arms its own.
    _conn->Lowest().expires_never();
    auto done = std::move(_done);
    done(std::string(), std::move(_conn));
  }

  void Fail(const char* stage, beast::error_code ec) {
    // Moved out first, so that what the callback holds is released when this call returns, not
    // when the last handler lets go of the Connector.
    auto done = std::move(_done);
    done(Describe(stage, _conn->Where, ec), nullptr);
  }

  tcp::resolver _resolver;
  std::unique_ptr<Connection> _conn;
  std::chrono::milliseconds _timeout;
  ConnectDone _done;
};

}  // namespace

struct HttpEngine::Impl {
  explicit Impl(const Settings& s)
      : ConnectTimeout(s.ConnectTimeout), IdleTimeout(s.StreamIdleTimeout), Tls(ssl::context::tls_client) {
    Tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                    ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    if (s.CaFile) Tls.load_verify_file(s.CaFile->string());  // throws: a named trust file must load
    Tls.set_verify_mode(ssl::verify_peer);
    for (int i = 0; i < s.IoThreads; ++i) {
      // Work is declared before Threads and so already exists; it keeps run() from returning while
      // there is nothing to do.
      Threads.emplace_back([this] { Io.run(); });
    }
    // Kept apart from Threads because a joined std::thread no longer reports its id. The list does
    // not change after construction, so IsIoThread reads it without a lock.
    for (const auto& t : Threads) ThreadIds.push_back(t.get_id());
  }

  // A connection to where: an idle one from the pool, or a new one.
  std::unique_ptr<Connection> TakeIdle(const Origin& where) {
    std::lock_guard lock(PoolMutex);
    auto it = Idle.find(where);
    if (it == Idle.end()) return nullptr;
    auto& list = it->second;
    const auto now = std::chrono::steady_clock::now();
    // Takes from the back, the connection used most recently and so the likeliest to be still
    // open. One idle for 3 seconds is returned; one idle for 15 or more is closed and the next is
    // tried.
    while (!list.empty()) {
      std::unique_ptr<Connection> c = std::move(list.back());
      list.pop_back();
      if (now - c->IdleSince < kMaxIdle) return c;
      c->Close();  // idle, so no operation is running on it
    }
    return nullptr;
  }

  void GiveIdle(std::unique_ptr<Connection> c) {
    c->IdleSince = std::chrono::steady_clock::now();
    std::lock_guard lock(PoolMutex);
    // Once Shutdown has set the flag, nothing may enter the pool; the connection is destroyed on
    // return instead.
    if (Stopped) return;
    auto& list = Idle[c->Where];
    // With four already waiting, the one at the front, which was given back first, makes room for
    // the new one.
    if (list.size() >= kMaxIdlePerOrigin) {
      list.front()->Close();
      list.erase(list.begin());
    }
    list.push_back(std::move(c));
  }

  void Connect(Strand strand, const Origin& where, ConnectDone done) {
    // The system's trust anchors take a while to load: only once the first https connection
    // is made, and before any handshake uses them.
    if (where.Tls) {
      std::call_once(TlsReady, [this] {
        beast::error_code ec;
        Tls.set_default_verify_paths(ec);
      });
    }
    // Nothing else holds the Connector: the handler of its current step keeps it alive until done
    // has been called.
    std::make_shared<Connector>(strand, Tls, where, ConnectTimeout, std::move(done))->Start();
  }

  std::chrono::milliseconds ConnectTimeout;
  std::chrono::milliseconds IdleTimeout;
  std::once_flag TlsReady;
  ssl::context Tls;  // before Io: the streams of pending handlers refer to it until Io is gone
  asio::io_context Io;
  std::mutex PoolMutex;
  // Declared after Io, so the pooled sockets are destroyed before the io_context they belong to.
  std::map<Origin, std::vector<std::unique_ptr<Connection>>> Idle;
  bool Stopped = false;
  asio::executor_work_guard<asio::io_context::executor_type> Work{Io.get_executor()};
  std::vector<std::thread> Threads;
  std::vector<std::thread::id> ThreadIds;
};

namespace {

http::verb VerbOf(const std::string& method) {
  const http::verb v = http::string_to_verb(method);
  // A method name Beast does not know is sent as GET.
  return v == http::verb::unknown ? http::verb::get : v;
}

template <class Body>
void FillHeaders(http::request<Body>& msg, const HttpRequest& r) {
  msg.method(VerbOf(r.Method));
  msg.target(r.Target);
  msg.version(11);
  // HostHeader changes only the name the server is told; the connection still goes to Where.
  msg.set(http::field::host, r.HostHeader.empty() ? r.Where.Host + ":" + std::to_string(r.Where.Port) : r.HostHeader);
  msg.set(http::field::user_agent, kUserAgent);
  if (!r.Accept.empty()) msg.set(http::field::accept, r.Accept);
  if (!r.ContentType.empty()) msg.set(http::field::content_type, r.ContentType);
  if (!r.Bearer.empty()) msg.set(http::field::authorization, "Bearer " + r.Bearer);
  if (!r.Locale.empty()) msg.set(http::field::accept_language, r.Locale);
}

// A failure of a connection that had been idle in the pool, before any answer came: the server
// closed it meanwhile, and the request is sent again on a fresh connection.
bool IsStaleConnection(const beast::error_code& ec) {
  // stream_truncated is a TLS peer closing without its closing message. A timeout is not in the
  // list, because the server may still be working on the request.
  return ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
         ec == asio::error::broken_pipe || ec == asio::ssl::error::stream_truncated;
}

// One request and its answer.
class RequestOp : public std::enable_shared_from_this<RequestOp> {
 public:
  RequestOp(HttpEngine::Impl& engine, HttpRequest request, HttpDone done)
      : _engine(engine), _request(std::move(request)), _done(std::move(done)) {
    FillHeaders(_msg, _request);
    if (!_request.Body.empty() || _msg.method() == http::verb::post || _msg.method() == http::verb::put) {
      _msg.body() = _request.Body;
    }
    _msg.keep_alive(true);
    // Sets Content-Length from the body, so it must come after the method and body are final. A
    // POST or PUT with an empty body gets a length of 0, a GET without a body gets none.
    _msg.prepare_payload();
  }

  void Start() {
    if (auto idle = _engine.TakeIdle(_request.Where)) {
      _reused = true;
      _conn = std::move(idle);
      // Start can run on any thread, but a pooled connection may be used only on its own strand.
      asio::post(_conn->Executor, [self = shared_from_this()] { self->Write(); });
      return;
    }
    Connect();
  }

 private:
  void Connect() {
    // A fresh connection is not retried, so a request is sent a second time at most once.
    _reused = false;
    _engine.Connect(asio::make_strand(_engine.Io), _request.Where,
                    [self = shared_from_this()](std::string failure, std::unique_ptr<Connection> conn) {
                      if (!conn) return self->Fail(std::move(failure));
                      self->_conn = std::move(conn);
                      self->Write();
                    });
  }

  void Write() {
    _conn->Buffer.clear();
    _conn->Lowest().expires_after(_request.Timeout);
    _conn->Visit([this](auto& stream) {
      http::async_write(stream, _msg, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->OnWrite(ec);
      });
    });
  }

  void OnWrite(beast::error_code ec) {
    if (ec) return Retry("sending to", ec);
    // A parser reads one message only, so each attempt gets a new one. Before this point it is
    // empty, which Retry takes as nothing received.
    _parser.emplace();
    _parser->body_limit(kMaxBodyBytes);
    // Reading the answer gets the full timeout again, whatever the sending used up.
    _conn->Lowest().expires_after(_request.Timeout);
    _conn->Visit([this](auto& stream) {
      http::async_read(stream, _conn->Buffer, *_parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->OnRead(ec);
      });
    });
  }

  void OnRead(beast::error_code ec) {
    if (ec) return Retry("reading the answer of", ec);
    auto res = _parser->release();
    HttpResponse out{static_cast<int>(res.result_int()), std::move(res.body())};
    _conn->Lowest().expires_never();
    // Reusable only if the server keeps the connection open and the body's end was marked by a
    // length or by chunks. With need_eof the end of the body is the close itself.
    if (res.keep_alive() && res.need_eof() == false) {
      // Given back before done runs, so a request that done sends to the same origin can already
      // use it.
      _engine.GiveIdle(std::move(_conn));
    } else {
      _conn->Close();
      _conn.reset();
    }
    auto done = std::move(_done);
    done(nullptr, std::move(out));
  }

  void Retry(const char* stage, beast::error_code ec) {
    const bool nothingReceived = !_parser || !_parser->got_some();
    // All three must hold. A pooled connection that ends before the first byte of an answer leads
    // to a new connection; the same error after part of the answer, or on a new connection, is
    // reported as a NetworkError.
    if (_reused && nothingReceived && IsStaleConnection(ec)) {
      _conn->Close();
      _conn.reset();
      _parser.reset();
      return Connect();
    }
    _conn->Close();
    Fail(Describe(stage, _request.Where, ec));
  }

  void Fail(std::string why) {
    auto done = std::move(_done);
    done(std::make_exception_ptr(NetworkError(std::move(why))), HttpResponse{});
  }

  HttpEngine::Impl& _engine;
  HttpRequest _request;
  HttpDone _done;
  http::request<http::string_body> _msg;
  std::optional<http::response_parser<http::string_body>> _parser;
  std::unique_ptr<Connection> _conn;
  bool _reused = false;
};

// One listening connection: the GET, the answer's header, then the body read piece by piece and
// cut into events.
class StreamOp : public EventStream, public std::enable_shared_from_this<StreamOp> {
 public:
  StreamOp(HttpEngine::Impl& engine, HttpRequest request, StreamHandlers handlers)
      : _engine(engine),
        _strand(asio::make_strand(engine.Io)),
        _request(std::move(request)),
        _handlers(std::move(handlers)) {
    // Must precede FillHeaders, which copies Accept into the message.
    _request.Accept = "text/event-stream";
    FillHeaders(_msg, _request);
    _msg.set(http::field::cache_control, "no-cache");
    // The connection serves this one stream and does not enter the pool.
    _msg.keep_alive(false);
  }

  void Start() {
    // _closed and _ended have no lock; every step runs on _strand, which is also handed to the
    // connection, so they are touched by one handler at a time.
    asio::post(_strand, [self = shared_from_this()] {
      if (self->_closed) return;
      self->_engine.Connect(self->_strand, self->_request.Where,
                            [self](std::string failure, std::unique_ptr<Connection> conn) {
                              // Close may have come while the connection was being made, when
                              // there was no socket to close yet; it is closed here and no handler
                              // hears of it.
                              if (self->_closed) {
                                if (conn) conn->Close();
                                return;
                              }
                              if (!conn) return self->Finish(std::move(failure));
                              self->_conn = std::move(conn);
                              self->Write();
                            });
    });
  }

  void Close() override {
    asio::post(_strand, [self = shared_from_this()] {
      if (self->_closed) return;
      // Set before the socket closes: the pending operation then fails, and its handler sees the
      // flag and returns without calling OnClosed.
      self->_closed = true;
      if (self->_conn) self->_conn->Close();
    });
  }

 private:
  void Write() {
    _conn->Lowest().expires_after(_request.Timeout);
    _conn->Visit([this](auto& stream) {
      http::async_write(stream, _msg, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (self->_closed) return;
        if (ec) return self->Finish(Describe("sending to", self->_request.Where, ec));
        self->ReadHeader();
      });
    });
  }

  void ReadHeader() {
    // The stream's body has no end. (Not boost::none: Beast 1.74 compares a Content-Length
    // against an empty limit as if the limit were below it.)
    _parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    _conn->Lowest().expires_after(_request.Timeout);
    _conn->Visit([this](auto& stream) {
      http::async_read_header(stream, _conn->Buffer, _parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (self->_closed) return;
        if (ec) return self->Finish(Describe("reading the answer of", self->_request.Where, ec));
        // The status decides how the body is used: with 200 it is cut into events, with any other
        // it is collected for OnRefused.
        self->_status = static_cast<int>(self->_parser.get().result_int());
        self->ReadBody();
      });
    });
  }

  void ReadBody() {
    if (_parser.is_done()) return BodyEnded();
    // The parser moves this pointer and shrinks the size as it writes, so both are set anew before
    // every read.
    _parser.get().body().data = _chunk.data();
    _parser.get().body().size = _chunk.size();
    // A listener hears at least a keep-alive now and then; silence this long means a dead link.
    _conn->Lowest().expires_after(_status == 200 ? _engine.IdleTimeout : _request.Timeout);
    _conn->Visit([this](auto& stream) {
      http::async_read_some(stream, _conn->Buffer, _parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->OnBody(ec);
      });
    });
  }

  void OnBody(beast::error_code ec) {
    if (_closed) return;
    // The parser reports a full chunk this way; it is no failure, and the next ReadBody offers the
    // space again.
    if (ec == http::error::need_buffer) ec = {};
    // Size now holds the space left over: if 16084 of the 16384 bytes remain, 300 arrived. They
    // are used before ec is examined, so data that came together with the end is not lost.
    const std::size_t got = _chunk.size() - _parser.get().body().size;
    if (got > 0) {
      if (_status == 200) {
        for (SseEvent& e : _sse.Feed(std::string_view(_chunk.data(), got))) {
          if (_handlers.OnEvent) _handlers.OnEvent(std::move(e.Name), std::move(e.Data));
          if (_closed) return;  // a handler closed the stream
        }
      } else if (_refusal.size() < kMaxRefusalBytes) {
        // Keeps only what fits: with 60000 bytes held and 10000 arriving, 5536 are added to reach
        // 65536. The rest is read and dropped.
        _refusal.append(_chunk.data(), std::min(got, kMaxRefusalBytes - _refusal.size()));
      }
    }
    if (ec == http::error::end_of_stream || ec == asio::error::eof) return BodyEnded();
    if (ec) {
      // The status is already known, so a refusal whose body breaks off is still reported as a
      // refusal, with the part received.
      if (_status != 200) return Refused();
      return Finish(Describe("listening to", _request.Where, ec));
    }
    ReadBody();
  }

  void BodyEnded() {
    if (_status != 200) return Refused();
    Finish("the server ended the stream");
  }

  void Refused() {
    // Shared with Finish, so the listener gets at most one of OnRefused and OnClosed.
    if (_ended) return;
    _ended = true;
    _conn->Close();
    if (_handlers.OnRefused) _handlers.OnRefused(_status, std::move(_refusal));
  }

  void Finish(std::string why) {
    if (_ended) return;
    _ended = true;
    // There is no connection yet when connecting itself failed.
    if (_conn) _conn->Close();
    if (_handlers.OnClosed) _handlers.OnClosed(std::move(why));
  }

  HttpEngine::Impl& _engine;
  Strand _strand;
  HttpRequest _request;
  StreamHandlers _handlers;
  http::request<http::empty_body> _msg;
  http::response_parser<http::buffer_body> _parser;
  std::unique_ptr<Connection> _conn;
  std::array<char, 16384> _chunk{};
  SseParser _sse;
  std::string _refusal;
  int _status = 0;
  bool _closed = false;  // strand only
  bool _ended = false;   // strand only
};

class TimerOp : public Timer, public std::enable_shared_from_this<TimerOp> {
 public:
  explicit TimerOp(asio::io_context& io) : _timer(asio::make_strand(io)) {}

  void Start(std::chrono::milliseconds delay, std::function<void()> fn) {
    _timer.expires_after(delay);
    _timer.async_wait([self = shared_from_this(), fn = std::move(fn)](beast::error_code ec) {
      // The timer may have expired, with this handler already queued, when Cancel comes; ec is
      // then clear and only the flag keeps fn from running.
      if (!ec && !self->_cancelled) fn();
    });
  }
  void Cancel() override {
    _cancelled = true;
    // The timer object may not be used from two threads at once, so it is cancelled on its own
    // strand. The flag above takes effect without waiting for that.
    asio::post(_timer.get_executor(), [self = shared_from_this()] { self->_timer.cancel(); });
  }

 private:
  asio::steady_timer _timer;
  std::atomic<bool> _cancelled{false};
};

}  // namespace

HttpEngine::HttpEngine(const Settings& settings) : _impl(std::make_unique<Impl>(settings)) {}

HttpEngine::~HttpEngine() { Shutdown(); }

void HttpEngine::Send(HttpRequest request, HttpDone done) {
  std::make_shared<RequestOp>(*_impl, std::move(request), std::move(done))->Start();
}

// The pending handler holds the stream too, so dropping the returned pointer does not end it;
// Close does.
std::shared_ptr<EventStream> HttpEngine::Listen(HttpRequest request, StreamHandlers handlers) {
  auto op = std::make_shared<StreamOp>(*_impl, std::move(request), std::move(handlers));
  op->Start();
  return op;
}

// The timer also holds itself until it fires, so fn runs even if the caller drops the pointer
// without calling Cancel.
std::shared_ptr<Timer> HttpEngine::After(std::chrono::milliseconds delay, std::function<void()> fn) {
  auto t = std::make_shared<TimerOp>(_impl->Io);
  t->Start(delay, std::move(fn));
  return t;
}

void HttpEngine::Shutdown() {
  if (!_impl) return;
  {
    std::lock_guard lock(_impl->PoolMutex);
    // The destructor calls this again after an explicit Shutdown, and the second call has nothing
    // to do.
    if (_impl->Stopped) return;
    _impl->Stopped = true;
  }
  _impl->Work.reset();
  // Handlers not yet run are abandoned, so requests still under way do not get their done call.
  _impl->Io.stop();
  for (auto& t : _impl->Threads) {
    // A thread cannot join itself, so Shutdown must not be called on an IO thread. After the joins
    // no operation runs, and the pool can be closed.
    if (t.joinable()) t.join();
  }
  std::lock_guard lock(_impl->PoolMutex);
  for (auto& [where, list] : _impl->Idle) {
    for (auto& c : list) c->Close();
  }
  _impl->Idle.clear();
}

bool HttpEngine::IsIoThread() const {
  const auto me = std::this_thread::get_id();
  for (const auto& id : _impl->ThreadIds) {
    if (id == me) return true;
  }
  return false;
}

}  // namespace net::detail
