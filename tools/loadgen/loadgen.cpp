// orvane-loadgen: simulates many players over the real protocol against one or more running
// orvane-server instances, from one process with a few threads (each thread one Asio context, every
// player a few coroutines on it; no thread per player).
//
// Each player signs up, looks itself up and loads the opening data, then plays online matches in a
// row as the client does: queue (v1_matchMakingOnline and a listener of its queue entry), join the
// paired match, listen to the match snapshot and to the connection-check list, write its liveness
// entry when the opponent has marked it silent, and draw or stay at a human pace when it is its turn.
// Players are spread round robin over the --server URLs (http only), so a later run can aim at
// several instances.
//
// Tokens are not refreshed, so a run lasts less than their lifetime (an hour by default).
// Every --report seconds it prints one line: players signed in and held (a socket to the server open),
// actions per second, p50/p99 from an action's call to the snapshot it caused, errors. At the end it
// prints "summary {json}" with the figures of the whole run after the ramp.
#include <CLI/CLI.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using nlohmann::json;
using net::awaitable;
using net::use_awaitable;
using Clock = std::chrono::steady_clock;

struct Options {
  std::vector<std::string> Servers;
  int Players = 100;
  double Ramp = 200;         // players started per second
  double Duration = 60;      // seconds of steady load after the ramp
  double ThinkMin = 2;       // seconds a player thinks before an action
  double ThinkMax = 6;
  double Rest = 3;           // seconds between a match's end and queueing again
  double LivenessEvery = 11; // seconds between liveness checks, as the client's count-down
  double Report = 5;
  double Settle = 5;         // seconds after the last start before the figures count
  int Threads = 2;
  bool ListenLiveness = true;
  std::string Character = "honest";
  std::string Project = "orvane";
  unsigned Seed = 1;
  std::vector<int> WatchPids;  // local server processes whose CPU time and memory the summary gives
};

struct Target {
  std::string Host;  // as sent in the Host header
  tcp::endpoint Endpoint;
};

// Counters shared by every thread; latencies go into a locked buffer the reporter swaps out.
struct Stats {
  std::atomic<long> SignedIn{0}, Held{0}, Streams{0}, InMatch{0};
  std::atomic<long> Actions{0}, LivenessWrites{0}, Calls{0}, Errors{0}, Refused{0}, Matches{0}, Pairings{0};
  std::mutex Mutex;
  std::vector<std::uint32_t> Latencies;  // microseconds, since the last report
  std::vector<std::uint32_t> Steady;     // microseconds, of the whole run after the ramp
  std::atomic<bool> Recording{false};

  void AddLatency(Clock::duration d) {
    const auto us = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    std::lock_guard lock(Mutex);
    Latencies.push_back(us);
    if (Recording) Steady.push_back(us);
  }
};

Stats g_stats;
std::string g_lastError;
std::string g_lastRefusal;
std::mutex g_errorMutex;

void NoteError(const std::string& what) {
  ++g_stats.Errors;
  std::lock_guard lock(g_errorMutex);
  g_lastError = what;
}

double Percentile(std::vector<std::uint32_t>& v, double p) {
  if (v.empty()) return 0;
  const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k] / 1000.0;
}

struct CallResult {
  unsigned Status = 0;
  json Body;
};

// Wakes every coroutine waiting on it; used as a lock's wait queue on a single-threaded context.
class Gate {
 public:
  explicit Gate(const net::any_io_executor& ex) : _timer(ex, Clock::time_point::max()) {}
  awaitable<void> Acquire() {
    while (_busy) {
      boost::system::error_code ec;
      co_await _timer.async_wait(net::redirect_error(use_awaitable, ec));
    }
    _busy = true;
  }
  void Release() {
    _busy = false;
    _timer.cancel();
  }

 private:
  net::steady_timer _timer;
  bool _busy = false;
};

