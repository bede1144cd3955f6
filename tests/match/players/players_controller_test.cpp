// The players controller and view model through a real match manager core and the command
// queue, on virtual time: turns, button permissions, the turn timers, the actions and their
// retries and refusals, level-ups, damage, spell effects and the bus messages.
#include <gtest/gtest.h>

#include "match/players/players_controller.hpp"
#include "platform/net/errors.hpp"
#include "platform/ui/automation.hpp"
#include "shell/widgets/orvane_color.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "tests/match/players/players_test_support.hpp"

namespace {

using namespace players_testing;
using Orvane::Scripts::Common::MessageBroker;
namespace OM = Orvane::Scripts::Match;
using GamePhase = Orvane::Scripts::Match::Common::GamePhase;
namespace Views = Orvane::Scripts::Match::Players::Views;

// Runs the real players area against a TestMatchManager, with no backend and on virtual time. A
// test pushes JSON snapshots, taps buttons or publishes bus messages, advances frames, then reads
// the views, the manager's call counters and what the fixture recorded. The usual order is
// StartGame first, which plays the opening through to a started turn, then one stimulus, then Run
// for a set time or Idle until the command queue is empty. SetUp and TearDown form a pair that
// table tests also call themselves, to give each row a new screen and manager.
class ControllerTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    auto& bus = MessageBroker::Default();
    // The bus subscriptions come before Build, so messages published while the controller starts
    // are counted too. The two manager subscriptions have to come after it, because Build creates
    // the manager.
    bus.Receive<OM::ConnectionUnstableMessage>().Subscribe([this] { ++unstable; }).AddTo(bag);
    bus.Receive<OM::Tutorial::TutorialEndActionButtonControl>().Subscribe([this] { ++buttonsApplied; }).AddTo(bag);
    bus.Receive<OM::Spells::Inventory::ToggleSpellsInventoty>().Subscribe([this] { ++toggles; }).AddTo(bag);
    Build();
    manager->GamePhase().Subscribe([this](GamePhase p) { phases.push_back(p); }).AddTo(bag);
    manager->CanStartTurn().Subscribe([this](bool) { ++turnsStarted; }).AddTo(bag);
  }
  void TearDown() override {
    // The subscriptions capture this, and the bus does not belong to the fixture, so they are
    // dropped before the base class takes the app down.
    bag.Dispose();
    PlayersTest::TearDown();
  }
  // Taps a button of the player's panel through the real hit testing.
  void Tap(const char* button) {
    // The path is made of node names: "DrawPanel" becomes Players/PlayerPanel/DrawPanel. Renaming
    // a node in the layout therefore breaks the tap.
    ui::Automation automation(app());
    automation.Tap(std::string("Players/PlayerPanel/") + button);
  }
  // A progress snapshot of the running game, shown at once (the phase stays Progress).
  void Progress(const json& match) {
    // Match() starts from BaseMatch every time, so edits do not add up from one snapshot to the
    // next. A value that must last, such as the opponent's turn, has to be passed again.
    manager->Push(match);
    Idle();
  }
  // Counts CanStartTurn signals, whatever their value, rather than looking at the panel. A turn
  // starts when its banner ends, so the number rises only after the banner has played out.
  int banners() const { return turnsStarted; }
  bool showingBanner() { return area.TurnChangePanel->GetNode().IsActiveSelf(); }

  rx::CompositeDisposable bag;
  int unstable = 0, buttonsApplied = 0, toggles = 0, turnsStarted = 0;
  // Phases in the order they were announced; back() is the current one.
  std::vector<GamePhase> phases;
};

// Both lists follow the order of Interactable(): Draw, Spell, Stay, Surrender.
const std::vector<bool> kAll{true, true, true, true};
const std::vector<bool> kNone{false, false, false, false};

