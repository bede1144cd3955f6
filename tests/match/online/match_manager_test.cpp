// The online and solo match manager against a real in-process server with the game service; the
// default client context of this process is aimed at it, and the game functions are recorded on
// their way into the service.
#include "match/online/match_manager.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "backend/common/authenticator.hpp"
#include "backend/common/backend_database_node.hpp"
#include "backend/common/cloud_function_client.hpp"
#include "backend/models/match_model.hpp"
#include "backend/models/solo_model.hpp"
#include "match/online/view_model_base.hpp"
#include "platform/net/context.hpp"
#include "server/game/install.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "tests/server/core/support/http_client.hpp"
#include "tests/server/core/support/test_server.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Orvane::Scripts::Common::GlobalVariables;
using Orvane::Scripts::Common::MatchInfoEntity;
using Orvane::Scripts::Common::SimpleMessageResponse;
using Orvane::Scripts::Match::Common::GamePhase;
using Orvane::Scripts::Match::Common::MatchManager;

// One call of a game function as the service received it.
struct Call {
  std::string Name;
  json Data;
};

// Starts one server for the whole test program and aims the default client context at it. The
// members are static because the wrapped handlers, the free functions and the tests reach them
// without an instance; matches and recorded calls therefore carry over from one test to the next.
class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<srvtest::TestServer>([](srv::ServerOptions& o) {
      // No pause for the computer's moves or between games, so the tests don't wait in real time,
      // and a fixed seed.
      o.GameConfig = {{"ComputerPace", 0}, {"NextGameDelaySeconds", 0}, {"Seed", 3}};
      o.Install = [](srv::Services& s) {
        game::Install(s);
        for (const char* name : {"v1_gameDraw", "v1_gameStay", "v1_gameSurrender", "v1_gameCastSpell", "v1_gameLevelUp",
                                 "v1_gameForceEndMatch", "v1_gameRetire"}) {
          // Looked up after game::Install, which registers the real handlers, and before the
          // wrapper takes over the same name.
          srv::FunctionHandler real = s.Functions.Find(name);
          // Handler and name are captured by value, because the wrapper is called long after this
          // loop has ended.
          s.Functions.Register(name, [real, name = std::string(name)](const srv::CallContext& c, const json& data) {
            {
              // The lock covers the recording alone; the real handler runs after its release, so a
              // slow call doesn't hold up tests reading the list.
              std::lock_guard lock(callsMutex);
              calls.push_back({name, data});
            }
            return real(c, data);
          });
        }
      };
    });
    net::Settings settings;
    // The port is known once the server is running, so the client settings are filled in after it.
    settings.Server = net::ServerAddress{"http", "127.0.0.1", server->Port()};
    // The client's user file lies in the server's own data directory, so the sign-in of the tests
    // stays apart from any other on this machine.
    settings.UserFile = server->DataDir() / "client-user.json";
    net::Context::ConfigureDefault(settings);
    rx::MainLoop::Current().Reset();
  }
  // The client goes first, while the server it is connected to still answers.
  void TearDown() override {
    net::Context::Default()->Shutdown();
    server.reset();
  }

  static inline std::unique_ptr<srvtest::TestServer> server;
  // Guards calls, which the service appends to while a test on the main thread reads it.
  static inline std::mutex callsMutex;
  static inline std::vector<Call> calls;
};

// Runs the main loop's posted work until pred holds; false after the (real-time) timeout.
template <class P>
bool PumpUntil(P pred, std::chrono::milliseconds timeout = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Posted work runs before pred is asked, and pred before the clock, so a result that arrives
    // during the last round still counts.
    rx::MainLoop::Current().RunPending();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);  // waiting on the server's sockets
  }
}

// The main loop's main thread is the one that touches it first: the program's, before the tests.
[[maybe_unused]] const bool mainLoopTaken = (rx::MainLoop::Current(), true);
// Registered during static initialization, after mainLoopTaken because that is defined above it.
// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// The cards of a player's hand in a match node.
json HandOf(const json& match, const std::string& uid) {
  // The node must hold Game and Statuses: looking up a key that is absent from a const json object
  // is not defined.
  for (const json& h : match["Game"]["Statuses"])
    if (h["UserId"] == uid) return h["NumberCards"];
  // A user without a hand gets an empty array, so the caller can take its size without a special
  // case.
  return json::array();
}

