// The online lobby end to end: orvane processes (--automation --headless --backend URL) against one
// orvane-server on a free port. Fresh players skip the tutorial by loading the home screen.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/orvane/node_paths.hpp"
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

json Find(OrvaneProcess& game, const std::string& path) { return game.Must({{"cmd", "find"}, {"path", path}}); }
bool Shown(OrvaneProcess& game, const std::string& path) {
  const json f = Find(game, path);
  return f.value("found", false) && f["node"].value("shown", false);
}

// Start to the home screen's online page: the opening, then (a fresh player is sent to the
// tutorial) the home screen loaded directly.
void OpenLobby(OrvaneProcess& game, bool showOnlinePage = true) {
  ASSERT_TRUE(game.WaitFor("OpeningRootPanel/StartButton", 20)) << game.LogTail();
  game.Tap("OpeningRootPanel/StartButton");
  for (int i = 0; i < 600 && game.Screen() == "OpeningScene"; ++i) game.Must({{"cmd", "advance"}, {"seconds", 0.1}});
  if (game.Screen() != "HomeScene") game.Must({{"cmd", "load"}, {"screen", "HomeScene"}});
  ASSERT_TRUE(game.WaitFor("Tabs/OnlineTab", 20)) << game.LogTail();
  if (!showOnlinePage) return;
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

// Games follow each other after a short pause, so a match takes seconds of real time. The server
// counts its force-end window in real seconds, while a client driven by commands runs its checker
// on virtual time, which may pass faster: a run that tests the forced end shortens the window.
std::string QuickConfig(const fs::path& dir, double forceEndAfterSeconds) {
  const fs::path file = dir / "server.json";
  std::ofstream(file) << json{{"game",
                               {{"NextGameDelaySeconds", 0.2},
                                {"Seed", 7},
                                {"ForceEndAfterSeconds", forceEndAfterSeconds}}}}
                             .dump();
  return file.string();
}

struct Server {
  explicit Server(double forceEndAfterSeconds = 40) : ForceEndAfterSeconds(forceEndAfterSeconds) {}
  double ForceEndAfterSeconds;
  ScratchDir Dir{"online-e2e-server"};
  std::uint16_t Port = srvtest::FreePort();
  srvtest::ServerProcess Process{ORVANE_SERVER_BIN,
                                 {"--port", std::to_string(Port), "--data-dir", (Dir.Path() / "data").string(),
                                  "--config", QuickConfig(Dir.Path(), ForceEndAfterSeconds), "--log-level",
                                  "warn"}};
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

// True when the node is shown and its control takes taps.
bool Tappable(OrvaneProcess& game, const std::string& path) {
  const json found = Find(game, path);
  return found.value("found", false) && found["node"].value("shown", false) &&
         found["node"].value("interactable", true) && found["node"].value("alpha", 1.0) > 0.01;
}

// The start button, then the character's card in the selector.
void PickCharacter(OrvaneProcess& game, const std::string& id) {
  game.Tap(std::string(kPlayer) + "/StartButtonPanel");
  game.Must({{"cmd", "advance"}, {"seconds", 0.6}});
  game.Tap("Overlay/CharacterSelectorPanel/List/Viewport/Content/Character-" + id + "/CharacterCard");
}

// One step of a player in an online match: at its turn, draws below stayAt and stays from there
// on. True once its match result is shown.
bool PlayStep(OrvaneProcess& game, int stayAt) {
  namespace Paths = Orvane::App::Paths;
  if (!game.Must({{"cmd", "overlay"}}).value("idle", false)) {
    game.Must({{"cmd", "advance"}, {"seconds", 0.1}});
    return false;
  }
  if (Tappable(game, Paths::BackToHomeButton)) return true;
  if (Tappable(game, Paths::DrawButton)) {
    game.Must({{"cmd", "advance"}, {"seconds", 0.3}});
    if (!Tappable(game, Paths::DrawButton)) return false;
    const int score = std::atoi(game.Text(Paths::PlayerScore).c_str());
    game.Tap(score < stayAt ? Paths::DrawButton : Paths::StayButton);
    return false;
  }
  game.Send({{"cmd", "wait"}, {"path", Paths::BackToHomeButton}, {"seconds", 0.1}});
  return false;
}

TEST(OnlineEndToEnd, TwoPlayersFindEachOtherPlayTheMatchToItsEndAndBothAreRanked) {
  namespace Paths = Orvane::App::Paths;
  Server server;
  ASSERT_EQ(server.Process.WaitListening(), server.Port);
  ScratchDir homeA("online-e2e-a");
  ScratchDir homeB("online-e2e-b");
  OrvaneProcess a(OrvaneBinary(), Args(server), homeA.Path());
  OrvaneProcess b(OrvaneBinary(), Args(server), homeB.Path());
  OpenLobby(a);
  OpenLobby(b);
  const std::string nameA = a.Text(kShownName), nameB = b.Text(kShownName);
  PickCharacter(a, "honest");
  PickCharacter(b, "trickster");
  for (int i = 0; i < 600 && (a.Screen() != "MatchScene" || b.Screen() != "MatchScene"); ++i) {
    a.Must({{"cmd", "advance"}, {"seconds", 0.05}});
    b.Must({{"cmd", "advance"}, {"seconds", 0.05}});
  }
  ASSERT_EQ(a.Screen(), "MatchScene") << a.LogTail();
  ASSERT_EQ(b.Screen(), "MatchScene") << b.LogTail();
  bool doneA = false, doneB = false;
  for (int step = 0; step < 8000 && !(doneA && doneB); ++step) {
    // One draws towards the goal, the other stays at once: short games, and a winner each time.
    if (!doneA) doneA = PlayStep(a, 17);
    if (!doneB) doneB = PlayStep(b, 0);
  }
  ASSERT_TRUE(doneA && doneB) << a.LogTail() << "\n" << b.LogTail();
  const std::string resultA = a.Text(Paths::MatchResultText), resultB = b.Text(Paths::MatchResultText);
  EXPECT_NE(resultA, resultB) << "one wins, the other loses";
  // The rating before and after.
  EXPECT_NE(a.Text("Dialogs/MatchResultPanel/BackgroundImage/RatingText").find(">"), std::string::npos);
  EXPECT_NE(b.Text("Dialogs/MatchResultPanel/BackgroundImage/RatingText").find(">"), std::string::npos);
  // Home again: the ranking lists both players.
  a.Tap(Paths::BackToHomeButton);
  ASSERT_TRUE(a.WaitFor("Tabs/OnlineTab", 60)) << a.LogTail();
  a.Must({{"cmd", "advance"}, {"seconds", 0.5}});
  a.Tap("Tabs/OnlineTab");
  a.Must({{"cmd", "advance"}, {"seconds", 1}});
  a.Tap(std::string(kPlayer) + "/RankingButton");
  std::set<std::string> ranked;
  for (int i = 1; i <= 10; ++i) {
    const std::string row = "Overlay/RankingPanel/Box/List/Viewport/ScrollPanel/Rank-" + std::to_string(i) + "/UserNameText";
    if (Find(a, row).value("found", false)) ranked.insert(a.Text(row));
  }
  EXPECT_TRUE(ranked.count(nameA)) << nameA;
  EXPECT_TRUE(ranked.count(nameB)) << nameB;
  EXPECT_EQ(a.Quit(), 0);
  EXPECT_EQ(b.Quit(), 0);
  server.Process.Kill(SIGTERM);
}

// Both players in the lobby, matched with different characters, on the match screen.
void MatchUp(OrvaneProcess& a, OrvaneProcess& b) {
  OpenLobby(a);
  OpenLobby(b);
  PickCharacter(a, "honest");
  PickCharacter(b, "sage");
  for (int i = 0; i < 600 && (a.Screen() != "MatchScene" || b.Screen() != "MatchScene"); ++i) {
    a.Must({{"cmd", "advance"}, {"seconds", 0.05}});
    b.Must({{"cmd", "advance"}, {"seconds", 0.05}});
  }
  ASSERT_EQ(a.Screen(), "MatchScene") << a.LogTail();
  ASSERT_EQ(b.Screen(), "MatchScene") << b.LogTail();
}

// Plays until a has acted a few times (the match is under way).
void PlayAFewTurns(OrvaneProcess& a, OrvaneProcess& b) {
  namespace Paths = Orvane::App::Paths;
  int turnsOfA = 0;
  for (int step = 0; step < 3000 && turnsOfA < 3; ++step) {
    const bool before = Tappable(a, Paths::DrawButton);
    PlayStep(a, 17);
    if (before && !Tappable(a, Paths::DrawButton)) ++turnsOfA;
    PlayStep(b, 0);
  }
  ASSERT_GE(turnsOfA, 3) << a.LogTail();
}

TEST(OnlineEndToEnd, AKilledClientStartedAgainReturnsToItsMatchAndPlaysItToTheEnd) {
  namespace Paths = Orvane::App::Paths;
  Server server;
  ASSERT_EQ(server.Process.WaitListening(), server.Port);
  ScratchDir homeA("online-e2e-return-a");
  ScratchDir homeB("online-e2e-return-b");
  auto a = std::make_unique<OrvaneProcess>(OrvaneBinary(), Args(server), homeA.Path());
  OrvaneProcess b(OrvaneBinary(), Args(server), homeB.Path());
  MatchUp(*a, b);
  PlayAFewTurns(*a, b);
  ::kill(a->Pid(), SIGKILL);
  a.reset();
  a = std::make_unique<OrvaneProcess>(OrvaneBinary(), Args(server), homeA.Path());
  // The lobby offers the running match at once; its "Return" opens the match screen (the tap's
  // node goes with the home screen, so the tap is not checked for landing).
  OpenLobby(*a, false);
  const std::string offer = "Overlay/OnlineOverlay/AlertPanel/Box/Buttons/RightPanel/RightButton";
  ASSERT_TRUE(a->WaitFor(offer, 20)) << a->LogTail();
  a->Must({{"cmd", "tap"}, {"path", offer}});
  for (int i = 0; i < 200 && a->Screen() != "MatchScene"; ++i) a->Must({{"cmd", "advance"}, {"seconds", 0.05}});
  ASSERT_EQ(a->Screen(), "MatchScene") << a->LogTail();
  bool doneA = false, doneB = false;
  for (int step = 0; step < 8000 && !(doneA && doneB); ++step) {
    if (!doneA) doneA = PlayStep(*a, 17);
    if (!doneB) doneB = PlayStep(b, 0);
  }
  ASSERT_TRUE(doneA && doneB) << a->LogTail() << "\n" << b.LogTail();
  // Played to the end by health: both results carry the rating change, none a forced end.
  EXPECT_NE(a->Text(Paths::MatchResultText), b.Text(Paths::MatchResultText));
  EXPECT_NE(a->Text("Dialogs/MatchResultPanel/BackgroundImage/RatingText").find(">"), std::string::npos);
  EXPECT_NE(b.Text("Dialogs/MatchResultPanel/BackgroundImage/RatingText").find(">"), std::string::npos);
  EXPECT_EQ(a->Quit(), 0);
  EXPECT_EQ(b.Quit(), 0);
  server.Process.Kill(SIGTERM);
}

TEST(OnlineEndToEnd, AKilledClientsOpponentIsToldItDoesNotRespondAndWinsByTheForcedEnd) {
  namespace Paths = Orvane::App::Paths;
  Server server(1);
  ASSERT_EQ(server.Process.WaitListening(), server.Port);
  ScratchDir homeA("online-e2e-kill-a");
  ScratchDir homeB("online-e2e-kill-b");
  auto a = std::make_unique<OrvaneProcess>(OrvaneBinary(), Args(server), homeA.Path());
  OrvaneProcess b(OrvaneBinary(), Args(server), homeB.Path());
  MatchUp(*a, b);
  PlayAFewTurns(*a, b);
  ::kill(a->Pid(), SIGKILL);
  a.reset();
  // b's connection checker finds the opponent silent, says so in the opponent's bubble, and forces
  // the end: b sees its win.
  const std::string bubble = "PlayersLayer/Players/OpponentPanel/SpeechPanel/SpeechText";
  bool told = false, done = false;
  for (int step = 0; step < 4000 && !done; ++step) {
    done = PlayStep(b, 0);
    if (told || step % 10 != 0) continue;
    // The dump gives the text as laid out, one line per row.
    std::string text = b.Text(bubble);
    std::replace(text.begin(), text.end(), '\n', ' ');
    told = text.find("not responding") != std::string::npos;
  }
  ASSERT_TRUE(done) << b.LogTail();
  EXPECT_TRUE(told) << "the opponent's bubble never said it was not responding";
  EXPECT_NE(b.Text(Paths::MatchResultText).find("Win"), std::string::npos) << b.Text(Paths::MatchResultText);
  EXPECT_EQ(b.Quit(), 0);
  server.Process.Kill(SIGTERM);
}

}  // namespace
