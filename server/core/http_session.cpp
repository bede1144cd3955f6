// Connections: accepting, HTTP sessions (plain or TLS) and event streams of database listeners.
//
// Sections: session registry - event stream - HTTP session (shared part, plain, TLS) - acceptor.
// Every socket lives on its own strand; requests that need a function or the store are handled on the
// worker pool and their answers written back on the strand, so no IO thread waits for either.
#include "server/core/context.hpp"
#include "server/core/database.hpp"
#include "server/core/log.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <deque>

namespace srv {

using tcp = net::ip::tcp;

// ---- Session registry --------------------------------------------------------------------------

std::size_t Context::AddSession(std::weak_ptr<SessionBase> session) {
  std::lock_guard lock(_sessionsMutex);
  const std::size_t id = _nextSession++;
  _sessions.emplace(id, std::move(session));
  return id;
}

void Context::RemoveSession(std::size_t id) {
  std::lock_guard lock(_sessionsMutex);
  _sessions.erase(id);
  if (_sessions.empty()) _sessionsGone.notify_all();
}

std::size_t Context::SessionCount() {
  std::lock_guard lock(_sessionsMutex);
  return _sessions.size();
}

void Context::ShutdownSessions() {
  std::vector<std::shared_ptr<SessionBase>> live;
  {
    std::lock_guard lock(_sessionsMutex);
    for (auto& [id, weak] : _sessions)
      if (auto s = weak.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live) s->Shutdown();
}

bool Context::WaitForNoSessions(std::chrono::milliseconds timeout) {
  std::unique_lock lock(_sessionsMutex);
  return _sessionsGone.wait_for(lock, timeout, [this] { return _sessions.empty(); });
}

std::optional<std::string> FramingProblem(const Request& header) {
  auto coding = header.find(http::field::transfer_encoding);
  if (coding == header.end()) return std::nullopt;
  // Only a chunked body is understood.
  if (!beast::iequals(coding->value(), "chunked") || header.count(http::field::transfer_encoding) > 1)
    return "unsupported Transfer-Encoding";
  if (header.count(http::field::content_length) > 0) return "both Transfer-Encoding and Content-Length";
  return std::nullopt;
}

namespace {

tcp::socket& Socket(beast::tcp_stream& s) { return s.socket(); }
tcp::socket& Socket(beast::ssl_stream<beast::tcp_stream>& s) { return beast::get_lowest_layer(s).socket(); }

void CloseSocket(tcp::socket& socket) {
  beast::error_code ec;
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}

const auto kStreamHeader = std::make_shared<const std::string>(
    "HTTP/1.1 200 OK\r\nServer: orvane-server\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
    "Cache-Control: no-cache\r\nX-Accel-Buffering: no\r\nConnection: close\r\n\r\n");
const auto kKeepAlive = std::make_shared<const std::string>("event: keep-alive\ndata: null\n\n");
const auto kCancel = std::make_shared<const std::string>("event: cancel\ndata: \"permission denied\"\n\n");
const auto kTooLarge = std::make_shared<const std::string>(
    "event: cancel\ndata: \"the value is larger than a listener may be sent\"\n\n");
const auto kAuthRevoked = std::make_shared<const std::string>("event: auth_revoked\ndata: \"id token has expired\"\n\n");

// ---- Event stream ------------------------------------------------------------------------------

// One listener: holds the connection after the response header and sends every value of the node.
// Values arrive from the database's delivery (any thread) into a bounded queue; the strand writes them.
template <class Stream>
class EventStream final : public Watcher, public SessionBase, public std::enable_shared_from_this<EventStream<Stream>> {
 public:
  EventStream(Stream&& stream, Context& ctx, ListenTarget target)
      : _stream(std::move(stream)), _executor(_stream.get_executor()), _ctx(ctx), _target(std::move(target)),
        _tick(_executor), _deadline(_executor) {}

  ~EventStream() override {
    if (_sessionId) _ctx.RemoveSession(_sessionId);
  }

  // Runs on the strand: sends the header, watches the socket and starts listening to the node.
  void Start() {
    _sessionId = _ctx.AddSession(this->weak_from_this());
    if (!_ctx.Shards.empty()) Shard = _ctx.Shards[_sessionId % _ctx.Shards.size()].get();
    beast::get_lowest_layer(_stream).expires_never();
    Enqueue(kStreamHeader, false);
    ReadIdle();
    ArmTick();
    auto self = this->shared_from_this();
    net::post(_ctx.Pool, [self] { self->Register(); });
  }

  void Deliver(const Event& event) override {
    if (event.Readers) {
      const bool allowed = std::find(event.Readers->begin(), event.Readers->end(), _target.Uid) != event.Readers->end();
      if (!allowed && !(event.Value.is_null() && _wasAllowed)) {
        Enqueue(kCancel, true);
        return;
      }
      if (allowed) _wasAllowed = true;
    }
    const auto& text = event.Sse();
    if (text->size() > _ctx.Options.MaxListenerQueueBytes) {
      // More than this listener may ever have queued: it could never be sent, so the stream ends.
      Log().warn("a value is too large for a listener db={} path=/{} bytes={}", _target.Db->Name(),
                 JoinPath(_target.NodePath), text->size());
      Enqueue(kTooLarge, true);
      return;
    }
    Enqueue(text, false);
  }

  void Shutdown() override {
    auto self = this->shared_from_this();
    net::post(_executor, [self] { self->Close(); });
  }

  const net::any_io_executor& Executor() const { return _executor; }

  void Overflowed() override {
    bool startWrite = false;
    {
      std::lock_guard lock(_mutex);
      if (_closed || _overflow) return;
      _overflow = true;
      _queue.clear();
      _queuedBytes = 0;
      startWrite = !_writing;
      _writing = true;
    }
    if (startWrite) net::post(_executor, [self = this->shared_from_this()] { self->DoWrite(); });
  }

 private:
  void Register() {
    auto self = this->shared_from_this();
    const std::size_t id = _target.Db->AddWatcher(_target.NodePath, self);
    bool closed;
    {
      std::lock_guard lock(_mutex);
      _watchId = id;
      closed = _closed;
    }
    if (closed) _target.Db->RemoveWatcher(id);
  }

  // Queues a text; `last` sends it and then closes the stream. A queue past its bounds closes at once.
  void Enqueue(const std::shared_ptr<const std::string>& text, bool last) {
    bool startWrite = false, overflow = false;
    {
      std::lock_guard lock(_mutex);
      if (_closed || _finishing) return;
      _queue.push_back(text);
      _queuedBytes += text->size();
      _lastQueued = std::chrono::steady_clock::now();
      if (last) _finishing = true;
      if (_queue.size() > _ctx.Options.MaxListenerQueueEvents || _queuedBytes > _ctx.Options.MaxListenerQueueBytes) {
        overflow = _overflow = true;
        _queue.clear();
        _queuedBytes = 0;
      }
      if (!_writing || overflow) {
        _writing = true;
        startWrite = true;
      }
    }
    if (overflow) Log().warn("closed a slow listener db={} path=/{} uid={}", _target.Db->Name(), JoinPath(_target.NodePath), _target.Uid);
    if (startWrite) {
      auto self = this->shared_from_this();
      net::post(_executor, [self] { self->DoWrite(); });
    }
  }

  void DoWrite() {
    bool finish = false;
    {
      std::lock_guard lock(_mutex);
      if (_closed) return;
      if (_overflow) {
        finish = true;
      } else if (_queue.empty()) {
        _writing = false;
        finish = _finishing;
      } else {
        if (!_inflight.empty()) return;  // a write is under way; it continues with the queue
        _inflight.assign(_queue.begin(), _queue.end());
        _queue.clear();
        _queuedBytes = 0;
      }
    }
    if (finish) return Close();
    if (_inflight.empty()) return;
    _buffers.clear();
    for (const auto& text : _inflight) _buffers.emplace_back(text->data(), text->size());
    _deadline.expires_after(_ctx.Options.WriteTimeout);
    std::weak_ptr<EventStream> weak = this->shared_from_this();
    _deadline.async_wait([weak](beast::error_code ec) {
      if (auto self = weak.lock(); self && !ec) self->Close();
    });
    net::async_write(_stream, _buffers, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      self->_deadline.cancel();
      self->_inflight.clear();
      if (ec) return self->Close();
      self->DoWrite();
    });
  }

  void ReadIdle() {
    _stream.async_read_some(net::buffer(_readBuffer), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Close();
      self->ReadIdle();  // a listener has nothing to say; what it sends is dropped
    });
  }

  // The longest silence before a keep-alive goes out: a little under the interval, so that timer and
  // network delays do not make the gap between two events longer than the interval.
  std::chrono::steady_clock::duration KeepAliveDue() const {
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(_ctx.Options.KeepAliveInterval);
    return interval - std::min<std::chrono::steady_clock::duration>(interval / 10, std::chrono::seconds(1));
  }

  // Wakes when the stream has been silent for KeepAliveDue() since the last queued event, or when
  // the token expires, whichever comes first.
  void ArmTick() {
    std::chrono::steady_clock::time_point last;
    {
      std::lock_guard lock(_mutex);
      last = _lastQueued;
    }
    const auto now = std::chrono::steady_clock::now();
    auto wait = std::max<std::chrono::steady_clock::duration>(last + KeepAliveDue() - now, std::chrono::steady_clock::duration::zero());
    const auto left = std::chrono::duration_cast<std::chrono::steady_clock::duration>(_target.TokenExpiry - _ctx.Now());
    if (left < wait) wait = std::max(left, std::chrono::steady_clock::duration::zero());
    _tick.expires_after(wait);
    _tick.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (!ec) self->OnTick();
    });
  }

  void OnTick() {
    std::chrono::steady_clock::time_point last;
    {
      std::lock_guard lock(_mutex);
      if (_closed) return;
      last = _lastQueued;
    }
    if (_ctx.Now() >= _target.TokenExpiry) return Enqueue(kAuthRevoked, true);
    if (std::chrono::steady_clock::now() >= last + KeepAliveDue()) Enqueue(kKeepAlive, false);
    ArmTick();
  }

  void Close() {
    std::size_t id;
    {
      std::lock_guard lock(_mutex);
      if (_closed) return;
      _closed = true;
      _queue.clear();
      id = _watchId;
    }
    _tick.cancel();
    _deadline.cancel();
    CloseSocket(Socket(_stream));
    if (id) {
      DatabaseImpl* db = _target.Db;
      net::post(_ctx.Pool, [db, id, self = this->shared_from_this()] { db->RemoveWatcher(id); });
    }
  }

  Stream _stream;
  const net::any_io_executor _executor;  // the connection's strand
  Context& _ctx;
  const ListenTarget _target;
  net::steady_timer _tick;      // keep-alive and token expiry
  net::steady_timer _deadline;  // of the write under way
  std::array<char, 64> _readBuffer{};
  std::size_t _sessionId = 0;
  bool _wasAllowed = false;     // touched only by Deliver, which the database serializes
  std::vector<std::shared_ptr<const std::string>> _inflight;  // strand only
  std::vector<net::const_buffer> _buffers;                    // strand only

  std::mutex _mutex;  // guards what follows
  std::deque<std::shared_ptr<const std::string>> _queue;
  std::size_t _queuedBytes = 0;
  std::chrono::steady_clock::time_point _lastQueued = std::chrono::steady_clock::now();  // of the last event
  std::size_t _watchId = 0;
  bool _writing = false;
  bool _finishing = false;
  bool _overflow = false;
  bool _closed = false;
};