TEST_F(ControllerTest, AGameStartShowsAvatarsHealthManaTheBannerAndThenTheButtons) {
  StartGame();
  EXPECT_EQ(player().AvatarImage->ImageName, "1");
  EXPECT_EQ(opponent().AvatarImage->ImageName, "2");
  EXPECT_EQ(player().HealthBar->Marks().size(), 9u);
  EXPECT_EQ(player().HealthBar->CurrentHealthText->GetText(), "100");
  EXPECT_EQ(player().ManaPanel->ManaText->GetText(), "3");
  // The figures in the three labels match the base snapshot: StayBonusMana 2, NextDrawBonusMana 1,
  // and LeftOfSurrender 3 of NumberOfSurrender 3.
  EXPECT_EQ(player().StayPanel->ButtonText->GetText(), "Stay \r\n +2 mana");
  EXPECT_EQ(player().DrawPanel->ButtonText->GetText(), "Draw \r\n +1 mana");
  EXPECT_EQ(player().SurrenderPanel->ButtonText->GetText(), "Surrender \r\n 3/3");
  EXPECT_EQ(banners(), 1) << "the banner's end started the turn";
  EXPECT_EQ(Interactable(), kAll);
  EXPECT_TRUE(player().DrawPanel->IsIn());
  EXPECT_GE(buttonsApplied, 1);
  // The clock shows whole seconds, so the 0.4 s that StartGame runs after the queue empties still
  // leaves it at 30.
  EXPECT_EQ(area.TimeLimitPanel->TimeLimitText->GetText(), "30");
  EXPECT_EQ(area.TimeLimitPanel->TimeImage->GetColor(),
            tween::Color(Orvane::Scripts::Common::OrvaneColor::PlayerBlue));
}

TEST_F(ControllerTest, ButtonPermissionsFollowTurnDrawAndSurrender) {
  struct Case {
    bool myTurn, canDraw;
    int leftOfSurrender;
    std::vector<bool> expected;  // Draw, Spell, Stay, Surrender
  };
  // Without CanDraw both Draw and Surrender go, even with 3 surrenders left. With none left only
  // Surrender goes. On the opponent's turn everything goes, whatever the other two values say.
  const Case cases[] = {
      {true, true, 3, kAll},
      {true, false, 3, {false, true, true, false}},
      {true, true, 0, {true, true, true, false}},
      {false, true, 3, kNone},
  };
  for (const Case& c : cases) {
    // gtest has already called SetUp once and calls TearDown once at the end, so tearing down
    // first keeps the calls paired. Each row then starts with no buttons, phase or timers from the
    // row before.
    TearDown();
    SetUp();
    StartGame(Match({{"/Game/TurnUserId", c.myTurn ? "me" : "op"},
                     {"/Game/Statuses/0/CanDraw", c.canDraw},
                     {"/Statuses/0/LeftOfSurrender", c.leftOfSurrender}}));
    EXPECT_EQ(Interactable(), c.expected) << c.myTurn << c.canDraw << c.leftOfSurrender;
  }
}

TEST_F(ControllerTest, EachActionTapDisablesTheButtonsSpeaksStopsTheClockAndCallsOnce) {
  struct Case {
    const char* button;
    const char* speech;
    // A pointer to member lets each row name the counter its button must raise.
    int TestMatchManager::*calls;
  };
  const Case cases[] = {{"DrawPanel", "matchSpeechDraw", &TestMatchManager::draws},
                        {"StayPanel", "matchSpeechStay", &TestMatchManager::stays},
                        {"SurrenderPanel", "matchSpeechSurrender", &TestMatchManager::surrenders}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    StartGame();
    Run(2.2);
    // Taken after the clock has moved, so the equality at the end proves that it stopped and not
    // that it never ran.
    const int left = controller().PlayerTimer()->RemainingCountDown.Value();
    EXPECT_LT(left, 30);
    Tap(c.button);
    // shared_ptr has no ->* operator, so the manager is dereferenced before the member pointer is
    // applied.
    EXPECT_EQ((*manager).*c.calls, 1) << c.button;
    // A sum of 1 also rules out that the tap set off one of the other two actions.
    EXPECT_EQ(manager->draws + manager->stays + manager->surrenders, 1) << c.button;
    EXPECT_EQ(Interactable(), kNone) << c.button;
    EXPECT_TRUE(player().DrawPanel->IsIn()) << "disabled buttons stay in place";
    app().Frame(0.05);
    EXPECT_EQ(player().SpeechPanel->SpeechText->GetText(), Orvane::Scripts::Common::Localization::Get(c.speech));
    EXPECT_EQ(player().StayGainManaPanel->GetNode().IsActiveSelf(), std::string(c.button) == "StayPanel")
        << "only the stay shows its bonus";
    if (std::string(c.button) == "SurrenderPanel") {
      EXPECT_NE(LastSound().find(SoundOf(Orvane::Scripts::Common::SEType::Surrender)), std::string::npos);
    }
    // Three seconds is several ticks, so a clock still running would show a lower value.
    Run(3);
    EXPECT_EQ(controller().PlayerTimer()->RemainingCountDown.Value(), left) << "the clock stopped";
  }
}

