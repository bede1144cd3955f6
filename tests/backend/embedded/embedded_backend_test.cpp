// The embedded backend with its real server on loopback ports and temporary data folders: the
// client's opening sequence and a solo match through the default context, a restart on the same
// data, a data folder held by another backend or process, failed starts, and where data and
// content are looked for.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backend/common/authenticator.hpp"
#include "backend/common/backend_database_node.hpp"
#include "backend/common/remote_config_client.hpp"
#include "backend/embedded/embedded_backend.hpp"
#include "backend/entities/app_version_entity.hpp"
#include "backend/models/home_model.hpp"
#include "backend/models/opening_model.hpp"
#include "backend/models/solo_model.hpp"
#include "backend/models/user_model.hpp"
#include "platform/net/auth.hpp"
#include "platform/net/context.hpp"
#include "platform/net/functions.hpp"
#include "tests/platform/net/support/net_fixture.hpp"
#include "tests/server/core/support/server_process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using Orvane::Scripts::Common::Backend::EmbeddedBackend;
using Orvane::Scripts::Common::Backend::EmbeddedBackendError;
using Orvane::Scripts::Common::Backend::EmbeddedBackendFailure;
using Orvane::Scripts::Common::Backend::EmbeddedBackendOptions;
using Orvane::Scripts::User::UserEntity;
using Orvane::Scripts::User::UserModel;
using NodeEvent = Orvane::Scripts::Match::Common::NodeValueEvent;

constexpr const char* kContentFiles[] = {"spells.json", "characters.json", "solo.json", "match.json"};

EmbeddedBackendOptions TestOptions(const fs::path& dataDir) {
  EmbeddedBackendOptions o;
  o.DataDir = dataDir;
  return o;
}

// Client settings with quick reconnection (the address and user file are filled in by the test).
net::Settings QuickClient() {
  net::Settings s;
  s.ConnectTimeout = 5s;
  s.RequestTimeout = 10s;
  s.ReconnectDelay = 20ms;
  s.MaxReconnectDelay = 200ms;
  return s;
}

// The backend behind the default context of this test executable, started once.
struct Shared {
  srvtest::TempDir Dir;
  EmbeddedBackend Backend;
  EmbeddedBackendOptions Options;
  net::Settings Client;

  static Shared& Get() {
    static Shared shared;
    return shared;
  }
  // Stops the backend and starts it again on the same data folder and port, as the default context
  // knows it.
  net::ServerAddress Restart() {
    Options.Port = Backend.Address().value().Port;
    Backend.Stop();
    return Backend.Start(Options);
  }
};

class DefaultContextEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Shared& s = Shared::Get();
    s.Options = TestOptions(s.Dir.Path() / "data");
    s.Client = UseEmbeddedBackend(s.Backend, s.Options, QuickClient());
  }
  void TearDown() override {
    net::Context::Default()->Shutdown();
    Shared::Get().Backend.Stop();
  }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DefaultContextEnvironment);

// The first value of a stream (one-result streams complete after it); fails the test on an error or
// when nothing comes in time.
template <class T>
T One(const rx::Observable<T>& stream) {
  auto box = std::make_shared<nettest::Inbox<std::pair<std::optional<T>, std::string>>>();
  auto sub = stream.Subscribe([box](const T& v) { box->Push({v, ""}); },
                              [box](std::exception_ptr e) { box->Push({std::nullopt, net::ErrorText(e)}); });
  auto got = box->Pop();
  sub.Dispose();
  if (!got || !got->first) {
    ADD_FAILURE() << (got ? got->second : "nothing came");
    return T{};
  }
  return *got->first;
}

// The user signed in through the process's Authenticator (signing in when nobody is).
std::string SignedIn() {
  auto& auth = ::Common::Authenticator::Singleton();
  if (auto id = auth.GetUserId()) return *id;
  auto box = std::make_shared<nettest::Inbox<std::string>>();
  auto sub = auth.CurrentUser.AsObservable().Subscribe([box](const std::optional<net::User>& u) {
    if (u) box->Push(u->UserId);
  });
  auth.CheckLogin();
  auto id = box->Pop();
  sub.Dispose();
  return id.value_or("");
}

// The first value a database listener of the default context receives for the node.
json FirstValue(const std::string& database, const std::string& path) {
  auto node = Orvane::Scripts::Common::OpenDatabaseNode(database, path);
  auto box = std::make_shared<nettest::Inbox<NodeEvent>>();
  node->StartListening([box](const NodeEvent& e) { box->Push(e); });
  auto first = box->Pop();
  node->StopListening();
  if (!first || first->Error) {
    ADD_FAILURE() << "no value of " << database << "/" << path << ": " << (first ? *first->Error : "nothing came");
    return nullptr;
  }
  return first->Value;
}

