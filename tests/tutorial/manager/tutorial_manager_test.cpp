// The tutorial manager: actions answered at once with their snapshots pushed inside the call,
// the phase overrides that hand the pauses to the script, the entry points and their messages,
// and the overlay fitted to the active stage.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/overlay/overlay.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/stage.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "tutorial/manager/tutorial_manager.hpp"
#include "tutorial/views/tutorial_views.hpp"

namespace {

namespace Common = Orvane::Scripts::Match::Common;
namespace T = Orvane::Scripts::Match::Tutorial;
using Orvane::Scripts::Common::MessageBroker;

// Three tutorials: a stage with a pop-up and an arrow at "Board/Draw", one with a pop-up only,
// and one with nothing.
const char* const kStages = R"({"Languages": ["en", "ja"], "Tutorials": [
  {"Stages": [{"Name": "Draw", "Popups": [{"Title": {"en": "Draw", "ja": "ドロー"}, "Message": {"en": "m", "ja": "m"}}],
               "Arrows": [{"Target": "Board/Draw"}], "Advance": "Script"}]},
  {"Stages": [{"Name": "Talk", "Popups": [{"Title": {"en": "t", "ja": "t"}, "Message": {"en": "m", "ja": "m"}}],
               "Advance": "Script"}]},
  {"Stages": [{"Name": "Quiet", "Advance": "Script"}]}]})";

// Runs the tutorial manager over a bare stage that holds a draw button image and an overlay node
// with three scripted tutorials, and compares what it publishes. SetUp subscribes to the manager's
// phases, turns and events and to two message types, each recorded in a vector owned by the
// fixture. Tests of play go through PlayUntilFirstTurn and sometimes FinishGame, so they build on
// the same opening entries in those vectors. A vector can be read straight after a manager call,
// but messages coming from the screens reach the events only once the main loop is advanced.
class TutorialManagerTest : public ::testing::Test {
 protected:
  // The order matters: the nodes exist before the manager is built over the root, and the overlay
  // layer is assigned before BindOverlay. Subscriptions come last, so the vectors hold only what
  // is published after creation.
  void SetUp() override {
    // The main loop outlives a single test, so work queued by an earlier one is dropped before
    // this one begins.
    rx::MainLoop::Current().Reset();
    // Set before the manager is created, because creation picks the overlay's language from it;
    // the first test expects Japanese.
    ui::Device::OverrideSystemLanguage("ja");
    stage_ = std::make_unique<ui::Stage>();
    stage_->RegisterScreen("TutorialScene", [](ui::Node&) {});
    stage_->LoadScreen("TutorialScene");
    ui::Node& root = stage_->GetScreenRoot();
    ui::Node& board = root.AddChild("Board");
    board.Stretch();
    // With its parent this makes the path "Board/Draw", which the first tutorial's arrow names as
    // its target.
    ui::Node& draw = board.AddChild("Draw");
    draw.Place({0, -600}, {300, 120});
    draw.AddComponent<ui::Image>();
    ui::Node& node = root.AddChild(T::TutorialManager::OverlayManagerName);
    node.Stretch();
    overlay_ = &node.AddComponent<overlay::OverlayManager>();
    overlay_->SetSettings(overlay::ReadSettings(kStages));
    // Tutorial 0 counts as the one the overlay begins with, so the first StartGame leaves it alone
    // and the active tutorial stays -1.
    overlay_->SetBeginWith(0);
    manager_ = std::make_unique<T::TutorialManager>(root);
    manager_->TutorialOverlay = T::Views::TutorialOverlay::Create(node);
    manager_->BindOverlay();
    Watch(manager_->StartPlayerTurnEvent, "StartPlayerTurnEvent");
    Watch(manager_->StartOpponentTurnEvent, "StartOpponentTurnEvent");
    Watch(manager_->EndShowResultEvent, "EndShowResultEvent");
    Watch(manager_->EndButtonsControlEvent, "EndButtonsControlEvent");
    Watch(manager_->TappedSpellButtonEvent, "TappedSpellButtonEvent");
    manager_->GamePhase().Subscribe([this](Common::GamePhase p) { phases_.push_back(p); }).AddTo(bag_);
    manager_->IsMyTurn().Subscribe([this](bool mine) { turns_.push_back(mine); }).AddTo(bag_);
    MessageBroker::Default()
        .Receive<T::TutorialButtonInteractableMessage>()
        .Subscribe([this](const T::TutorialButtonInteractableMessage& m) { buttons_.push_back(m); })
        .AddTo(bag_);
    MessageBroker::Default()
        .Receive<T::TutorialSpellInteractableMessage>()
        .Subscribe([this](const T::TutorialSpellInteractableMessage& m) { spells_.push_back(m.ActiveSpellId); })
        .AddTo(bag_);
  }
  // Subscriptions end first because their callbacks write to this fixture. The manager goes before
  // the stage, since it was built over the stage's root node.
  void TearDown() override {
    bag_.Dispose();
    manager_.reset();
    stage_.reset();
    ui::Device::OverrideSystemLanguage(std::nullopt);
    rx::MainLoop::Current().Reset();
  }
  // The name is captured by value because the callback outlives this call. All watched subjects
  // write to one vector, so tests can also check the order between different events.
  void Watch(rx::Subject<rx::Unit>& subject, std::string name) {
    subject.AsObservable().Subscribe([this, name](const rx::Unit&) { events_.push_back(name); }).AddTo(bag_);
  }
  // The first game on screen and in progress, as the match screen's animations would leave it.
  void PlayUntilFirstTurn() {
    // Leaves exactly one true in turns_, one StartPlayerTurnEvent and one button message. Tests
    // count from there, so a change to these calls shifts their expected values.
    manager_->StartTutorial();
    manager_->ResetGame();
    manager_->StartGame();
    manager_->ProgressGame();
    manager_->StartTurn();
  }
  // Draws once and stays, then the opponent stays: the game ends and the next one is pushed.
  void FinishGame() {
    manager_->Draw();
    manager_->Stay();
    // This ends the game only because the player has stayed already; without that Stay, the same
    // call leaves the game open.
    manager_->OpponentStay();
  }

