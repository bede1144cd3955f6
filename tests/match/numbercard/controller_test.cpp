// The number-card controller bound to a real match manager: what each snapshot queues, in which
// order, and long random matches of the server's rules library (every spell included) played
// through the whole card area, which must never stall and must always show the snapshot's hands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "shell/messaging/message_broker.hpp"
#include "tutorial/generator/tutorial_data_generator.hpp"
#include "shell/messaging/messages.hpp"
#include "tests/match/numbercard/card_area_fixture.hpp"

namespace {

using namespace numbercard_testing;
using ::Orvane::Scripts::Common::MessageBroker;

class ControllerTest : public CardAreaTest {
 protected:
  void SetUp() override {
    CardAreaTest::SetUp();
    BuildWithController();
    driver_ = std::make_unique<PhaseDriver>(*manager_);
  }
  void TearDown() override {
    driver_.reset();
    CardAreaTest::TearDown();
  }
  void Push(const RulesMatch& match) { manager_->Push(match.Snapshot()); }
  // Pushes the match and runs until everything it queued has played.
  void Show(const RulesMatch& match) {
    Push(match);
    Idle(0.05);
  }
  // The hands and the deck on screen against what the manager published last.
  ::testing::AssertionResult ShowsTheSnapshot() {
    if (!ListsAreDisjoint(Main())) return ListsAreDisjoint(Main());
    for (bool mine : {true, false}) {
      auto it = driver_->Hands.find(mine);
      if (it == driver_->Hands.end()) continue;
      const auto shown = Numbers(mine ? Main().MyCards() : Main().OpponentCards());
      if (shown != it->second) {
        return ::testing::AssertionFailure() << (mine ? "player" : "opponent") << " hand on screen "
                                             << ::testing::PrintToString(shown) << " but the snapshot has "
                                             << ::testing::PrintToString(it->second);
      }
    }
    if (driver_->Deck) {
      auto shown = Numbers(Main().CardsInDeck());
      auto want = *driver_->Deck;
      std::sort(shown.begin(), shown.end());
      std::sort(want.begin(), want.end());
      if (shown != want) {
        return ::testing::AssertionFailure() << "deck on screen " << ::testing::PrintToString(shown)
                                             << " but the snapshot has " << ::testing::PrintToString(want);
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Acts as player p (whoever's turn it is) and checks the rules accepted it.
  static void Act(RulesMatch& match, int p, const std::function<rules::Result(rules::MatchState&, int)>& action) {
    match.State.Turn = static_cast<int8_t>(p);
    const rules::Result r = action(match.State, p);
    ASSERT_TRUE(r.ok()) << r.Message;
  }
  static std::function<rules::Result(rules::MatchState&, int)> Cast(rules::Spell spell) {
    return [spell](rules::MatchState& s, int p) { return rules::CastSpell(s, p, spell, 0); };
  }
  static rules::Result DrawCard(rules::MatchState& s, int p) { return rules::Draw(s, p, 0); }

  std::unique_ptr<PhaseDriver> driver_;
};

TEST_F(ControllerTest, TheFirstSnapshotDealsTheDeckAndBothOpeningCards) {
  RulesMatch match(1);
  Show(match);
  EXPECT_EQ(driver_->GamesStarted, 1);
  EXPECT_EQ(Main().MyCards().size(), 1u);
  EXPECT_EQ(Main().OpponentCards().size(), 1u);
  EXPECT_EQ(Main().CardsInDeck().size(), 9u);
  EXPECT_TRUE(ShowsTheSnapshot());
  EXPECT_EQ(Area().GoalText->GetText(), "21");
  // The player's own face-down card shows its number, on its plate, on the back; the opponent's
  // shows neither and glows.
  EXPECT_TRUE(Main().MyCards()[0]->BackNumberText->GetNode().IsActiveSelf());
  EXPECT_TRUE(Main().MyCards()[0]->BackNumberPlate->GetNode().IsActiveSelf());
  EXPECT_FALSE(Main().OpponentCards()[0]->BackNumberText->GetNode().IsActiveSelf());
  EXPECT_FALSE(Main().OpponentCards()[0]->BackNumberPlate->GetNode().IsActiveSelf());
  EXPECT_TRUE(Main().OpponentCards()[0]->IsGlowing());
  EXPECT_EQ(Area().PlayerScoreText->GetText(), std::to_string(match.State.Hands[0].Sum()));
  EXPECT_EQ(Area().OpponentScoreText->GetText(), "0");
}

TEST_F(ControllerTest, TheShowDeckViewListsEveryHiddenCard) {
  // Goal 21, the player at 15, the deck 2, 9, 5 and the opponent's face-down 7.
  RulesMatch match(2);
  match.State.Hands[0].Cards = {11, 4};
  match.State.Hands[0].Count = 2;
  match.State.Hands[1].Cards = {7, 3};
  match.State.Hands[1].Count = 2;
  match.State.Deck = {2, 9, 5};
  match.State.DeckCount = 3;
  std::optional<NC::ShowDeckViewEntity> view;
  controller_->GetViewModel()->ShowDeckViewEntity.Subscribe([&view](const NC::ShowDeckViewEntity& v) { view = v; });
  Show(match);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->FaceDownNumbers, (std::vector<int32_t>{2, 5, 7, 9}));
  EXPECT_EQ(view->RainbowNumber, 6);
  EXPECT_EQ(Numbers(ShowDeck().Cards()), (std::vector<int>{2, 5, 7, 9}));
  EXPECT_TRUE(ShowDeck().SafePanel->IsActiveSelf());
  EXPECT_TRUE(ShowDeck().BustPanel->IsActiveSelf());
  for (const auto& c : ShowDeck().Cards()) EXPECT_FALSE(c->IsRainbow());
  EXPECT_TRUE(ShowsTheSnapshot());

  std::vector<std::optional<Orvane::Scripts::Match::Connection::BehaviorStatus>> statuses;
  auto sub = MessageBroker::Default().Receive<Orvane::Scripts::Match::Dialog::BehaviorStatusMessage>().Subscribe(
      [&statuses](const auto& m) { statuses.push_back(m.BehaviorStatus); });
  Area().DeckView->ShowDeckButton->Click();
  Run(0.5);
  EXPECT_TRUE(ShowDeck().IsOpen());
  for (const auto& c : ShowDeck().Cards()) EXPECT_FALSE(c->GetNode().IsShowingBack());
  ShowDeck().BackgroundButton->Click();
  Run(0.5);
  EXPECT_FALSE(ShowDeck().IsOpen());
  sub.Dispose();
  using Orvane::Scripts::Match::Connection::BehaviorStatus;
  EXPECT_EQ(statuses, (std::vector<std::optional<BehaviorStatus>>{BehaviorStatus::CardNavigation, BehaviorStatus::None}));
}

TEST_F(ControllerTest, EachExchangeShowsOnceEvenAfterReplaces) {
  RulesMatch match(3);
  match.Empower();
  Show(match);
  Act(match, 0, DrawCard);
  Act(match, 1, DrawCard);
  Show(match);
  // Both hands replace their face-down card first: those replacements must not be taken for an
  // exchange.
  Act(match, 0, Cast(rules::Spell::Replace));
  Show(match);
  Act(match, 1, Cast(rules::Spell::Replace));
  Show(match);
  EXPECT_TRUE(ShowsTheSnapshot());
  EXPECT_EQ(controller_->ExchangeReplacementCount(), 1);
  for (int p : {0, 1}) {
    Act(match, p, Cast(rules::Spell::Exchange));
    Push(match);
    Idle(0.05);
    EXPECT_TRUE(ShowsTheSnapshot()) << "exchange by player " << p;
    EXPECT_EQ(controller_->ExchangeReplacementCount(), 0);
  }
}

TEST_F(ControllerTest, ASnapshotQueuesTheSpellEffectBeforeTheDrawItBrings) {
  RulesMatch match(4);
  match.Empower();
  Show(match);
  Act(match, 0, Cast(rules::Spell::DrawLow));
  Push(match);
  app().Frame(0);
  ASSERT_EQ(Main().MyCards().size(), 2u);
  Views::NumberCardView& drawn = *Main().MyCards()[1];
  const ui::Vec3 before = drawn.GetNode().GetPosition();
  Run(0.5);
  EXPECT_TRUE(Area().DeckView->DrawLowParticle->IsPlaying());
  EXPECT_NEAR(drawn.GetNode().GetPosition().y, before.y, 0.01);
  Run(0.5 + 0.25 + 0.02);
  EXPECT_FALSE(Area().DeckView->DrawLowParticle->IsPlaying());
  EXPECT_NEAR(drawn.GetNode().GetPosition().y, Area().MyNumbersView->DrawPoint->GetPosition().y, 1.0);
  Idle();
  EXPECT_TRUE(ShowsTheSnapshot());

  // The goal change comes before the deck's re-layout of the same snapshot.
  Act(match, 0, Cast(rules::Spell::ChangeTheGoal));
  Push(match);
  Run(1.0);
  EXPECT_GT(Area().GoalText->GetNode().GetLocalScale().x, 1.5);
  Idle();
  EXPECT_EQ(Area().GoalText->GetText(), std::to_string(match.State.Goal));
}

TEST_F(ControllerTest, AnUndefinedRemovalShowsNothing) {
  RulesMatch match(5);
  Show(match);
  controller_->RemovedNumberCard(std::string("DrawLow"), true, Main().MyCards()[0]->Number(), 0);
  controller_->RemovedNumberCard(std::nullopt, true, Main().MyCards()[0]->Number(), 0);
  EXPECT_FALSE(Queue().IsPlaying());
  EXPECT_EQ(Main().MyCards().size(), 1u);
}

// Random legal actions of both players, every spell included, until the match is over; after
// each burst of snapshots the screen must have caught up with the manager.
void PlayRandomMatch(ControllerTest& test, uint64_t seed, const std::function<void(RulesMatch&)>& push,
                     const std::function<double()>& idle, const std::function<::testing::AssertionResult()>& check,
                     PhaseDriver& driver) {
  RulesMatch match(seed, -1);
  std::mt19937 random(static_cast<unsigned>(seed));
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  push(match);
  idle();
  int actions = 0;
  while (match.State.Stage != rules::Phase::MatchOver && actions < 400) {
    const int p = match.State.Turn;
    // Spells are cheap here, so that every one of them comes up.
    match.State.Players[static_cast<std::size_t>(p)].Mana += 20;
    bool done = false;
    for (int attempt = 0; attempt < 12 && !done; ++attempt) {
      const int kind = pick(10);
      rules::Result r;
      if (kind < 3) {
        r = rules::Draw(match.State, p, 0);
      } else if (kind == 3) {
        r = rules::Stay(match.State, p, 0);
      } else if (kind == 4) {
        r = rules::LevelUp(match.State, p, 0);
      } else {
        r = rules::CastSpell(match.State, p, static_cast<rules::Spell>(pick(rules::kSpellCount)), 0);
      }
      done = r.ok();
    }
    if (!done && !rules::Stay(match.State, p, 0).ok()) {
      ASSERT_TRUE(rules::Surrender(match.State, p, 0).ok());
    }
    ++actions;
    push(match);
    if (match.State.PendingRecast >= 0) {
      rules::ResolvePending(match.State, 0);
      push(match);
    }
    // The server deals the next game while the screen still shows the end of this one; the
    // players act again once they see it.
    if (match.State.Stage == rules::Phase::GameOver) {
      ASSERT_TRUE(rules::StartNextGame(match.State, 0).ok());
      push(match);
      idle();
    }
    if (pick(3) != 0) {
      idle();
      ASSERT_TRUE(check()) << "seed " << seed << " after action " << actions;
    }
  }
  idle();
  ASSERT_TRUE(check()) << "seed " << seed << " at the end";
  ASSERT_EQ(match.State.Stage, rules::Phase::MatchOver) << "seed " << seed;
  EXPECT_TRUE(driver.MatchEnded) << "seed " << seed << ": the match result never came";
  EXPECT_EQ(driver.GamesStarted, match.State.GameCount) << "seed " << seed << ": a game never started on screen";
  (void)test;
}

// Matches per run: 8 from seed 11, or $ORVANE_NUMBERCARD_SEEDS from $ORVANE_NUMBERCARD_FIRST_SEED
// for a longer search.
uint64_t SeedCount() {
  const char* env = std::getenv("ORVANE_NUMBERCARD_SEEDS");
  return env ? std::strtoull(env, nullptr, 10) : 8;
}
uint64_t FirstSeed() {
  const char* env = std::getenv("ORVANE_NUMBERCARD_FIRST_SEED");
  return env ? std::strtoull(env, nullptr, 10) : 11;
}

TEST_F(ControllerTest, RandomMatchesNeverStallAndAlwaysShowTheHands) {
  for (uint64_t seed = FirstSeed(); seed < FirstSeed() + SeedCount(); ++seed) {
    SCOPED_TRACE(seed);
    driver_.reset();
    manager_.reset();
    BuildWithController();
    driver_ = std::make_unique<PhaseDriver>(*manager_);
    PlayRandomMatch(
        *this, seed, [this](RulesMatch& m) { Push(m); }, [this] { return Idle(0.25); },
        [this] { return ShowsTheSnapshot(); }, *driver_);
    if (HasFatalFailure()) return;
  }
}

// The tutorial's generator as the source of snapshots: random steps of both sides through all
// three games.
TEST_F(ControllerTest, RandomTutorialStepsNeverStall) {
  using Gen = Orvane::Scripts::Match::Tutorial::TutorialDataGenerator;
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    driver_.reset();
    manager_.reset();
    BuildWithController(std::string(Gen::UserId));
    driver_ = std::make_unique<PhaseDriver>(*manager_);
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto match = Gen::GenerateTutorialData();
    auto push = [&] { manager_->Push(std::make_shared<const Ent::MatchEntity>(*match)); };
    push();
    Idle(0.25);
    for (int step = 0; step < 200 && !driver_->MatchEnded; ++step) {
      Ent::GameEntity& game = *match->Game;
      if (game.TurnUserId == Gen::UserId) {
        const auto* mine = game.GetMyGameStatus(std::string(Gen::UserId));
        const std::size_t cards = mine ? mine->NumberCards.size() : 0;
        switch (pick(6)) {
          case 0: Gen::CastSpell(match, "EliminateHigh", std::nullopt, 0); break;
          case 1:
            if (cards >= 2) Gen::CastSpell(match, "Return", std::nullopt, 0);
            break;
          case 2: Gen::PlayerStay(match); break;
          default: Gen::PlayerDraw(match);
        }
      } else if (pick(3) == 0) {
        Gen::OpponentStay(match);
      } else {
        Gen::OpponentDraw(match);
      }
      Gen::SetGameIfNeeded(match);
      const bool over = match->Game->IsGameSet || match->Game->Surrenderer;
      if (match->Game->IsGameSet) Gen::SetGame(match);
      // The next game (or the decided match) follows while the end of this one is shown.
      if (over && (match->IsMatchSet() || match->GameCount >= 3)) {
        Gen::SetMatch(match);
        // The tutorial's own manager ends the match by itself; the base manager used here ends
        // it once a player's health is gone.
        for (auto& status : match->Statuses) {
          if (status.UserId != Gen::UserId) status.CurrentHealth = 0;
        }
        push();
        break;
      }
      push();
      if (over) {
        Gen::CreateNewGame(match);
        push();
        Idle(0.25);
        continue;
      }
      if (pick(2) == 0) {
        Idle(0.25);
        ASSERT_TRUE(ShowsTheSnapshot()) << "step " << step;
      }
    }
    Idle(0.25);
    ASSERT_TRUE(ShowsTheSnapshot());
    EXPECT_TRUE(driver_->MatchEnded);
    EXPECT_EQ(driver_->GamesStarted, match->GameCount);
  }
}

}  // namespace
