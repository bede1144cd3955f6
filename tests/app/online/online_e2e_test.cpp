// The online lobby end to end: orvane processes (--automation --headless --backend URL) against one
// orvane-server on a free port. Fresh players skip the tutorial by loading the home screen.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/net/context.hpp"
#include "platform/net/functions.hpp"
#include "tests/app/orvane/orvane_process.hpp"
#include "tests/server/core/support/server_process.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane_e2e::OrvaneBinary;
using orvane_e2e::OrvaneProcess;
using orvane_e2e::ScratchDir;

constexpr const char* kPlayer = "Pages/Viewport/Content/OnlinePage/OnlineMatchPanel/MatchPlayerPanel";
const std::string kEditName = std::string(kPlayer) + "/DisplayedNamePanel/EditNameButton";
const std::string kShownName = std::string(kPlayer) + "/DisplayedNamePanel/DisplayedNameText";
const std::string kNameInput = std::string(kPlayer) + "/NameInput";
const std::string kDone = std::string(kPlayer) + "/DoneEditingButton";
const std::string kNameError = std::string(kPlayer) + "/EditErrorText";
const std::string kAvatar = std::string(kPlayer) + "/AvatarImage";

std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

json Find(OrvaneProcess& game, const std::string& path) { return game.Must({{"cmd", "find"}, {"path", path}}); }
bool Shown(OrvaneProcess& game, const std::string& path) {
  const json f = Find(game, path);
  return f.value("found", false) && f["node"].value("shown", false);
}

// Start to the home screen's online page: the opening, then (a fresh player is sent to the
// tutorial) the home screen loaded directly.
void OpenLobby(OrvaneProcess& game) {
  ASSERT_TRUE(game.WaitFor("OpeningRootPanel/StartButton", 20)) << game.LogTail();
  game.Tap("OpeningRootPanel/StartButton");
  for (int i = 0; i < 600 && game.Screen() == "OpeningScene"; ++i) game.Must({{"cmd", "advance"}, {"seconds", 0.1}});
  if (game.Screen() != "HomeScene") game.Must({{"cmd", "load"}, {"screen", "HomeScene"}});
  ASSERT_TRUE(game.WaitFor("Tabs/OnlineTab", 20)) << game.LogTail();
  game.Tap("Tabs/OnlineTab");
  game.Must({{"cmd", "advance"}, {"seconds", 1}});
}

// The signed-in user of a finished run, as the server keeps it.
json LookupAs(const std::string& url, const fs::path& userFile) {
  net::Settings settings;
  settings.Server = net::ServerAddress::Parse(url);
  settings.UserFile = userFile;
  auto context = net::Context::Create(settings);
  std::promise<net::Outcome<json>> done;
  context->DefaultApp()->GetFunctions()->Call("v1_userLookupUser", json::object(),
                                              [&done](net::Outcome<json> r) { done.set_value(std::move(r)); });
  auto result = done.get_future().get();
  context->Shutdown();
  return result.Ok() ? result.Value() : json();
}

struct Server {
  ScratchDir Dir{"online-e2e-server"};
  std::uint16_t Port = FreePort();
  srvtest::ServerProcess Process{ORVANE_SERVER_BIN,
                                 {"--port", std::to_string(Port), "--data-dir", (Dir.Path() / "data").string(),
                                  "--log-level", "warn"}};
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }
};

std::vector<std::string> Args(const Server& server) {
  return {"--headless", "--automation", "--window", "270x480", "--backend", server.Url(), "--log-level", "info"};
}

TEST(OnlineEndToEnd, ANameAndAnAvatarAreSavedAndSurviveARestart) {
  Server server;
  ASSERT_EQ(server.Process.WaitListening(), server.Port);
  ScratchDir home("online-e2e-name");
  std::string saved;
  {
    OrvaneProcess game(OrvaneBinary(), Args(server), home.Path());
    OpenLobby(game);
    const std::string before = game.Text(kShownName);
    ASSERT_FALSE(before.empty());
    // A bad name: the error shows and the done button cannot be used; cancelling keeps the name.
    game.Tap(kEditName);
    game.Must({{"cmd", "type"}, {"path", kNameInput}, {"text", "!"}});
    game.Must({{"cmd", "advance"}, {"seconds", 0.1}});
    EXPECT_TRUE(Shown(game, kNameError));
    EXPECT_FALSE(Find(game, kDone)["node"].value("interactable", true));
    game.Must({{"cmd", "cancel"}});
    game.Must({{"cmd", "advance"}, {"seconds", 0.1}});
    EXPECT_TRUE(Shown(game, kShownName));
    EXPECT_EQ(game.Text(kShownName), before);
    // A good one is saved and shown.
    game.Tap(kEditName);
    game.Must({{"cmd", "type"}, {"path", kNameInput}, {"text", " Two"}});
    EXPECT_FALSE(Shown(game, kNameError));
    EXPECT_TRUE(Find(game, kDone)["node"].value("interactable", false));
    game.Tap(kDone);
    saved = before + " Two";
    for (int i = 0; i < 200 && game.Text(kShownName) != saved; ++i) game.Must({{"cmd", "advance"}, {"seconds", 0.05}});
    EXPECT_EQ(game.Text(kShownName), saved);
    // The avatar: the selector, then the third picture (once the saving overlay has faded).
    game.Must({{"cmd", "advance"}, {"seconds", 0.5}});
    game.Tap(kAvatar);
    ASSERT_TRUE(Shown(game, "Overlay/AvatarSelector"));
    game.Tap("Overlay/AvatarSelector/HorizontalLayoutGroup/Avatar-2");
    for (int i = 0; i < 200 && Shown(game, "Overlay/AvatarSelector"); ++i) game.Must({{"cmd", "advance"}, {"seconds", 0.05}});
    EXPECT_FALSE(Shown(game, "Overlay/AvatarSelector"));
    EXPECT_EQ(game.Quit(), 0);
  }
  {
    OrvaneProcess game(OrvaneBinary(), Args(server), home.Path());
    OpenLobby(game);
    EXPECT_EQ(game.Text(kShownName), saved);
    EXPECT_EQ(game.Text("HeaderView/NameText"), saved);
    EXPECT_EQ(game.Quit(), 0);
  }
  const json user = LookupAs(server.Url(), home.Path() / "data" / "orvane" / "user.json");
  EXPECT_EQ(user.value("Name", ""), saved);
  EXPECT_EQ(user.value("AvatarImageName", ""), "2");
  server.Process.Kill(SIGTERM);
}

}  // namespace
