// The match dialogs on a headless screen: the panels' timelines and texts, the action log, the
// game-set texts, the start dialogs chained into the manager's phases, the tutorial's look, and
// the retire call's retries.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "match/common/match_manager_base.hpp"
#include "match/common/match_manager_object.hpp"
#include "match/dialog/dialog_controller.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "tests/match/connection/memory_node.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"
#include "tests/support/run_until_idle.hpp"

namespace {

using nlohmann::json;
namespace Match = Orvane::Scripts::Match;
namespace Common = Orvane::Scripts::Match::Common;
namespace Dialog = Orvane::Scripts::Match::Dialog;
namespace Entities = Orvane::Scripts::Match::Entities;
namespace Spells = Orvane::Scripts::Match::Spells;
using Match::ConnectionUnstableMessage;
using Match::GoBackToHomeMessage;
using Orvane::Scripts::Common::MessageBroker;
using SimpleMessageResponse = Orvane::Scripts::Common::SimpleMessageResponse;

// A manager fed by the test; its retire and force-end calls fail like a lost connection.
class FakeManager final : public Common::MatchManagerBase {
 public:
  // The id matches the first user of MatchJson, so that user is the player and "op" the opponent
  // in the dialogs.
  FakeManager() {
    _myId = "me";
    Bind();
  }
  void Push(const json& match) { PushMatch(Entities::ReadMatch(match)); }
  std::shared_ptr<const Spells::MasterEntity> GetMasterEntity(std::string_view) override { return nullptr; }
  rx::Observable<SimpleMessageResponse> Draw() override { return Fail(); }
  rx::Observable<SimpleMessageResponse> Stay() override { return Fail(); }
  rx::Observable<SimpleMessageResponse> Surrender() override { return Fail(); }
  rx::Observable<SimpleMessageResponse> CastSpell(const std::string&, const std::optional<std::string>&,
                                                  int32_t) override {
    return Fail();
  }
  rx::Observable<SimpleMessageResponse> LevelUp() override { return Fail(); }
  rx::Observable<SimpleMessageResponse> ForceEndMatch() override {
    ++forceEnds;
    return Fail();
  }
  // The counter goes up in the call itself, not on subscription. A retry that only subscribed
  // again to the same observable would not be counted, so the retry test also proves that Retire
  // is called anew each time.
  rx::Observable<SimpleMessageResponse> Retire() override {
    ++retires;
    return Fail();
  }
  void MatchEndPreProcess() override {}
  // Filled by the fixture's subscription in SetUp, in the order the phases are reached. A
  // FakeManager made inside a test leaves it empty.
  std::vector<Common::GamePhase> phases;
  int retires = 0;
  int forceEnds = 0;

 private:
  // The error goes to the subscriber as an exception pointer; nothing is thrown at the caller of
  // Draw, Retire and the others.
  static rx::Observable<SimpleMessageResponse> Fail() {
    return rx::Throw<SimpleMessageResponse>(std::make_exception_ptr(std::runtime_error("connection lost")));
  }
};

// Game 3 of a match with both players joined and "me" to move. The names and ratings reappear in
// the assertions on the match start panel, so change them together.
json MatchJson() {
  return json::parse(R"({
    "Id": "m1", "GameCount": 3,
    "Users": [
      {"Id": "me", "Name": "Me", "Rating": 1500, "AvatarImageName": "1", "IsJoined": true},
      {"Id": "op", "Name": "Op", "Rating": 1400, "AvatarImageName": "2", "IsJoined": true}],
    "Statuses": [
      {"UserId": "me", "Level": 1, "CurrentHealth": 40, "GainMana": 10, "BonusManaText": "Start Bonus",
       "LeftOfSurrender": 2},
      {"UserId": "op", "Level": 1, "CurrentHealth": 40, "GainMana": 10, "LeftOfSurrender": 2}],
    "Config": {"MaxHealth": 60, "HealthBet": 20, "NumberOfSurrender": 2},
    "Game": {"Goal": 21, "TurnUserId": "me", "Deck": [1, 2, 3],
      "Statuses": [{"UserId": "me", "NumberCards": [{"Number": 5}], "HealthBet": 20, "CanDraw": true},
                   {"UserId": "op", "NumberCards": [{"Number": 8}], "HealthBet": 20, "CanDraw": true}]}
  })");
}