// ---- HTTP session ------------------------------------------------------------------------------

// After a burst of large requests the allocator keeps the freed memory for reuse; once the queue has
// emptied, hand what it holds beyond its needs back to the system.
void GiveBackAfterBurst(Context& ctx) {
  constexpr std::size_t kBurst = 16 << 20;
  if (ctx.QueuedRequests.load() != 0 || ctx.QueuedBytesPeak.load() < kBurst) return;
  if (ctx.QueuedBytesPeak.exchange(0) < kBurst) return;
  malloc_trim(0);
}

// Reads requests one at a time, hands each to the worker pool and writes its answer.
template <class Derived>
class HttpSession : public SessionBase {
 public:
  explicit HttpSession(Context& ctx) : _ctx(ctx) {}
  ~HttpSession() override {
    if (_sessionId) _ctx.RemoveSession(_sessionId);
  }

  void Shutdown() override {
    auto self = Self().shared_from_this();
    net::post(_executor, [self] { self->Close(); });
  }

 protected:
  Derived& Self() { return static_cast<Derived&>(*this); }

  void Register() {
    _sessionId = _ctx.AddSession(Self().weak_from_this());
    beast::error_code ec;
    const auto remote = Socket(Self().Stream()).remote_endpoint(ec);
    if (!ec) _peer = remote.address().to_string();
  }

