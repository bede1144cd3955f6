// Side-by-side harness: the same measurements against orvane-server (HTTP, event streams) and
// redis-server (its own protocol, through the small RESP client below), five rounds each, medians.
// tools/bench-vs-redis starts both and runs it; by hand:
//   bench_server_vs_redis --serve DIR --port-file FILE          our server with the bench functions
//   bench_server_vs_redis --ours PORT --ours-pid PID --redis PORT --redis-pid PID [--rounds 5]
//
// What a "write" is on each side: ours, a callable function that writes one database node (stored
// before the answer, sent to the node's listeners); redis, SET (and, where someone listens, PUBLISH
// of the same value on a channel of the key's name, pipelined with it). A listener is an event
// stream on the node, or a subscriber of the channel. A pairing is our match making's second
// v1_matchMakingOnline call (which pairs two waiting players and stores the new match), or on redis
// the same records in one MULTI/EXEC: the queue entry, a 2 KB match snapshot, a 1 KB rules state,
// the liveness list and both players' entries with the match's path.
#include "server/core/log.hpp"
#include "server/core/server.hpp"
#include "server/core/services.hpp"
#include "server/game/install.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// g++ 12 reports Asio's coroutine frames (allocated and freed by its own operators) as a
// mismatched new and delete in some of the lambdas below; a false alarm.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using net::awaitable;
using net::use_awaitable;
using nlohmann::json;

// Puts the same loads on two servers and prints the medians side by side. The program either
// becomes the server process or reads the ports into the global setup and runs the measurements
// through a pool of four IO threads. Writers and listeners hide the protocol behind one interface:
// a writer puts its clock reading into the value, and a listener subtracts that from its own
// reading on arrival. Listeners must therefore be open before the writes meant for them, and
// leftover delays are taken out before each measured span.
std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void RaiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Scans the process's status file for the VmRSS line, whose figure is in kB. A pid with no such
// file, like the default 0, yields 0.
double RssKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
  return 0;
}

// ---- Our server (the --serve process) ------------------------------------------------------------

int Serve(const std::string& dir, const std::string& portFile) {
  RaiseFileLimit();
  // The signals are blocked before the server exists, so threads it starts inherit the mask. A
  // SIGTERM then stays pending until sigwait takes it, instead of ending the process.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // Without this, writing to a connection the peer has closed could end the process; now the write
  // returns an error.
  signal(SIGPIPE, SIG_IGN);
  srv::Log().set_level(spdlog::level::warn);
  srv::ServerOptions o;
  o.DataDir = dir;
  o.IoThreads = 4;
  o.Workers = 4;
  // A value that is not a number reads as 0 and is raised to 1.
  if (const char* workers = std::getenv("ORVANE_BENCH_WORKERS")) o.Workers = std::max(1, std::atoi(workers));
  o.MaxConnections = 19500;
  o.SignUpsPerAddressPerHour = 0;
  // Paired matches stay running while the pairing is measured among them.
  o.GameConfig = {{"JoinTimeoutSeconds", 3600}};
  // Declared ahead of the options and the server so that it is destroyed after them; the Install
  // hook holds a reference to it.
  std::shared_ptr<game::Service> service;
  o.Install = [&service](srv::Services& s) {
    service = game::Install(s);
    srv::Database* ranking = &s.Databases.Get("ranking");
    // Stores the "t" the client sent rather than a fresh stamp, so the measured delay starts
    // before the HTTP request, just as redis's starts before its SET.
    s.Functions.Register("bench_write", [ranking](const srv::CallContext&, const json& data) {
      ranking->Write(data.at("path").get<std::string>(), json{{"t", data.at("t")}});
      return json();
    });
  };
  srv::Server server(o);
  const auto port = server.Start();
  {
    // The enclosing block closes the stream, and so flushes it, before the rename.
    std::ofstream out(portFile + ".tmp");
    out << port << "\n";
  }
  // The rename swaps the finished file in at once, so a process waiting for this name does not
  // read a half-written port.
  std::rename((portFile + ".tmp").c_str(), portFile.c_str());
  int sig = 0;
  // Waiting here lets Stop run as ordinary code on the main thread rather than inside a signal
  // handler.
  sigwait(&stop, &sig);
  server.Stop();
  return 0;
}

// ---- Clients ------------------------------------------------------------------------------------

enum class Side { Ours, Redis };

struct Setup {
  tcp::endpoint Ours, Redis;
  int OursPid = 0, RedisPid = 0;
  int Rounds = 5;
  std::string Token;  // of a signed-up user, for our listeners and writers
};
// main fills in the ports, pids and rounds, and Run adds the token before starting other work.
// After that the pool's threads only read it, which is why it has no lock.
Setup g;