// Returns a copy made under the lock, so the caller can look through it while the service records
// more. With a mark of 5 and 7 calls recorded, it holds the calls at index 5 and 6.
std::vector<Call> CallsSince(size_t mark) {
  std::lock_guard lock(ServerEnvironment::callsMutex);
  return {ServerEnvironment::calls.begin() + static_cast<std::ptrdiff_t>(mark), ServerEnvironment::calls.end()};
}
// The list is not cleared between tests, so a test notes its length before acting and passes that
// to CallsSince.
size_t CallMark() {
  std::lock_guard lock(ServerEnvironment::callsMutex);
  return ServerEnvironment::calls.size();
}

class MatchManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& auth = ::Common::Authenticator::Singleton();
    // The sign-in completes through the main loop, hence the pumping. If it fails, the fatal
    // assertion in SetUp keeps the test body from running.
    auth.CheckLogin();
    ASSERT_TRUE(PumpUntil([&] { return auth.GetUserId().has_value(); })) << "no sign-in";
    myId = *auth.GetUserId();
  }
  // Ends the subscriptions collected by the test, before the next one pumps the shared main loop
  // again.
  void TearDown() override { bag.Dispose(); }

  // Waits for the answer (or error) of a one-result stream.
  bool Answered(const rx::Observable<SimpleMessageResponse>& call, bool* ok = nullptr) {
    // 0 while open, 1 for an answer, 2 for an error. The callbacks share ownership, so one that
    // arrives after the timeout doesn't write to a variable that is gone.
    auto done = std::make_shared<std::atomic<int>>(0);
    call.Subscribe([done](const SimpleMessageResponse&) { *done = 1; }, [done](std::exception_ptr) { *done = 2; });
    // True for an error as well: the return value says that the call ended, and ok says whether it
    // was with an answer.
    const bool ended = PumpUntil([&] { return *done != 0; });
    if (ok) *ok = *done == 1;
    return ended;
  }
  // A new solo match of the service; its path.
  std::string MakeSoloMatch() {
    std::string path;
    Orvane::Scripts::Home::Solo::Model()
        .SingleMatchMake("single-matches", "novice")
        .Subscribe([&path, this](const Orvane::Scripts::Home::Solo::SingleMatchResponse& r) {
          // The path is written and read under the same lock, so the callback may come from
          // another thread than the one pumping.
          std::lock_guard lock(mutex);
          path = r.matchPath;
        }, [](std::exception_ptr e) { ADD_FAILURE() << Orvane::Scripts::Match::Common::ViewModelBase::ErrorText(e); });
    // A fatal assertion isn't possible in a function that returns a value, so a timeout is
    // recorded here and the caller receives an empty path.
    EXPECT_TRUE(PumpUntil([&] {
      std::lock_guard lock(mutex);
      return !path.empty();
    }));
    std::lock_guard lock(mutex);
    return path;
  }
  // Reads straight from the server's database, past the client, which gives the tests a second
  // view to compare the manager with.
  json Node(const std::string& path) { return ServerEnvironment::server->Db("single-matches").Read(path); }
  // A snapshot of a match node written by the test itself (readable by the signed-in player).
  json Snapshot(int gameCount, int myHealth, bool gameSet) {
    json users = json::array({{{"Id", myId}, {"IsJoined", true}, {"Name", "me"}, {"CharacterId", "sage"}},
                              {{"Id", "cpu:x"}, {"IsJoined", true}, {"Name", "cpu"}, {"CharacterId", "honest"}}});
    // The arrays are spelled out with json::array, since bare braces around a list of pairs such
    // as {"Number", 5} would be read as an object.
    json hands = json::array({{{"UserId", myId}, {"NumberCards", json::array({{{"Number", 5}}})}},
                              {{"UserId", "cpu:x"}, {"NumberCards", json::array({{{"Number", 6}}})}}});
    json game = {{"Goal", 21}, {"TurnUserId", myId}, {"Deck", {1, 2, 3}}, {"Statuses", hands}, {"IsGameSet", gameSet}};
    // The key exists once the game is set, and the winner is then the opponent; a myHealth of 0
    // beside it makes the snapshot one of a lost match.
    if (gameSet) game["Winner"] = "cpu:x";
    return {{"Id", "manual"}, {"Users", users}, {"GameCount", gameCount}, {"Game", game},
            {"Statuses", json::array({{{"UserId", myId}, {"CurrentHealth", myHealth}},
                                      {{"UserId", "cpu:x"}, {"CurrentHealth", 60}}})},
            {"Config", {{"MaxHealth", 60}}}};
  }

  std::string myId;
  std::mutex mutex;
  rx::CompositeDisposable bag;
};