  std::unique_ptr<ui::Stage> stage_;
  // Not owned: the component belongs to a node of stage_ and is gone once stage_ is reset.
  overlay::OverlayManager* overlay_ = nullptr;
  std::unique_ptr<T::TutorialManager> manager_;
  rx::CompositeDisposable bag_;
  std::vector<std::string> events_;
  std::vector<Common::GamePhase> phases_;
  std::vector<bool> turns_;
  std::vector<T::TutorialButtonInteractableMessage> buttons_;
  std::vector<std::string> spells_;
};

// Gives the message only if the observable completes while being subscribed to. "(none)" means it
// completed without a value, "(not completed)" that it was still open when Subscribe returned.
std::string Answer(rx::Observable<Common::SimpleMessageResponse> answer) {
  std::string message = "(none)";
  bool completed = false;
  answer.Subscribe([&](const Common::SimpleMessageResponse& r) { message = r.message; }, nullptr,
                   [&] { completed = true; });
  return completed ? message : "(not completed)";
}

TEST_F(TutorialManagerTest, CreationSetsTheLanguageTheMatchDescriptionAndReadsTheSpells) {
  EXPECT_EQ(overlay_->GetLanguage(), static_cast<int>(T::TutorialManager::Language::Japanese));
  EXPECT_EQ(manager_->MyId(), "you");
  ASSERT_TRUE(Orvane::Scripts::Common::GlobalVariables::MatchInfo());
  EXPECT_TRUE(Orvane::Scripts::Common::GlobalVariables::MatchInfo()->IsTutorial);
  EXPECT_TRUE(Orvane::Scripts::Common::GlobalVariables::MatchInfo()->MatchType.empty());
  auto eliminate = manager_->GetMasterEntity("EliminateHigh");
  ASSERT_TRUE(eliminate);
  EXPECT_EQ(eliminate->Level, 1);
  // An unknown spell id gives a null pointer, not an exception.
  EXPECT_EQ(manager_->GetMasterEntity("Nothing"), nullptr);
  EXPECT_FALSE(manager_->SpellViewEntityFactory().LevelViewEntityMap().empty());
  // Nothing is pushed before the script starts the tutorial.
  EXPECT_TRUE(turns_.empty());
}