// A remote function called through a context of its own.
net::Outcome<json> Call(net::Context& context, const std::string& name, json data) {
  auto box = std::make_shared<nettest::Inbox<net::Outcome<json>>>();
  context.DefaultApp()->GetFunctions()->Call(name, std::move(data), [box](net::Outcome<json> r) { box->Push(std::move(r)); });
  auto got = box->Pop();
  return got ? std::move(*got) : net::Outcome<json>::Fail(std::runtime_error("no answer came"));
}

std::shared_ptr<net::Context> ClientOf(const net::ServerAddress& address, const fs::path& userFile) {
  net::Settings s = QuickClient();
  s.Server = address;
  s.UserFile = userFile;
  return net::Context::Create(s);
}

std::string SignIn(net::Context& context) {
  auto box = std::make_shared<nettest::Inbox<net::Outcome<net::User>>>();
  context.GetAuth()->SignInAnonymously([box](net::Outcome<net::User> r) { box->Push(std::move(r)); });
  auto got = box->Pop();
  if (!got || !got->Ok()) {
    ADD_FAILURE() << "sign-in failed: " << (got ? got->ErrorMessage() : "nothing came");
    return "";
  }
  return got->Value().UserId;
}

EmbeddedBackendFailure FailureOf(EmbeddedBackend& backend, EmbeddedBackendOptions options, std::string& message) {
  try {
    backend.Start(std::move(options));
  } catch (const EmbeddedBackendError& e) {
    message = e.what();
    return e.Reason;
  }
  ADD_FAILURE() << "the start did not fail";
  return EmbeddedBackendFailure::StartFailed;
}

TEST(EmbeddedBackend, TheOpeningSequenceRunsAgainstItThroughTheDefaultContext) {
  using Orvane::Scripts::Common::Backend::AppVersionEntity;
  using Orvane::Scripts::Common::Backend::RemoteConfigClient;
  // The embedded server hands out this build's version, so the version check lets the client on.
  EXPECT_EQ(One(RemoteConfigClient::FetchParam<AppVersionEntity>("app_version")).LatestVersion, ORVANE_APP_VERSION);
  const std::string uid = SignedIn();
  ASSERT_FALSE(uid.empty());
  EXPECT_EQ(One(UserModel().Lookup()).Id, uid);
  const auto load = One(Orvane::Scripts::Opening::Model().InitialLoad("en"));
  ASSERT_TRUE(load.MasterData);
  ASSERT_TRUE(load.Home);
  EXPECT_FALSE(load.MasterData->SpellMasters.empty());
  EXPECT_FALSE(load.MasterData->Characters.empty());
  EXPECT_EQ(load.Home->User.Id, uid);
  EXPECT_FALSE(load.Home->SoloDifficulties.empty());
  // The remembered user lives beside the embedded server's data, apart from a remote server's user.
  EXPECT_TRUE(fs::exists(Shared::Get().Options.DataDir.value() / "client-user.json"));
}

TEST(EmbeddedBackend, ASoloMatchIsMadeAndItsFirstSnapshotArrivesThroughADatabaseListener) {
  const std::string uid = SignedIn();
  const auto home = One(Orvane::Scripts::Home::Model().GetHome());
  ASSERT_FALSE(home.SoloDifficulties.empty());
  const std::string path =
      One(Orvane::Scripts::Home::Solo::Model().SingleMatchMake("single-matches", home.SoloDifficulties[0].Id)).matchPath;
  ASSERT_FALSE(path.empty());
  const json first = FirstValue("single-matches", path);
  ASSERT_TRUE(first.contains("Users"));
  ASSERT_EQ(first["Users"].size(), 2u);
  EXPECT_EQ(first["Users"][0]["Id"], uid);
  EXPECT_NE(first["Users"][1]["Id"], uid);
}

