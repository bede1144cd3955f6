// The shared server of the backend tests: the game's functions (when the game is built), test
// functions, the default client context aimed at it, its signed-in user, and the log capture.
#include "tests/backend/support/backend_environment.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>

#include "backend/common/authenticator.hpp"
#include "platform/net/context.hpp"
#include "platform/net/errors.hpp"

#ifdef ORVANE_TEST_WITH_GAME
#include "server/game/install.hpp"
#endif

namespace backendtest {

namespace {

using nlohmann::json;

// Members are destroyed in reverse order, so the server goes before the counter and the folder it
// may still use.
struct State {
  srvtest::TempDir Dir;
  std::atomic<int> Calls{0};
  std::unique_ptr<nettest::Backend> Server;
};

// Built on the first call, so the order in which static objects of different files are initialised
// does not matter. The handlers below reach the counter through it instead of capturing anything.
State& Shared() {
  static State state;
  return state;
}

void InstallTestFunctions(srv::Services& s) {
  s.Functions.Register("test_count", [](const srv::CallContext&, const json&) {
    // Counts before answering, so the first call of the run answers 1. The count is never reset,
    // so a test should compare it with an earlier reading.
    return json{{"Count", ++Shared().Calls}};
  });
  s.Functions.Register("test_peek", [](const srv::CallContext&, const json&) { return json{{"Count", Shared().Calls.load()}}; });
  // Answers data["answer"] as it is (an object, a text...).
  s.Functions.Register("test_answer", [](const srv::CallContext&, const json& data) { return data.value("answer", json()); });
  // The return type is spelled out because the body only throws; it would otherwise be deduced as
  // void.
  s.Functions.Register("test_refuse", [](const srv::CallContext&, const json& data) -> json {
    throw srv::FunctionError(data.value("status", "FAILED_PRECONDITION"), data.value("message", "refused"));
  });
  s.Functions.Register("test_params", [](const srv::CallContext& c, const json& data) {
    return json{{"Uid", c.Uid}, {"Data", data}};
  });
}

// The base class holds its mutex around sink_it_. Only the payload is kept, without the time or
// level that a pattern would add.
template <class Mutex>
class CaptureSink : public spdlog::sinks::base_sink<Mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    LogCapture::Instance().Add(std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}
};

}  // namespace

// The sink goes in first, so that lines logged while the server starts are captured too. The
// default client context comes last, because ClientSettings reads the running server.
void Environment::SetUp() {
  spdlog::default_logger()->sinks().push_back(std::make_shared<CaptureSink<std::mutex>>());
  State& s = Shared();
  s.Server = std::make_unique<nettest::Backend>([](srv::ServerOptions& o) {
    o.RemoteConfig = json{{"app_version", {{"LatestVersion", "1.2.0"}, {"StoreUrl", "https://store.example/orvane"}}},
                          {"not_json", "this is no JSON"}};
    o.Install = [](srv::Services& services) {
#ifdef ORVANE_TEST_WITH_GAME
      game::Install(services);
#endif
      InstallTestFunctions(services);
    };
#ifdef ORVANE_TEST_WITH_GAME
    o.GameConfig = json{{"ComputerPace", 0}, {"NextGameDelaySeconds", 0}, {"SweepIntervalMs", 0}, {"Seed", 7}};
#endif
  });
  net::Context::ConfigureDefault(ClientSettings(UserFile()));
}

void Environment::TearDown() { Shared().Server.reset(); }

// Valid only between SetUp and TearDown; outside them the pointer is null.
nettest::Backend& Environment::Server() { return *Shared().Server; }

net::Settings Environment::ClientSettings(const std::filesystem::path& userFile) {
  net::Settings s = Shared().Server->ClientSettings(userFile);
  s.Now = {};  // the system clock: the default context may outlive the test server
  return s;
}

const std::filesystem::path& Environment::UserFile() {
  static const std::filesystem::path file = Shared().Dir.Path() / "data-home" / "orvane" / "user.json";
  return file;
}

const std::filesystem::path& Environment::Scratch() { return Shared().Dir.Path(); }

int Environment::CountCalls() { return Shared().Calls.load(); }

std::string SignedIn() {
  auto& auth = Common::Authenticator::Singleton();
  if (!auth.GetUserId()) {
    Recorder<std::optional<net::User>> users;
    // Subscribes before CheckLogin, so that a quick sign-in is not missed. The filter drops the
    // empty "nobody yet" value, which would otherwise satisfy Next at once.
    auto sub = users.Subscribe(auth.CurrentUser.AsObservable().Filter([](const auto& u) { return u.has_value(); }));
    auth.CheckLogin();
    EXPECT_TRUE(users.Next());
    // The subscription's callbacks point into the local recorder, so it ends before the recorder
    // does.
    sub.Dispose();
  }
  // After a failed sign-in the test is already marked as failed, and the caller gets an empty id.
  return auth.GetUserId().value_or("");
}

LogCapture& LogCapture::Instance() {
  // Never deleted, so that a line logged during program exit still finds a living object.
  static LogCapture* capture = new LogCapture();
  return *capture;
}

std::size_t LogCapture::Mark() {
  std::lock_guard lock(_mutex);
  return _lines.size();
}

void LogCapture::Add(std::string line) {
  {
    // The lock ends before the notification, so a woken waiter does not run straight into a held
    // mutex.
    std::lock_guard lock(_mutex);
    _lines.push_back(std::move(line));
  }
  _wake.notify_all();
}

bool LogCapture::Seen(const std::string& text, std::size_t mark) {
  std::lock_guard lock(_mutex);
  for (std::size_t i = mark; i < _lines.size(); ++i) {
    if (_lines[i].find(text) != std::string::npos) return true;
  }
  return false;
}

bool LogCapture::WaitFor(const std::string& text, std::size_t mark, std::chrono::milliseconds timeout) {
  std::unique_lock lock(_mutex);
  // The condition is tested before any sleep, so a line that arrived between Mark and this call
  // counts. It runs with the mutex held, so it repeats the search of Seen: calling Seen here would
  // lock the same mutex twice.
  return _wake.wait_for(lock, timeout, [&] {
    for (std::size_t i = mark; i < _lines.size(); ++i) {
      if (_lines[i].find(text) != std::string::npos) return true;
    }
    return false;
  });
}

// Registered before main runs; set up before the first test.
[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace backendtest
