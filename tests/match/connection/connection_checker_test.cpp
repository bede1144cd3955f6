// The connection checker on virtual time, over in-memory nodes shared by one or two clients.
#include "match/connection/connection_checker.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "tests/match/connection/memory_node.hpp"

namespace {

using Orvane::Scripts::Common::MatchInfoEntity;
using Orvane::Scripts::Match::Common::ConnectionCheckEntity;
using Orvane::Scripts::Match::Common::ConnectionChecker;
using Orvane::Scripts::Match::Common::DatabaseNode;
using Orvane::Scripts::Match::Common::DatabaseNodeOpener;
using BehaviorStatus = ConnectionChecker::BehaviorStatus;
using nlohmann::json;
using orvane_test::MemoryNode;

constexpr const char* kPath = "m1";

// The prefix tells a localized text from a raw key. An empty status is expected as "" and not as
// "text:", so the tests also catch an empty key being sent through here.
std::string Localized(const std::string& key) { return "text:" + key; }

// A comes first and B second. Tests compare whole values with ==, so a changed entry order, a
// renamed field or an extra one fails them.
json List(bool aAlive, bool bAlive, std::string aKey = "", std::string bKey = "") {
  return json::array({{{"userId", "A"}, {"isAlive", aAlive}, {"StatusMessageKey", aKey}},
                      {{"userId", "B"}, {"isAlive", bAlive}, {"StatusMessageKey", bKey}}});
}

class ConnectionCheckerTest : public ::testing::Test {
 protected:
  // The main loop outlives a single test. Resetting it puts the clock back to 0, which the
  // absolute times given to AdvanceTo rely on, and the second reset in TearDown keeps leftover
  // work from reaching the next test.
  void SetUp() override { rx::MainLoop::Current().Reset(); }
  void TearDown() override { rx::MainLoop::Current().Reset(); }

  // Opens handles on node, recording what was asked for.
  DatabaseNodeOpener Opener(std::shared_ptr<MemoryNode> node, std::string client) {
    // Captures the fixture to append to opened, so a checker must not outlive its test. The node
    // is shared and stays alive as long as the opener does.
    return [this, node, client](const std::string& database, const std::string& path) {
      opened.emplace_back(database, path);
      return node->Open(client);
    };
  }
  // The id is used twice, as the checker's own user and as the name of its handle, so
  // WriteCount("A") counts the writes of the checker that plays A.
  std::unique_ptr<ConnectionChecker> Client(std::shared_ptr<MemoryNode> node, const std::string& id,
                                            MatchInfoEntity info = MatchInfoEntity::OnlineMatch(kPath, 0)) {
    return std::make_unique<ConnectionChecker>(info, id, Opener(node, id), Localized);
  }
  // Turns an absolute time into the step that Advance takes. Going to the present time is a step
  // of 0, which still handles the deliveries waiting in the queue; tests repeat a time for that
  // reason.
  static void AdvanceTo(double t) { rx::MainLoop::Current().Advance(t - rx::MainLoop::Current().Now()); }

  std::vector<std::pair<std::string, std::string>> opened;
};

TEST_F(ConnectionCheckerTest, OutsideOnlineMatchesTouchesNoDatabaseAndWritesNothing) {
  for (const MatchInfoEntity& info : {MatchInfoEntity::SoloMatch("s1"), MatchInfoEntity::Tutorial()}) {
    auto node = std::make_shared<MemoryNode>(List(false, true));
    auto checker = Client(node, "A", info);
    checker->UpdateStatus(BehaviorStatus::CardNavigation);
    // Relative to the present, since the clock is not reset between the passes: the first runs
    // from 0 to 120 s, the second from 120 to 240 s. Both are longer than the 54 s after which an
    // online checker gives up on this list.
    AdvanceTo(rx::MainLoop::Current().Now() + 120);
    checker->Dispose();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(node->Writes().empty());
    EXPECT_FALSE(checker->Entities().has_value());
    EXPECT_FALSE(checker->IsOpponentDied.Value());
  }
}

TEST_F(ConnectionCheckerTest, OpensTheMatchPathInTheConnectionCheckDatabase) {
  auto node = std::make_shared<MemoryNode>(List(false, true));
  auto checker = Client(node, "A");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::pair<std::string, std::string>("connection-check", kPath)));
}