TEST_F(ControllerTest, TheBannerShowsForEachNewTurnButNotWhenTheTurnStays) {
  StartGame();
  EXPECT_EQ(banners(), 1);
  // The player drew and keeps the turn: no banner, the buttons come back at once.
  Tap("DrawPanel");
  EXPECT_EQ(manager->draws, 1);
  EXPECT_EQ(Interactable(), kNone);
  // Replaces the whole card list; TurnUserId is still "me", so the snapshot counts as the same
  // turn.
  Progress(Match({{"/Game/Statuses/0/NumberCards", json::parse(R"([{"Number": 5}, {"Number": 2, "IsFace": true}])")}}));
  EXPECT_EQ(banners(), 1);
  EXPECT_EQ(Interactable(), kAll);
  // The turn passes: banner, and the buttons slide out.
  Progress(Match({{"/Game/TurnUserId", "op"}}));
  EXPECT_EQ(banners(), 2);
  EXPECT_EQ(Interactable(), kNone);
  EXPECT_FALSE(player().DrawPanel->IsIn());
  // The next game shows the banner again even when the same player starts it.
  manager->Push(Match({{"/Game/IsGameSet", true}, {"/Game/Winner", "me"}}));
  Idle();
  manager->Push(Match({{"/GameCount", 2}, {"/Game/TurnUserId", "op"}}));
  // This is the manager's StartGame, which only moves the phase. The fixture's method of the same
  // name also pushes, resets and drains the queue.
  manager->StartGame();
  manager->ProgressGame();
  Idle();
  EXPECT_EQ(banners(), 3);
}

TEST_F(ControllerTest, ThePlayersTimerReachingZeroStaysExactlyOnce) {
  StartGame();
  // The timer can be null, as it is in the tutorial, so the test stops here before using it.
  ASSERT_TRUE(controller().PlayerTimer());
  EXPECT_EQ(controller().PlayerTimer()->RemainingCountDown.Value(), 30);
  // With the 0.4 s from StartGame about 20.9 s have gone: 20 whole ticks, and 30 - 20 = 10. The
  // next 10 s carry the clock past zero.
  Run(20.5);
  EXPECT_EQ(area.TimeLimitPanel->TimeLimitText->GetText(), "10");
  EXPECT_EQ(manager->stays, 0);
  Run(10);
  EXPECT_EQ(manager->stays, 1);
  EXPECT_EQ(Interactable(), kNone);
  EXPECT_TRUE(player().SpeechPanel->IsShown()) << "the stay speech";
  EXPECT_TRUE(player().StayGainManaPanel->GetNode().IsActiveSelf()) << "with the stay badge";
  // Time past zero shows that the stay is tied to reaching zero and does not repeat with later
  // ticks.
  Run(5);
  EXPECT_EQ(manager->stays, 1);
  EXPECT_EQ(controller().PlayerTimer()->RemainingCountDown.Value(), 0) << "stopped at 0";
}

TEST_F(ControllerTest, TheOpponentsTimerOnlyCountsAndResetsItself) {
  StartGame(Match({{"/Game/TurnUserId", "op"}}));
  ASSERT_TRUE(controller().OpponentTimer());
  // About 30.6 s in all, so the clock is at 0. It rests there for one tick and the next second
  // puts it back to the full 30.
  Run(30.2);
  EXPECT_EQ(area.TimeLimitPanel->TimeLimitText->GetText(), "0");
  EXPECT_FALSE(area.TimeLimitPanel->ExpansionTimeLimitText->GetNode().IsActiveSelf()) << "no flourish";
  Run(1);
  EXPECT_EQ(area.TimeLimitPanel->TimeLimitText->GetText(), "30");
  EXPECT_EQ(manager->stays, 0);
}