// Plain pointers into the loaded screen, which owns the components. They are null until SetUp has
// built the screen and must not be used after TearDown.
struct Screen {
  Dialog::DialogController* controller = nullptr;
  Dialog::Views::MatchStartPanel* start = nullptr;
  Dialog::Views::GameStartPanel* gameStart = nullptr;
  Dialog::Views::MessagePanel* message = nullptr;
  Dialog::Views::GameResultPanel* gameResult = nullptr;
  Dialog::Views::MatchResultPanel* matchResult = nullptr;
  Dialog::Views::MenuPanel* menu = nullptr;
  Dialog::Views::ActionLogPanel* log = nullptr;
  Orvane::Scripts::Common::ButtonPanel* menuButton = nullptr;
  Orvane::Scripts::Common::ButtonPanel* logButton = nullptr;
};

class DialogTest : public shell_testing::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    manager = std::make_shared<FakeManager>();
    // Subscribed before the screen is loaded, so that no phase set by the dialogs is missed. The
    // callback holds the fixture's plain pointer, which is why TearDown disposes the bag.
    manager->GamePhase().Subscribe([this](const Common::GamePhase& p) { manager->phases.push_back(p); }).AddTo(bag);
    LoadScreen("Dialogs", [this](ui::Node& root) {
      Common::MatchManagerObject::Create(root, manager);
      s.start = &Dialog::Views::MatchStartPanel::Create(root);
      s.gameStart = &Dialog::Views::GameStartPanel::Create(root);
      s.message = &Dialog::Views::MessagePanel::Create(root);
      s.gameResult = &Dialog::Views::GameResultPanel::Create(root);
      s.log = &Dialog::Views::ActionLogPanel::Create(root);
      s.menu = &Dialog::Views::MenuPanel::Create(root);
      s.matchResult = &Dialog::Views::MatchResultPanel::Create(root);
      using Orvane::Scripts::Common::ButtonPanel;
      s.menuButton = &ButtonPanel::Create(root, "MenuButton", {170, 84}, ButtonPanel::ColorTypes::Gray, "Menu");
      s.logButton = &ButtonPanel::Create(root, "LogButton", {170, 84}, ButtonPanel::ColorTypes::Gray, "Log");
      // The controller is added last because its fields refer to the panels and buttons created
      // above. All of them are assigned before the first frame runs.
      auto& c = root.AddChild("Controller").AddComponent<Dialog::DialogController>();
      c.MatchStartPanel = *s.start;
      c.GameStartPanel = *s.gameStart;
      c.MessagePanel = *s.message;
      c.GameResultPanel = *s.gameResult;
      c.MatchResultPanel = *s.matchResult;
      c.MenuPanel = *s.menu;
      c.MenuButton = *s.menuButton;
      c.ActionLogPanel = *s.log;
      c.ActionLogButton = *s.logButton;
      s.controller = &c;
    });
    app().Frame(0);
  }
  void TearDown() override {
    // The message broker is shared beyond one test. Subscriptions left in it would call back into
    // a fixture, or locals of a test, that no longer exist.
    bag.Dispose();
    ShellUiTest::TearDown();
  }
  std::shared_ptr<FakeManager> manager;
  Screen s;
  rx::CompositeDisposable bag;
};