TEST(EmbeddedBackend, AfterARestartOnTheSameDataFolderTheRememberedUserAndItsDataAreStillThere) {
  const std::string uid = SignedIn();
  ASSERT_FALSE(uid.empty());
  EXPECT_EQ(One(UserModel().UpdateName("Kept 1")).Name, "Kept 1");
  const auto home = One(Orvane::Scripts::Home::Model().GetHome());
  ASSERT_FALSE(home.SoloDifficulties.empty());
  const std::string path =
      One(Orvane::Scripts::Home::Solo::Model().SingleMatchMake("single-matches", home.SoloDifficulties[0].Id)).matchPath;
  ASSERT_FALSE(path.empty());

  const net::ServerAddress address = Shared::Get().Restart();

  // This process goes on with the same user, its name and its match.
  EXPECT_EQ(::Common::Authenticator::Singleton().GetUserId(), uid);
  const UserEntity me = One(UserModel().Lookup());
  EXPECT_EQ(me.Id, uid);
  EXPECT_EQ(me.Name, "Kept 1");
  EXPECT_EQ(FirstValue("single-matches", path)["Users"][0]["Id"], uid);

  // The next launch: a new client with the same user file finds the user at once, and the server
  // still accepts its refresh token.
  auto next = ClientOf(address, Shared::Get().Client.UserFile.value());
  ASSERT_TRUE(next->GetAuth()->CurrentUser());
  EXPECT_EQ(next->GetAuth()->CurrentUser()->UserId, uid);
  const auto lookup = Call(*next, "v1_userLookupUser", json::object());
  ASSERT_TRUE(lookup.Ok()) << lookup.ErrorMessage();
  EXPECT_EQ(lookup.Value().value("Name", ""), "Kept 1");
  next->Shutdown();
}

TEST(EmbeddedBackend, ASecondBackendOnTheSameDataFolderIsRefusedWhileTheFirstKeepsServing) {
  srvtest::TempDir dir;
  const fs::path data = dir.Path() / "data";
  EmbeddedBackend first;
  const auto address = first.Start(TestOptions(data));
  auto client = ClientOf(address, dir.Path() / "user.json");
  const std::string uid = SignIn(*client);
  ASSERT_TRUE(Call(*client, "v1_userUpdateUserName", {{"name", "First 1"}}).Ok());

  EmbeddedBackend second;
  std::string message;
  EXPECT_EQ(FailureOf(second, TestOptions(data), message), EmbeddedBackendFailure::DataDirInUse);
  EXPECT_NE(message.find(data.string()), std::string::npos) << message;
  EXPECT_NE(message.find("in use"), std::string::npos) << message;
  EXPECT_FALSE(second.Running());

  const auto lookup = Call(*client, "v1_userLookupUser", json::object());
  ASSERT_TRUE(lookup.Ok()) << lookup.ErrorMessage();
  EXPECT_EQ(lookup.Value().value("Id", ""), uid);
  EXPECT_EQ(lookup.Value().value("Name", ""), "First 1");
  client->Shutdown();
  first.Stop();
  // Once the first is gone the folder is free.
  EXPECT_NO_THROW(second.Start(TestOptions(data)));
}

#ifdef ORVANE_SERVER_BIN
// orvane-server as another process on a data folder; its stdout is read up to "listening on".
class ServerProcess : public srvtest::ServerProcess {
 public:
  explicit ServerProcess(const fs::path& dataDir)
      : srvtest::ServerProcess(ORVANE_SERVER_BIN,
                               {"--data-dir", dataDir.string(), "--port", "0", "--log-level", "warn"}) {}
  // True once the process printed its "listening on" line (within 10 s).
  bool WaitListening() { return ReadUntil("listening on").find("listening on") != std::string::npos; }
  // Sends signal and returns the exit status as waitpid gives it.
  int End(int signal) { return Kill(signal); }
};

