// Shared set-up of the card-area tests: a headless app on virtual time with the card area built
// on a screen, an optional match manager fed with snapshots of the server's rules library, and
// stand-ins for the other controllers of the match screen that drive the phase steps from queued
// completions (the match-start and game-start dialogs, the damage display).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/replay/replay_lib.hpp"
#include "match/numbercard/controller.hpp"
#include "match/numbercard/views/card_area_layout.hpp"
#include "server/rules/engine.hpp"
#include "server/rules/snapshot.hpp"
#include "shell/common/command_queue.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"
#include "tests/support/run_until_idle.hpp"

namespace numbercard_testing {

namespace NC = ::Orvane::Scripts::Match::NumberCard;
namespace Views = ::Orvane::Scripts::Match::NumberCard::Views;
namespace MatchCommon = ::Orvane::Scripts::Match::Common;
namespace Ent = ::Orvane::Scripts::Match::Entities;

inline std::vector<int> Numbers(const Views::CardList& cards) {
  std::vector<int> out;
  for (const auto& c : cards) out.push_back(c ? c->Number() : -1);
  return out;
}

inline std::vector<int> Numbers(const std::vector<Ent::NumberCardEntity>& cards) {
  std::vector<int> out;
  for (const auto& c : cards) out.push_back(c.Number);
  return out;
}

// Every live card object in at most one of the three lists.
inline ::testing::AssertionResult ListsAreDisjoint(const Views::NumbersMainPanel& panel) {
  std::set<const void*> seen;
  for (const Views::CardList* list : {&panel.CardsInDeck(), &panel.MyCards(), &panel.OpponentCards()}) {
    for (const auto& ref : *list) {
      if (!ref) return ::testing::AssertionFailure() << "a list holds a destroyed card";
      if (!seen.insert(ref.Get()).second) {
        return ::testing::AssertionFailure() << "card " << ref->Number() << " is in two lists";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class CardAreaTest : public shell_testing::ShellUiTest {
 protected:
  // Builds the card area alone (no controller) on a screen and runs one frame.
  void BuildArea() {
    LoadScreen("Cards", [this](ui::Node& root) { area_ = Views::BuildNumberCardArea(root, "NumberCardArea"); });
    app().Frame(0);
  }
  // Builds the card area with its controller bound to a replay manager for myId.
  void BuildWithController(const std::string& myId = "me") {
    manager_ = std::make_unique<Orvane::Replay::ReplayManager>(myId, [] {});
    LoadScreen("Match", [this](ui::Node& root) {
      controller_ = &NC::Controller::Create(root);
      controller_->SetMatchManager(manager_.get());
    });
    app().Frame(0);
    area_.MainPanel = controller_->NumbersMainPanel.Get();
    area_.ShowDeck = controller_->ShowDeckPanel.Get();
  }
  void TearDown() override {
    ShellUiTest::TearDown();
    manager_.reset();
  }

  Views::NumbersMainPanel& Main() { return *area_.MainPanel; }
  Views::NumbersAreaPanel& Area() { return *area_.MainPanel->AreaPanel; }
  Views::ShowDeckPanel& ShowDeck() { return *area_.ShowDeck; }
  ::Common::CommandQueue& Queue() { return ::Common::CommandQueue::Instance(); }
  double Idle(double frame = 1.0 / 30) {
    orvane_testing::IdleOptions options;
    options.Frame = frame;
    return orvane_testing::RunUntilIdle(app(), options);
  }
  // Plays a fresh deck (the reset of the card area) to its end.
  void DealFreshDeck() {
    Queue().Enqueue(Main().ResetAll());
    Idle();
  }

  Views::CardArea area_;
  NC::Controller* controller_ = nullptr;
  std::unique_ptr<Orvane::Replay::ReplayManager> manager_;
};

// A match of the rules library between "me" (player 0) and "op" (player 1), turned into
// snapshots for the manager.
struct RulesMatch {
  rules::MatchState State;
  rules::SnapshotInfo Info;
  rules::Millis Now = 0;

  explicit RulesMatch(uint64_t seed, int firstPlayer = 0) {
    rules::Settings settings;
    const rules::SpellSet all = (rules::SpellSet{1} << rules::kSpellCount) - 1;
    State = rules::NewMatch(settings, {all, all}, seed, firstPlayer);
    Info.Id = "m";
    Info.Users[0].Id = "me";
    Info.Users[0].Name = "Me";
    Info.Users[1].Id = "op";
    Info.Users[1].Name = "Op";
    for (auto& u : Info.Users) u.IsJoined = true;
  }
  MatchCommon::MatchSnapshot Snapshot() const {
    return Ent::ReadMatch(rules::ToSnapshot(State, Info));
  }
  // Gives both players the highest level and plenty of mana, so every spell can be cast.
  void Empower() {
    for (auto& p : State.Players) {
      p.Level = State.Config.MaxLevel;
      p.Mana = 999;
    }
  }
};

// The other controllers of the match screen as far as the phase steps go: each completion is
// queued like theirs, on the main thread. Also keeps what the manager last published for the
// checks.
class PhaseDriver {
 public:
  explicit PhaseDriver(MatchCommon::IMatchManager& manager) : _manager(manager) {
    auto queue = [](std::function<void()> done) { ::Common::CommandQueue::Instance().Enqueue(tween::Sequence(), done); };
    manager.MatchStartEntity()
        .ObserveOnMainThread()
        .Subscribe([this, queue](const std::vector<Ent::MatchUserEntity>&) { queue([this] { _manager.ResetGame(); }); })
        .AddTo(_bag);
    manager.GameStartEntity()
        .ObserveOnMainThread()
        .Subscribe([this, queue](const auto&) {
          ++GamesStarted;
          queue([this] { _manager.ProgressGame(); });
        })
        .AddTo(_bag);
    manager.PlayerDamageEntity()
        .ObserveOnMainThread()
        .Subscribe([this, queue](const ::Orvane::Scripts::Match::Players::PlayersDamageEntity& d) {
          const bool set = d.IsMatchSet;
          queue([this, set] {
            if (set) {
              _manager.EndMatch();
            } else {
              _manager.ResetGame();
            }
          });
        })
        .AddTo(_bag);
    manager.MatchResultEntity().Subscribe([this](const auto&) { MatchEnded = true; }).AddTo(_bag);
    manager.GamePhase()
        .Subscribe([this](const MatchCommon::GamePhase& phase) {
          if (phase == MatchCommon::GamePhase::Reset) {
            Hands.clear();
            Deck.reset();
          }
        })
        .AddTo(_bag);
    manager.NumberCardsFieldEntity()
        .Subscribe([this](const NC::NumberCardsFieldEntity& f) {
          Hands[f.IsMine] = Numbers(f.NumberCards);
          Deck.reset();
        })
        .AddTo(_bag);
    manager.NumberCardShowDeckEntity()
        .Subscribe([this](const NC::NumberCardShowDeckEntity& d) { Deck = d.Deck; })
        .AddTo(_bag);
  }
  ~PhaseDriver() { _bag.Dispose(); }

  int GamesStarted = 0;
  bool MatchEnded = false;
  std::map<bool, std::vector<int>> Hands;  // by IsMine, from the latest progress step
  std::optional<std::vector<int>> Deck;    // the deck of the latest progress step, when it had one

 private:
  MatchCommon::IMatchManager& _manager;
  rx::CompositeDisposable _bag;
};

}  // namespace numbercard_testing