// A kept-alive HTTP/1.1 connection (one request at a time).
class HttpConn {
 public:
  explicit HttpConn(net::io_context& io) : _socket(io) {}
  awaitable<void> Connect() {
    co_await _socket.async_connect(g.Ours, use_awaitable);
    // Turns off Nagle's algorithm, so a small request is not held back waiting for an
    // acknowledgement and counted as server time.
    _socket.set_option(tcp::no_delay(true));
  }
  // Sends a POST and returns the answer's body; throws on a status other than 200.
  awaitable<std::string> Post(const std::string& target, const std::string& body, const std::string& token) {
    std::string req = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.empty()) req += "Authorization: Bearer " + token + "\r\n";
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    co_await net::async_write(_socket, net::buffer(req), use_awaitable);
    std::size_t end;
    while ((end = _buffer.find("\r\n\r\n")) == std::string::npos) co_await Fill();
    // The figure starts 16 characters on, just past "Content-Length: ", and stoul stops at the
    // carriage return after the digits.
    const auto at = _buffer.find("Content-Length: ");
    const std::size_t length = std::stoul(_buffer.substr(at + 16));
    while (_buffer.size() < end + 4 + length) co_await Fill();
    // Read while the status line is still at the front of the buffer.
    const bool ok = _buffer.rfind("HTTP/1.1 200", 0) == 0;
    std::string text = _buffer.substr(end + 4, length);
    // Removes exactly one answer, head, blank line and body, so the next Post starts at a status
    // line. This comes before the throw, so a refused request is consumed too.
    _buffer.erase(0, end + 4 + length);
    if (!ok) throw std::runtime_error("our server answered " + text);
    co_return text;
  }

 private:
  awaitable<void> Fill() {
    char chunk[16384];
    const std::size_t n = co_await _socket.async_read_some(net::buffer(chunk), use_awaitable);
    _buffer.append(chunk, n);
  }
  tcp::socket _socket;
  std::string _buffer;
};

// A minimal RESP client: commands as arrays of bulk strings, pipelined; replies read one by one.
class RespConn {
 public:
  // Type is the reply's first byte. Text holds the rest of that line, or the payload of a bulk
  // string; Items holds the elements of an array.
  struct Reply {
    char Type = 0;  // + - : $ *
    std::string Text;
    std::vector<Reply> Items;
  };
  explicit RespConn(net::io_context& io) : _socket(io) {}
  awaitable<void> Connect() {
    co_await _socket.async_connect(g.Redis, use_awaitable);
    _socket.set_option(tcp::no_delay(true));
  }
  // Appends to `out`, so several commands can share one send. {"SET", "w0", "x"} becomes *3, $3
  // SET, $2 w0, $1 x, each piece ended by CRLF. Lengths count bytes, so an argument may itself
  // contain line breaks.
  static void Encode(std::string& out, const std::vector<std::string>& args) {
    out += "*" + std::to_string(args.size()) + "\r\n";
    for (const auto& a : args) {
      out += "$" + std::to_string(a.size()) + "\r\n";
      out += a;
      out += "\r\n";
    }
  }
  // Holds a reference to the caller's string while the write is pending, so the string must live
  // until the co_await returns.
  awaitable<void> Send(const std::string& encoded) { co_await net::async_write(_socket, net::buffer(encoded), use_awaitable); }
  // Takes one reply off the stream and calls itself for each element of an array. An error reply
  // throws, also when it sits inside an array such as EXEC's, and RunAll carries that to its
  // caller.
  awaitable<Reply> Read() {
    Reply r;
    std::string line = co_await Line();
    r.Type = line.empty() ? '?' : line[0];
    r.Text = line.substr(1);
    if (r.Type == '$') {
      // A null bulk string has length -1 and no payload, so nothing more is read and Text stays
      // empty. Otherwise the payload is followed by a CRLF, hence the 2 extra bytes.
      const long n = std::stol(r.Text);
      r.Text.clear();
      if (n >= 0) {
        while (_buffer.size() < static_cast<std::size_t>(n) + 2) co_await Fill();
        r.Text = _buffer.substr(0, static_cast<std::size_t>(n));
        _buffer.erase(0, static_cast<std::size_t>(n) + 2);
      }
    } else if (r.Type == '*') {
      const long n = std::stol(r.Text);
      for (long i = 0; i < n; ++i) r.Items.push_back(co_await Read());
    } else if (r.Type == '-') {
      throw std::runtime_error("redis answered " + r.Text);
    }
    co_return r;
  }
  awaitable<Reply> Command(const std::vector<std::string>& args) {
    std::string out;
    Encode(out, args);
    co_await Send(out);
    co_return co_await Read();
  }
  tcp::socket& Socket() { return _socket; }

 private:
  // Returns the next line without its CRLF. Bytes read beyond it stay in the buffer for the
  // payload or for the next reply.
  awaitable<std::string> Line() {
    std::size_t end;
    while ((end = _buffer.find("\r\n")) == std::string::npos) co_await Fill();
    std::string line = _buffer.substr(0, end);
    _buffer.erase(0, end + 2);
    co_return line;
  }
  awaitable<void> Fill() {
    char chunk[16384];
    const std::size_t n = co_await _socket.async_read_some(net::buffer(chunk), use_awaitable);
    _buffer.append(chunk, n);
  }
  tcp::socket _socket;
  std::string _buffer;
};

