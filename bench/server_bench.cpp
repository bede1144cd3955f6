// Benchmarks of the backend server, which runs as a child process (this binary with --serve):
//   ListenersOnOneNode/N       N event streams on one node: memory of the server, and the delay from a
//                              server-side write to the event at each listener.
//   WriteToEventLatency/K/L    1,000 writes per second spread over K nodes with L listeners each: the
//                              delay from each write to each of its events.
//   FunctionRoundTrip          callable-function round trips per second on loopback (keep-alive).
//   SaveAmongRunningMatches/N  the store's part of a pairing: one match record saved among N others.
//   DurableWrites/threads:W    writes acknowledged per second with W writers, each through a function
//                              that writes a node of its own (committed before the answer).
//   WritesWithIdleListeners/N  writes per second to one node (one client writing as fast as it can,
//                              each write acknowledged) while N listeners of that node read nothing.
// Delays use CLOCK_MONOTONIC, which both processes share.
#include "server/core/log.hpp"
#include "server/core/server.hpp"
#include "server/core/services.hpp"
#include "server/core/storage.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;

std::int64_t MonotonicNs() {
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

// ---- The server side (child process) ------------------------------------------------------------

// Registers the bench functions: "bench_echo" answers its parameters; "bench_writes" starts a thread
// that writes {"seq", "t"} to ranking/n<i % nodes> at `rate` per second, `count` times;
// "bench_write_one" writes {"t"} to ranking/<path> once.
void InstallBenchFunctions(srv::Services& s) {
  s.Functions.Register("bench_echo", [](const srv::CallContext&, const json& data) { return data; });
  srv::Database* ranking = &s.Databases.Get("ranking");
  s.Functions.Register("bench_writes", [ranking](const srv::CallContext&, const json& data) {
    const int nodes = data.at("nodes"), rate = data.at("rate"), count = data.at("count");
    std::thread([=] {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 * i / rate)));
        ranking->Write("n" + std::to_string(i % nodes), json{{"seq", i}, {"t", MonotonicNs()}});
      }
    }).detach();
    return json{{"started", true}};
  });
  s.Functions.Register("bench_write_one", [ranking](const srv::CallContext&, const json& data) {
    ranking->Write(data.at("path").get<std::string>(), json{{"t", MonotonicNs()}});
    return json();
  });
}

int Serve(const std::string& dataDir) {
  RaiseFileLimit();
  signal(SIGPIPE, SIG_IGN);
  srv::Log().set_level(spdlog::level::warn);
  srv::ServerOptions o;
  o.DataDir = dataDir;
  o.IoThreads = 4;
  o.Workers = 4;
  if (const char* workers = std::getenv("ORVANE_BENCH_WORKERS")) o.Workers = std::max(1, std::atoi(workers));
  o.MaxConnections = 19500;
  o.Install = InstallBenchFunctions;
  srv::Server server(o);
  std::cout << server.Start() << std::endl;
  std::string line;
  std::getline(std::cin, line);  // ends when the parent closes the pipe
  server.Stop();
  return 0;
}

// ---- The client side ----------------------------------------------------------------------------

struct Child {
  pid_t Pid = -1;
  int In = -1;
  std::uint16_t Port = 0;
  std::string Dir;
};

Child& TheServer() {
  static Child child = [] {
    Child c;
    char pattern[] = "/tmp/orvane-bench-XXXXXX";
    c.Dir = ::mkdtemp(pattern);
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) std::abort();
    c.Pid = ::fork();
    if (c.Pid == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::execl("/proc/self/exe", "bench_server", "--serve", c.Dir.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    c.In = toChild[1];
    char buf[32] = {};
    std::size_t got = 0;
    while (got < sizeof buf - 1) {
      const auto n = ::read(fromChild[0], buf + got, 1);
      if (n <= 0 || buf[got] == '\n') break;
      ++got;
    }
    c.Port = static_cast<std::uint16_t>(std::atoi(buf));
    ::close(fromChild[0]);
    return c;
  }();
  return child;
}

void StopTheServer() {
  Child& c = TheServer();
  ::close(c.In);
  int status = 0;
  ::waitpid(c.Pid, &status, 0);
  std::error_code ec;
  std::filesystem::remove_all(c.Dir, ec);
}

// Resident memory of the server process in MiB.
double ServerRssMiB() {
  std::ifstream status("/proc/" + std::to_string(TheServer().Pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// A blocking keep-alive HTTP/1.1 connection for plain requests.
class BlockingClient {
 public:
  BlockingClient() : _socket(_io) { _socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), TheServer().Port)); _socket.set_option(tcp::no_delay(true)); }
  json Post(const std::string& target, const std::string& body, const std::string& token = "") {
    std::string req = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.empty()) req += "Authorization: Bearer " + token + "\r\n";
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    net::write(_socket, net::buffer(req));
    std::size_t end;
    while ((end = _buffer.find("\r\n\r\n")) == std::string::npos) Fill();
    const auto at = _buffer.find("Content-Length: ");
    const std::size_t length = std::stoul(_buffer.substr(at + 16));
    while (_buffer.size() < end + 4 + length) Fill();
    std::string text = _buffer.substr(end + 4, length);
    _buffer.erase(0, end + 4 + length);
    return json::parse(text);
  }

 private:
  void Fill() {
    char chunk[16384];
    const std::size_t n = _socket.read_some(net::buffer(chunk));
    _buffer.append(chunk, n);
  }
  net::io_context _io;
  tcp::socket _socket;
  std::string _buffer;
};