TEST_F(MatchManagerTest, TheFirstValueCarriesTheMatchInItsCurrentState) {
  const std::string path = MakeSoloMatch();
  ASSERT_FALSE(path.empty());
  // The match is under way before the screen opens: the player has drawn once.
  bool ok = false;
  // Drawn through the plain model, since no manager may exist yet: the test is about one that
  // joins a match already in progress.
  ASSERT_TRUE(Answered(Orvane::Scripts::Match::Common::Model().Draw("single-matches", path), &ok));
  ASSERT_TRUE(ok);
  const size_t cardsNow = HandOf(Node(path), myId).size();

  // Has to come before the manager, whose default constructor takes the match from here.
  GlobalVariables::SetMatchInfo(MatchInfoEntity::SoloMatch(path));
  MatchManager manager;  // from the global match description and the signed-in user
  EXPECT_EQ(manager.MyId(), myId);
  EXPECT_EQ(manager.MatchType(), "single-matches");
  std::vector<std::string> users;
  std::vector<size_t> myHands;
  manager.MatchStartEntity().Subscribe([&](const std::vector<Orvane::Scripts::Match::Entities::MatchUserEntity>& u) {
    for (auto& x : u) users.push_back(x.Id);
  }).AddTo(bag);
  manager.NumberCardsFieldEntity().Subscribe([&](const Orvane::Scripts::Match::NumberCard::NumberCardsFieldEntity& h) {
    if (h.IsMine) myHands.push_back(h.NumberCards.size());
  }).AddTo(bag);
  // The match start is the first phase to arrive; hands are not expected until the two phase steps
  // below have been taken.
  ASSERT_TRUE(PumpUntil([&] { return !users.empty(); }));
  EXPECT_EQ(users.at(0), myId);
  manager.StartGame();
  manager.ProgressGame();
  // Checked without pumping again: the hand must have been delivered within the phase steps
  // themselves, out of the snapshot already received.
  ASSERT_FALSE(myHands.empty());
  EXPECT_EQ(myHands.back(), cardsNow);
}

TEST_F(MatchManagerTest, ActionsCallTheGameFunctionsWithTheMatchTypeAndPath) {
  const std::string path = MakeSoloMatch();
  GlobalVariables::SetMatchInfo(MatchInfoEntity::SoloMatch(path));
  MatchManager manager;
  struct Case {
    const char* function;
    // Makes the stream without subscribing to it, so the test can look between the two steps.
    std::function<rx::Observable<SimpleMessageResponse>()> act;
    // What the call sends besides matchType and matchPath.
    json extra;
  };
  // The cases share one match and run in this order, with the retirement, which ends the match, at
  // the end.
  const Case cases[] = {
      {"v1_gameDraw", [&] { return manager.Draw(); }, json::object()},
      {"v1_gameLevelUp", [&] { return manager.LevelUp(); }, json::object()},
      {"v1_gameCastSpell", [&] { return manager.CastSpell("DrawLow", std::nullopt, 20); },
       {{"spellId", "DrawLow"}, {"spellArg", nullptr}, {"spellMana", 20}}},
      {"v1_gameCastSpell", [&] { return manager.CastSpell("Return", std::string("7"), 20); },
       {{"spellId", "Return"}, {"spellArg", "7"}, {"spellMana", 20}}},
      {"v1_gameSurrender", [&] { return manager.Surrender(); }, json::object()},
      {"v1_gameStay", [&] { return manager.Stay(); }, json::object()},
      {"v1_gameForceEndMatch", [&] { return manager.ForceEndMatch(); }, json::object()},
      {"v1_gameRetire", [&] { return manager.Retire(); }, json::object()},
  };
  for (const Case& c : cases) {
    const size_t mark = CallMark();
    const auto stream = c.act();
    // Making the stream must send nothing; the request belongs to the subscription inside
    // Answered.
    EXPECT_TRUE(CallsSince(mark).empty()) << c.function << ": called before anybody subscribed";
    ASSERT_TRUE(Answered(stream)) << c.function;  // refusals by the rules are fine here
    const auto calls = CallsSince(mark);
    ASSERT_EQ(calls.size(), 1u) << c.function;
    EXPECT_EQ(calls[0].Name, c.function);
    json expected = {{"matchType", "single-matches"}, {"matchPath", path}};
    // The extras are merged in and the whole object is compared, so an additional parameter fails
    // too. A missing spell argument is expected as an explicit null, not as an absent key.
    for (auto& [k, v] : c.extra.items()) expected[k] = v;
    EXPECT_EQ(calls[0].Data, expected) << c.function;
  }
}

