// Round trips of the backend client against an in-process server on loopback: a callable
// function on a kept connection, and a database change reaching a value listener.
#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <future>

#include "platform/net/auth.hpp"
#include "platform/net/context.hpp"
#include "platform/net/database.hpp"
#include "platform/net/functions.hpp"
#include "tests/platform/net/support/net_fixture.hpp"

namespace {

using nlohmann::json;

// Members are destroyed in reverse order, so the client goes before the server it talks to, and
// the directory with the user file goes last.
struct Setup {
  Setup()
      : backend([](srv::ServerOptions& o) {
          o.Install = [](srv::Services& s) {
            // Returns its input unchanged, so the benchmark times the trip and not any work in the
            // function.
            s.Functions.Register("echo", [](const srv::CallContext&, const json& data) { return data; });
          };
        }) {
    spdlog::set_level(spdlog::level::warn);
    client = net::Context::Create(backend.ClientSettings(dir.Path() / "user.json"));
    std::promise<std::string> signedIn;
    client->GetAuth()->SignInAnonymously([&](net::Outcome<net::User> u) { signedIn.set_value(u.Value().UserId); });
    // Blocks until the sign-in callback has run, so uid is set before a benchmark uses it.
    uid = signedIn.get_future().get();
  }
  srvtest::TempDir dir;
  nettest::Backend backend;
  std::shared_ptr<net::Context> client;
  std::string uid;
};

void BM_FunctionCall(benchmark::State& state) {
  Setup s;
  auto functions = s.client->DefaultApp()->GetFunctions();
  const json params = {{"matchType", "matches"}, {"matchPath", "abc"}};
  for (auto _ : state) {
    std::promise<void> done;
    functions->Call("echo", params, [&](net::Outcome<json> r) {
      benchmark::DoNotOptimize(r.Ok());
      done.set_value();
    });
    // Waiting here makes each iteration one complete round trip and keeps done in scope until the
    // callback has set it.
    done.get_future().wait();
  }
}
// The thread sleeps while it waits, so its CPU time would miss most of the trip.
BENCHMARK(BM_FunctionCall)->UseRealTime();

void BM_ListenerDelivery(benchmark::State& state) {
  Setup s;
  auto db = s.client->CreateApp("matches", {"orvane", "https://orvane-matches.localhost/"})->GetDatabase();
  json node = {{"Users", json::array({json{{"Id", s.uid}}})}, {"N", 0}};
  // Written before the listener is added, so that there is a first value with N = 0 to wait for.
  s.backend.Db("matches").Write("m1", node);
  std::mutex mutex;
  std::condition_variable wake;
  // No write uses -1, so the first wait can't end before a value arrives.
  int seen = -1;
  auto listener = db->GetReference("m1").AddValueListener([&](const net::ValueEvent& e) {
    std::lock_guard lock(mutex);
    seen = e.Value.value("N", -1);
    wake.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return seen == 0; });
  }
  int n = 0;
  for (auto _ : state) {
    node["N"] = ++n;
    s.backend.Db("matches").Write("m1", node);
    // Locked only after the write, leaving the mutex free for the callback. If the event came
    // first, say seen is already 1 when n is 1, the predicate holds and the wait returns at once.
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return seen == n; });
  }
}
BENCHMARK(BM_ListenerDelivery)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