// The first check comes 10 s after the first list and the others every 11 s: 10, 21, 32, 43, 54. A
// answers at 10; the next four find B still not alive, and the fourth of them gives B up at 10 + 4
// × 11 = 54.
TEST_F(ConnectionCheckerTest, SilentOpponentIsDeclaredGoneAtTheFourthCheck) {
  auto node = std::make_shared<MemoryNode>(List(false, true));
  auto checker = Client(node, "A");
  AdvanceTo(0);
  ASSERT_TRUE(checker->IsCounting());

  AdvanceTo(9.9);
  EXPECT_EQ(node->WriteCount("A"), 0u);
  AdvanceTo(10);  // first check: the local entry is not alive, so A answers
  ASSERT_EQ(node->WriteCount("A"), 1u);
  // An answer is one write with two halves: the own entry becomes alive and the opponent's is
  // cleared, which leaves the opponent something to answer in turn.
  EXPECT_EQ(node->Value(), List(true, false));
  EXPECT_EQ(checker->OpponentStatueMessage.Value(), "");

  const double checks[] = {21, 32, 43};
  for (size_t i = 0; i < 3; ++i) {
    AdvanceTo(checks[i] - 0.1);
    EXPECT_EQ(checker->NoResponceCount(), static_cast<int32_t>(i));
    AdvanceTo(checks[i]);
    EXPECT_EQ(checker->NoResponceCount(), static_cast<int32_t>(i + 1));
    EXPECT_EQ(checker->OpponentStatueMessage.Value(), "text:matchSpeechDoesNotRespond");
    EXPECT_FALSE(checker->IsOpponentDied.Value());
  }
  AdvanceTo(53.9);
  EXPECT_FALSE(checker->IsOpponentDied.Value());
  AdvanceTo(54);  // 44 s after A's last answer
  EXPECT_TRUE(checker->IsOpponentDied.Value());
  // Giving up ends both the timer and the listening, so the list set next cannot wake the checker
  // again.
  EXPECT_FALSE(checker->IsCounting());
  EXPECT_EQ(node->ListeningHandles(), 0u);

  // Gone means quiet: no more answers, no more statuses.
  node->Set(List(false, true));
  checker->UpdateStatus(BehaviorStatus::SpellInventory);
  AdvanceTo(200);
  EXPECT_EQ(node->WriteCount("A"), 1u);
}

TEST_F(ConnectionCheckerTest, TwoAnsweringClientsNeverDeclareEachOtherGone) {
  // The second client starts a little later (or not), as two phones would.
  for (double offset : {0.0, 0.5, 3.5, 10.9}) {
    // Each pass needs the clock at 0 again. The offsets shift B's checks against A's: at 0 both
    // fall on the same instant, at 10.9 B's first check comes at 20.9, just before A's second at
    // 21.
    rx::MainLoop::Current().Reset();
    auto node = std::make_shared<MemoryNode>(List(false, true));
    auto a = Client(node, "A");
    AdvanceTo(offset);
    auto b = Client(node, "B");
    AdvanceTo(600);
    EXPECT_FALSE(a->IsOpponentDied.Value()) << "offset " << offset;
    EXPECT_FALSE(b->IsOpponentDied.Value()) << "offset " << offset;
    // A has 54 checks by 600 s, the last at 10 + 53 × 11 = 593. Asking for 20 answers leaves room
    // for checks that find the own entry still alive and write nothing.
    EXPECT_GE(node->WriteCount("A"), 20u) << "offset " << offset;
    EXPECT_GE(node->WriteCount("B"), 20u) << "offset " << offset;
  }
}

TEST_F(ConnectionCheckerTest, ClosedOpponentIsDeclaredGoneFortyFourSecondsAfterTheLastAnswer) {
  auto node = std::make_shared<MemoryNode>(List(false, true));
  auto a = Client(node, "A");  // checks at 10, 21, 32, ...
  AdvanceTo(3.5);
  auto b = Client(node, "B");  // checks at 13.5, 24.5, 35.5, ...
  AdvanceTo(30);
  // So far the two answer in turn: A at 10, B at 13.5, A at 21, B at 24.5. Each answer clears the
  // other's entry, and the other sets it again before the next check looks.
  EXPECT_EQ(a->NoResponceCount(), 0);
  b.reset();  // B's app is closed after its answer at 24.5

  AdvanceTo(32);  // A answers for the last time
  EXPECT_EQ(node->Value(), List(true, false));
  AdvanceTo(43);
  EXPECT_EQ(a->OpponentStatueMessage.Value(), "text:matchSpeechDoesNotRespond");
  AdvanceTo(75.9);
  EXPECT_EQ(a->NoResponceCount(), 3);
  EXPECT_FALSE(a->IsOpponentDied.Value());
  AdvanceTo(76);
  EXPECT_TRUE(a->IsOpponentDied.Value());
}