TEST_F(MatchManagerTest, NullAndMalformedSnapshotsAreSkippedAndTheNextIsHandled) {
  auto& db = ServerEnvironment::server->Db("single-matches");
  const std::string path = "manual-skip";
  // Written before the manager exists, so that its first value is this node.
  db.Write(path, Snapshot(1, 60, false));
  MatchManager manager(MatchInfoEntity::SoloMatch(path), myId,
                       Orvane::Scripts::Common::OpenDatabaseNode("single-matches", path));
  std::vector<int> gameStarts;
  manager.GameStartEntity().Subscribe([&](const Orvane::Scripts::Match::Dialog::GameStartEntity& e) {
    gameStarts.push_back(e.GameCount);
  }).AddTo(bag);
  // The snapshot has reached the core, but the game start is held back until StartGame moves the
  // phase on.
  ASSERT_TRUE(PumpUntil([&] { return manager.PushedSnapshots() == 1; }));
  manager.StartGame();
  EXPECT_EQ(gameStarts, std::vector<int>{1});

  json malformed = Snapshot(2, 60, false);
  // A string where a number belongs, while the rest of the snapshot stays well-formed.
  malformed["GameCount"] = "two";
  db.Write(path, malformed);
  // Follows at once, so the wait below succeeds only if the listener survived the malformed value.
  // The starts then read 1, 3 with no trace of game 2.
  db.Write(path, Snapshot(3, 60, false));
  ASSERT_TRUE(PumpUntil([&] { return gameStarts.size() == 2; }));
  EXPECT_EQ(gameStarts.back(), 3);
  EXPECT_EQ(manager.PushedSnapshots(), 2);  // the malformed one never reached the core

  db.Write(path, nullptr);  // a deleted node: a null snapshot, which the core ignores
  // The null does count as pushed (2 becomes 3), unlike the malformed value, yet it starts no
  // game.
  ASSERT_TRUE(PumpUntil([&] { return manager.PushedSnapshots() == 3; }));
  EXPECT_EQ(gameStarts.size(), 2u);
  EXPECT_TRUE(manager.IsListening());
}

TEST_F(MatchManagerTest, NothingArrivesOnceTheMatchIsDecided) {
  auto& db = ServerEnvironment::server->Db("single-matches");
  const std::string path = "manual-decided";
  db.Write(path, Snapshot(1, 60, false));
  MatchManager manager(MatchInfoEntity::SoloMatch(path), myId,
                       Orvane::Scripts::Common::OpenDatabaseNode("single-matches", path));
  bool matchSet = false;
  manager.PlayerDamageEntity().Subscribe([&](const Orvane::Scripts::Match::Players::PlayersDamageEntity& d) {
    // Taken from the damage event, which reports the end of the match together with the last loss
    // of health.
    matchSet = d.IsMatchSet;
  }).AddTo(bag);
  ASSERT_TRUE(PumpUntil([&] { return manager.PushedSnapshots() == 1; }));
  manager.StartGame();
  // Same game count as before, now set and with health 0: the two together decide the match.
  db.Write(path, Snapshot(1, 0, true));  // the game ends with the player's health gone
  ASSERT_TRUE(PumpUntil([&] { return matchSet; }));
  EXPECT_FALSE(manager.IsListening());
  // The count to hold on to: it must not move when the node changes again.
  const int64_t pushed = manager.PushedSnapshots();

  // Another reader sees the node change; the manager does not.
  auto witness = Orvane::Scripts::Common::OpenDatabaseNode("single-matches", path);
  // Atomic, as the listener may be called from another thread than the one that waits.
  std::atomic<int> seen{0};
  witness->StartListening([&](const Orvane::Scripts::Match::Common::NodeValueEvent& e) {
    // The witness may first be given the node as it stands, with game 1, so it waits for game 2 in
    // particular.
    if (e.Value.is_object() && e.Value.value("GameCount", 0) == 2) seen = 1;
  });
  db.Write(path, Snapshot(2, 60, false));
  ASSERT_TRUE(PumpUntil([&] { return seen == 1; }));
  // The witness has its value, so the change has gone out; one more round runs whatever might have
  // been posted for the manager.
  rx::MainLoop::Current().RunPending();
  EXPECT_EQ(manager.PushedSnapshots(), pushed);
  witness->StopListening();
}