TEST_F(ControllerTest, AFailedDrawIsRetriedFiveTimesThenTheConnectionIsUnstable) {
  StartGame();
  // The answer fails each time it is asked for. Draw() wraps it in Defer, so every retry
  // subscribes again and raises the counter: 1 first call + 5 retries = 6.
  manager->drawAnswer = [] {
    return rx::Throw<SimpleMessageResponse>(std::make_exception_ptr(net::NetworkError("connection refused")));
  };
  Tap("DrawPanel");
  // Virtual time enough for all the attempts, including any waits between them.
  Run(20);
  EXPECT_EQ(manager->draws, 6);
  // One message for the whole failed action, not one for each attempt.
  EXPECT_EQ(unstable, 1);
  EXPECT_EQ(Interactable(), kNone) << "the buttons stay disabled; the alert offers the way on";
}

TEST_F(ControllerTest, ARefusedDrawIsNotRetriedAndTheButtonsComeBack) {
  StartGame();
  // The subject keeps the call open until the test ends it. The lambda holds a copy, and the
  // OnError below must reach that copy's subscribers, so the test relies on copies sharing one
  // stream.
  rx::Subject<SimpleMessageResponse> answer;
  manager->drawAnswer = [answer] { return answer.AsObservable(); };
  Tap("DrawPanel");
  EXPECT_EQ(Interactable(), kNone) << "disabled while the call is under way";
  Run(1);
  EXPECT_EQ(Interactable(), kNone);
  // An answer from the backend saying no, unlike the NetworkError in the test above, which is
  // worth trying again. That difference decides between one call and six.
  answer.OnError(std::make_exception_ptr(
      net::FunctionsError(net::FunctionsErrorCode::FailedPrecondition, "The deck is empty.")));
  Run(1);
  EXPECT_EQ(manager->draws, 1);
  EXPECT_EQ(unstable, 0);
  EXPECT_EQ(Interactable(), kAll);
  EXPECT_TRUE(controller().PlayerTimer()->RemainingCountDown.Value() < 30) << "the turn's clock runs on";
  // The value being under 30 could date from before the tap, so a second reading 2 s later shows
  // that the clock is moving again.
  const int left = controller().PlayerTimer()->RemainingCountDown.Value();
  Run(2);
  EXPECT_LT(controller().PlayerTimer()->RemainingCountDown.Value(), left);
  // And the next snapshot sets them as it says.
  Progress(Match({{"/Game/Statuses/0/CanDraw", false}}));
  EXPECT_EQ(Interactable(), (std::vector<bool>{false, true, true, false}));
}

TEST_F(ControllerTest, LevelOneNeverPlaysALevelUpAndEachHigherLevelPlaysOnce) {
  StartGame();
  ui::ParticleSystem& effect = *player().LevelUpEffect;
  EXPECT_FALSE(effect.IsPlaying());
  int plays = 0;
  // The repeated 2 checks that an unchanged level stays quiet. Only the steps to 2, 3 and 4 play,
  // which gives 3.
  for (int level : {1, 2, 2, 3, 4}) {
    Progress(Match({{"/Statuses/0/Level", level}}));
    if (effect.IsPlaying()) {
      ++plays;
      // Stopped by hand, so that IsPlaying in the next round can only mean a new play.
      effect.Stop(true);
    }
  }
  EXPECT_EQ(plays, 3);
  using OC = Orvane::Scripts::Common::OrvaneColor;
  EXPECT_EQ(player().LevelPanel->Level4Image->GetColor(), tween::Color(OC::Level4));
  // The opponent's level-up shows the banner too.
  manager->Push(Match({{"/Statuses/1/Level", 2}}));
  // One short frame instead of Idle, which would run the queue to its end and past the banner.
  app().Frame(0.1);
  EXPECT_TRUE(area.LevelUpPanel->GetNode().IsActiveSelf());
  EXPECT_EQ(area.LevelUpPanel->Text->GetText(), "The Opponent Level Up \r\n1 > 2");
}

TEST_F(ControllerTest, TheMatchEndsOnlyAfterTheDamageHasPlayed) {
  StartGame();
  // "/Game/Winner" closes the game and "/Winner" the whole match. The next test sets only the
  // first, and its phase goes to Reset instead of EndMatch.
  manager->Push(Match({{"/Game/IsGameSet", true},
                       {"/Game/Winner", "op"},
                       {"/Statuses/0/CurrentHealth", 0},
                       {"/Winner", "op"}}));
  // A frame of zero length lets the snapshot take effect without moving any animation: the buttons
  // are already off while the damage has yet to play.
  app().Frame(0);
  EXPECT_EQ(Interactable(), kNone);
  EXPECT_NE(phases.back(), GamePhase::EndMatch) << "not before the damage animation";
  Idle();
  EXPECT_EQ(phases.back(), GamePhase::EndMatch);
  EXPECT_EQ(player().HealthBar->CurrentHealthText->GetText(), "0");
  EXPECT_FALSE(player().DrawPanel->IsIn());
  // The game's end stopped the player's clock where it was.
  const int left = controller().PlayerTimer()->RemainingCountDown.Value();
  Run(3);
  EXPECT_EQ(controller().PlayerTimer()->RemainingCountDown.Value(), left);
  EXPECT_EQ(manager->stays, 0);
}

