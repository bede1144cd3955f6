// The real match screen around a manager fed with snapshots by the test: the order in which the
// command queue receives the animations of one snapshot, across all controllers of the screen,
// and a game's end that is shown once even when the next game is dealt only after the reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/replay/replay_lib.hpp"
#include "match/scene/match_scene.hpp"
#include "tests/match/numbercard/card_area_fixture.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"
#include "tests/support/run_until_idle.hpp"

namespace {

using numbercard_testing::RulesMatch;
namespace MatchCommon = ::Orvane::Scripts::Match::Common;
namespace Ent = ::Orvane::Scripts::Match::Entities;

// Notes, for each publication of the manager, how many entries the screen's controllers queued
// in reaction to it (the recorder subscribes after them, so it hears each record last); what is
// queued after the publishing step (posted work) is noted as "later".
class QueueRecorder {
 public:
  explicit QueueRecorder(MatchCommon::IMatchManager& m) {
    Watch(m.UserActionsEntityForSpellCutIn(), "SpellCutIn");
    Watch(m.UserActionsEntityForPlayerEffect(), "PlayerEffect");
    Watch(m.LastActionEffectEntity(), "SpellEffect");
    m.NumberCardsFieldEntity()
        .Subscribe([this](const auto& f) { Note(f.IsMine ? "PlayerHand" : "OpponentHand"); })
        .AddTo(_bag);
    Watch(m.PlayersStatusEntity(), "PlayersStatus");
    Watch(m.NumberCardShowDeckEntity(), "Deck");
    Watch(m.IsMyTurn(), "TurnBanner");
    Watch(m.SpellsListEntity(), "SpellsList");
    Watch(m.ActionLog(), "ActionLog");
    Watch(m.OpponentLastUserAction(), "OpponentAction");
    Watch(m.GameSetEntity(), "GameSet");
    m.GamePhase()
        .Subscribe([this](const MatchCommon::GamePhase& p) {
          Note(p == MatchCommon::GamePhase::Result ? "PhaseResult" : "Phase");
        })
        .AddTo(_bag);
    Watch(m.GameResultDialogEntity(), "GameResult");
    Watch(m.PlayerDamageEntity(), "Damage");
    Watch(m.GameStartEntity(), "GameStart");
  }
  ~QueueRecorder() { _bag.Dispose(); }

  // Starts a record: from here on each publication's queued entries are counted.
  void Begin() {
    _events.clear();
    _last = Waiting();
  }
  // Ends it after the publishing step and the posted work it left.
  std::vector<std::string> End() {
    rx::MainLoop::Current().RunPending();
    Note("later");
    return _events;
  }
  int Count(const std::string& what) const { return _counts.count(what) ? _counts.at(what) : 0; }

 private:
  template <class T>
  void Watch(const rx::Observable<T>& source, std::string name) {
    source.Subscribe([this, name](const T&) { Note(name); }).AddTo(_bag);
  }
  static std::size_t Waiting() { return ::Common::CommandQueue::Instance().WaitingCount(); }
  void Note(const std::string& what) {
    ++_counts[what];
    const std::size_t now = Waiting();
    for (; _last < now; ++_last) _events.push_back(what);
    _last = now;
  }
  std::vector<std::string> _events;
  std::map<std::string, int> _counts;
  std::size_t _last = 0;
  rx::CompositeDisposable _bag;
};

class MatchSceneQueueOrder : public shell_testing::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    manager_ = std::make_shared<Orvane::Replay::ReplayManager>("me", [] {});
    LoadScreen("MatchScene", [this](ui::Node& root) { Orvane::Scripts::Match::Scene::BuildMatchScene(root, manager_); });
    app().Frame(0);
    recorder_ = std::make_unique<QueueRecorder>(*manager_);
  }
  void TearDown() override {
    recorder_.reset();
    ShellUiTest::TearDown();
    manager_.reset();
  }
  void Idle() { orvane_testing::RunUntilIdle(app(), {.Frame = 0.05}); }
  // Holds the queue with a long entry, so that every entry queued from now on waits behind it.
  void HoldQueue() {
    blocker_ = tween::Sequence();
    blocker_.AppendInterval(1000);
    ::Common::CommandQueue::Instance().Enqueue(blocker_);
  }
  void ReleaseQueue() { blocker_.Kill(); }
  // Pushes the match, shows the match start and the game start, and plays the first turn's banner.
  void StartMatch(RulesMatch& match) {
    manager_->Push(match.Snapshot());
    Idle();
    ASSERT_EQ(recorder_->Count("GameStart"), 1);
  }

  std::shared_ptr<Orvane::Replay::ReplayManager> manager_;
  std::unique_ptr<QueueRecorder> recorder_;
  tween::Sequence blocker_;
};