std::string SignUp() { return BlockingClient().Post("/v1/accounts:signUp", "{}")["idToken"]; }

// Many event streams on one io_context; records the delay of every event after the first.
class ListenerPool {
 public:
  // `stall`: each listener stops reading once it has its first value (a client that never reads).
  explicit ListenerPool(int threads, bool stall = false) : _work(net::make_work_guard(_io)), _stall(stall) {
    for (int i = 0; i < threads; ++i) _threads.emplace_back([this] { _io.run(); });
  }
  ~ListenerPool() {
    _work.reset();
    _io.stop();
    for (auto& t : _threads) t.join();
  }

  // Opens `count` listeners on ranking/`path`, at most 256 connecting at once; waits until each has
  // its first value.
  void Open(int count, const std::string& path, const std::string& token) {
    const int start = static_cast<int>(_listeners.size());
    for (int i = 0; i < count; ++i) {
      while (_opened.load() < start + i - 256) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      auto l = std::make_shared<Listener>(_io, this);
      _listeners.push_back(l);
      l->Request = "GET /" + path + ".json?ns=orvane-ranking HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\nAuthorization: Bearer " + token + "\r\n\r\n";
      l->Socket.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), TheServer().Port), [l](boost::system::error_code ec) {
        if (ec) return l->Fail("connect");
        net::async_write(l->Socket, net::buffer(l->Request), [l](boost::system::error_code ec2, std::size_t) {
          if (ec2) return l->Fail("write");
          l->Read();
        });
      });
    }
    while (_opened.load() < start + count) {
      if (_failed.load()) throw std::runtime_error("a listener failed");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::int64_t Events() const { return _events.load(); }

  // Every delay recorded so far, in microseconds.
  std::vector<double> Delays() {
    std::vector<double> all;
    for (auto& l : _listeners) {
      std::lock_guard lock(l->Mutex);
      for (auto ns : l->DelaysNs) all.push_back(static_cast<double>(ns) / 1000.0);
    }
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  struct Listener : std::enable_shared_from_this<Listener> {
    Listener(net::io_context& io, ListenerPool* pool) : Socket(io), Pool(pool) {}
    void Fail(const char* what) {
      if (!Pool->_failed.exchange(true)) std::cerr << "listener failed: " << what << "\n";
    }
    void Read() {
      Socket.async_read_some(net::buffer(Chunk), [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
        if (ec) return;
        const std::int64_t now = MonotonicNs();
        self->Buffer.append(self->Chunk.data(), n);
        self->Parse(now);
        if (self->Ready && self->Pool->_stall) return;
        self->Read();
      });
    }
    void Parse(std::int64_t now) {
      std::size_t end;
      while ((end = Buffer.find("\n\n")) != std::string::npos) {
        const std::string_view block(Buffer.data(), end);
        if (block.find("event: put") != std::string_view::npos) {
          if (!Ready) {
            Ready = true;
            ++Pool->_opened;
          } else {
            const auto at = block.find("\"t\":");
            if (at != std::string_view::npos) {
              const std::int64_t t = std::strtoll(block.data() + at + 4, nullptr, 10);
              std::lock_guard lock(Mutex);
              DelaysNs.push_back(now - t);
              ++Pool->_events;
            }
          }
        }
        Buffer.erase(0, end + 2);
      }
    }
    tcp::socket Socket;
    ListenerPool* Pool;
    std::string Request, Buffer;
    std::array<char, 2048> Chunk{};
    bool Ready = false;
    std::mutex Mutex;
    std::vector<std::int64_t> DelaysNs;
  };

  net::io_context _io;
  net::executor_work_guard<net::io_context::executor_type> _work;
  std::vector<std::thread> _threads;
  std::vector<std::shared_ptr<Listener>> _listeners;
  std::atomic<int> _opened{0};
  std::atomic<std::int64_t> _events{0};
  std::atomic<bool> _failed{false};
  const bool _stall;
};

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

// Starts the server's writer and waits until `expected` events arrived (or 60 s passed).
void RunWrites(ListenerPool& pool, const std::string& token, int nodes, int rate, int count, std::int64_t expected) {
  const auto before = pool.Events();
  BlockingClient().Post("/functions/bench_writes", json{{"data", {{"nodes", nodes}, {"rate", rate}, {"count", count}}}}.dump(), token);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (pool.Events() - before < expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void Report(benchmark::State& state, ListenerPool& pool, std::int64_t expected) {
  const auto delays = pool.Delays();
  state.counters["events"] = static_cast<double>(delays.size());
  state.counters["lost"] = static_cast<double>(expected - static_cast<std::int64_t>(delays.size()));
  state.counters["p50_us"] = Percentile(delays, 0.50);
  state.counters["p99_us"] = Percentile(delays, 0.99);
  state.counters["max_us"] = delays.empty() ? 0 : delays.back();
}

void ListenersOnOneNode(benchmark::State& state) {
  const int listeners = static_cast<int>(state.range(0));
  const std::string token = SignUp();
  for (auto _ : state) {
    static const double rssAtStart = ServerRssMiB();  // before any listener of any run
    ListenerPool pool(4);
    const auto opening = std::chrono::steady_clock::now();
    pool.Open(listeners, "fanout" + std::to_string(listeners), token);
    state.counters["open_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
    const double rss = ServerRssMiB();
    state.counters["server_rss_MiB"] = rss;
    state.counters["KiB_per_listener"] = (rss - rssAtStart) * 1024.0 / listeners;  // an upper bound
    // Ten writes, 100 ms apart, each reaching every listener.
    const std::int64_t expected = 10LL * listeners;
    BlockingClient c;
    for (int i = 0; i < 10; ++i) {
      c.Post("/functions/bench_write_one", json{{"data", {{"path", "fanout" + std::to_string(listeners)}}}}.dump(), token);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pool.Events() < expected && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Report(state, pool, expected);
  }
}

void WriteToEventLatency(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0)), perNode = static_cast<int>(state.range(1));
  const int rate = 1000, count = 5000;
  const std::string token = SignUp();
  for (auto _ : state) {
    ListenerPool pool(4);
    for (int n = 0; n < nodes; ++n) pool.Open(perNode, "n" + std::to_string(n), token);
    const std::int64_t expected = static_cast<std::int64_t>(count) * perNode;
    RunWrites(pool, token, nodes, rate, count, expected);
    Report(state, pool, expected);
    state.counters["writes_per_s"] = rate;
  }
}

void WritesWithIdleListeners(benchmark::State& state) {
  const int idle = static_cast<int>(state.range(0));
  const std::string token = SignUp();
  const std::string path = "idle" + std::to_string(idle);
  for (auto _ : state) {
    ListenerPool pool(4, true);
    pool.Open(idle, path, token);
    BlockingClient c;
    const std::string body = json{{"data", {{"path", path}}}}.dump();
    const auto start = std::chrono::steady_clock::now();
    int writes = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
      c.Post("/functions/bench_write_one", body, token);
      ++writes;
    }
    state.counters["writes_per_s"] = writes / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["server_rss_MiB"] = ServerRssMiB();
  }
}

void FunctionRoundTrip(benchmark::State& state) {
  static std::string token = SignUp();
  BlockingClient client;
  const std::string body = R"({"data":{"matchType":"matches","matchPath":"abc"}})";
  for (auto _ : state) benchmark::DoNotOptimize(client.Post("/functions/bench_echo", body, token));
  state.SetItemsProcessed(state.iterations());
}

// Writes acknowledged per second with as many writers as threads, each calling a function that writes
// a node of its own and answers once the write is committed.
void DurableWrites(benchmark::State& state) {
  static std::string token = SignUp();
  BlockingClient client;
  const std::string body = R"({"data":{"path":"w)" + std::to_string(state.thread_index()) + R"("}})";
  for (auto _ : state) benchmark::DoNotOptimize(client.Post("/functions/bench_write_one", body, token));
  state.SetItemsProcessed(state.iterations());
}

// The store's part of a pairing at N running matches: the service keeps every running match as a
// record "matches/<id>" of one database (here about 2 KB each, like a mid-game state) and saves the
// new match's record; timed is one such save, committed, with N records already stored.
void SaveAmongRunningMatches(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  char pattern[] = "/tmp/orvane-bench-store-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  {
    srv::Storage storage(dir + "/orvane.db", false);
    srv::Databases dbs(storage);
    auto& db = dbs.Get("match-states");
    json record = {{"State", {{"Deck", json::array()}, {"Log", std::string(1800, 'x')}}}, {"Turn", 0}};
    for (int i = 0; i < 40; ++i) record["State"]["Deck"].push_back(i);
    for (int i = 0; i < n; ++i) db.Write("matches/m" + std::to_string(i), record);
    int i = 0;
    for (auto _ : state) {
      record["Turn"] = i;
      db.Write("matches/m" + std::to_string(i++ % n), record);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(SaveAmongRunningMatches)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(DurableWrites)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->MinTime(2);
BENCHMARK(ListenersOnOneNode)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteToEventLatency)->Args({500, 2})->Args({1, 100})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FunctionRoundTrip)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();
BENCHMARK(WritesWithIdleListeners)->Arg(0)->Arg(9000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) return Serve(argv[2]);
  RaiseFileLimit();
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  TheServer();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopTheServer();
  return 0;
}