TEST(EmbeddedBackend, ADataFolderHeldByAnotherProcessGivesAClearErrorAndIsUsableOnceThatProcessEnds) {
  srvtest::TempDir dir;
  const fs::path data = dir.Path() / "data";
  ServerProcess other(data);
  ASSERT_TRUE(other.WaitListening());
  EmbeddedBackend backend;
  std::string message;
  EXPECT_EQ(FailureOf(backend, TestOptions(data), message), EmbeddedBackendFailure::DataDirInUse);
  EXPECT_NE(message.find(data.string()), std::string::npos) << message;
  EXPECT_FALSE(backend.Running());
  const int status = other.End(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NO_THROW(backend.Start(TestOptions(data)));
}
#endif

TEST(EmbeddedBackend, AFailedStartSaysWhyAndLeavesNothingRunningOrLocked) {
  srvtest::TempDir dir;
  const fs::path data = dir.Path() / "data";
  fs::create_directories(dir.Path() / "empty");
  struct Case {
    const char* Name;
    std::function<void(EmbeddedBackendOptions&)> Change;
    EmbeddedBackendFailure Reason;
    std::string Says;
  };
  const Case cases[] = {
      {"a host off this device", [](auto& o) { o.Host = "0.0.0.0"; }, EmbeddedBackendFailure::BadSettings, "loopback"},
      {"a folder without content", [&](auto& o) { o.ContentDir = dir.Path() / "empty"; },
       EmbeddedBackendFailure::ContentNotFound, (dir.Path() / "empty").string()},
      {"a content folder that is no text", [](auto& o) { o.GameConfig = {{"ContentDir", 5}}; },
       EmbeddedBackendFailure::BadSettings, "ContentDir"},
      {"a game section that is no object", [](auto& o) { o.GameConfig = json::array(); }, EmbeddedBackendFailure::BadSettings,
       "game"},
      // The game refuses this one after the server has opened and locked the data folder.
      {"a bad game setting", [](auto& o) { o.GameConfig = {{"Seed", -1}}; }, EmbeddedBackendFailure::StartFailed, "Seed"},
  };
  EmbeddedBackend backend;
  for (const Case& c : cases) {
    EmbeddedBackendOptions options = TestOptions(data);
    c.Change(options);
    std::string message;
    EXPECT_EQ(FailureOf(backend, options, message), c.Reason) << c.Name;
    EXPECT_NE(message.find(c.Says), std::string::npos) << c.Name << ": " << message;
    EXPECT_FALSE(backend.Running()) << c.Name;
  }
  EXPECT_NO_THROW(backend.Start(TestOptions(data)));
}

TEST(EmbeddedBackend, StopIsIdempotentAndClosesThePortAndAStartWhileRunningIsRefused) {
  srvtest::TempDir dir;
  const fs::path data = dir.Path() / "nested" / "data";
  EmbeddedBackend backend;
  backend.Stop();  // before any start: nothing to do
  const net::ServerAddress address = backend.Start(TestOptions(data));
  EXPECT_EQ(address.Scheme, "http");
  EXPECT_EQ(address.Host, "127.0.0.1");
  EXPECT_NE(address.Port, 0);
  EXPECT_EQ(backend.Address(), address);
  EXPECT_EQ(backend.DataDir(), data);
  // The folder holds the token secret and the store: its owner alone may enter it.
  EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_THROW(backend.Start(TestOptions(data)), std::logic_error);
  EXPECT_TRUE(backend.Running());
  backend.Stop();
  backend.Stop();
  EXPECT_FALSE(backend.Running());
  EXPECT_FALSE(backend.Address());

  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), address.Port}, ec);
  EXPECT_TRUE(ec) << "the port still accepts connections";
}

TEST(EmbeddedBackend, TheDefaultDataFolderIsInTheUsersDataFolder) {
  struct Case {
    const char* XdgDataHome;
    const char* Home;
    fs::path Expected;
  };
  const Case cases[] = {
      {"/xdg/data", "/home/ann", "/xdg/data/orvane/server"},
      {"relative/data", "/home/ann", "/home/ann/.local/share/orvane/server"},  // a relative XDG_DATA_HOME is ignored
      {"", "/home/ann", "/home/ann/.local/share/orvane/server"},
      {nullptr, "/home/ann", "/home/ann/.local/share/orvane/server"},
      {nullptr, nullptr, ".orvane/server"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EmbeddedBackend::DefaultDataDir(c.XdgDataHome, c.Home), c.Expected)
        << (c.XdgDataHome ? c.XdgDataHome : "(none)") << " " << (c.Home ? c.Home : "(none)");
}

TEST(EmbeddedBackend, TheContentIsFoundNextToTheInstalledExecutableBeforeTheSourceTree) {
  srvtest::TempDir dir;
  const fs::path source = fs::path(ORVANE_SOURCE_DIR) / "server" / "content";
  auto copyContent = [&](const fs::path& to) {
    fs::create_directories(to);
    for (const char* file : kContentFiles) fs::copy_file(source / file, to / file);
  };
  copyContent(dir.Path() / "install" / "share" / "orvane" / "content");
  fs::create_directories(dir.Path() / "install" / "bin");
  copyContent(dir.Path() / "portable" / "content");
  fs::create_directories(dir.Path() / "partial" / "content");
  fs::copy_file(source / "spells.json", dir.Path() / "partial" / "content" / "spells.json");
  struct Case {
    fs::path ExecutableDir;
    fs::path Expected;
  };
  const Case cases[] = {
      {dir.Path() / "install" / "bin", dir.Path() / "install" / "share" / "orvane" / "content"},
      {dir.Path() / "portable", dir.Path() / "portable" / "content"},
      {dir.Path() / "partial", source},  // a folder missing some of the files is passed over
      {dir.Path() / "nowhere", source},
  };
  for (const Case& c : cases) {
    const auto found = EmbeddedBackend::FindContentDir(c.ExecutableDir);
    ASSERT_TRUE(found) << c.ExecutableDir;
    EXPECT_EQ(*found, c.Expected.lexically_normal()) << c.ExecutableDir;
  }
}

}  // namespace