// One writer connection of either side.
struct Writer {
  Side S;
  // The constructor sets exactly one of these two, and the other methods choose the protocol by
  // testing Http.
  std::unique_ptr<HttpConn> Http;
  std::unique_ptr<RespConn> Resp;
  Writer(Side s, net::io_context& io) : S(s) {
    if (s == Side::Ours) Http = std::make_unique<HttpConn>(io);
    else Resp = std::make_unique<RespConn>(io);
  }
  awaitable<void> Connect() {
    if (Http) co_await Http->Connect();
    else co_await Resp->Connect();
  }
  // Writes {"t": now} to `key`; `publish` also tells redis's subscribers (ours tells listeners anyway).
  awaitable<void> Write(const std::string& key, bool publish) {
    // Stamped before anything is sent, so a listener's delay includes the writer's own sending.
    const std::string value = "{\"t\":" + std::to_string(NowNs()) + "}";
    if (Http) {
      // Cuts the bare number out of the value: for {"t":123}, 9 characters long, it skips the 5 of
      // {"t": and takes 9 - 6 = 3, giving 123.
      co_await Http->Post("/functions/bench_write", "{\"data\":{\"path\":\"" + key + "\",\"t\":" + value.substr(5, value.size() - 6) + "}}",
                          g.Token);
      co_return;
    }
    std::string out;
    RespConn::Encode(out, {"SET", key, value});
    if (publish) RespConn::Encode(out, {"PUBLISH", key, value});
    co_await Resp->Send(out);
    // Each command sent needs its reply read here; one left over would be taken for the answer to
    // the next Write on this connection.
    co_await Resp->Read();
    if (publish) co_await Resp->Read();
  }
};

// Several IO threads; runs a batch of coroutines and waits for all of them.
class Pool {
 public:
  explicit Pool(int threads) {
    for (int i = 0; i < threads; ++i) {
      // One context per thread means that coroutines on the same context never run at the same
      // time, so a connection needs no strand.
      _contexts.push_back(std::make_unique<net::io_context>(1));
      // The guard keeps run() from returning while its context has nothing to do, as between two
      // batches.
      _work.push_back(net::make_work_guard(*_contexts.back()));
    }
    for (auto& c : _contexts) _threads.emplace_back([io = c.get()] { io->run(); });
  }
  // Stopping abandons whatever is still pending; the threads are joined before the contexts they
  // run are destroyed.
  ~Pool() {
    for (auto& w : _work) w.reset();
    for (auto& c : _contexts) c->stop();
    for (auto& t : _threads) t.join();
  }
  net::io_context& Io(std::size_t i) { return *_contexts[i % _contexts.size()]; }

  // Starts make(i, io) for i in [0, n) spread over the threads; returns when all have ended.
  void RunAll(std::size_t n, const std::function<awaitable<void>(std::size_t, net::io_context&)>& make) {
    // The completion handlers use these locals by reference, so the function must stay here until
    // the last has run. Call it from outside the pool: a pool thread blocked here could not run
    // the coroutines given to its own context.
    std::mutex m;
    std::condition_variable cv;
    std::size_t left = n;
    std::string error;
    for (std::size_t i = 0; i < n; ++i) {
      net::io_context& io = Io(i);
      // The coroutine reads its captures through the lambda object, which `make` keeps alive for
      // the length of this call. That is another reason for not returning early.
      net::co_spawn(io, make(i, io), [&](std::exception_ptr e) {
        std::lock_guard lock(m);
        // Keeps the first failure only. The other coroutines still run to their end before it is
        // thrown to the caller.
        if (e && error.empty()) {
          try {
            std::rethrow_exception(e);
          } catch (const std::exception& ex) {
            error = ex.what();
          }
        }
        // Notifying under the lock keeps `cv` alive, since the waiter cannot leave the wait and
        // destroy it before the lock is released.
        if (--left == 0) cv.notify_all();
      });
    }
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return left == 0; });
    if (!error.empty()) throw std::runtime_error(error);
  }

 private:
  std::vector<std::unique_ptr<net::io_context>> _contexts;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> _work;
  std::vector<std::thread> _threads;
};

// Listeners of either side; every value after a listener's first adds its delay (now - its "t").
class Listeners {
 public:
  Listeners(Side s, Pool& pool) : _side(s), _pool(pool) {}
  ~Listeners() { Close(); }