TEST_F(ControllerTest, ALostGameOnHealthLeftResetsForTheNextGame) {
  StartGame();
  manager->Push(Match({{"/Game/IsGameSet", true}, {"/Game/Winner", "op"}, {"/Statuses/0/CurrentHealth", 90}}));
  Idle();
  // back() needs an entry, so a missing phase ends the test here.
  ASSERT_GE(phases.size(), 2u);
  EXPECT_EQ(phases.back(), GamePhase::Reset);
  EXPECT_EQ(player().HealthBar->CurrentHealthText->GetText(), "90");
}

TEST_F(ControllerTest, BetUpShowsOnBothAvatarsAndReCastOnlyOnTheCasters) {
  StartGame();
  struct Case {
    const char* caster;
    const char* spell;
    bool playerBetUp, opponentBetUp, playerReCast, opponentReCast;
  };
  // Burn is the counter-check: a cast that must light none of the four effects.
  for (const Case c : {Case{"me", "BetUp", true, true, false, false}, Case{"op", "BetUp", true, true, false, false},
                       Case{"me", "ReCast", false, false, true, false}, Case{"op", "ReCast", false, false, false, true},
                       Case{"me", "Burn", false, false, false, false}}) {
    // An effect left over from the row before would otherwise count as played in this one.
    for (auto* e : {&*player().BetUpEffect, &*opponent().BetUpEffect, &*player().ReCastEffect, &*opponent().ReCastEffect})
      e->Stop(true);
    // One log entry per user, holding that user's list of actions; here a single spell cast.
    json log = json::array({{{"UserId", c.caster}, {"Actions", json::array({{{"Name", "Spell"}, {"SpellId", c.spell}}})}}});
    manager->Push(Match({{"/Game/ActionLog", log}}));
    // The opponent's speech plays first; record which effects play within the next 1.5 s.
    bool played[4] = {false, false, false, false};
    ui::ParticleSystem* effects[4] = {&*player().BetUpEffect, &*opponent().BetUpEffect, &*player().ReCastEffect,
                                      &*opponent().ReCastEffect};
    // 90 frames of 1/60 s make the 1.5 s.
    for (int frame = 0; frame < 90; ++frame) {
      app().Frame(1.0 / 60);
      // Once true a flag stays true, so an effect that starts and ends inside the window is still
      // caught.
      for (int i = 0; i < 4; ++i) played[i] = played[i] || effects[i]->IsPlaying();
    }
    EXPECT_EQ(played[0], c.playerBetUp) << c.caster << " " << c.spell;
    EXPECT_EQ(played[1], c.opponentBetUp) << c.caster << " " << c.spell;
    EXPECT_EQ(played[2], c.playerReCast) << c.caster << " " << c.spell;
    EXPECT_EQ(played[3], c.opponentReCast) << c.caster << " " << c.spell;
    // Drains what this cast queued, so it cannot delay or mix with the next row.
    Idle();
  }
}

TEST_F(ControllerTest, TheOpponentsActionsAndBehaviourShowInItsBubble) {
  StartGame(Match({{"/Game/TurnUserId", "op"}}));
  json log = json::array({{{"UserId", "op"}, {"Actions", json::array({{{"Name", "Stay"}}})}}});
  // The turn user is repeated because the base snapshot says "me"; left out, this would pass the
  // turn as well.
  manager->Push(Match({{"/Game/TurnUserId", "op"}, {"/Game/ActionLog", log}}));
  app().Frame(0.05);
  EXPECT_TRUE(opponent().SpeechPanel->IsShown());
  EXPECT_EQ(opponent().SpeechPanel->SpeechText->GetText(),
            Orvane::Scripts::Common::Localization::Get("matchSpeechStay"));
  Idle();
  // The speech for an action closes by itself once played, unlike the behaviour status below,
  // which has no end of its own.
  EXPECT_FALSE(opponent().SpeechPanel->IsShown());
  MessageBroker::Default().Publish(OM::Players::OpponentBehaviourStatusMessage{"Choosing a spell..."});
  Idle();
  EXPECT_TRUE(opponent().SpeechPanel->IsShown());
  EXPECT_EQ(opponent().SpeechPanel->SpeechText->GetText(), "Choosing a spell...");
  Run(5);
  EXPECT_TRUE(opponent().SpeechPanel->IsShown()) << "stays until replaced";
  MessageBroker::Default().Publish(OM::Players::OpponentBehaviourStatusMessage{""});
  Idle();
  EXPECT_FALSE(opponent().SpeechPanel->IsShown());
}