TEST_F(MatchManagerTest, ARefusedActionIsSentOnceAndDoesNotReportTheConnectionUnstable) {
  // A solo match cannot be force-ended: the service refuses by its rules, for good.
  const std::string path = MakeSoloMatch();
  GlobalVariables::SetMatchInfo(MatchInfoEntity::SoloMatch(path));
  MatchManager manager;
  int unstable = 0;
  Orvane::Scripts::Common::MessageBroker::Default()
      .Receive<Orvane::Scripts::Match::ConnectionUnstableMessage>()
      .Subscribe([&] { ++unstable; })
      .AddTo(bag);
  // Goes through StartAction, because retries and refusals are handled there and not in the
  // manager's stream.
  struct Suspender : Orvane::Scripts::Match::Common::ViewModelBase {
    explicit Suspender(MatchManager& m) : manager(m) {}
    void Suspend() {
      StartAction<SimpleMessageResponse>("force end", [this] { return manager.ForceEndMatch(); }, {},
                                         [this](const Orvane::Scripts::Match::Common::ActionRefusal& r) { refusals.push_back(r); });
    }
    MatchManager& manager;
    std::vector<Orvane::Scripts::Match::Common::ActionRefusal> refusals;
  } suspender(manager);
  const size_t mark = CallMark();
  suspender.Suspend();
  ASSERT_TRUE(PumpUntil([&] { return !suspender.refusals.empty(); }));
  // Virtual seconds, more than the 15.5 that the full row of retry waits adds up to, so a retry
  // scheduled at any stage would have come due.
  rx::MainLoop::Current().Advance(20);  // no retry is waiting
  EXPECT_EQ(CallsSince(mark).size(), 1u);
  EXPECT_EQ(suspender.RetryCount, 0);
  EXPECT_EQ(unstable, 0);
  // The status shows that the rules refused the call, as opposed to a connection that failed.
  EXPECT_EQ(suspender.refusals[0].Status, "FAILED_PRECONDITION");
}

// A view model that starts one action and records what the backend and the bus made of it.
class Actor : public Orvane::Scripts::Match::Common::ViewModelBase {
 public:
  // Subscribes on construction, so no message that Act causes can be missed.
  Actor() {
    auto& bus = Orvane::Scripts::Common::MessageBroker::Default();
    bus.Receive<Orvane::Scripts::Match::ConnectionUnstableMessage>().Subscribe([this] { ++unstable; }).AddTo(bag);
    bus.Receive<Orvane::Scripts::Match::ReconnectingMessage>()
        .Subscribe([this](const Orvane::Scripts::Match::ReconnectingMessage& m) { reconnecting.push_back(m); })
        .AddTo(bag);
    bus.Receive<Orvane::Scripts::Match::ActionRefusedMessage>()
        .Subscribe([this](const Orvane::Scripts::Match::ActionRefusedMessage& m) { refused.push_back(m); })
        .AddTo(bag);
  }
  // The subscriptions capture this, so they end before the members they write to are destroyed.
  ~Actor() override { bag.Dispose(); }
  void Act(std::function<rx::Observable<SimpleMessageResponse>()> call) {
    StartAction<SimpleMessageResponse>(
        "test action", std::move(call), [this](const SimpleMessageResponse&) { ++answers; },
        [this](const Orvane::Scripts::Match::Common::ActionRefusal& r) { refusals.push_back(r); });
  }
  int answers = 0;
  int unstable = 0;
  // Handed over by the callback given to StartAction, whereas refused below collects the messages
  // on the bus; a refusal has to show up in both.
  std::vector<Orvane::Scripts::Match::Common::ActionRefusal> refusals;
  std::vector<Orvane::Scripts::Match::ReconnectingMessage> reconnecting;
  std::vector<Orvane::Scripts::Match::ActionRefusedMessage> refused;
  rx::CompositeDisposable bag;
};