TEST_F(ConnectionCheckerTest, AnAnswerBetweenChecksResetsTheCountAtTheNextCheck) {
  auto node = std::make_shared<MemoryNode>(List(false, true, "", "matchSpeechCheckingSpells"));
  auto a = Client(node, "A");
  AdvanceTo(32);  // answered at 10; silent checks at 21 and 32
  EXPECT_EQ(a->NoResponceCount(), 2);
  EXPECT_EQ(a->OpponentStatueMessage.Value(), "text:matchSpeechDoesNotRespond");

  AdvanceTo(35);
  node->Set(List(false, true, "", "matchSpeechCheckingSpells"));  // B answers
  AdvanceTo(35);
  // The node's change shows B's status again; the count waits for the next check.
  EXPECT_EQ(a->OpponentStatueMessage.Value(), "text:matchSpeechCheckingSpells");
  EXPECT_EQ(a->NoResponceCount(), 2);
  AdvanceTo(43);
  // The check at 43 finds A's entry cleared, so it answers and puts the count back to 0 instead of
  // adding to the 2. Counted from there, the limit would be reached at 43 + 44 = 87.
  EXPECT_EQ(a->NoResponceCount(), 0);
  EXPECT_EQ(node->Value(), List(true, false, "", "matchSpeechCheckingSpells"));
  AdvanceTo(86.9);  // three silent checks again (54, 65, 76) do not reach the limit
  EXPECT_EQ(a->NoResponceCount(), 3);
  EXPECT_FALSE(a->IsOpponentDied.Value());
}

TEST_F(ConnectionCheckerTest, BothAliveFromTheStartIsNeverChanged) {
  auto node = std::make_shared<MemoryNode>(List(true, true));
  auto a = Client(node, "A");
  AdvanceTo(1000);
  EXPECT_TRUE(node->Writes().empty());
  EXPECT_EQ(a->NoResponceCount(), 0);
  EXPECT_FALSE(a->IsOpponentDied.Value());
}

TEST_F(ConnectionCheckerTest, UpdateStatusWritesTheLocalKeyAndKeepsTheRest) {
  struct Case {
    std::optional<BehaviorStatus> status;
    std::string key;
  };
  // None and no status at all both clear the key. The list starts with the cards key already in
  // A's entry, so the first case also shows that an unchanged key is still written.
  const Case cases[] = {{BehaviorStatus::CardNavigation, "matchSpeechCheckingCards"},
                        {BehaviorStatus::SpellInventory, "matchSpeechCheckingSpells"},
                        {BehaviorStatus::None, ""},
                        {std::nullopt, ""}};
  for (const Case& c : cases) {
    rx::MainLoop::Current().Reset();
    auto node = std::make_shared<MemoryNode>(List(true, false, "matchSpeechCheckingCards", "someKey"));
    auto a = Client(node, "A");
    a->UpdateStatus(c.status);  // before the first read: nothing to write
    EXPECT_TRUE(node->Writes().empty());
    AdvanceTo(0);
    a->UpdateStatus(c.status);
    ASSERT_EQ(node->Writes().size(), 1u);
    EXPECT_EQ(node->Value(), List(true, false, c.key, "someKey")) << c.key;
  }
}

TEST_F(ConnectionCheckerTest, OpponentSeesTheLocalizedStatusOfWhatThePlayerOpened) {
  auto node = std::make_shared<MemoryNode>(List(true, false));
  auto a = Client(node, "A");
  auto b = Client(node, "B");
  AdvanceTo(1);
  a->UpdateStatus(BehaviorStatus::CardNavigation);
  AdvanceTo(1);
  EXPECT_EQ(b->OpponentStatueMessage.Value(), "text:matchSpeechCheckingCards");
  // A's text comes from B's entry, whose key is still empty, so A never sees its own status as the
  // opponent's.
  EXPECT_EQ(a->OpponentStatueMessage.Value(), "");
  a->UpdateStatus(BehaviorStatus::None);
  AdvanceTo(1);
  EXPECT_EQ(b->OpponentStatueMessage.Value(), "");
}