TEST_F(DialogTest, PanelTimelinesLastAsLong_AsTheirStepsAddUp) {
  Dialog::GameStartEntity start{3, 10, 20, "Start Bonus"};
  struct Case {
    const char* what;
    tween::Sequence sequence;
    double seconds;
  } cases[] = {
      {"match start", s.start->Show({{"Me", 1500, "1"}, {"Op", 1400, "2"}}), 2.25},
      {"game start", s.gameStart->Show(start, {100, 100, 0}), 1.45},
      {"message of 1 s", s.message->ShowMessageAnimation("Match is over", 1), 1.5},
      {"game result", s.gameResult->ShowResult(Common::Result::Win, "You win!", 30, "Goal Bonus", {0, 0, 0}), 2.25},
      {"menu show", s.menu->ShowAnimation(), 0.2},
      {"log hide", s.log->HideAnimation(), 0.2},
      {"match result", s.matchResult->Show({}), 0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.sequence.Duration(), c.seconds, 1e-6) << c.what;
}

TEST_F(DialogTest, GameStartShowsTheGameAndBetThenHidesWithTheBadgeBackInPlace) {
  ui::Node& badge = s.gameStart->GainManaPanel->GetNode();
  // Copied before the show is queued. The show is given (900, 200, 0) as a second position, and a
  // badge that did not return to its start would be displaced at the next game.
  const ui::Vec3 before = badge.GetPosition();
  ::Common::CommandQueue::Instance().Enqueue(s.gameStart->Show({3, 10, 20, "Start Bonus"}, {900, 200, 0}));
  // Inside the show's 1.45 s, so the texts are read while the panel is still up.
  Run(0.4);
  EXPECT_EQ(s.gameStart->GameCountText->GetText(), "Game3 Start");
  EXPECT_EQ(s.gameStart->HealthBetText->GetText(), "20");
  orvane_testing::RunUntilIdle(app());
  EXPECT_FALSE(s.gameStart->GetNode().IsActiveSelf());
  EXPECT_NEAR(badge.GetPosition().x, before.x, 1e-3);
  EXPECT_NEAR(badge.GetPosition().y, before.y, 1e-3);
}

TEST_F(DialogTest, GameResultWithoutBonusHidesTheManaArea) {
  ::Common::CommandQueue::Instance().Enqueue(s.gameResult->ShowResult(Common::Result::Draw, "Draw", 0, "", {}));
  Run(0.5);
  EXPECT_FALSE(s.gameResult->GainManaAreaPanel->IsActiveSelf());
  EXPECT_EQ(s.gameResult->ReplicatedManaPanel(), nullptr);
  orvane_testing::RunUntilIdle(app());
  ::Common::CommandQueue::Instance().Enqueue(
      s.gameResult->ShowResult(Common::Result::Win, "You win!", 30, "Goal Bonus", {}));
  // No frame runs between queueing and this check, so the replicated panel has to exist as soon as
  // Enqueue returns. The same panel hid its mana area for the draw before, so this also shows that
  // the area comes back.
  ASSERT_NE(s.gameResult->ReplicatedManaPanel(), nullptr);
  EXPECT_EQ(s.gameResult->ReplicatedManaPanel()->ManaPanel->ManaText->GetText(), "30");
  EXPECT_TRUE(s.gameResult->GainManaAreaPanel->IsActiveSelf());
}

TEST_F(DialogTest, MatchResultShowsTheRatingChangeOnlyWithAnAfterMatchRating_AndOnlyOnce) {
  Dialog::MatchResultEntity rated;
  rated.Result = Common::Result::Win;
  rated.User.Name = "Me";
  rated.User.Rating = 1500;
  rated.User.RatingAfterMatch = "1512";
  auto& queue = ::Common::CommandQueue::Instance();
  queue.Enqueue(s.matchResult->Show(rated));
  // The first show is queued but has not finished, so the panel must remember the request itself
  // and not its completion. A repeat returns an empty sequence of 0 s, which adds nothing to the
  // queue's running time.
  EXPECT_DOUBLE_EQ(s.matchResult->Show(rated).Duration(), 0);  // the second ask shows nothing more
  orvane_testing::RunUntilIdle(app());
  EXPECT_EQ(s.matchResult->ResultText->GetText(), "You Win!");
  EXPECT_EQ(s.matchResult->RatingText->GetText(), "1500 > 1512");
  EXPECT_TRUE(s.matchResult->RatingText->GetNode().IsActiveSelf());
  EXPECT_FALSE(s.matchResult->ReasonText->GetNode().IsActiveSelf());
  EXPECT_DOUBLE_EQ(s.matchResult->Show(rated).Duration(), 0);

  // A second panel is needed because the first has used up its single show. This entity has a
  // reason and no rating after the match, the reverse of the first, so the two lines swap
  // visibility.
  Dialog::Views::MatchResultPanel& other = Dialog::Views::MatchResultPanel::Create(root(), "Other");
  app().Frame(0);
  Dialog::MatchResultEntity retired;
  retired.Result = Common::Result::Lose;
  retired.Reason = "Retired";
  queue.Enqueue(other.Show(retired));
  orvane_testing::RunUntilIdle(app());
  EXPECT_EQ(other.ResultText->GetText(), "You Lose...");
  EXPECT_FALSE(other.RatingText->GetNode().IsActiveSelf());
  EXPECT_EQ(other.ReasonText->GetText(), "Retired");
}

TEST_F(DialogTest, ActionLogNumbersRowsInPairsAndShowsOnlyTheTitleForNoLog) {
  std::vector<Entities::UserActionsEntity> log(3);
  // A line is the action's name, followed by " : " and its value if there is one: "Draw" with "7"
  // gives "Draw : 7", while "Stay" without a value stands alone.
  log[0] = {"me", {{"Draw", std::nullopt, "7"}, {"Stay", std::nullopt, std::nullopt}}};
  // A spell id that resolves to no name is printed as it is, in front of the value.
  log[1] = {"op", {{"Spell", "no-such-spell", "3"}}};
  log[2] = {"me", {{"", std::nullopt, std::nullopt}}};
  s.log->AddActionLog(2, log, "me");
  auto rows = s.log->Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(s.log->TitleText->GetText(), "Game 2 Log");
  EXPECT_EQ(rows[0]->HeaderText->GetText(), "Your Actions 1");
  EXPECT_EQ(rows[1]->HeaderText->GetText(), "Opponent's Actions 1");
  // Two rows share a number, which fits index / 2 + 1 in whole numbers: rows 0 and 1 give 1, row 2
  // gives 2. Whose actions they are comes from comparing the row's user id with "me".
  EXPECT_EQ(rows[2]->HeaderText->GetText(), "Your Actions 2");
  EXPECT_EQ(rows[0]->Lines(), (std::vector<std::string>{"Draw : 7", "Stay"}));
  EXPECT_EQ(rows[1]->Lines(), (std::vector<std::string>{"Spell : no-such-spell 3"}));
  // The rows of game 2 must be gone, not just hidden under the new title.
  s.log->AddActionLog(3, std::nullopt, "me");
  EXPECT_TRUE(s.log->Rows().empty());
  EXPECT_EQ(s.log->TitleText->GetText(), "Game 3 Log");
}

// GameSetText needs no view model or screen, hence the plain TEST. A surrender goes before the
// deck: the second case has the deck-out flag set as well, yet only the surrender is named.
TEST(DialogViewModel, GameSetTextNamesTheSurrendererOrTheDeckOut) {
  struct Case {
    Dialog::GameSetEntity entity;
    const char* text;
  } cases[] = {
      {{false, "me", 2}, "You surrendered"},
      {{true, "op", 2}, "Opponent surrendered"},
      {{true, std::nullopt, 3}, "Deck's Out \r\nGame 3 is Over.\r\n Result is ..."},
      {{false, std::nullopt, 1}, "Game 1 is Over.\r\n Result is ..."},
  };
  for (const Case& c : cases) EXPECT_EQ(Dialog::ViewModel::GameSetText(c.entity, "me"), c.text);
}

TEST_F(DialogTest, StartDialogsAdvanceThePhasesWhenTheyHaveFinished) {
  manager->Push(MatchJson());
  app().Frame(0);
  EXPECT_TRUE(s.start->GetNode().IsActiveSelf());
  EXPECT_TRUE(manager->phases.empty());  // not at the arrival of the players
  orvane_testing::RunUntilIdle(app());
  // Comparing the whole list proves that Reset was reached once and that no other phase came with
  // it.
  EXPECT_EQ(manager->phases, std::vector<Common::GamePhase>{Common::GamePhase::Reset});
  EXPECT_EQ(s.start->PlayerNameText->GetText(), "Me");
  EXPECT_EQ(s.start->OpponentRatingText->GetText(), "1400");

  manager->StartGame();
  app().Frame(0);
  // The game start lasts 1.45 s, so after 1 s the phase must still be Start. Progress may follow
  // only when the show has ended, otherwise play would begin behind the dialog.
  Run(1.0);  // the game start is still showing
  EXPECT_EQ(manager->phases.back(), Common::GamePhase::Start);
  orvane_testing::RunUntilIdle(app());
  EXPECT_EQ(manager->phases.back(), Common::GamePhase::Progress);
}

TEST_F(DialogTest, TutorialManagerHidesTheMenuAndLogAndGoesHomeAsTheTutorial) {
  // Anything but the online and solo manager counts as the tutorial's.
  EXPECT_TRUE(s.controller->IsTutorial());
  EXPECT_FALSE(s.menuButton->GetNode().IsActiveSelf());
  EXPECT_FALSE(s.logButton->GetNode().IsActiveSelf());
  std::vector<bool> homes;
  MessageBroker::Default()
      .Receive<GoBackToHomeMessage>()
      .Subscribe([&](const GoBackToHomeMessage& m) { homes.push_back(m.IsTutorial); })
      .AddTo(bag);
  ::Common::CommandQueue::Instance().Enqueue(s.matchResult->Show({}));
  orvane_testing::RunUntilIdle(app());
  s.matchResult->BackToHomeButton->Button->Click();
  s.matchResult->BackToHomeButton->Button->Click();  // no longer interactable
  // Two clicks leave one message, so the player is not sent home twice. Its flag is true because
  // the fake manager is neither the online nor the solo one.
  EXPECT_EQ(homes, std::vector<bool>{true});
}

TEST_F(DialogTest, RetireFailingSixTimesAsksForTheConnectionAlertOnce) {
  int unstable = 0;
  MessageBroker::Default()
      .Receive<ConnectionUnstableMessage>()
      .Subscribe([&](const ConnectionUnstableMessage&) { ++unstable; })
      .AddTo(bag);
  s.controller->GetViewModel()->RetireMatch();
  Run(20);  // the retries wait 0.5, 1, 2, 4 and 8 s
  // The first call and five retries. Their waits add up to 0.5 + 1 + 2 + 4 + 8 = 15.5 s, so the 20
  // s cover them all, and the alert is sent after the last failure instead of after each one.
  EXPECT_EQ(manager->retires, 6);
  EXPECT_EQ(unstable, 1);
}

// An online match whose opponent has stopped answering: the checker gives the opponent up at the
// fourth silent check and the view model asks to end the match, unless the match result came first.
TEST_F(DialogTest, OpponentGoneEndsTheMatchUnlessTheResultCameFirst) {
  for (bool resultFirst : {false, true}) {
    SCOPED_TRACE(resultFirst ? "result first" : "no result");
    // The own entry is alive from the start, so the check at 10 s has nothing to answer and
    // already counts as silent. The fourth silent check is therefore at 43 s, not at 54 s as when
    // the first check answers.
    auto node = std::make_shared<orvane_test::MemoryNode>(json::parse(
        R"([{"userId": "me", "isAlive": true, "StatusMessageKey": ""},
            {"userId": "op", "isAlive": false, "StatusMessageKey": ""}])"));
    auto checker = std::make_unique<Common::ConnectionChecker>(
        Orvane::Scripts::Common::MatchInfoEntity::OnlineMatch("m1", 0), "me",
        [node](const std::string&, const std::string&) { return node->Open("me"); },
        [](const std::string& key) { return key; });
    // Declared before the view model, which takes it by reference, so it is destroyed after it. It
    // is separate from the fixture's manager, whose own dialogs stay out of these counts.
    FakeManager online;
    Dialog::ViewModel viewModel(online, std::move(checker));
    std::vector<std::string> speech;
    rx::Subscription heard = MessageBroker::Default()
                                 .Receive<Match::Players::OpponentBehaviourStatusMessage>()
                                 .Subscribe([&](const Match::Players::OpponentBehaviourStatusMessage& m) {
                                   speech.push_back(m.BehaviourMessage);
                                 });
    app().Frame(0);
    // Given before any virtual time passes, so the checker must be stopped by the result itself
    // and not by reaching its limit.
    if (resultFirst) viewModel.MatchSet({});
    Run(50);  // checks at 10, 21, 32 and 43 s
    heard.Dispose();
    // Only whether the end was asked for is compared, not how often, since ForceEndMatch fails
    // here and a failed call may be repeated.
    EXPECT_EQ(online.forceEnds > 0, !resultFirst) << online.forceEnds;
    // The opponent's speech says so from the first silent check.
    EXPECT_EQ(!speech.empty() && speech.front() == "matchSpeechDoesNotRespond", !resultFirst)
        << ::testing::PrintToString(speech);
  }
}

// The dialogs' phase steps stand on this rule of the queue: an entry's completion runs before
// the next entry starts.
TEST_F(DialogTest, AQueuedCompletionRunsBeforeTheNextEntryStarts) {
  bool secondStarted = false;
  // Starts as true so that a completion that never runs fails the test too. Only a completion that
  // runs while secondStarted is still false can clear it.
  bool startedBeforeCompletion = true;
  tween::Sequence first;
  first.AppendInterval(0.2);
  tween::Sequence second;
  // Placed at the head of the second sequence, so the flag marks the moment that entry starts
  // rather than the moment it was queued.
  second.AppendCallback([&] { secondStarted = true; });
  second.AppendInterval(0.2);
  ::Common::CommandQueue::Instance().Enqueue(first, [&] { startedBeforeCompletion = secondStarted; });
  ::Common::CommandQueue::Instance().Enqueue(second);
  orvane_testing::RunUntilIdle(app());
  EXPECT_TRUE(secondStarted);
  EXPECT_FALSE(startedBeforeCompletion);
}

}  // namespace