TEST_F(MatchManagerTest, RefusalsByTheServerReachTheCallerWithTheirStatusAndReasonAndAreNotRetried) {
  using Orvane::Scripts::Match::Common::Model;
  const std::string path = MakeSoloMatch();
  ASSERT_FALSE(path.empty());
  // The computer acts at once: wait for the player's turn.
  ASSERT_TRUE(PumpUntil([&] { return Node(path)["Game"].value("TurnUserId", "") == myId; }));
  // A solo match of somebody else.
  const srvtest::Tokens other = ServerEnvironment::server->SignUp();
  srvtest::HttpClient http(ServerEnvironment::server->Port());
  const auto made = http.Request(boost::beast::http::verb::post, "/functions/matchMakingSingle",
                                 R"({"data": {"matchType": "single-matches", "difficultyId": "novice"}})",
                                 {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + other.IdToken}});
  ASSERT_EQ(made.Status, 200) << made.Body;
  const std::string othersPath = made.Json()["result"]["matchPath"].get<std::string>();

  // A call with the status and the reason its refusal must carry; an empty Reason means that the
  // server gives none.
  struct Case {
    const char* Name;
    std::function<rx::Observable<SimpleMessageResponse>()> Call;
    const char* Status;
    const char* Reason;
  };
  const std::string solo = "single-matches";
  const Case cases[] = {
      {"a level-up without the mana", [&] { return Model().LevelUp(solo, path); }, "FAILED_PRECONDITION", "notEnoughMana"},
      {"a spell that does not exist", [&] { return Model().CastSpell(solo, path, "NoSuchSpell", std::nullopt, 10); },
       "INVALID_ARGUMENT", "unknownSpell"},
      {"a spell at another cost", [&] { return Model().CastSpell(solo, path, "DrawLow", std::nullopt, 999); },
       "INVALID_ARGUMENT", "wrongSpellMana"},
      {"a forced end of a solo match", [&] { return Model().ForceEndMatch(solo, path); }, "FAILED_PRECONDITION", "notOnline"},
      {"a match that does not exist", [&] { return Model().Draw(solo, "no-such-match"); }, "NOT_FOUND", "noSuchMatch"},
      {"somebody else's match", [&] { return Model().Draw(solo, othersPath); }, "PERMISSION_DENIED", "notAPlayer"},
      {"a parameter of the wrong kind", [&] { return Model().Draw("no-such-type", path); }, "INVALID_ARGUMENT", ""},
  };
  // Runs one call with an Actor of its own, so its counts start at zero. A fatal assertion leaves
  // just this lambda, and the cases after it still run.
  auto check = [&](const char* name, const std::function<rx::Observable<SimpleMessageResponse>()>& call,
                   const std::string& status, const std::string& reason) {
    // Adds the name of the case to any failure reported below.
    SCOPED_TRACE(name);
    Actor actor;
    const size_t mark = CallMark();
    actor.Act(call);
    // An unexpected answer ends the wait as well, so it fails at the count of refusals and not
    // after the full timeout.
    ASSERT_TRUE(PumpUntil([&] { return !actor.refusals.empty() || actor.answers > 0; }));
    rx::MainLoop::Current().Advance(20);  // a retry would have come by now
    rx::MainLoop::Current().RunPending();
    EXPECT_EQ(CallsSince(mark).size(), 1u);
    ASSERT_EQ(actor.refusals.size(), 1u);
    EXPECT_EQ(actor.refusals[0].Status, status);
    EXPECT_EQ(actor.refusals[0].Reason, reason);
    EXPECT_FALSE(actor.refusals[0].Message.empty());
    ASSERT_EQ(actor.refused.size(), 1u);
    // The message on the bus must agree with the refusal the caller got, in its reason here and in
    // its text below.
    EXPECT_EQ(actor.refused[0].Reason, reason);
    EXPECT_EQ(actor.refused[0].Message, actor.refusals[0].Message);
    EXPECT_EQ(actor.unstable, 0);
    EXPECT_TRUE(actor.reconnecting.empty());
    EXPECT_EQ(actor.RetryCount, 0);
  };
  for (const Case& c : cases) check(c.Name, c.Call, c.Status, c.Reason);

  // Once the player has retired, every action meets a match that is over.
  bool ok = false;
  // Comes after the table of cases, which need a match that is still being played.
  ASSERT_TRUE(Answered(Model().Retire(solo, path), &ok));
  ASSERT_TRUE(ok);
  check("an action after the match", [&] { return Model().Stay(solo, path); }, "FAILED_PRECONDITION", "matchOver");
}