  void DoRead() {
    if (_ctx.Stopping) return Close();
    _parser.emplace();
    _parser->header_limit(static_cast<std::uint32_t>(_ctx.Options.MaxHeaderBytes));
    _parser->body_limit(_ctx.Options.MaxBodyBytes);
    beast::get_lowest_layer(Self().Stream()).expires_after(_ctx.Options.RequestTimeout);
    http::async_read_header(Self().Stream(), _buffer, *_parser,
                            [self = Self().shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  // A client that asks before sending its body ("Expect: 100-continue") is told to go on.
  void OnHeader(beast::error_code ec) {
    if (ec) return OnRead(ec);
    const auto& req = _parser->get();
    // A body whose end is unknown must not have its bytes read as a next request: 400 and close.
    if (auto problem = FramingProblem(req)) {
      Request dummy;
      dummy.version(11);
      return Reply(DatabaseError(dummy, http::status::bad_request, "malformed HTTP request: " + *problem), true);
    }
    auto expect = req.find(http::field::expect);
    if (expect != req.end() && beast::iequals(expect->value(), "100-continue") && !_parser->is_done()) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      return net::async_write(Self().Stream(), net::buffer(kContinue),
                              [self = Self().shared_from_this()](beast::error_code e, std::size_t) {
                                if (e) return self->Close();
                                self->ReadBody();
                              });
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(Self().Stream(), _buffer, *_parser,
                     [self = Self().shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted)
      return Close();
    Request dummy;
    dummy.version(11);
    if (ec == http::error::body_limit)
      return Reply(DatabaseError(dummy, http::status::payload_too_large,
                                 "the request body is larger than " + std::to_string(_ctx.Options.MaxBodyBytes) + " bytes"),
                   true);
    if (ec == http::error::header_limit)
      return Reply(DatabaseError(dummy, http::status::request_header_fields_too_large, "the request header is too large"), true);
    if (ec && ec.category() == http::make_error_code(http::error::bad_target).category())
      return Reply(DatabaseError(dummy, http::status::bad_request, "malformed HTTP request"), true);
    if (ec) return Close();

    Request req = _parser->release();
    // What needs no worker is answered here, without the round trip; the rest goes with its checked token.
    Screened screened = ScreenRequest(_ctx, req, _peer);
    if (screened.Answer) return OnHandled(std::move(*screened.Answer));
    // The queue is bounded in requests and in bytes; one request alone always gets in.
    const std::size_t bytes = req.body().size() + req.target().size();
    const std::size_t queuedBytes = _ctx.QueuedBytes.load();
    if (_ctx.QueuedRequests.load() >= _ctx.Options.MaxQueuedRequests ||
        (queuedBytes > 0 && queuedBytes + bytes > _ctx.Options.MaxQueuedRequestBytes))
      return Reply(DatabaseError(req, http::status::service_unavailable, "the server is busy, try again"), false);
    ++_ctx.QueuedRequests;
    const std::size_t nowQueued = _ctx.QueuedBytes.fetch_add(bytes) + bytes;
    for (std::size_t peak = _ctx.QueuedBytesPeak.load(); nowQueued > peak;)
      if (_ctx.QueuedBytesPeak.compare_exchange_weak(peak, nowQueued)) break;
    net::post(_ctx.Pool, [self = Self().shared_from_this(), req = std::move(req), bytes,
                          caller = std::move(screened.Caller)]() mutable {
      --self->_ctx.QueuedRequests;
      self->_ctx.QueuedBytes -= bytes;
      Outcome out;
      // The request's writes do not hold this worker while they commit; the answer waits for them.
      CommitsOwed owed;
      try {
        out = HandleRequest(self->_ctx, req, self->_peer, caller ? &*caller : nullptr);
      } catch (const std::exception& e) {
        Log().error("request failed error={}", e.what());
        out.Reply = DatabaseError(req, http::status::internal_server_error, "internal error");
      }
      owed.Close();
      std::optional<Response> notStored;
      if (!owed.Empty()) notStored = NotStoredAnswer(req);
      req = {};
      GiveBackAfterBurst(self->_ctx);
      owed.WhenCommitted([self = std::move(self), out = std::move(out), notStored = std::move(notStored)](bool stored) mutable {
        if (!stored && notStored) {
          Log().error("a request's change could not be stored; it is answered with an error");
          out = Outcome{std::move(*notStored), std::nullopt};
        }
        auto executor = self->_executor;
        net::post(executor, [self = std::move(self), out = std::move(out)]() mutable { self->OnHandled(std::move(out)); });
      });
    });
  }

  void OnHandled(Outcome out) {
    if (out.Listen) {
      if (_ctx.Stopping) return Close();
      _handedOver = true;  // the stream now belongs to the event stream
      return Self().StartEventStream(std::move(*out.Listen));
    }
    const bool close = !out.Reply->keep_alive();
    Reply(std::move(*out.Reply), close);
  }

  void Reply(Response res, bool close) {
    if (close || _ctx.Stopping) {
      close = true;
      res.keep_alive(false);
    }
    auto message = std::make_shared<Response>(std::move(res));
    beast::get_lowest_layer(Self().Stream()).expires_after(_ctx.Options.WriteTimeout);
    http::async_write(Self().Stream(), *message,
                      [self = Self().shared_from_this(), message, close](beast::error_code ec, std::size_t) {
                        if (ec) return self->Close();
                        if (close) return self->LingerClose();
                        self->DoRead();
                      });
  }

  void Close() {
    if (!_handedOver) CloseSocket(Socket(Self().Stream()));
  }

  // Ends sending, then reads and drops what the client still sends for a moment before closing, so
  // that the answer is not lost to a reset caused by unread request bytes (e.g. a refused large body).
  void LingerClose() {
    beast::error_code ec;
    Socket(Self().Stream()).shutdown(tcp::socket::shutdown_send, ec);
    beast::get_lowest_layer(Self().Stream()).expires_after(std::chrono::seconds(2));
    Drain(0);
  }

  void Drain(std::size_t drained) {
    if (drained > (4u << 20)) return Close();
    beast::get_lowest_layer(Self().Stream()).async_read_some(
        net::buffer(_discard), [self = Self().shared_from_this(), drained](beast::error_code ec, std::size_t n) {
          if (ec) return self->Close();
          self->Drain(drained + n);
        });
  }

  Context& _ctx;
  beast::flat_buffer _buffer;
  std::optional<http::request_parser<http::string_body>> _parser;
  std::array<char, 4096> _discard{};
  std::size_t _sessionId = 0;
  std::string _peer;               // the client's address
  net::any_io_executor _executor;  // the connection's strand (kept: the stream may be handed over)
  bool _handedOver = false;        // strand only
};

class PlainSession final : public HttpSession<PlainSession>, public std::enable_shared_from_this<PlainSession> {
 public:
  PlainSession(tcp::socket&& socket, Context& ctx) : HttpSession(ctx), _stream(std::move(socket)) {
    _executor = _stream.get_executor();
  }
  beast::tcp_stream& Stream() { return _stream; }

  void Run() {
    net::dispatch(_stream.get_executor(), [self = shared_from_this()] {
      self->Register();
      self->DoRead();
    });
  }

  // The stream moves to the IO context of event streams.
  void StartEventStream(ListenTarget target) {
    beast::error_code ec;
    tcp::socket socket = _stream.release_socket();
    const auto protocol = socket.local_endpoint(ec).protocol();
    const auto handle = ec ? -1 : socket.release(ec);
    if (ec) return CloseSocket(socket);
    tcp::socket moved(net::make_strand(_ctx.StreamIo));
    moved.assign(protocol, handle, ec);
    if (ec) return;
    auto stream = std::make_shared<EventStream<beast::tcp_stream>>(beast::tcp_stream(std::move(moved)), _ctx, std::move(target));
    net::dispatch(stream->Executor(), [stream] { stream->Start(); });
  }

 private:
  friend class HttpSession<PlainSession>;
  beast::tcp_stream _stream;
};

class TlsSession final : public HttpSession<TlsSession>, public std::enable_shared_from_this<TlsSession> {
 public:
  TlsSession(tcp::socket&& socket, Context& ctx) : HttpSession(ctx), _stream(std::move(socket), *ctx.Tls) {
    _executor = _stream.get_executor();
  }
  beast::ssl_stream<beast::tcp_stream>& Stream() { return _stream; }

  void Run() {
    net::dispatch(_stream.get_executor(), [self = shared_from_this()] {
      self->Register();
      beast::get_lowest_layer(self->_stream).expires_after(self->_ctx.Options.RequestTimeout);
      self->_stream.async_handshake(net::ssl::stream_base::server, [self](beast::error_code ec) {
        if (ec) return self->Close();
        self->DoRead();
      });
    });
  }

  void StartEventStream(ListenTarget target) {
    std::make_shared<EventStream<beast::ssl_stream<beast::tcp_stream>>>(std::move(_stream), _ctx, std::move(target))->Start();
  }

 private:
  friend class HttpSession<TlsSession>;
  beast::ssl_stream<beast::tcp_stream> _stream;
};

// ---- Acceptor ----------------------------------------------------------------------------------

class Acceptor : public std::enable_shared_from_this<Acceptor> {
 public:
  Acceptor(Context& ctx, tcp::acceptor& acceptor) : _ctx(ctx), _acceptor(acceptor), _retry(acceptor.get_executor()) {}

  void DoAccept() {
    _acceptor.async_accept(net::make_strand(_ctx.Io), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      self->OnAccept(ec, std::move(socket));
    });
  }

 private:
  void OnAccept(beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !_acceptor.is_open() || _ctx.Stopping) return;
    if (ec) {
      // Out of descriptors or similar: wait a little instead of spinning.
      Log().warn("accept failed error={}", ec.message());
      _retry.expires_after(std::chrono::milliseconds(100));
      _retry.async_wait([self = shared_from_this()](beast::error_code e) {
        if (!e) self->DoAccept();
      });
      return;
    }
    if (_ctx.SessionCount() >= _ctx.Options.MaxConnections) {
      if (!_warnedFull) Log().warn("connection limit reached limit={}", _ctx.Options.MaxConnections);
      _warnedFull = true;
      CloseSocket(socket);
    } else {
      _warnedFull = false;
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      if (_ctx.Tls) std::make_shared<TlsSession>(std::move(socket), _ctx)->Run();
      else std::make_shared<PlainSession>(std::move(socket), _ctx)->Run();
    }
    DoAccept();
  }

  Context& _ctx;
  tcp::acceptor& _acceptor;
  net::steady_timer _retry;
  bool _warnedFull = false;
};

}  // namespace

namespace {

// Delivers on a strand, a slice of listeners at a time, so that other work of the IO threads (answers
// to writers, other streams) goes on between the slices of a large fan-out. Values wait in its own queue
// in change order; a queue that grows past its bound means its listeners cannot be served in time, and
// they are closed as slow listeners (they listen again and get the current value).
class StrandShard final : public DeliveryShard {
 public:
  StrandShard(net::io_context& io, std::size_t maxBacklog) : _strand(net::make_strand(io)), _maxBacklog(maxBacklog) {}