TEST_F(TutorialManagerTest, DrawPushesTwoSnapshotsBeforeAnsweringAndTheTurnComesBack) {
  PlayUntilFirstTurn();
  ASSERT_EQ(turns_, std::vector<bool>{true});
  // The answer is kept aside and subscribed to only after the snapshot checks, which shows that
  // the call itself does the work, not the subscription.
  auto answer = manager_->Draw();
  // The first true comes from the opening. Draw then adds false for the opponent's turn and true
  // for the player's next one.
  EXPECT_EQ(turns_, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(manager_->CachedMatch().Game->TurnUserId, "you");
  EXPECT_EQ(Answer(answer), "Success");
}

TEST_F(TutorialManagerTest, StartTurnDisablesTheButtonsAndRaisesPlayerAndOpponentTurnsInTurn) {
  PlayUntilFirstTurn();
  manager_->StartTurn();
  manager_->StartTurn();
  // With the call inside PlayUntilFirstTurn there are three StartTurn calls: the first and third
  // raise the player's event, the second the opponent's.
  EXPECT_EQ(events_, (std::vector<std::string>{"StartPlayerTurnEvent", "StartOpponentTurnEvent", "StartPlayerTurnEvent"}));
  // One button message for each of the three StartTurn calls, whichever side's turn it is.
  ASSERT_EQ(buttons_.size(), 3u);
  const auto& b = buttons_.back();
  EXPECT_FALSE(b.Drawable || b.Stayable || b.Spellable || b.Surrenderable);
  // A new game counts its turns from 0 again.
  FinishGame();
  manager_->ResetGame();
  manager_->StartNextGame();
  manager_->StartGame();
  EXPECT_EQ(manager_->StartTurnCount(), 0);
}

TEST_F(TutorialManagerTest, OpponentStayBeforeThePlayerStayedPushesTheUnchangedSnapshotAgain) {
  PlayUntilFirstTurn();
  std::vector<Orvane::Scripts::Match::Players::PlayersStatusEntity> statuses;
  // Subscribed after the opening, so the two statuses counted below come from OpponentStay alone.
  manager_->PlayersStatusEntity()
      .Subscribe([&](const Orvane::Scripts::Match::Players::PlayersStatusEntity& s) { statuses.push_back(s); })
      .AddTo(bag_);
  manager_->OpponentStay();
  ASSERT_EQ(statuses.size(), 2u);
  // The stay is already in the first snapshot; the second repeats it with equal statuses.
  EXPECT_TRUE(statuses[0].OpponentGameStatus.IsStay);
  EXPECT_EQ(statuses[0].OpponentGameStatus, statuses[1].OpponentGameStatus);
  EXPECT_EQ(statuses[0].PlayerMatchStatus, statuses[1].PlayerMatchStatus);
  // The player has not stayed, so the game is not set and the match remains at game 1.
  EXPECT_FALSE(manager_->CachedMatch().Game->IsGameSet);
  EXPECT_EQ(manager_->CachedMatch().GameCount, 1);
}

TEST_F(TutorialManagerTest, AFinishedGameReachesTheScreenInOneSnapshotAndTheNextGameInTheFollowingOne) {
  PlayUntilFirstTurn();
  std::vector<Orvane::Scripts::Match::Dialog::GameSetEntity> sets;
  manager_->GameSetEntity()
      .Subscribe([&](const Orvane::Scripts::Match::Dialog::GameSetEntity& s) { sets.push_back(s); })
      .AddTo(bag_);
  FinishGame();
  ASSERT_EQ(sets.size(), 1u);
  // The result still carries game 1 although the cached match has moved on to game 2, so the
  // screen can show the finished game.
  EXPECT_EQ(sets[0].GameCount, 1);
  EXPECT_EQ(manager_->CachedMatch().GameCount, 2);
  // Pushing the next game brings no new phase; the last one stays Damage until the script moves
  // on.
  EXPECT_EQ(phases_.back(), Common::GamePhase::Damage);
}

TEST_F(TutorialManagerTest, ResetGameAfterTheFirstGameOnlyRaisesEndShowResultAndStartNextGameResets) {
  PlayUntilFirstTurn();
  FinishGame();
  // A copy, so that a phase added by ResetGame would show up as a difference.
  const auto before = phases_;
  // The call in PlayUntilFirstTurn was for the first game. From the second game on the reset is
  // held back until the script calls StartNextGame.
  manager_->ResetGame();
  EXPECT_EQ(phases_, before);
  EXPECT_EQ(events_.back(), "EndShowResultEvent");
  manager_->StartNextGame();
  EXPECT_EQ(phases_.back(), Common::GamePhase::Reset);
  // EndMatch too waits for the script, which shows the result with StartMatchResult.
  events_.clear();
  manager_->EndMatch();
  EXPECT_EQ(events_, std::vector<std::string>{"EndShowResultEvent"});
  EXPECT_EQ(phases_.back(), Common::GamePhase::Reset);
  // Only this call brings the EndMatch phase; EndMatch itself left the phase at Reset.
  manager_->StartMatchResult();
  EXPECT_EQ(phases_.back(), Common::GamePhase::EndMatch);
}

TEST_F(TutorialManagerTest, StartGameStartsTheGamesTutorialUnlessTheOverlayBeganWithIt) {
  PlayUntilFirstTurn();
  // Game 1 is tutorial 0, the one the overlay was set to begin with: not restarted.
  EXPECT_EQ(overlay_->GetActiveTutorial(), -1);
  FinishGame();
  manager_->ResetGame();
  manager_->StartNextGame();
  manager_->StartGame();
  // Tutorials count from 0 and games from 1, so game 2 starts tutorial 1.
  EXPECT_EQ(overlay_->GetActiveTutorial(), 1);
  // Set to begin with 2, the third game's tutorial is not started again.
  overlay_->SetBeginWith(2);
  FinishGame();
  manager_->ResetGame();
  manager_->StartNextGame();
  manager_->StartGame();
  // Game 3 would start tutorial 2, but that equals the begin-with value, so tutorial 1 is still
  // the active one.
  EXPECT_EQ(overlay_->GetActiveTutorial(), 1);
}

TEST_F(TutorialManagerTest, RetireAndForceEndMatchAnswerSuccessAndLeaveTheTutorialRunning) {
  PlayUntilFirstTurn();
  // Copies of the match and the phases, compared after both calls to show that the "Success"
  // answers change neither.
  const auto match = manager_->CachedMatch();
  const auto phases = phases_;
  EXPECT_EQ(Answer(manager_->Retire()), "Success");
  EXPECT_EQ(Answer(manager_->ForceEndMatch()), "Success");
  EXPECT_EQ(manager_->CachedMatch(), match);
  EXPECT_EQ(phases_, phases);
  EXPECT_EQ(Answer(manager_->Draw()), "Success");
  // A draw still hands the turn over and back, so the game can be played on after both calls.
  EXPECT_EQ(turns_.back(), true);
}

TEST_F(TutorialManagerTest, SpellLevelUpAndSurrenderFollowTheGenerator) {
  PlayUntilFirstTurn();
  manager_->CastSpell("EliminateHigh", std::string("ignored"), 10);
  EXPECT_EQ(manager_->CachedMatch().Statuses[0].Mana, 0);
  manager_->Draw();
  manager_->Draw();
  EXPECT_EQ(Answer(manager_->LevelUp()), "Success");
  EXPECT_EQ(manager_->CachedMatch().Statuses[0].Level, 2);
  // One spell message has gone out by now, although the test called none of the instruction entry
  // points.
  EXPECT_EQ(spells_, std::vector<std::string>{"Return"});
  manager_->Surrender();
  // Surrendering closes the game at once: the match is at game 2 and the player's health is down
  // to 50.
  EXPECT_EQ(manager_->CachedMatch().GameCount, 2);
  EXPECT_EQ(manager_->CachedMatch().Statuses[0].CurrentHealth, 50);
}

// No game is started here, so buttons_ is empty at first and its indexes match the order of the
// entry point calls.
TEST_F(TutorialManagerTest, EntryPointsSendTheirMessages) {
  std::vector<int32_t> levels;
  int openCast = 0, closeDeck = 0;
  auto& bus = MessageBroker::Default();
  bus.Receive<T::TutorialLevelupInteractableMessage>()
      .Subscribe([&](const T::TutorialLevelupInteractableMessage& m) { levels.push_back(m.Level); })
      .AddTo(bag_);
  bus.Receive<T::TutorialOpenCastPanelMessage>().Subscribe([&](const auto&) { ++openCast; }).AddTo(bag_);
  bus.Receive<T::TutorialCloseShowDeckMessage>().Subscribe([&](const auto&) { ++closeDeck; }).AddTo(bag_);
  manager_->ActiveDrawButton();
  manager_->ActiveStayButton();
  manager_->StartTapSpellsButtonInstruction();
  manager_->StartTapSurrenderButtonInstruction();
  ASSERT_EQ(buttons_.size(), 4u);
  // Each message carries all four flags with exactly one set, so enabling one button also disables
  // the other three.
  EXPECT_TRUE(buttons_[0].Drawable && !buttons_[0].Stayable && !buttons_[0].Spellable && !buttons_[0].Surrenderable);
  EXPECT_TRUE(!buttons_[1].Drawable && buttons_[1].Stayable && !buttons_[1].Spellable && !buttons_[1].Surrenderable);
  EXPECT_TRUE(!buttons_[2].Drawable && !buttons_[2].Stayable && buttons_[2].Spellable && !buttons_[2].Surrenderable);
  EXPECT_TRUE(!buttons_[3].Drawable && !buttons_[3].Stayable && !buttons_[3].Spellable && buttons_[3].Surrenderable);
  manager_->StartTapEliminateInstruction();
  manager_->StartCastSpellInstruction();
  manager_->StartLevelUpInstruction();
  manager_->EndShowDeckInstruction();
  // The four calls above account for four messages: one spell id, one level, one opening of the
  // cast panel and one closing of the deck.
  EXPECT_EQ(spells_, std::vector<std::string>{"EliminateHigh"});
  EXPECT_EQ(levels, std::vector<int32_t>{2});
  EXPECT_EQ(openCast, 1);
  EXPECT_EQ(closeDeck, 1);
}

TEST_F(TutorialManagerTest, TheScreensMessagesRaiseTheEventsOnTheMainLoopUntilTheManagerGoes) {
  MessageBroker::Default().Publish(T::TutorialEndActionButtonControl{});
  MessageBroker::Default().Publish(T::TutorialTapSpellMessage{});
  // Publishing alone raises nothing; the events wait for the main loop.
  EXPECT_TRUE(events_.empty());
  // Advancing by 0 delivers what is queued without letting virtual time pass.
  rx::MainLoop::Current().Advance(0);
  EXPECT_EQ(events_, (std::vector<std::string>{"EndButtonsControlEvent", "TappedSpellButtonEvent"}));
  manager_.reset();
  MessageBroker::Default().Publish(T::TutorialEndActionButtonControl{});
  rx::MainLoop::Current().Advance(0);
  // Still the two events from before: with the manager gone, the third message has nobody to turn
  // it into an event.
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(TutorialManagerTest, TheOverlayFollowsTheActiveStage) {
  auto& layer = *manager_->TutorialOverlay;
  overlay_->StartTutorial(0);  // a pop-up and an arrow at the draw button
  // Called by hand after each StartTutorial, because the stages in kStages have no OnEnter entry
  // that would do it.
  manager_->SetOverlay();
  EXPECT_TRUE(layer.IsShown());
  EXPECT_TRUE(layer.IsCutOutShown());
  EXPECT_EQ(layer.GetCutOutTarget(), stage_->GetScreenRoot().Find("Board/Draw"));
  overlay_->StartTutorial(1);  // a pop-up only
  manager_->SetOverlay();
  EXPECT_TRUE(layer.IsShown());
  // The cut-out of the previous stage must go although the layer itself stays shown for the
  // pop-up.
  EXPECT_FALSE(layer.IsCutOutShown());
  overlay_->StartTutorial(2);  // nothing
  manager_->SetOverlay();
  EXPECT_FALSE(layer.IsShown());
}

TEST_F(TutorialManagerTest, EntryPointsCalledAfterTheManagerIsGoneDoNothing) {
  manager_.reset();
  buttons_.clear();
  EXPECT_NO_THROW(overlay_->StartTutorial(0));  // stages whose entry points name the manager
  overlay::OverlaySettings settings = overlay::ReadSettings(
      R"({"Languages": ["en"], "Tutorials": [{"Stages": [{"Name": "S", "OnEnter": ["ActiveDrawButton"], "Advance": "Script"}]}]})");
  // These settings name an entry point in OnEnter, so starting the tutorial calls
  // ActiveDrawButton. With the manager gone, no button message may follow.
  overlay_->SetSettings(settings);
  overlay_->StartTutorial(0);
  EXPECT_TRUE(buttons_.empty());
}

TEST_F(TutorialManagerTest, OverlayEventsAndEntryPointsAreBoundByName) {
  const auto& names = T::TutorialManager::EntryPointNames();
  // The count is pinned, so adding or removing an entry point means changing this number too.
  EXPECT_EQ(names.size(), 19u);
  const auto bound = overlay_->GetEntryPointNames();
  // Checks one direction only: the overlay may hold further names, but each of the manager's must
  // be among them. A failure prints the name that is absent.
  for (const std::string& name : names) EXPECT_NE(std::find(bound.begin(), bound.end(), name), bound.end()) << name;
}

}  // namespace