// A functions server whose every connection is dropped once the request has arrived.
class DroppingServer {
 public:
  // Listens on the loopback address. The port stays 0 in the zeroed address, so the system picks a
  // free one, and getsockname then tells which.
  DroppingServer() {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(_listener, 16) != 0 || ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("cannot listen");
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] {
      for (;;) {
        // Connections are taken one after another; this call blocks until the next one arrives.
        const int connection = ::accept(_listener, nullptr, nullptr);
        if (connection < 0) return;  // the listener was shut down
        std::string request;
        char buffer[4096];
        // Reads up to the blank line that ends the headers, which may take several reads. The body
        // is not waited for.
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::read(connection, buffer, sizeof buffer);
          // A client that closes early or a read error ends the reading, and the connection is
          // counted all the same.
          if (n <= 0) break;
          request.append(buffer, static_cast<size_t>(n));
        }
        ++Dropped;
        ::close(connection);  // no answer
      }
    });
  }
  ~DroppingServer() {
    ::shutdown(_listener, SHUT_RDWR);
    ::close(_listener);
    // Joined after the listener is shut down, because a failing accept is what ends the thread's
    // loop.
    _thread.join();
  }
  uint16_t Port() const { return _port; }
  // Counted on the server's thread and read by the test, hence atomic.
  std::atomic<int> Dropped{0};

 private:
  int _listener = -1;
  uint16_t _port = 0;
  std::thread _thread;
};

TEST_F(MatchManagerTest, ACallWhoseConnectionDropsIsRetriedFiveTimesSpacedAndThenReportsTheConnectionUnstable) {
  using Orvane::Scripts::Common::CloudFunctionClient;
  // Made before the functions are redirected, since it takes the real server to create a match.
  const std::string path = MakeSoloMatch();
  DroppingServer dropping;
  CloudFunctionClient::UseEmulator = true;
  CloudFunctionClient::EmulatedHost = "127.0.0.1:" + std::to_string(dropping.Port());
  // A destructor puts the address back even when a fatal assertion leaves the test early. Declared
  // between the two, it runs after the actor is gone and before the dropping server stops.
  struct Restore {
    ~Restore() {
      // The functions go back to the real server (the emulator address, once set, stays in use).
      CloudFunctionClient::EmulatedHost = "127.0.0.1:" + std::to_string(ServerEnvironment::server->Port());
    }
  } restore;
  Actor actor;
  // The loop's own clock, which the retry waits are measured against.
  const double start = rx::MainLoop::Current().Now();
  actor.Act([&] { return Orvane::Scripts::Match::Common::Model().Draw("single-matches", path); });
  // Virtual time runs on in small steps while the dropped calls come back in real time.
  ASSERT_TRUE(PumpUntil([&] {
    // Small steps matter: each retry is scheduled only after a dropped call has come back in real
    // time, so one long jump would pass before the later waits exist.
    rx::MainLoop::Current().Advance(0.1);
    return actor.unstable > 0;
  }));
  // The first call and its five retries.
  EXPECT_EQ(dropping.Dropped.load(), 6);
  EXPECT_EQ(actor.RetryCount, 5);
  EXPECT_EQ(actor.unstable, 1);
  EXPECT_TRUE(actor.refusals.empty());
  EXPECT_TRUE(actor.refused.empty());
  // Five notices with Active set, for attempts 1 to 5, and a last one that takes the notice down.
  ASSERT_EQ(actor.reconnecting.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(actor.reconnecting[i].Active);
    EXPECT_EQ(actor.reconnecting[i].Attempt, i + 1);
  }
  EXPECT_FALSE(actor.reconnecting[5].Active);
  // The five waits (0.5 + 1 + 2 + 4 + 8 s) all passed before the alert.
  EXPECT_GE(rx::MainLoop::Current().Now() - start, 15.5);
}

}  // namespace