TEST_F(ControllerTest, BusMessagesDriveTheButtonsAndThePlayersSpeech) {
  StartGame();
  auto& bus = MessageBroker::Default();
  // The spell button opens the inventory.
  Tap("SpellsPanel");
  EXPECT_EQ(toggles, 1);
  // A cast under way disables every button; its end brings back the last permissions.
  bus.Publish(OM::Spells::Inventory::SpellCastingRequestMessage{true});
  EXPECT_EQ(Interactable(), kNone);
  // No snapshot arrives between the two messages, so the controller has to remember the
  // permissions it last applied.
  bus.Publish(OM::Spells::Inventory::SpellCastingRequestMessage{false});
  EXPECT_EQ(Interactable(), kAll);
  // The player's speech for a cast and a retire.
  bus.Publish(OM::Players::PlayersActionMessage{Ent::UserActionNames::Retire});
  app().Frame(0.05);
  EXPECT_EQ(player().SpeechPanel->SpeechText->GetText(),
            Orvane::Scripts::Common::Localization::Get("matchSpeechRetire"));
  Run(1.1);
  // The tutorial's button control: flags only, nothing moves.
  const float drawX = player().DrawPanel->GetNode().GetPosition().x;
  bus.Publish(OM::Tutorial::TutorialButtonInteractableMessage{
      .Drawable = false, .Stayable = true, .Spellable = false, .Surrenderable = false});
  app().Frame(0.05);
  EXPECT_EQ(Interactable(), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(player().DrawPanel->GetNode().GetPosition().x, drawX);
  // Earlier snapshots have already raised the count, so only the increase caused by the next one
  // is checked.
  const int applied = buttonsApplied;
  Progress(Match({{"/Game/Statuses/0/NumberCards", json::parse(R"([{"Number": 5}, {"Number": 1}])")}}));
  EXPECT_EQ(buttonsApplied, applied + 1) << "the tutorial hears when the button states are applied";
}

TEST_F(ControllerTest, TheTutorialHasNoTimers) {
  // SetUp has chosen a solo match, so this must follow it, and it must come before StartGame,
  // which starts the turn.
  Orvane::Scripts::Common::GlobalVariables::SetMatchInfo(Orvane::Scripts::Common::MatchInfoEntity::Tutorial());
  StartGame();
  EXPECT_EQ(controller().PlayerTimer(), nullptr);
  // Longer than the 30 s limit, at which a timed match would have stayed for the player.
  Run(40);
  EXPECT_EQ(manager->stays, 0);
  EXPECT_EQ(Interactable(), kAll);
}

TEST_F(ControllerTest, NothingQueuedRunsOnAControllerThatIsGone) {
  StartGame();
  // The turn passes; the banner and the timer's start step wait in the queue behind a long
  // animation, and the players area goes before they play.
  tween::Sequence blocker;
  // Queued before the snapshot, so that the steps of the new turn are still waiting when the area
  // is destroyed.
  blocker.AppendInterval(5);
  ::Common::CommandQueue::Instance().Enqueue(blocker);
  manager->Push(Match({{"/Game/TurnUserId", "op"}}));
  const int started = turnsStarted;
  area.Root->Destroy();
  app().Frame(0);
  // Outlasts the 5 s blocker, so the queue reaches the steps that belonged to the destroyed
  // controller.
  Run(10);
  EXPECT_EQ(turnsStarted, started) << "the banner's completion did not run";
  EXPECT_TRUE(orvane_testing::IsIdle()) << "the queue moved on";
  // gtest evaluates the streamed part only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

}  // namespace