class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(net::io_context& io, const Options& o, const Target& target, unsigned seed)
      : _io(io), _o(o), _target(target), _rng(seed), _conn(io), _gate(io.get_executor()) {}

  awaitable<void> Run() {
    auto self = shared_from_this();
    while (!co_await SignUp()) co_await Sleep(1 + Uniform(0, 2));
    ++g_stats.SignedIn;
    co_await Call("v1_userLookupUser", json::object());
    json locale = json::object();
    locale["locale"] = "en";
    co_await Call("v1_openingInitialLoad", std::move(locale));
    co_await Sleep(Uniform(0, _o.Rest));
    Queue();
  }

  void Stop() {
    _stopping = true;
    for (auto& s : _streams) CloseStream(s);
    beast::error_code ec;
    _conn.socket().close(ec);
  }

 private:
  enum Kind { kQueue = 0, kMatch = 1, kLiveness = 2 };

  // An open event stream: its socket (closed to end it) and whether its header has come.
  struct Stream {
    std::shared_ptr<tcp::socket> Socket;
    bool Held = false;
  };

  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, std::max(a, b))(_rng); }

  awaitable<void> Sleep(double seconds) {
    net::steady_timer t(_io, std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    boost::system::error_code ec;
    co_await t.async_wait(net::redirect_error(use_awaitable, ec));
  }

  // One request on the player's kept-alive connection (one at a time); a stale connection is
  // opened again once. Status 0 means the request failed on the way.
  awaitable<CallResult> Request(http::verb verb, std::string target, std::string body, std::string contentType) {
    co_await _gate.Acquire();
    CallResult out;
    ++g_stats.Calls;
    for (int attempt = 0; attempt < 2 && out.Status == 0 && !_stopping; ++attempt) {
      boost::system::error_code ec;
      if (!_connected) {
        _conn.expires_after(std::chrono::seconds(30));
        co_await _conn.async_connect(_target.Endpoint, net::redirect_error(use_awaitable, ec));
        if (ec) break;
        _connected = true;
        UpdateHeld();
      }
      http::request<http::string_body> req{verb, target, 11};
      req.set(http::field::host, _target.Host);
      if (!_token.empty()) req.set(http::field::authorization, "Bearer " + _token);
      if (!contentType.empty()) req.set(http::field::content_type, contentType);
      req.body() = body;
      req.prepare_payload();
      _conn.expires_after(std::chrono::seconds(30));
      co_await http::async_write(_conn, req, net::redirect_error(use_awaitable, ec));
      http::response<http::string_body> res;
      if (!ec) co_await http::async_read(_conn, _buffer, res, net::redirect_error(use_awaitable, ec));
      if (ec) {
        _conn.socket().close(ec);
        _connected = false;
        _buffer.clear();
        UpdateHeld();
        continue;
      }
      out.Status = res.result_int();
      try {
        out.Body = json::parse(res.body());
      } catch (const std::exception&) {
        out.Body = res.body();
      }
      if (!res.keep_alive()) {
        _conn.socket().close(ec);
        _connected = false;
        _buffer.clear();
        UpdateHeld();
      }
    }
    _gate.Release();
    co_return out;
  }

  awaitable<bool> SignUp() {
    const CallResult r = co_await Request(http::verb::post, "/v1/accounts:signUp", R"({"returnSecureToken":true})", "application/json");
    if (r.Status != 200 || !r.Body.is_object() || !r.Body.contains("idToken")) {
      if (!_stopping) NoteError("sign-up answered " + std::to_string(r.Status) + " " + r.Body.dump());
      co_return false;
    }
    _token = r.Body["idToken"].get<std::string>();
    _uid = r.Body["localId"].get<std::string>();
    co_return true;
  }

  // A callable function; returns its result, or nullopt after counting the failure (a refusal by
  // the rules, 4xx, counts as refused, anything else as an error).
  awaitable<std::optional<json>> Call(std::string name, json data) {
    json body = json::object();
    body["data"] = std::move(data);
    const CallResult r = co_await Request(http::verb::post, "/functions/" + name, body.dump(), "application/json");
    if (r.Status == 200 && r.Body.is_object() && r.Body.contains("result")) co_return r.Body["result"];
    if (_stopping) co_return std::nullopt;
    if (r.Status >= 400 && r.Status < 500 && r.Status != 401) {
      ++g_stats.Refused;
      std::lock_guard lock(g_errorMutex);
      g_lastRefusal = name + " answered " + std::to_string(r.Status) + " " + r.Body.dump();
    } else NoteError(name + " answered " + std::to_string(r.Status) + " " + r.Body.dump());
    co_return std::nullopt;
  }

  // ---- Event streams ----

  void Listen(Kind kind, const std::string& db, const std::string& path) {
    CloseStream(_streams[kind]);
    auto socket = std::make_shared<tcp::socket>(_io);
    _streams[kind].Socket = socket;
    net::co_spawn(_io, ReadStream(kind, socket, db, path), net::detached);
  }

  void StreamUp() {
    ++g_stats.Streams;
    ++_streamsUp;
    UpdateHeld();
  }
  void StreamDown() {
    --g_stats.Streams;
    --_streamsUp;
    UpdateHeld();
  }
  // A player is held while it has a socket open to the server (its requests' or a stream).
  void UpdateHeld() {
    const bool held = !_stopping && (_connected || _streamsUp > 0);
    if (held != _held) g_stats.Held += held ? 1 : -1;
    _held = held;
  }

  void CloseStream(Stream& s) {
    if (s.Held) StreamDown();
    s.Held = false;
    if (s.Socket) {
      boost::system::error_code ec;
      s.Socket->close(ec);
    }
    s.Socket.reset();
  }

  awaitable<void> ReadStream(Kind kind, std::shared_ptr<tcp::socket> socket, std::string db, std::string path) {
    auto self = shared_from_this();
    const auto mine = [&] { return _streams[kind].Socket == socket && !_stopping; };
    boost::system::error_code ec;
    co_await socket->async_connect(_target.Endpoint, net::redirect_error(use_awaitable, ec));
    if (ec) {
      if (mine()) NoteError("stream connect: " + ec.message());
      co_return;
    }
    const std::string req = "GET /" + path + ".json?ns=" + _o.Project + "-" + db + " HTTP/1.1\r\nHost: " + _target.Host +
                            "\r\nAccept: text/event-stream\r\nAuthorization: Bearer " + _token + "\r\n\r\n";
    co_await net::async_write(*socket, net::buffer(req), net::redirect_error(use_awaitable, ec));
    std::string buf;
    std::array<char, 16384> chunk{};
    bool header = false;
    while (!ec && mine()) {
      const std::size_t n = co_await socket->async_read_some(net::buffer(chunk), net::redirect_error(use_awaitable, ec));
      if (ec || !mine()) break;
      buf.append(chunk.data(), n);
      if (!header) {
        const auto end = buf.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        if (buf.rfind("HTTP/1.1 200", 0) != 0) {
          NoteError("stream " + db + " refused: " + buf.substr(0, buf.find("\r\n")));
          co_return;
        }
        buf.erase(0, end + 4);
        header = true;
        _streams[kind].Held = true;
        StreamUp();
      }
      std::size_t pos;
      while ((pos = buf.find("\n\n")) != std::string::npos && mine()) {
        std::string_view block(buf.data(), pos);
        std::string_view event, data;
        while (!block.empty()) {
          const auto eol = block.find('\n');
          const std::string_view line = block.substr(0, eol);
          if (line.rfind("event: ", 0) == 0) event = line.substr(7);
          else if (line.rfind("data: ", 0) == 0) data = line.substr(6);
          block = eol == std::string_view::npos ? std::string_view() : block.substr(eol + 1);
        }
        if (event == "put") {
          try {
            const json j = json::parse(data);
            OnValue(kind, j.at("data"));
          } catch (const std::exception& e) {
            NoteError(std::string("unreadable event: ") + e.what());
          }
        } else if (event == "cancel" || event == "auth_revoked") {
          if (kind != kQueue) NoteError("stream " + db + " ended with " + std::string(event));
        }
        buf.erase(0, pos + 2);
      }
    }
    if (mine()) {
      // The server closed a stream the player still wants: count it and listen again, as the client does.
      NoteError("stream " + db + " closed: " + (ec ? ec.message() : "by the server"));
      CloseStream(_streams[kind]);
      co_await Sleep(1);
      if (!_stopping && _matchGen == _streamGen[kind]) Listen(kind, db, path);
    }
  }

  // ---- Match making and play ----

  // (Parameters are built outside co_await expressions: g++ 12 cannot keep an initializer list there.)
  static json MatchParams() {
    json p = json::object();
    p["matchType"] = "matches";
    return p;
  }

  void Queue() {
    if (_stopping) return;
    net::co_spawn(_io, QueueAsync(), net::detached);
  }

  awaitable<void> QueueAsync() {
    auto self = shared_from_this();
    ++_matchGen;
    _matchPath.clear();
    json params = MatchParams();
    params["characterId"] = _o.Character;
    auto made = co_await Call("v1_matchMakingOnline", std::move(params));
    if (!made) {
      co_await Sleep(2);
      co_return Queue();
    }
    _streamGen[kQueue] = _matchGen;
    Listen(kQueue, "match-queues", _uid);
  }

  void OnValue(Kind kind, const json& value) {
    if (kind == kQueue) {
      if (_matchPath.empty() && value.is_object() && value.contains("matchPath") && value["matchPath"].is_string()) {
        _matchPath = value["matchPath"].get<std::string>();
        ++g_stats.Pairings;
        CloseStream(_streams[kQueue]);
        net::co_spawn(_io, Join(_matchGen), net::detached);
      }
      return;
    }
    if (kind == kLiveness) {
      _liveness = value;
      return;
    }
    if (_pending) {
      g_stats.AddLatency(Clock::now() - *_pending);
      _pending.reset();
    }
    if (value.is_null()) {
      if (_seenMatch) EndMatch(false);
      return;
    }
    _seenMatch = true;
    _snapshot = value;
    ++_snapshotSeq;
    if (value.contains("Winner") || value.contains("RetiredUserId")) return EndMatch(true);
    Consider();
  }

  awaitable<void> Join(std::uint64_t gen) {
    auto self = shared_from_this();
    _seenMatch = false;
    _snapshot = nullptr;
    _liveness = nullptr;
    _streamGen[kMatch] = _streamGen[kLiveness] = gen;
    Listen(kMatch, "matches", _matchPath);
    if (_o.ListenLiveness) Listen(kLiveness, "connection-check", _matchPath);
    ++g_stats.InMatch;
    _inMatch = true;
    json params = MatchParams();
    params["matchPath"] = _matchPath;
    auto joined = co_await Call("v1_matchMakingJoin", std::move(params));
    if (!joined && gen == _matchGen) co_return EndMatch(false);
    net::co_spawn(_io, Liveness(gen), net::detached);
  }

  // Acts when it is this player's turn and nothing it sent is still unanswered.
  void Consider() {
    if (_acting || _stopping || !_snapshot.is_object() || _snapshotSeq <= _seqAtAction) return;
    const auto game = _snapshot.find("Game");
    if (game == _snapshot.end() || !game->is_object()) return;
    if (game->value("TurnUserId", std::string()) != _uid || game->value("IsGameSet", false)) return;
    // As the game's own client, it plays once both players have joined.
    if (const auto users = _snapshot.find("Users"); users != _snapshot.end() && users->is_array())
      for (const auto& u : *users)
        if (!u.is_object() || !u.value("IsJoined", false)) return;
    const json* mine = nullptr;
    if (const auto statuses = game->find("Statuses"); statuses != game->end() && statuses->is_array())
      for (const auto& s : *statuses)
        if (s.is_object() && s.value("UserId", std::string()) == _uid) mine = &s;
    if (!mine || mine->value("IsStay", false)) return;
    int sum = 0;
    for (const auto& c : mine->value("NumberCards", json::array())) sum += c.value("Number", 0);
    const bool draw = mine->value("CanDraw", false) && sum <= game->value("Goal", 21) - 5;
    _acting = true;
    _seqAtAction = _snapshotSeq;
    net::co_spawn(_io, Act(_matchGen, draw ? "v1_gameDraw" : "v1_gameStay"), net::detached);
  }

  awaitable<void> Act(std::uint64_t gen, std::string name) {
    auto self = shared_from_this();
    co_await Sleep(Uniform(_o.ThinkMin, _o.ThinkMax));
    if (gen != _matchGen || _stopping) {
      _acting = false;
      co_return;
    }
    _seqAtAction = _snapshotSeq;
    _pending = Clock::now();
    ++g_stats.Actions;
    json params = MatchParams();
    params["matchPath"] = _matchPath;
    auto r = co_await Call(name, std::move(params));
    if (!r) _pending.reset();
    _acting = false;
    if (gen == _matchGen) {
      if (!r) _seqAtAction = 0;  // refused: judge the current snapshot again
      Consider();
    }
  }

  // The connection check: every interval, if the opponent has marked this player silent (its entry
  // not alive), it writes the list with only its own entry alive.
  awaitable<void> Liveness(std::uint64_t gen) {
    auto self = shared_from_this();
    co_await Sleep(_o.LivenessEvery - 1);
    while (gen == _matchGen && !_stopping) {
      if (_liveness.is_array()) {
        bool alive = true;
        json list = _liveness;
        for (auto& e : list) {
          const bool me = e.value("userId", std::string()) == _uid;
          if (me && !e.value("isAlive", false)) alive = false;
          e["isAlive"] = me;
        }
        if (!alive || !_o.ListenLiveness) {
          ++g_stats.LivenessWrites;
          const CallResult r = co_await Request(http::verb::put, "/" + _matchPath + ".json?ns=" + _o.Project + "-connection-check",
                                                list.dump(), "application/json");
          if (r.Status != 200 && gen == _matchGen && !_stopping)
            NoteError("connection-check write answered " + std::to_string(r.Status) + " " + r.Body.dump());
          if (!_o.ListenLiveness && r.Status == 200) _liveness = r.Body;
        }
      } else if (!_o.ListenLiveness) {
        const CallResult r = co_await Request(http::verb::get, "/" + _matchPath + ".json?ns=" + _o.Project + "-connection-check",
                                              "", "");
        if (r.Status == 200) _liveness = r.Body;
        else co_await Sleep(_o.LivenessEvery);
        continue;
      }
      co_await Sleep(_o.LivenessEvery);
    }
  }

  void EndMatch(bool withResult) {
    if (!_inMatch) return;
    _inMatch = false;
    --g_stats.InMatch;
    if (withResult) ++g_stats.Matches;
    else NoteError("match " + _matchPath + " ended without a result");
    ++_matchGen;
    _pending.reset();
    CloseStream(_streams[kMatch]);
    CloseStream(_streams[kLiveness]);
    net::co_spawn(_io, RestThenQueue(), net::detached);
  }

  awaitable<void> RestThenQueue() {
    auto self = shared_from_this();
    co_await Sleep(Uniform(_o.Rest / 2, _o.Rest * 1.5));
    Queue();
  }

  net::io_context& _io;
  const Options& _o;
  const Target& _target;
  std::mt19937 _rng;
  beast::tcp_stream _conn;
  beast::flat_buffer _buffer;
  Gate _gate;
  bool _connected = false;
  bool _stopping = false;
  std::string _token, _uid;
  std::array<Stream, 3> _streams;
  std::array<std::uint64_t, 3> _streamGen{};
  std::uint64_t _matchGen = 0;
  std::string _matchPath;
  bool _inMatch = false;
  bool _seenMatch = false;
  json _snapshot;
  json _liveness;
  std::uint64_t _snapshotSeq = 0, _seqAtAction = 0;
  bool _acting = false;
  int _streamsUp = 0;  // streams whose header has come
  bool _held = false;
  std::optional<Clock::time_point> _pending;  // when the unanswered action was sent
};