TEST_F(MatchSceneQueueOrder, ASpellCastQueuesItsAnimationsInTheSnapshotsOrder) {
  RulesMatch match(4, 0);
  match.Empower();
  StartMatch(match);
  ASSERT_TRUE(rules::CastSpell(match.State, 0, rules::Spell::DrawLow, 0).ok());
  HoldQueue();
  recorder_->Begin();
  manager_->Push(match.Snapshot());
  const std::vector<std::string> order = recorder_->End();
  // The cut-in, the (empty) bet-up or re-cast step, the spell's deck effect, the drawn card, the
  // players' status, the deck's re-layout; nothing is left for later.
  EXPECT_EQ(order, (std::vector<std::string>{"SpellCutIn", "PlayerEffect", "SpellEffect", "PlayerHand",
                                             "PlayersStatus", "Deck"}))
      << ::testing::PrintToString(order);
  ReleaseQueue();
  Idle();

  // A stay hands the turn over: the banner comes last.
  ASSERT_TRUE(rules::Stay(match.State, 0, 0).ok());
  HoldQueue();
  recorder_->Begin();
  manager_->Push(match.Snapshot());
  const std::vector<std::string> stay = recorder_->End();
  ASSERT_FALSE(stay.empty());
  EXPECT_EQ(stay.back(), "TurnBanner") << ::testing::PrintToString(stay);
  EXPECT_EQ(std::count(stay.begin(), stay.end(), "later"), 0) << ::testing::PrintToString(stay);
  ReleaseQueue();
  Idle();
  EXPECT_TRUE(errors_.empty()) << ::testing::PrintToString(errors_);
}

TEST_F(MatchSceneQueueOrder, AGamesEndShowsTheScoresFirstAndOnceWhenTheNextGameComesLate) {
  RulesMatch match(5, 0);
  StartMatch(match);
  ASSERT_TRUE(rules::Stay(match.State, 0, 0).ok());
  manager_->Push(match.Snapshot());
  Idle();
  ASSERT_TRUE(rules::Stay(match.State, 1, 0).ok());
  ASSERT_EQ(match.State.Stage, rules::Phase::GameOver);
  HoldQueue();
  recorder_->Begin();
  manager_->Push(match.Snapshot());
  const std::vector<std::string> order = recorder_->End();
  // The opponent's speech, the game-set message, at the result phase the card area's score count
  // (with the other area's step), then the result dialog and the damage; nothing left for later.
  EXPECT_EQ(order, (std::vector<std::string>{"OpponentAction", "GameSet", "PhaseResult", "PhaseResult", "GameResult",
                                             "Phase", "Damage"}))
      << ::testing::PrintToString(order);
  ReleaseQueue();

  // The damage, the reset of the card area and StartGame run with no next game dealt yet: the
  // finished game is not shown again.
  Idle();
  EXPECT_EQ(recorder_->Count("GameResult"), 1);
  EXPECT_EQ(recorder_->Count("Damage"), 1);
  EXPECT_EQ(recorder_->Count("GameStart"), 1);

  // The server deals the next game later: it starts on screen.
  ASSERT_TRUE(rules::StartNextGame(match.State, 0).ok());
  manager_->Push(match.Snapshot());
  Idle();
  EXPECT_EQ(recorder_->Count("GameStart"), 2);
  EXPECT_EQ(recorder_->Count("GameResult"), 1);
  EXPECT_TRUE(errors_.empty()) << ::testing::PrintToString(errors_);
}

}  // namespace