  void Deliver(std::shared_ptr<const Event> event, std::shared_ptr<const WatcherList> targets) override {
    std::deque<Work> dropped;
    bool start = false;
    {
      std::lock_guard lock(_mutex);
      _backlog.push_back({std::move(event), std::move(targets), 0, _nextSeq++});
      if (_backlog.size() > _maxBacklog) dropped.swap(_backlog);
      start = !_pumping && !_backlog.empty();
      if (start) _pumping = true;
    }
    if (!dropped.empty()) {
      Log().warn("listeners fell behind by {} values; closing them as slow listeners", dropped.size());
      const WatcherList* last = nullptr;
      for (const Work& work : dropped) {
        if (work.Targets.get() == last) continue;  // consecutive values of one node share their list
        last = work.Targets.get();
        for (const auto& watcher : *work.Targets)
          if (watcher->Shard == this) watcher->Overflowed();
      }
    }
    if (start) net::post(_strand, [this] { Pump(); });
  }

 private:
  struct Work {
    std::shared_ptr<const Event> Value;
    std::shared_ptr<const WatcherList> Targets;
    std::size_t Next;   // the first target not yet served
    std::uint64_t Seq;  // tells this value from a later one with the same targets
  };

  void Pump() {
    constexpr std::size_t kSlice = 1024;  // listeners served before other work gets its turn
    std::size_t served = 0;
    for (;;) {
      std::shared_ptr<const Event> event;
      std::shared_ptr<const WatcherList> targets;
      std::size_t from = 0;
      std::uint64_t seq = 0;
      {
        std::lock_guard lock(_mutex);
        if (_backlog.empty()) {
          _pumping = false;
          return;
        }
        Work& work = _backlog.front();
        event = work.Value;
        targets = work.Targets;
        from = work.Next;
        seq = work.Seq;
      }
      std::size_t i = from;
      for (; i < targets->size() && served < kSlice; ++i) {
        Watcher& watcher = *(*targets)[i];
        if (watcher.Shard != this || watcher.Closed.load(std::memory_order_acquire)) continue;
        ++served;
        try {
          watcher.Deliver(*event);
        } catch (const std::exception& e) {
          Log().error("listener failed error={}", e.what());
        }
      }
      {
        std::lock_guard lock(_mutex);
        if (_backlog.empty() || _backlog.front().Seq != seq) return Repost();  // dropped meanwhile
        if (i < targets->size()) {
          _backlog.front().Next = i;
          return Repost();
        }
        _backlog.pop_front();
      }
      if (served >= kSlice) {
        std::lock_guard lock(_mutex);
        return Repost();
      }
    }
  }

  // Continues later on the strand; called with the lock held while the pump still owns the queue.
  void Repost() {
    if (_backlog.empty()) {
      _pumping = false;
      return;
    }
    net::post(_strand, [this] { Pump(); });
  }

  net::strand<net::io_context::executor_type> _strand;
  const std::size_t _maxBacklog;
  std::mutex _mutex;
  std::deque<Work> _backlog;
  std::uint64_t _nextSeq = 0;
  bool _pumping = false;
};

}  // namespace

void AddDeliveryShards(Context& ctx, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    ctx.Shards.push_back(std::make_unique<StrandShard>(ctx.StreamIo, ctx.Options.MaxListenerQueueEvents));
}

void StartAccepting(Context& ctx, tcp::acceptor& acceptor) {
  auto a = std::make_shared<Acceptor>(ctx, acceptor);
  net::dispatch(acceptor.get_executor(), [a] { a->DoAccept(); });
}

}  // namespace srv