Target Resolve(const std::string& url) {
  std::string rest = url;
  if (rest.rfind("http://", 0) == 0) rest = rest.substr(7);
  else if (rest.find("://") != std::string::npos) throw std::runtime_error("only http:// servers are supported: " + url);
  rest = rest.substr(0, rest.find('/'));
  const auto colon = rest.rfind(':');
  if (colon == std::string::npos) throw std::runtime_error("the server URL needs a port: " + url);
  net::io_context io;
  tcp::resolver resolver(io);
  const auto results = resolver.resolve(rest.substr(0, colon), rest.substr(colon + 1));
  if (results.empty()) throw std::runtime_error("cannot resolve " + url);
  return Target{rest, results.begin()->endpoint()};
}

// CPU seconds (user and system) a local process has used so far, and its resident memory in KiB.
double CpuSeconds(int pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return 0;
  char buf[2048] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  std::string_view text(buf, n);
  const auto close = text.rfind(')');  // the command name may hold spaces
  if (close == std::string_view::npos) return 0;
  std::string rest(text.substr(close + 2));
  unsigned long utime = 0, stime = 0;
  // Fields after the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime.
  if (std::sscanf(rest.c_str(), "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ResidentKiB(int pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

void RaiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"orvane-loadgen: simulated players against running orvane-server instances"};
  app.add_option("--server", o.Servers, "server URL http://HOST:PORT (repeatable; players spread round robin)")->required();
  app.add_option("--players", o.Players, "players to simulate")->check(CLI::PositiveNumber);
  app.add_option("--ramp", o.Ramp, "players started per second")->check(CLI::PositiveNumber);
  app.add_option("--duration", o.Duration, "seconds of load after the last player has started");
  app.add_option("--think-min", o.ThinkMin, "shortest pause before an action, seconds");
  app.add_option("--think-max", o.ThinkMax, "longest pause before an action, seconds");
  app.add_option("--rest", o.Rest, "mean pause between a match's end and queueing again, seconds");
  app.add_option("--liveness-every", o.LivenessEvery, "seconds between connection checks")->check(CLI::PositiveNumber);
  app.add_option("--report", o.Report, "seconds between report lines")->check(CLI::PositiveNumber);
  app.add_option("--threads", o.Threads, "threads (one IO context each)")->check(CLI::PositiveNumber);
  app.add_option("--settle", o.Settle, "seconds after the last player started before the figures count");
  app.add_option("--character", o.Character, "character id for match making");
  app.add_option("--project", o.Project, "project id of the databases");
  app.add_option("--seed", o.Seed, "seed of the players' pauses");
  app.add_option("--watch-pid", o.WatchPids, "a local server's process id: the summary gives its CPU use and memory (repeatable)");
  bool noLivenessListener = false;
  app.add_flag("--no-liveness-listener", noLivenessListener,
               "do not listen to the connection-check list (reads it instead; one socket less per player)");
  CLI11_PARSE(app, argc, argv);
  o.ListenLiveness = !noLivenessListener;

  RaiseFileLimit();
  signal(SIGPIPE, SIG_IGN);
  std::vector<Target> targets;
  try {
    for (const auto& url : o.Servers) targets.push_back(Resolve(url));
  } catch (const std::exception& e) {
    std::cerr << "orvane-loadgen: " << e.what() << "\n";
    return 2;
  }

  std::vector<std::unique_ptr<net::io_context>> contexts;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
  for (int i = 0; i < o.Threads; ++i) {
    contexts.push_back(std::make_unique<net::io_context>(1));
    work.push_back(net::make_work_guard(*contexts.back()));
  }
  std::vector<std::thread> threads;
  for (auto& c : contexts) threads.emplace_back([io = c.get()] { io->run(); });

  std::vector<std::shared_ptr<Player>> players;
  const auto start = Clock::now();
  const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  auto lastReport = Clock::now();
  long lastActions = 0;
  long steadyActionsFrom = 0;
  double steadyFrom = 0;
  double rampEnd = -1;
  std::vector<double> cpuFrom(o.WatchPids.size(), 0.0);
  const auto report = [&](bool final) {
    const auto now = Clock::now();
    const double dt = std::chrono::duration<double>(now - lastReport).count();
    lastReport = now;
    std::vector<std::uint32_t> lat;
    {
      std::lock_guard lock(g_stats.Mutex);
      lat.swap(g_stats.Latencies);
    }
    const long actions = g_stats.Actions.load();
    const double rate = dt > 0 ? static_cast<double>(actions - lastActions) / dt : 0;
    lastActions = actions;
    const double p50 = Percentile(lat, 0.5), p99 = Percentile(lat, 0.99);
    std::printf("t=%.0fs players=%zu signed_in=%ld held=%ld streams=%ld in_match=%ld actions/s=%.1f p50=%.1fms p99=%.1fms "
                "liveness_writes=%ld pairings=%ld matches=%ld refused=%ld errors=%ld\n",
                seconds(), players.size(), g_stats.SignedIn.load(), g_stats.Held.load(), g_stats.Streams.load(),
                g_stats.InMatch.load(), rate, p50,
                p99, g_stats.LivenessWrites.load(), g_stats.Pairings.load(), g_stats.Matches.load(), g_stats.Refused.load(),
                g_stats.Errors.load());
    if (final) {
      std::vector<std::uint32_t> steady;
      {
        std::lock_guard lock(g_stats.Mutex);
        steady.swap(g_stats.Steady);
      }
      const double span = seconds() - steadyFrom;
      json summary = {{"players", o.Players},
                      {"held", g_stats.Held.load()},
                      {"streams", g_stats.Streams.load()},
                      {"seconds", span},
                      {"signed_in", g_stats.SignedIn.load()},
                      {"actions_per_s", span > 0 ? static_cast<double>(actions - steadyActionsFrom) / span : 0},
                      {"p50_ms", Percentile(steady, 0.5)},
                      {"p99_ms", Percentile(steady, 0.99)},
                      {"samples", steady.size()},
                      {"matches", g_stats.Matches.load()},
                      {"refused", g_stats.Refused.load()},
                      {"errors", g_stats.Errors.load()}};
      double cpu = 0;
      long rss = 0;
      for (std::size_t i = 0; i < o.WatchPids.size(); ++i) {
        cpu += CpuSeconds(o.WatchPids[i]) - cpuFrom[i];
        rss += ResidentKiB(o.WatchPids[i]);
      }
      if (!o.WatchPids.empty()) {
        summary["server_cores"] = span > 0 ? cpu / span : 0;  // CPU seconds per second of the watched servers
        summary["server_rss_kib"] = rss;
      }
      std::printf("summary %s\n", summary.dump().c_str());
      std::lock_guard lock(g_errorMutex);
      if (!g_lastError.empty()) std::printf("last error: %s\n", g_lastError.c_str());
      if (!g_lastRefusal.empty()) std::printf("last refusal: %s\n", g_lastRefusal.c_str());
    }
    std::fflush(stdout);
  };

  for (int i = 0; i < o.Players; ++i) {
    const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i / o.Ramp));
    std::this_thread::sleep_until(due);
    auto& io = *contexts[static_cast<std::size_t>(i % o.Threads)];
    auto p = std::make_shared<Player>(io, o, targets[static_cast<std::size_t>(i) % targets.size()], o.Seed * 7919u + static_cast<unsigned>(i));
    players.push_back(p);
    net::co_spawn(io, [p]() -> awaitable<void> { co_await p->Run(); }, net::detached);
    if (Clock::now() - lastReport >= std::chrono::duration<double>(o.Report)) report(false);
  }
  rampEnd = seconds();
  // Let the last players sign in and queue before the steady figures start.
  std::this_thread::sleep_for(std::chrono::duration<double>(o.Settle));
  {
    std::lock_guard lock(g_stats.Mutex);
    g_stats.Recording = true;
  }
  steadyFrom = seconds();
  steadyActionsFrom = g_stats.Actions.load();
  for (std::size_t i = 0; i < o.WatchPids.size(); ++i) cpuFrom[i] = CpuSeconds(o.WatchPids[i]);
  while (seconds() < steadyFrom + o.Duration) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Clock::now() - lastReport >= std::chrono::duration<double>(o.Report)) report(false);
  }
  report(true);
  (void)rampEnd;
  for (std::size_t i = 0; i < players.size(); ++i)
    net::post(*contexts[i % contexts.size()], [p = players[i]] { p->Stop(); });
  for (auto& w : work) w.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (auto& c : contexts) c->stop();
  for (auto& t : threads) t.join();
  std::fflush(stdout);
  // The players' coroutines still hold each other; the process ends without unwinding them.
  ::_exit(g_stats.Errors.load() == 0 ? 0 : 1);
}