TEST_F(ConnectionCheckerTest, ReadsTheListWhateverTheLetterCaseOfItsKeys) {
  const json forms[] = {
      List(false, true, "k", "matchSpeechCheckingCards"),
      json::array({{{"UserId", "A"}, {"IsAlive", false}, {"statusMessageKey", "k"}},
                   {{"USERID", "B"}, {"isalive", true}, {"StatusMessageKey", "matchSpeechCheckingCards"}}}),
      // the database's form of a list: an object keyed "0", "1"
      json{{"0", {{"userId", "A"}, {"isAlive", false}, {"StatusMessageKey", "k"}}},
           {"1", {{"UserId", "B"}, {"IsAlive", true}, {"StatusMessageKey", "matchSpeechCheckingCards"}}}},
  };
  for (const json& form : forms) {
    rx::MainLoop::Current().Reset();
    auto node = std::make_shared<MemoryNode>(form);
    auto a = Client(node, "A");
    AdvanceTo(0);
    ASSERT_TRUE(a->Entities().has_value()) << form;
    EXPECT_EQ(*a->Entities(), (std::vector<ConnectionCheckEntity>{{"A", false, "k"}, {"B", true, "matchSpeechCheckingCards"}}));
    EXPECT_EQ(a->OpponentStatueMessage.Value(), "text:matchSpeechCheckingCards");
  }
}

TEST_F(ConnectionCheckerTest, ErrorsAndUnreadableValuesKeepTheLastGoodListAndTheTimer) {
  auto node = std::make_shared<MemoryNode>(List(false, true));
  auto a = Client(node, "A");
  AdvanceTo(5);
  node->Fail("permission denied");
  node->Set(json{{"0", {{"userId", 12}, {"isAlive", "yes"}}}});
  AdvanceTo(10);  // the check still runs on the good list and answers
  EXPECT_EQ(node->WriteCount("A"), 1u);
  // The answer is built from the stored list and written whole, so it also replaces the unreadable
  // value in the node.
  EXPECT_EQ(node->Value(), List(true, false));
}

TEST_F(ConnectionCheckerTest, AListThatSpellsAFieldTwiceIsUnreadable) {
  auto node = std::make_shared<MemoryNode>(List(false, true));
  auto b = Client(node, "B");
  AdvanceTo(1);
  // B's own entry both alive and not alive: another reader might take the other spelling.
  json forged = List(true, false);
  forged[1]["ISALIVE"] = true;
  node->Set(forged);
  AdvanceTo(2);
  // A's flag tells the two lists apart: it is false in the first and true in the forged one, so
  // the first was kept.
  EXPECT_EQ(*b->Entities(), (std::vector<ConnectionCheckEntity>{{"A", false, ""}, {"B", true, ""}}));
}

TEST_F(ConnectionCheckerTest, EmptyNodeWaitsForItsFirstListBeforeCounting) {
  auto node = std::make_shared<MemoryNode>(nullptr);
  auto a = Client(node, "A");
  // Without a list there is no entry to answer or update. The 10 s run from the first list, not
  // from the construction of the checker.
  AdvanceTo(30);
  EXPECT_FALSE(a->IsCounting());
  a->UpdateStatus(BehaviorStatus::CardNavigation);
  EXPECT_TRUE(node->Writes().empty());
  node->Set(List(false, true));  // the backend creates the node
  AdvanceTo(40);
  EXPECT_TRUE(a->IsCounting());
  EXPECT_EQ(node->WriteCount("A"), 1u);  // check at 40 = 30 + 10
}

TEST_F(ConnectionCheckerTest, ValuesFromAWorkerThreadAreHandledOnTheMainThread) {
  auto node = std::make_shared<MemoryNode>(nullptr);
  auto a = Client(node, "A");
  AdvanceTo(0);
  // Set delivers on the calling thread, so the listener runs on the worker. Joining before the
  // assertions fixes the order of events and keeps the test repeatable.
  std::thread worker([&] { node->Set(List(false, true, "", "matchSpeechCheckingCards")); });
  worker.join();
  EXPECT_FALSE(a->Entities().has_value());  // still waiting in the main loop's queue
  rx::MainLoop::Current().RunPending();
  EXPECT_TRUE(a->Entities().has_value());
  EXPECT_EQ(a->OpponentStatueMessage.Value(), "text:matchSpeechCheckingCards");
}

TEST_F(ConnectionCheckerTest, DestroyingTheCheckerDropsDeliveriesStillQueued) {
  auto node = std::make_shared<MemoryNode>(List(false, true));
  auto a = Client(node, "A");  // its first value is queued, not handled
  // The queued delivery outlives the checker and must not touch it when the loop gets there. The
  // 100 s that follow also pass the time of the first check, which must not fire.
  a.reset();
  AdvanceTo(100);
  EXPECT_EQ(node->ListeningHandles(), 0u);
  EXPECT_TRUE(node->Writes().empty());
}

}  // namespace