  // Opens one listener on each key and waits until every one has had its first value.
  void Open(const std::vector<std::string>& keys) {
    // Continues the numbering after listeners opened earlier, so the spread over contexts and the
    // awaited total both carry on. Close does not reset the ready count, and Run makes a new
    // object for each opening.
    const std::size_t base = _sockets.size();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      net::io_context& io = _pool.Io(base + i);
      // Shared between the coroutine and _sockets, so the socket still exists for Close even if
      // its coroutine has already ended.
      auto socket = std::make_shared<tcp::socket>(io);
      {
        std::lock_guard lock(_mutex);
        _sockets.push_back({&io, socket});
      }
      // The key is copied into the coroutine, which lives on after Open's caller may have dropped
      // its vector. Nothing awaits a detached coroutine, so trouble while connecting is passed on
      // through Fail.
      net::co_spawn(io, _side == Side::Ours ? Ours(socket, keys[i]) : Redis(socket, keys[i]), net::detached);
      // Opens in batches so that the accept queues do not overflow.
      if (i % 500 == 499) WaitReady(base + i + 1 - 200);
    }
    WaitReady(base + keys.size());
  }

  // A socket may not be used from two threads at once, so each close is posted to the context its
  // coroutine runs on. There it makes the pending read end with an error, which ends the loop. A
  // second call finds the list empty and does nothing.
  void Close() {
    std::lock_guard lock(_mutex);
    for (auto& [io, socket] : _sockets)
      net::post(*io, [socket] {
        boost::system::error_code ec;
        socket->close(ec);
      });
    _sockets.clear();
  }

  // Hands over the delays and empties the list, so calling it just before a measurement discards
  // what came earlier.
  std::vector<double> TakeDelaysMs() {
    std::lock_guard lock(_mutex);
    std::vector<double> out;
    for (auto ns : _delays) out.push_back(static_cast<double>(ns) / 1e6);
    _delays.clear();
    return out;
  }
  std::size_t Ready() const { return _ready.load(); }

 private:
  // `n` is a running total, not a batch size. At i = 499 of a first Open it is 499 + 1 - 200 =
  // 300, so up to 200 listeners may still be opening when the next batch starts. Each call has its
  // own 60 s limit.
  void WaitReady(std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (_ready.load() < n) {
      if (_failed.load()) throw std::runtime_error("a listener failed: " + _why);
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("listeners did not open in time");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The first value is the node's present state or redis's subscribe confirmation, so it marks the
  // listener as ready and gives no delay. `first` belongs to the calling coroutine and needs no
  // lock.
  void Value(std::string_view text, bool& first) {
    const std::int64_t now = NowNs();
    if (first) {
      first = false;
      ++_ready;
      return;
    }
    const auto at = text.find("\"t\":");
    if (at == std::string_view::npos) return;
    // A string_view has no terminating zero, so the digits are copied before parsing. 24
    // characters hold any 64-bit number, and atoll stops at the first character that is not a
    // digit.
    const std::int64_t t = std::atoll(std::string(text.substr(at + 4, 24)).c_str());
    std::lock_guard lock(_mutex);
    _delays.push_back(now - t);
  }

  void Fail(const std::string& why) {
    // The exchange lets one caller through, so the first reason is the one kept.
    if (!_failed.exchange(true)) _why = why;
  }

  awaitable<void> Ours(std::shared_ptr<tcp::socket> socket, std::string key) {
    boost::system::error_code ec;
    co_await socket->async_connect(g.Ours, net::redirect_error(use_awaitable, ec));
    if (ec) co_return Fail("connect: " + ec.message());
    const std::string req = "GET /" + key + ".json?ns=orvane-ranking HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n"
                            "Authorization: Bearer " + g.Token + "\r\n\r\n";
    co_await net::async_write(*socket, net::buffer(req), net::redirect_error(use_awaitable, ec));
    std::string buf;
    char chunk[8192];
    bool header = false, first = true;
    while (!ec) {
      const std::size_t n = co_await socket->async_read_some(net::buffer(chunk), net::redirect_error(use_awaitable, ec));
      if (ec) break;
      buf.append(chunk, n);
      // Event blocks are looked for only after the whole response head has arrived with status
      // 200. Bytes behind the head stay in the buffer, as they may already hold the first event.
      if (!header) {
        const auto end = buf.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        if (buf.rfind("HTTP/1.1 200", 0) != 0) co_return Fail(buf.substr(0, buf.find("\r\n")));
        buf.erase(0, end + 4);
        header = true;
      }
      std::size_t pos;
      // A blank line ends an event. An incomplete one stays in the buffer until a later read
      // finishes it, and blocks that do not start with "event: put" are dropped.
      while ((pos = buf.find("\n\n")) != std::string::npos) {
        const std::string_view block(buf.data(), pos);
        // The block is a view into `buf`, so it must be used before the erase below.
        if (block.rfind("event: put", 0) == 0) Value(block, first);
        buf.erase(0, pos + 2);
      }
    }
  }

  awaitable<void> Redis(std::shared_ptr<tcp::socket> socket, std::string key) {
    boost::system::error_code ec;
    co_await socket->async_connect(g.Redis, net::redirect_error(use_awaitable, ec));
    if (ec) co_return Fail("connect: " + ec.message());
    std::string req;
    RespConn::Encode(req, {"SUBSCRIBE", key});
    co_await net::async_write(*socket, net::buffer(req), net::redirect_error(use_awaitable, ec));
    std::string buf;
    char chunk[8192];
    bool first = true;
    while (!ec) {
      const std::size_t n = co_await socket->async_read_some(net::buffer(chunk), net::redirect_error(use_awaitable, ec));
      if (ec) break;
      buf.append(chunk, n);
      // Each push is *3 $7 message $len channel $len payload (or "subscribe" and a count first).
      for (;;) {
        if (buf.empty() || buf[0] != '*') break;
        std::size_t p = 0;
        std::vector<std::string_view> parts;
        // Cleared when the buffer ends inside a push. Nothing has been erased by then, so the next
        // read parses the same push again from its start.
        bool whole = true;
        const auto lineEnd = buf.find("\r\n", p);
        if (lineEnd == std::string::npos) break;
        const long count = std::atol(buf.c_str() + 1);
        p = lineEnd + 2;
        for (long i = 0; i < count && whole; ++i) {
          const auto e = buf.find("\r\n", p);
          if (e == std::string::npos) { whole = false; break; }
          // An integer has no length line or payload: its digits stand on the line itself, like
          // the channel count in a subscribe confirmation.
          if (buf[p] == ':') { parts.emplace_back(buf.data() + p + 1, e - p - 1); p = e + 2; continue; }
          const long len = std::atol(buf.c_str() + p + 1);
          if (buf.size() < e + 2 + static_cast<std::size_t>(len) + 2) { whole = false; break; }
          // For a push starting with *3 and $9 subscribe, the length line begins at 4 and ends at
          // e = 6, the text starts at 8, and the next element at 8 + 9 + 2 = 19.
          parts.emplace_back(buf.data() + e + 2, static_cast<std::size_t>(len));
          p = e + 2 + static_cast<std::size_t>(len) + 2;
        }
        if (!whole) break;
        // The confirmation uses up `first`, so the first real message already yields a delay.
        // Empty text is enough here because Value returns before looking at it.
        if (!parts.empty() && parts[0] == "subscribe") Value("", first);
        else if (parts.size() == 3 && parts[0] == "message") Value(parts[2], first);
        // Comes last because `parts` points into the bytes being removed.
        buf.erase(0, p);
      }
    }
  }

  Side _side;
  Pool& _pool;
  // Guards _sockets and _delays, which the pool's threads and the measuring thread both touch.
  std::mutex _mutex;
  // Each socket is kept with its context, so that Close knows where to post.
  std::vector<std::pair<net::io_context*, std::shared_ptr<tcp::socket>>> _sockets;
  std::vector<std::int64_t> _delays;
  std::atomic<std::size_t> _ready{0};
  std::atomic<bool> _failed{false};
  std::string _why;
};

// Works on a copy because it sorts. The index p * (n - 1) is rounded down: five values at 0.5 give
// index 2, the middle one, while ten give index 4, the lower of the two middle ones. An empty list
// gives 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

const char* Name(Side s) { return s == Side::Ours ? "orvane-server" : "redis-server"; }

// ---- Measurements -------------------------------------------------------------------------------

// Writes acknowledged per second with `writers` connections writing as fast as answers come.
double WritesPerSecondRun(Pool& pool, Side side, std::size_t writers, double seconds) {
  // The writers connect first; the count runs over the measured span only.
  std::atomic<long> done{0};
  std::atomic<std::size_t> connected{0};
  std::atomic<std::int64_t> start{0}, end{0};
  // RunAll blocks the calling thread, so a separate thread waits for the connections and then
  // opens the measured span.
  std::thread starter([&] {
    while (connected.load() < writers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::int64_t now = NowNs();
    // `end` must be stored before `start`: writers go ahead once `start` is nonzero, and in the
    // other order could still see an `end` of 0 and stop without writing.
    end = now + static_cast<std::int64_t>(seconds * 1e9);
    start = now;
  });
  pool.RunAll(writers, [&](std::size_t i, net::io_context& io) -> awaitable<void> {
    Writer w(side, io);
    co_await w.Connect();
    ++connected;
    net::steady_timer t(io);
    // Polls with a timer instead of blocking, because other writers on the same IO thread may
    // still have to connect.
    while (start.load() == 0) {
      t.expires_after(std::chrono::microseconds(200));
      co_await t.async_wait(use_awaitable);
    }
    const std::string key = "w" + std::to_string(i);
    // Checked before each write, so one begun just inside the span still counts when its answer
    // comes after it, at most one per writer.
    while (NowNs() < end.load()) {
      co_await w.Write(key, false);
      ++done;
    }
  });
  starter.join();
  return static_cast<double>(done.load()) / seconds;
}

// Writes at `rate` per second, spread over `keys` by 16 paced writers, for `seconds`; returns the
// delays of the events (ms) and whether every write was made on time and heard by every listener.
struct RateResult {
  double P99 = 0;
  bool Kept = false;
};

RateResult PacedWrites(Pool& pool, Side side, Listeners& listeners, std::size_t keys, std::size_t perKey, double rate,
                       double seconds) {
  constexpr std::size_t kWriters = 16;
  const auto total = static_cast<std::size_t>(rate * seconds);
  std::atomic<std::size_t> made{0};
  // Drops late events of the previous step.
  listeners.TakeDelaysMs();
  // Lies 50 ms ahead, which gives the writers time to connect before the first write is due.
  const std::int64_t start = NowNs() + 50'000'000;
  pool.RunAll(kWriters, [&](std::size_t j, net::io_context& io) -> awaitable<void> {
    Writer w(side, io);
    co_await w.Connect();
    net::steady_timer t(io);
    // Writer j takes writes j, j + 16, j + 32 and so on, so together the sixteen cover each k
    // below `total` once.
    for (std::size_t k = j; k < total; k += kWriters) {
      // Due times are counted from the common start: at 1000 per second, write 16 is due at 16 ms.
      // After a slow answer the writer catches up without waiting. The stamp is taken at sending,
      // so such a lag shows in `took` and not in the delays.
      const std::int64_t due = start + static_cast<std::int64_t>(1e9 * static_cast<double>(k) / rate);
      const std::int64_t wait = due - NowNs();
      if (wait > 0) {
        t.expires_after(std::chrono::nanoseconds(wait));
        co_await t.async_wait(use_awaitable);
      }
      co_await w.Write("m" + std::to_string(k % keys), true);
      ++made;
    }
  });
  const double took = static_cast<double>(NowNs() - start) / 1e9;
  // Gives the last events time to arrive; `took` has already been fixed and does not include this
  // pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto delays = listeners.TakeDelaysMs();
  RateResult r;
  r.P99 = Percentile(delays, 0.99);
  // At 250 per second for 2 s, 500 writes to 2 listeners each make 1000 events: at least 990 must
  // arrive, and the writes must finish in under 2.1 s.
  r.Kept = took < seconds * 1.05 && delays.size() >= made.load() * perKey * 99 / 100;
  return r;
}

// The highest rate (a step of a doubling ladder and its midpoints) with p99 under 10 ms.
double SustainedRate(Pool& pool, Side side, Listeners& listeners) {
  const double ladder[] = {250, 500, 1000, 2000, 3000, 4000, 6000, 8000, 12000, 16000, 24000, 32000, 48000, 64000, 96000};
  double best = 0;
  for (double rate : ladder) {
    // 500 keys and 2 listeners per key must match what Run has opened, or the expected number of
    // events is wrong.
    const RateResult r = PacedWrites(pool, side, listeners, 500, 2, rate, 2.0);
    // The climb ends at the first step that fails, so higher rates are not tried. The result is 0
    // if even 250 fails, and cannot exceed 96000.
    if (!r.Kept || r.P99 >= 10.0) break;
    best = rate;
  }
  return best;
}

// Ten writes of one key heard by every listener: p50 and p99 of all the events' delays.
std::pair<double, double> FanOut(Pool& pool, Side side, Listeners& listeners, std::size_t n) {
  listeners.TakeDelaysMs();
  pool.RunAll(1, [&](std::size_t, net::io_context& io) -> awaitable<void> {
    Writer w(side, io);
    co_await w.Connect();
    net::steady_timer t(io);
    for (int i = 0; i < 10; ++i) {
      co_await w.Write("fan", true);
      // The pause lets one fan-out drain before the next write, so that the delays do not pile up
      // on each other; large audiences get longer.
      t.expires_after(std::chrono::milliseconds(n >= 5000 ? 300 : 100));
      co_await t.async_wait(use_awaitable);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto delays = listeners.TakeDelaysMs();
  // For 1000 listeners, 10,000 events are due and fewer than 9,900 give a warning. The percentiles
  // are still computed from those that arrived.
  if (delays.size() < n * 10 * 99 / 100)
    std::fprintf(stderr, "%s: only %zu of %zu fan-out events arrived\n", Name(side), delays.size(), n * 10);
  return {Percentile(delays, 0.5), Percentile(delays, 0.99)};
}

// ---- Pairing ----

std::string Padding(std::size_t n) { return std::string(n, 'x'); }

// Atomic because the lanes of FillMatches take ids on several threads. PairingMs draws from the
// same counter, so no id repeats within a run.
std::atomic<long> g_redisMatch{0};

// Brings the running matches of `side` up to `target`.
void FillMatches(Pool& pool, Side side, std::size_t& running, std::size_t target) {
  // Pairings measured earlier also count towards the target, and matches are never removed.
  if (running >= target) return;
  const std::size_t add = target - running;
  constexpr std::size_t kLanes = 16;
  pool.RunAll(kLanes, [&](std::size_t lane, net::io_context& io) -> awaitable<void> {
    if (side == Side::Ours) {
      HttpConn c(io);
      co_await c.Connect();
      // Each lane pairs its own two players in turn, so the queue never holds more than a few.
      for (std::size_t m = lane; m < add; m += kLanes) {
        // Two new accounts per match, so a player already in a match is not queued again.
        std::string tokens[2];
        for (auto& t : tokens) t = json::parse(co_await c.Post("/v1/accounts:signUp", "{}", ""))["idToken"];
        for (auto& t : tokens)
          co_await c.Post("/functions/v1_matchMakingOnline", R"({"data":{"matchType":"matches","characterId":"honest"}})", t);
      }
    } else {
      RespConn c(io);
      co_await c.Connect();
      std::string batch;
      std::size_t queued = 0;
      for (std::size_t m = lane; m < add; m += kLanes) {
        const std::string id = std::to_string(g_redisMatch++);
        RespConn::Encode(batch, {"SET", "matches:" + id, Padding(2048)});
        RespConn::Encode(batch, {"SET", "match-states:" + id, Padding(1024)});
        RespConn::Encode(batch, {"SET", "connection-check:" + id, Padding(160)});
        RespConn::Encode(batch, {"SET", "match-queues:a" + id, "{\"matchPath\":\"" + id + "\"}"});
        RespConn::Encode(batch, {"SET", "match-queues:b" + id, "{\"matchPath\":\"" + id + "\"}"});
        queued += 5;
        // Five commands per match make this a send every 100 matches. One reply is then read for
        // each command, which leaves the connection clear for the next batch.
        if (queued >= 500) {
          co_await c.Send(batch);
          for (std::size_t i = 0; i < queued; ++i) co_await c.Read();
          batch.clear();
          queued = 0;
        }
      }
      // Sends what did not fill a batch. When adding 100 matches, lane 0 has 7 of them, or 35
      // commands, and relies on this alone.
      if (queued) {
        co_await c.Send(batch);
        for (std::size_t i = 0; i < queued; ++i) co_await c.Read();
      }
    }
  });
  // Reached only if no lane failed, since RunAll throws otherwise.
  running = target;
}

// Median time (ms) of `count` pairings made one after the other.
double PairingMs(Pool& pool, Side side, std::size_t& running, int count) {
  // Filled by a single coroutine and read after RunAll returns, so it needs no lock.
  std::vector<double> times;
  pool.RunAll(1, [&](std::size_t, net::io_context& io) -> awaitable<void> {
    if (side == Side::Ours) {
      HttpConn c(io);
      co_await c.Connect();
      for (int i = 0; i < count; ++i) {
        std::string tokens[2];
        for (auto& t : tokens) t = json::parse(co_await c.Post("/v1/accounts:signUp", "{}", ""))["idToken"];
        const std::string queue = R"({"data":{"matchType":"matches","characterId":"honest"}})";
        co_await c.Post("/functions/v1_matchMakingOnline", queue, tokens[0]);
        // The clock starts after the sign-ups and the first player's call, so only the call that
        // completes the pair is timed.
        const std::int64_t t0 = NowNs();
        co_await c.Post("/functions/v1_matchMakingOnline", queue, tokens[1]);
        times.push_back(static_cast<double>(NowNs() - t0) / 1e6);
      }
    } else {
      RespConn c(io);
      co_await c.Connect();
      for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(g_redisMatch++);
        // (Built before the co_await: g++ 12 cannot keep an initializer list inside one.)
        const std::vector<std::string> first = {"SET", "match-queues:a" + id, "{\"UserId\":\"a\",\"CharacterId\":\"honest\",\"Since\":1}"};
        co_await c.Command(first);
        // The first player's entry is already stored, matching the point where the timing starts
        // on the other side.
        const std::int64_t t0 = NowNs();
        std::string batch;
        RespConn::Encode(batch, {"MULTI"});
        RespConn::Encode(batch, {"SET", "match-queues:b" + id, "{\"UserId\":\"b\",\"CharacterId\":\"honest\",\"Since\":1}"});
        RespConn::Encode(batch, {"SET", "matches:" + id, Padding(2048)});
        RespConn::Encode(batch, {"SET", "connection-check:" + id, Padding(160)});
        RespConn::Encode(batch, {"SET", "match-states:" + id, Padding(1024)});
        RespConn::Encode(batch, {"SET", "match-queues:a" + id, "{\"matchPath\":\"" + id + "\"}"});
        RespConn::Encode(batch, {"SET", "match-queues:b" + id, "{\"matchPath\":\"" + id + "\"}"});
        RespConn::Encode(batch, {"EXEC"});
        co_await c.Send(batch);
        // Eight replies: one for MULTI, one for each of the six queued SETs, and EXEC's array,
        // which a single Read takes whole.
        for (int k = 0; k < 8; ++k) co_await c.Read();
        times.push_back(static_cast<double>(NowNs() - t0) / 1e6);
      }
    }
  });
  // The new matches stay, so a level drifts up a little: five rounds of ten take 100 running
  // matches to 150.
  running += static_cast<std::size_t>(count);
  return Median(times);
}

// ---- The run ------------------------------------------------------------------------------------

struct Row {
  std::string What;
  // One figure per round for each server, except the memory rows, which get one in total. Print
  // takes the median.
  std::vector<double> Ours, Redis;
  std::string Unit;
};

std::string Figure(double v) {
  char buf[64];
  // Keeps about three significant digits: 123.4 prints as 123, 12.34 as 12.3 and 1.234 as 1.23.
  std::snprintf(buf, sizeof buf, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
  return buf;
}

void Print(const std::vector<Row>& rows) {
  std::printf("\n| measurement | orvane-server | redis-server |\n|---|---|---|\n");
  for (const auto& r : rows)
    std::printf("| %s | %s %s | %s %s |\n", r.What.c_str(), Figure(Median(r.Ours)).c_str(), r.Unit.c_str(),
                Figure(Median(r.Redis)).c_str(), r.Unit.c_str());
  // Run prints the rows gathered so far after each group; flushing gets them out even when stdout
  // is a file or pipe and a later group fails.
  std::fflush(stdout);
}

std::vector<double>& Of(Row& r, Side s) { return s == Side::Ours ? r.Ours : r.Redis; }

int Run() {
  RaiseFileLimit();
  signal(SIGPIPE, SIG_IGN);
  Pool pool(4);
  // The token has to exist before the first writer or listener of our server connects, as both
  // send it.
  pool.RunAll(1, [](std::size_t, net::io_context& io) -> awaitable<void> {
    HttpConn c(io);
    co_await c.Connect();
    g.Token = json::parse(co_await c.Post("/v1/accounts:signUp", "{}", ""))["idToken"];
  });
  const Side sides[] = {Side::Ours, Side::Redis};
  std::vector<Row> rows;
  const auto log = [](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
  };

  // Durable writes.
  for (std::size_t writers : {1, 16, 64}) {
    Row row{"writes/s, " + std::to_string(writers) + " writer" + (writers > 1 ? "s" : ""), {}, {}, "/s"};
    // The servers take turns within a round, so a slow change in the machine's load falls on both.
    for (int round = 0; round < g.Rounds; ++round)
      for (Side s : sides) Of(row, s).push_back(WritesPerSecondRun(pool, s, writers, 2.0));
    log(row.What + " done");
    rows.push_back(row);
  }
  Print(rows);

  // 500 matches' nodes with 2 listeners each.
  {
    Row row{"highest rate over 500 nodes with 2 listeners each, p99 under 10 ms", {}, {}, "writes/s"};
    for (Side s : sides) {
      // Opened once per server and kept through the rounds; leaving the loop body closes them
      // before the other server's turn.
      Listeners l(s, pool);
      std::vector<std::string> keys;
      // Each key goes in twice, which gives its two listeners. The names must be those PacedWrites
      // builds, m0 to m499.
      for (int i = 0; i < 500; ++i) keys.push_back("m" + std::to_string(i)), keys.push_back("m" + std::to_string(i));
      l.Open(keys);
      for (int round = 0; round < g.Rounds; ++round) Of(row, s).push_back(SustainedRate(pool, s, l));
    }
    log(row.What + " done");
    rows.push_back(row);
  }
  Print(rows);

  // Fan-out and memory per listener.
  for (std::size_t n : {1000, 10000}) {
    Row p50{"one write to " + std::to_string(n) + " listeners, p50", {}, {}, "ms"};
    Row p99{"one write to " + std::to_string(n) + " listeners, p99", {}, {}, "ms"};
    Row mem{"memory per listener (RSS growth / " + std::to_string(n) + ", first opening)", {}, {}, "KiB"};
    Row open{"time to open " + std::to_string(n) + " listeners", {}, {}, "s"};
    for (Side s : sides) {
      const int pid = s == Side::Ours ? g.OursPid : g.RedisPid;
      for (int round = 0; round < g.Rounds; ++round) {
        Listeners l(s, pool);
        // Taken before opening, so the difference covers only what these listeners add.
        const double before = RssKiB(pid);
        const std::int64_t t0 = NowNs();
        // The same key n times, and it must be the one FanOut writes.
        l.Open(std::vector<std::string>(n, "fan"));
        Of(open, s).push_back(static_cast<double>(NowNs() - t0) / 1e9);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Memory once, on the first opening: later rounds reuse what the allocator kept.
        if (round == 0) Of(mem, s).push_back((RssKiB(pid) - before) / static_cast<double>(n));
        const auto [a, b] = FanOut(pool, s, l, n);
        Of(p50, s).push_back(a);
        Of(p99, s).push_back(b);
        l.Close();
        // Close only posts its work, so this pause lets the sockets close and the server drop them
        // before the next round opens its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(n >= 5000 ? 1500 : 300));
      }
    }
    log("fan-out to " + std::to_string(n) + " done");
    rows.push_back(p50);
    rows.push_back(p99);
    rows.push_back(open);
    rows.push_back(mem);
  }
  Print(rows);

  // Pairing among running matches.
  std::size_t running[2] = {0, 0};
  for (std::size_t level : {100, 1000, 10000}) {
    Row row{"one pairing among " + std::to_string(level) + " running matches", {}, {}, "ms"};
    for (Side s : sides) {
      std::size_t& r = running[s == Side::Ours ? 0 : 1];
      FillMatches(pool, s, r, level);
      for (int round = 0; round < g.Rounds; ++round) Of(row, s).push_back(PairingMs(pool, s, r, 10));
    }
    log(row.What + " done");
    rows.push_back(row);
  }
  std::printf("\nMedians of %d rounds; load average at the end: ", g.Rounds);
  std::ifstream load("/proc/loadavg");
  std::string l1, l5, l15;
  // The first three fields are the load averages over 1, 5 and 15 minutes.
  load >> l1 >> l5 >> l15;
  std::printf("%s %s %s\n", l1.c_str(), l5.c_str(), l15.c_str());
  Print(rows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 4 && args[0] == "--serve" && args[2] == "--port-file") return Serve(args[1], args[3]);
  const auto loopback = net::ip::make_address("127.0.0.1");
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& key = args[i];
    // Text that is not a number reads as 0, which for a port is caught by the check after the
    // loop.
    const int value = std::atoi(args[i + 1].c_str());
    if (key == "--ours") g.Ours = tcp::endpoint(loopback, static_cast<unsigned short>(value));
    else if (key == "--redis") g.Redis = tcp::endpoint(loopback, static_cast<unsigned short>(value));
    else if (key == "--ours-pid") g.OursPid = value;
    else if (key == "--redis-pid") g.RedisPid = value;
    else if (key == "--rounds") g.Rounds = std::max(1, value);
    else {
      std::fprintf(stderr, "usage: bench_server_vs_redis --ours PORT --ours-pid PID --redis PORT --redis-pid PID [--rounds N]\n"
                           "       bench_server_vs_redis --serve DIR --port-file FILE\n");
      return 2;
    }
  }
  // A default endpoint has port 0, so this also catches an option that was not given. The pids are
  // not required; without one, that server's memory row has no real figure.
  if (g.Ours.port() == 0 || g.Redis.port() == 0) {
    std::fprintf(stderr, "bench_server_vs_redis: give --ours PORT and --redis PORT\n");
    return 2;
  }
  // Failures inside the pool's coroutines and listeners that do not open in time both end up here,
  // with exit code 1; wrong arguments give 2.
  try {
    return Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_server_vs_redis: %s\n", e.what());
    return 1;
  }
}
