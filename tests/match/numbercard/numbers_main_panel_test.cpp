// The card area's panels on their own: slots, look-ups, the deck's order, the lengths and
// steps of the card animations, the game result's count and the show-deck view.
#include <gtest/gtest.h>

#include <random>

#include "shell/localization/localization.hpp"
#include "shell/widgets/orvane_color.hpp"
#include "tests/match/numbercard/card_area_fixture.hpp"

namespace {

using namespace numbercard_testing;

// Rounds to thousandths, so that a tiny floating-point error in a summed duration (2.2999999 for
// 2.3) doesn't fail a comparison as tight as 1e-9.
double Near(double v) { return std::round(v * 1000) / 1000; }

TEST(PositionManager, SpacesPointsEvenlyStrictlyBetweenTheLimits) {
  ui::Stage stage;
  ui::Node& root = stage.GetScreenRoot();
  ui::Node& left = root.AddChild("L");
  ui::Node& right = root.AddChild("R");
  left.SetPosition({0, 100, 0});
  right.SetPosition({600, 100, 0});
  Views::PositionManager slots(&left, &right);
  struct Case {
    int count;
    std::vector<float> xs;
  };
  // The limits lie at 0 and 600 and n cards split that span into n + 1 gaps. Five cards give gaps
  // of 600 / 6 = 100, so slot i sits at 100 * (i + 1); one card gives 600 / 2 = 300, the middle.
  // No card lands on a limit itself.
  for (const Case& c : {Case{5, {100, 200, 300, 400, 500}}, Case{1, {300}}}) {
    slots.SetCount(c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_FLOAT_EQ(slots.GetPosition(i).x, c.xs[static_cast<std::size_t>(i)]);
  }
  slots.SetCount(0);  // no cards: the previous slot stays
  // The last case left a count of one, so 300 is that case's middle slot. A count of zero must
  // neither move it nor upset the division of the span.
  EXPECT_FLOAT_EQ(slots.GetPosition(0).x, 300);
}

TEST_F(CardAreaTest, ResetDealsElevenFaceDownCardsInFromTheDeckInPoint) {
  BuildArea();
  Queue().Enqueue(Main().ResetAll());
  // A frame of zero length gets the queued reset under way without moving time on, so the cards
  // are already listed but still lie at the deck-in point.
  app().Frame(0);
  ASSERT_EQ(Numbers(Main().CardsInDeck()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  const ui::Vec3 in = Main().DeckInPoint->GetPosition();
  const ui::Vec3 deck = Area().DeckView->DeckPoint();
  for (const auto& c : Main().CardsInDeck()) {
    EXPECT_TRUE(c->GetNode().IsShowingBack());
    EXPECT_NEAR(c->GetNode().GetPosition().x, in.x, 0.01);
  }
  // The reset lasts 1.5 s. At 1.45 it is still running, yet the cards must have reached the deck
  // point by then.
  Run(1.45);
  for (const auto& c : Main().CardsInDeck()) EXPECT_NEAR(c->GetNode().GetPosition().x, deck.x, 0.01);
  EXPECT_GE(Idle(), 0.0);
}

TEST_F(CardAreaTest, DeckOrderFollowsTheSnapshotAndDropsCardsItNoLongerNames) {
  BuildArea();
  DealFreshDeck();
  Queue().Enqueue(Main().SetDeckOrder({2, 5, 9, 7}));
  Idle();
  Views::NumberCardView* seven = Main().CardsInDeck()[3].Get();
  Queue().Enqueue(Main().SetDeckOrder({5, 2, 9}));
  // The list changes while the sequence is built, not while it plays, so it is already right
  // before Idle. Code that builds the next animation can therefore rely on the lists while the
  // screen is still behind.
  EXPECT_EQ(Numbers(Main().CardsInDeck()), (std::vector<int>{5, 2, 9}));
  Idle();
  const auto& deck = Main().CardsInDeck();
  // The first number of the order lies leftmost and has the highest sibling index: positions rise
  // along the list while sibling indices fall.
  EXPECT_LT(deck[0]->GetNode().GetPosition().x, deck[1]->GetNode().GetPosition().x);
  EXPECT_LT(deck[1]->GetNode().GetPosition().x, deck[2]->GetNode().GetPosition().x);
  EXPECT_GT(deck[0]->GetNode().GetSiblingIndex(), deck[1]->GetNode().GetSiblingIndex());
  EXPECT_GT(deck[1]->GetNode().GetSiblingIndex(), deck[2]->GetNode().GetSiblingIndex());
  // The 7 is off the table: it would otherwise lie on screen in no list until the end.
  EXPECT_EQ(Area().DeckView->GetNode().GetComponentsInChildren<Views::NumberCardView>().size(), 3u);
  (void)seven;
  // A number the screen has no card for gets one, so the row still shows the snapshot's deck.
  Queue().Enqueue(Main().SetDeckOrder({5, 2, 9, 4}));
  EXPECT_EQ(Numbers(Main().CardsInDeck()), (std::vector<int>{5, 2, 9, 4}));
  Idle();
}

TEST_F(CardAreaTest, LookUpsTakeTheLeftDeckCardAndTheRightHandCard) {
  BuildArea();
  DealFreshDeck();
  // Called for its effect on the list alone. The returned sequence is dropped, and the second 4 is
  // in the deck all the same.
  Main().ReplicateAnimation(4);  // a second 4, at the end of the deck
  Views::NumberCardView* left = Main().CardsInDeck()[3].Get();
  EXPECT_EQ(Main().GetDrawableCard(4), left);
  // The look-up also takes the card out of the deck: eleven dealt plus one replicated makes
  // twelve, less the 4 just taken leaves eleven. Calling it twice for one draw would use up two
  // cards.
  EXPECT_EQ(Main().CardsInDeck().size(), 11u);
  // A hand of 1, 4, 4 whose two 4s are different card objects. The search must return the right
  // one, the opposite of the deck look-up above.
  Views::CardList hand{Main().CardsInDeck()[0], ui::Ref<Views::NumberCardView>(left), Main().CardsInDeck().back()};
  EXPECT_EQ(Views::NumbersMainPanel::GetCardFromCards(hand, 4), Main().CardsInDeck().back().Get());
  EXPECT_EQ(Views::NumbersMainPanel::GetCardFromCards(hand, 12), nullptr);
}

TEST_F(CardAreaTest, AnimationLengthsMatchTheirTimelines) {
  BuildArea();
  DealFreshDeck();
  // The builder is kept as a function because building already changes the card lists. It must not
  // run before its turn in the table.
  struct Case {
    const char* what;
    std::function<tween::Sequence()> build;
    double length;
  };
  // The order of the cases matters, since each one works on the hands the earlier ones left. The
  // player draws 5 and 6 and the opponent 3 and 8; the replace makes the player's hand 7, 6 and
  // the return leaves 7. Burning 8 leaves the opponent the 3, and burning that empties the hand,
  // which is why the later exchange finds no partner and lasts 0 s. Moving or adding a case can
  // change the expected length of those after it.
  const std::vector<Case> cases = {
      {"face-down player draw", [this] { return Main().PlayerDrawAnimation(5, false, 21, 5, {}, 0, std::nullopt); }, 1.25},
      {"face-up player draw", [this] { return Main().PlayerDrawAnimation(6, true, 21, 11, {}, 10, "Draw Bonus"); }, 1.5},
      {"opening opponent card", [this] { return Main().OpponentDrawAnimation(3, false, 0, {}); }, 1.0},
      {"later opponent card", [this] { return Main().OpponentDrawAnimation(8, true, 8, {}); }, 1.5},
      {"replace", [this] { return Main().ReplaceAnimation(true, 5, 7, 13, {}); }, 2.5},
      {"return", [this] { return Main().ReturnAnimation(true, 6, 7); }, 2.0},
      {"burn of a card with another left", [this] { return Main().BurnAnimation(false, 8, 0); }, 2.5},
      {"burn of the last card", [this] { return Main().BurnAnimation(false, 3, 0); }, 2.0},
      {"replicate with cards in the deck", [this] { return Main().ReplicateAnimation(11); }, 3.5},
      {"eliminate", [this] { return Main().EliminateAnimation(11); }, 2.0},
      {"eliminate of a number the deck lacks", [this] { return Main().EliminateAnimation(42); }, 0.0},
      {"drawing spell", [this] { return Main().PlayPerfectDrawEffect(); }, 1.0},
      {"exchange", [this] { return Main().ExchangeAnimation(7, 1, 7, 1); }, 0.0},  // no opponent card left
      {"reset", [this] { return Main().ResetAll(); }, 1.5},
  };
  for (const Case& c : cases) {
    // Built once, then both measured and queued. A second call to build would change the lists a
    // second time.
    tween::Sequence s = c.build();
    EXPECT_NEAR(s.Duration(), c.length, 1e-6) << c.what;
    // The queue drops the completion of an entry whose target died: each must run to its end.
    bool completed = false;
    Queue().Enqueue(s, [&completed] { completed = true; });
    Idle();
    EXPECT_TRUE(completed) << c.what;
    EXPECT_TRUE(ListsAreDisjoint(Main())) << c.what;
  }
}

TEST_F(CardAreaTest, ReplicateIntoAnEmptyDeckSpinsInWithoutScatter) {
  BuildArea();
  DealFreshDeck();
  Queue().Enqueue(Main().SetDeckOrder({}));
  Idle();
  tween::Sequence s = Main().ReplicateAnimation(6);
  // Half a second less than the 3.5 s of a replicate with cards in the deck, because there are no
  // cards to scatter.
  EXPECT_NEAR(s.Duration(), 3.0, 1e-6);
  Queue().Enqueue(s);
  Idle();
  ASSERT_EQ(Numbers(Main().CardsInDeck()), (std::vector<int>{6}));
  Views::NumberCardView& card = *Main().CardsInDeck()[0];
  EXPECT_TRUE(card.GetNode().IsShowingBack());
  EXPECT_NEAR(card.GetNode().GetPosition().x, Area().DeckView->DeckPoint().x, 0.01);
}

TEST_F(CardAreaTest, ADrawMovesThroughTheDrawPointAndFlipsFaceUp) {
  BuildArea();
  DealFreshDeck();
  Queue().Enqueue(Main().PlayerDrawAnimation(5, false, 21, 5, {}, 0, std::nullopt));
  Idle();
  Views::NumberCardView& card = *Main().MyCards()[0];
  EXPECT_TRUE(card.BackNumberText->GetNode().IsActiveSelf());
  EXPECT_TRUE(card.BackNumberPlate->GetNode().IsActiveSelf());
  EXPECT_TRUE(card.GetNode().IsShowingBack());
  EXPECT_EQ(Area().PlayerScoreText->GetText(), "5");
  Queue().Enqueue(Main().PlayerDrawAnimation(9, true, 21, 14, {100, 100, 0}, 10, "Draw Bonus"));
  // The drawn card is in the hand as soon as the sequence is built, so it can be picked up here
  // before the animation has moved it.
  Views::NumberCardView& drawn = *Main().MyCards()[1];
  // The first quarter second takes the card to the draw point and enlarges it to 1.3. The extra
  // millisecond puts the check just past the end of that step instead of on its edge.
  Run(0.25 + 1e-3);
  EXPECT_NEAR(drawn.GetNode().GetPosition().y, Area().MyNumbersView->DrawPoint->GetPosition().y, 0.5);
  EXPECT_NEAR(drawn.GetNode().GetLocalScale().x, 1.3, 1e-3);
  // By half a second the card has turned face up and the mana badge is fully visible.
  Run(0.25);
  EXPECT_FALSE(drawn.GetNode().IsShowingBack());
  ui::Node* badge = drawn.GetNode().Find("GainManaBadge");
  ASSERT_NE(badge, nullptr);
  EXPECT_NEAR(badge->GetComponent<ui::CanvasGroup>()->GetAlpha(), 1, 1e-3);
  Idle();
  EXPECT_EQ(Area().PlayerScoreText->GetText(), "14");
  // The badge is switched off at the end, not destroyed, so the pointer found earlier can still be
  // used.
  EXPECT_FALSE(badge->IsActiveSelf());
  EXPECT_NEAR(drawn.GetNode().GetPosition().x, Area().MyNumbersView->GetPosition(1).x, 0.5);
}

TEST_F(CardAreaTest, ReplaceSwapsTheFaceDownCardWithADeckCard) {
  BuildArea();
  DealFreshDeck();
  Queue().Enqueue(Main().PlayerDrawAnimation(5, false, 21, 5, {}, 0, std::nullopt));
  Queue().Enqueue(Main().PlayerDrawAnimation(3, true, 21, 8, {}, 0, std::nullopt));
  Idle();
  Views::NumberCardView* old = Main().MyCards()[0].Get();
  Queue().Enqueue(Main().ReplaceAnimation(true, 5, 7, 10, {}));
  // The new card takes the slot of the old one, so 5, 3 becomes 7, 3, while the same 5 object goes
  // to the end of the deck. Both lists change during the build, before anything has played.
  EXPECT_EQ(Numbers(Main().MyCards()), (std::vector<int>{7, 3}));
  EXPECT_EQ(Main().CardsInDeck().back().Get(), old);
  Idle();
  Views::NumberCardView& fresh = *Main().MyCards()[0];
  // The card that replaces a face-down card lies face down as well.
  EXPECT_TRUE(fresh.GetNode().IsShowingBack());
  EXPECT_NEAR(fresh.GetNode().GetPosition().x, Area().MyNumbersView->GetPosition(0).x, 0.5);
  // A new number the deck on screen lacks still lands in the hand (a card is made for it).
  Queue().Enqueue(Main().ReplaceAnimation(true, 7, 42, 45, {}));
  EXPECT_EQ(Numbers(Main().MyCards()), (std::vector<int>{42, 3}));
  Idle();
  EXPECT_TRUE(ListsAreDisjoint(Main()));
}

TEST_F(CardAreaTest, ExchangeSwapsTheCardsAtTheirIndices) {
  BuildArea();
  DealFreshDeck();
  Queue().Enqueue(Main().PlayerDrawAnimation(5, false, 21, 5, {}, 0, std::nullopt));
  Queue().Enqueue(Main().PlayerDrawAnimation(3, true, 21, 8, {}, 0, std::nullopt));
  Queue().Enqueue(Main().OpponentDrawAnimation(9, false, 0, {}));
  Queue().Enqueue(Main().OpponentDrawAnimation(10, true, 10, {}));
  Idle();
  // The hands are 5, 3 and 9, 10. The 3 and the 10 both lie at index 1, so the swap gives 5, 10
  // and 9, 3. The scores passed in are the ones to show afterwards: 5 + 10 = 15 for the player,
  // and 3 for the opponent, whose face-down 9 is left out.
  tween::Sequence s = Main().ExchangeAnimation(3, 10, 15, 3);
  EXPECT_NEAR(s.Duration(), 2.2, 1e-6);
  EXPECT_EQ(Numbers(Main().MyCards()), (std::vector<int>{5, 10}));
  EXPECT_EQ(Numbers(Main().OpponentCards()), (std::vector<int>{9, 3}));
  Queue().Enqueue(s);
  Idle();
  EXPECT_NEAR(Main().MyCards()[1]->GetNode().GetPosition().x, Area().MyNumbersView->GetPosition(1).x, 0.5);
  EXPECT_NEAR(Main().OpponentCards()[1]->GetNode().GetPosition().y, Area().OpponentNumbersView->GetPosition(1).y,
              0.5);
  EXPECT_EQ(Area().PlayerScoreText->GetText(), "15");
  // A hand holding neither number: nothing changes.
  EXPECT_NEAR(Main().ExchangeAnimation(1, 2, 0, 0).Duration(), 0, 1e-9);
  // The player holds no 1 and the opponent no 2, so the build must leave the lists as they were
  // and return an empty sequence.
  EXPECT_EQ(Numbers(Main().MyCards()), (std::vector<int>{5, 10}));
}

TEST_F(CardAreaTest, TappingTheOpponentsFaceDownCardRunsTheAction) {
  BuildArea();
  DealFreshDeck();
  int taps = 0;
  Queue().Enqueue(Main().OpponentDrawAnimation(4, false, 0, [&taps] { ++taps; }));
  Idle();
  Views::NumberCardView& card = *Main().OpponentCards()[0];
  EXPECT_TRUE(card.IsGlowing());
  card.BackButton->Click();
  EXPECT_EQ(taps, 1);
}

TEST_F(CardAreaTest, TheResultCountsInStagesWithTheDrumRoll) {
  BuildArea();
  DealFreshDeck();
  // The player holds 4 + 6 + 9 = 19, under the goal of 21.
  for (int n : {4, 6, 9}) Queue().Enqueue(Main().PlayerDrawAnimation(n, n != 4, 21, 19, {}, 0, std::nullopt));
  // The opponent holds 2 + 10 + 11 = 23, a bust. The score passed here is 21 because the 2 is face
  // down and doesn't count on screen yet.
  for (int n : {2, 10, 11}) Queue().Enqueue(Main().OpponentDrawAnimation(n, n != 2, 21, {}));
  Idle();
  tween::Sequence s = Main().ShowGameResult(19, 23, 21);
  EXPECT_NEAR(s.Duration(), 4.9, 1e-6);
  ui::Text& player = *Main().ResultPanel->PlayerScoreText;
  ui::Text& opponent = *Main().ResultPanel->OpponentScoreText;
  // The first card drawn is the face-down 2. The reference stays good while the card moves to the
  // result panel, but not past the reset at the end, which destroys it.
  Views::NumberCardView& hidden = *Main().OpponentCards()[0];
  Queue().Enqueue(s);
  // A moment measured from the start of the sequence, with the scores expected on screen then.
  struct Mark {
    double at;
    const char* player;
    const char* opponent;
  };
  double now = 0;
  // The marks fit two counts that start together at 1.6 s. The player's 19 takes 1.6 s and stands
  // at 3.2. The opponent's count reaches 20 after 1.8 s, at 3.4, holds there in rainbow for 0.4 s,
  // shows 21 at 3.8 and then adds a point every 0.05 s, so 23 stands at 3.9.
  for (const Mark& m : {Mark{0.35, "", ""}, Mark{3.2, "19", "17"}, Mark{3.4, "19", "20"}, Mark{3.6, "19", "20"}, Mark{3.8, "19", "21"},
                        Mark{3.9, "19", "23"}}) {
    // Runs only the time left to the next mark, plus a hair so that a step due exactly at the mark
    // has happened. The frames are short because the last points are just 0.05 s apart.
    Run(m.at - now + 1e-4, 1.0 / 120);
    now = m.at + 1e-4;
    EXPECT_EQ(player.GetText(), m.player) << "at " << m.at;
    if (m.at >= 3.4) {
      EXPECT_EQ(opponent.GetText(), m.opponent) << "at " << m.at;
    }
    // Early on the cards have already moved into the result panel, but the hidden one must not
    // give its number away yet.
    if (m.at == 0.35) {
      EXPECT_EQ(hidden.GetNode().GetParent(), Main().ResultPanel->OpponentPanel.Get());
      EXPECT_TRUE(hidden.GetNode().IsShowingBack());
    }
    // During the hold one short of the goal, the count is in rainbow and the hidden card has been
    // turned over.
    if (m.at == 3.6) {
      EXPECT_TRUE(opponent.IsGradientEnabled());
      EXPECT_FALSE(hidden.GetNode().IsShowingBack());
    }
  }
  // Past the goal the rainbow must be switched off as well as the colour set to the bust red.
  EXPECT_FALSE(opponent.IsGradientEnabled());
  EXPECT_EQ(opponent.GetColor(), tween::Color(Orvane::Scripts::Common::OrvaneColor::ScoreBustRed));
  ASSERT_TRUE(Main().ResultPanel->LastDrumRollStart().has_value());
  EXPECT_NEAR(*Main().ResultPanel->LastDrumRollStart(), 0.84, 1e-5);
  // Idle returns the time it still had to run. Added to the time already spent, it must give the
  // full length of the sequence.
  EXPECT_NEAR(Idle() + now, 4.9, 0.05);
  // The reset fades the result out and destroys the hand cards it shows.
  Queue().Enqueue(Main().ResetAll());
  Idle();
  EXPECT_TRUE(Main().ResultPanel->OpponentPanel->GetComponentsInChildren<Views::NumberCardView>().empty());
  EXPECT_EQ(Main().CardsInDeck().size(), 11u);
}

TEST_F(CardAreaTest, CountDurationsByGoal) {
  BuildArea();
  const Views::ResultPanel& result = *Main().ResultPanel;
  struct Case {
    int score, goal;
    double duration;
  };
  // The values fit 0.05 s a point up to 10, 0.1 s from 11 to 17 and 0.2 s from 18, with no time
  // for the goal itself: 19 against 21 is 0.5 + 0.7 + 0.4 = 1.6, and 21 against 21 stops at the
  // 1.8 of 20. Going over adds the 0.4 s hold and 0.05 s a point: 23 against 21 is 1.8 + 0.4 + 0.1
  // = 2.3.
  for (const Case& c : {Case{8, 21, 0.4}, Case{15, 21, 1.0}, Case{19, 21, 1.6}, Case{21, 21, 1.8},
                        Case{23, 21, 2.3}, Case{0, 21, 0}, Case{18, 18, 1.2}, Case{17, 17, 1.1},
                        Case{16, 17, 1.1}, Case{20, 17, 1.1 + 0.4 + 0.15}, Case{15, 15, 0.5 + 0.1 * 4}}) {
    EXPECT_NEAR(Near(result.GetCountDownDuration(c.score, c.goal)), c.duration, 1e-9)
        << c.score << " against " << c.goal;
  }
}

TEST_F(CardAreaTest, ALowGoalStillReachesTheRainbowStep) {
  BuildArea();
  DealFreshDeck();
  ui::Text& text = *Main().ResultPanel->PlayerScoreText;
  tween::Sequence s;
  Main().ResultPanel->CountUpAnimation(s, 0, 17, 17, text);
  // The count to 16 takes 0.5 + 0.6 = 1.1 s. The animation also contains the 0.4 s hold before the
  // goal appears, which the duration function leaves out for a score that exactly meets the goal.
  EXPECT_NEAR(s.Duration(), 1.1 + 0.4, 1e-9);
  Queue().Enqueue(s);
  // Just after 1.1 s the count is inside the hold: one short of the goal and already in rainbow.
  // The hold follows the goal, so it must come at 16 here just as it comes at 20 for a goal of 21.
  Run(1.1 + 0.01);
  EXPECT_EQ(text.GetText(), "16");
  EXPECT_TRUE(text.IsGradientEnabled());
  Idle();
  EXPECT_EQ(text.GetText(), "17");
}

TEST_F(CardAreaTest, ThePlayersScoreColourFollowsTheGoal) {
  BuildArea();
  using Orvane::Scripts::Common::OrvaneColor;
  ui::Text& score = *Area().PlayerScoreText;
  // The colour is worked out from the texts on screen. Setting the goal and score texts and
  // running one frame is enough, with no call that passes the numbers.
  Area().GoalText->SetText("21");
  struct Case {
    const char* shown;
    bool gradient;
    tween::Color color;
  };
  // The order matters: the cases go from under to on to over the goal and back to 0, so the
  // gradient has to be switched off again and the red has to return to blue.
  for (const Case& c : {Case{"20", false, OrvaneColor::CardDarkBlue}, Case{"21", true, tween::Color{1, 1, 1, 1}},
                        Case{"22", false, OrvaneColor::ScoreBustRed}, Case{"0", false, OrvaneColor::CardDarkBlue}}) {
    score.SetText(c.shown);
    app().Frame(0);
    EXPECT_EQ(score.IsGradientEnabled(), c.gradient) << c.shown;
    EXPECT_EQ(score.GetColor(), c.color) << c.shown;
  }
}

TEST_F(CardAreaTest, TheGoalSwellsCountsAndShrinksBack) {
  BuildArea();
  ui::Text& goal = *Area().GoalText;
  goal.SetText("21");
  tween::Sequence s = Area().ChangeTheGoalEffect(17);
  EXPECT_NEAR(s.Duration(), 2.3, 1e-9);
  Queue().Enqueue(s);
  // The goal takes one second to swell to twice its size. It has changed to 17 by the two-second
  // mark, and the remaining 0.3 s brings it back to normal size.
  Run(1.0 + 1e-3);
  EXPECT_NEAR(goal.GetNode().GetLocalScale().x, 2, 1e-3);
  Run(1.0);
  EXPECT_EQ(goal.GetText(), "17");
  Idle();
  EXPECT_NEAR(goal.GetNode().GetLocalScale().x, 1, 1e-3);
}

TEST_F(CardAreaTest, ARainbowCardAndBackToBlue) {
  BuildArea();
  DealFreshDeck();
  Views::NumberCardView& card = *Main().CardsInDeck()[0];
  card.SetRainbowColor();
  EXPECT_TRUE(card.CenterNumberText->IsGradientEnabled());
  EXPECT_EQ(card.CenterNumberText->GetGradient(), Orvane::Scripts::Common::OrvaneColor::RainbowGradient());
  EXPECT_NE(card.StrokeImage->GetSprite(), nullptr);
  EXPECT_NE(card.StrokeImage->GetSprite()->path.find("stroke-rainbow"), std::string::npos);
  card.SetBaseColor();
  EXPECT_FALSE(card.CenterNumberText->IsGradientEnabled());
  EXPECT_EQ(card.CenterNumberText->GetColor(), tween::Color(Orvane::Scripts::Common::OrvaneColor::CardDarkBlue));
}

TEST_F(CardAreaTest, TheShowDeckViewSplitsSafeAndBust) {
  BuildArea();
  // Safe numbers, bust numbers and the rainbow number. Nothing turns rainbow here, as 6 is in
  // neither list.
  ShowDeck().AddCards({2, 5}, {7, 9}, 6);
  EXPECT_EQ(Numbers(ShowDeck().Cards()), (std::vector<int>{2, 5, 7, 9}));
  EXPECT_TRUE(ShowDeck().SafePanel->IsActiveSelf());
  EXPECT_TRUE(ShowDeck().BustPanel->IsActiveSelf());
  const float w = ShowDeck().Cards()[0]->GetNode().GetSize().x;
  auto x = [this](int i) { return ShowDeck().Cards()[static_cast<std::size_t>(i)]->GetNode().GetAnchoredPosition().x; };
  // A band runs from the left edge of its first card to the right edge of its last: the distance
  // between the two cards plus one card width. The zone spans cards 0 to 3, the safe band 0 to 1
  // and the bust band 2 to 3.
  EXPECT_NEAR(ShowDeck().SafetyZonePanel->GetSize().x, w + x(3) - x(0), 0.01);
  EXPECT_NEAR(ShowDeck().SafePanel->GetSize().x, w + x(1) - x(0), 0.01);
  EXPECT_NEAR(ShowDeck().BustPanel->GetSize().x, w + x(3) - x(2), 0.01);
  for (const auto& c : ShowDeck().Cards()) EXPECT_TRUE(c->GetNode().IsShowingBack());
  Queue().PlayInstantly(ShowDeck().ShowAnimation());
  // After 0.42 s in all, the four cards must have turned face up and the view must be fully
  // opaque.
  Run(0.2 + 3.0 / 30 + 0.1 + 0.02);
  for (const auto& c : ShowDeck().Cards()) EXPECT_FALSE(c->GetNode().IsShowingBack());
  EXPECT_NEAR(ShowDeck().CanvasGroup->GetAlpha(), 1, 1e-4);
  // Safe numbers only: the safe band fills the zone, the bust band hides.
  ShowDeck().AddCards({1, 3, 6}, {}, 6);
  // A second call replaces the earlier cards instead of adding to them, so index 2 is now the 6,
  // which is also the rainbow number.
  EXPECT_TRUE(ShowDeck().Cards()[2]->IsRainbow());
  EXPECT_FALSE(ShowDeck().BustPanel->IsActiveSelf());
  EXPECT_NEAR(ShowDeck().SafePanel->GetSize().x, ShowDeck().SafetyZonePanel->GetSize().x, 0.01);
  // Nothing at all: no cards, the bands stay as they were.
  ShowDeck().AddCards({}, {}, 0);
  app().Frame(0);
  EXPECT_TRUE(ShowDeck().Cards().empty());
  EXPECT_TRUE(ShowDeck().SafePanel->IsActiveSelf());
  Queue().PlayInstantly(ShowDeck().HideAnimation());
  Run(0.5);
  EXPECT_FALSE(ShowDeck().IsOpen());
}

TEST_F(CardAreaTest, ListsStayDisjointAcrossARandomRunOfAnimations) {
  BuildArea();
  DealFreshDeck();
  // A fixed seed repeats the same run, so the step number in a failure message leads back to the
  // same action.
  std::mt19937 random(7);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 120; ++step) {
    const bool mine = pick(2) == 0;
    const int n = 1 + pick(11);
    // The numbers are drawn without looking at the hands or the deck, so many steps ask for a card
    // that isn't there. Those must leave the lists consistent too.
    tween::Sequence s;
    switch (pick(9)) {
      case 0: s = Main().PlayerDrawAnimation(n, pick(2) == 0, 21, n, {}, 0, std::nullopt); break;
      case 1: s = Main().OpponentDrawAnimation(n, pick(2) == 0, n, {}); break;
      case 2: s = Main().ReplaceAnimation(mine, n, 1 + pick(11), n, {}); break;
      case 3: s = Main().ExchangeAnimation(n, 1 + pick(11), 0, 0); break;
      case 4: s = Main().ReturnAnimation(mine, n, 0); break;
      case 5: s = Main().BurnAnimation(mine, n, 0); break;
      case 6: s = Main().ReplicateAnimation(n); break;
      case 7: s = Main().EliminateAnimation(n); break;
      default: {
        std::vector<int> numbers;
        for (const auto& c : Main().CardsInDeck()) numbers.push_back(c->Number());
        std::shuffle(numbers.begin(), numbers.end(), random);
        // About half the time the order also leaves out one card, which must then go from the
        // table as well as from the list.
        if (!numbers.empty() && pick(2) == 0) numbers.pop_back();
        s = Main().SetDeckOrder(numbers);
      }
    }
    // Checked before the sequence is queued, because the build has already moved the cards between
    // the lists.
    ASSERT_TRUE(ListsAreDisjoint(Main())) << "after step " << step;
    Queue().Enqueue(s);
    // Waits after only about a third of the steps, so entries pile up and new animations are built
    // for cards whose earlier ones haven't played yet.
    if (pick(3) == 0) Idle(0.1);
  }
  Idle(0.1);
  EXPECT_TRUE(ListsAreDisjoint(Main()));
  // Every card object on the table is in a list.
  std::size_t listed = Main().CardsInDeck().size() + Main().MyCards().size() + Main().OpponentCards().size();
  // The cards of both hands stay under the deck view's node, so its count must equal the three
  // lists together. A higher count means a card left on screen that no list holds.
  EXPECT_EQ(Area().DeckView->GetNode().GetComponentsInChildren<Views::NumberCardView>().size(), listed);
}

// Each text of the card area fits its box in English and in Japanese (and the longest mana
// badge the snapshots can bring).
TEST_F(CardAreaTest, TextsFitTheirBoxesInBothLanguages) {
  BuildArea();
  const auto table = Orvane::Scripts::Common::Localization::ParseTable(
      *ui::Resources::LoadText("Text/Json/LocalizedText.json"));
  const auto label = std::find_if(table.begin(), table.end(), [](const auto& e) { return e.Key == "matchShowDeckLabel"; });
  ASSERT_NE(label, table.end());
  DealFreshDeck();
  Views::NumberCardView& card = *Main().CardsInDeck()[0];
  // Switched on because the badge's text is measured further down.
  card.GainManaPanel->SetActive(true);
  struct Case {
    ui::Text* text;
    std::string content;
  };
  ShowDeck().AddCards({10}, {11}, 11);
  std::vector<Case> cases = {Case{ShowDeck().LabelText.Get(), label->En}, Case{ShowDeck().LabelText.Get(), label->Ja}};
  // Measures one card on the table and one in the show-deck view, as the two may differ in size.
  for (Views::NumberCardView* c : {&card, ShowDeck().Cards()[0].Get()}) {
    for (const auto& t : c->NumberTexts) cases.push_back({t.Get(), "11"});
    for (const auto& t : c->NumberTexts) cases.push_back({t.Get(), "10"});
    for (int number = 1; number <= 11; ++number) cases.push_back({c->BackNumberText.Get(), std::to_string(number)});
  }
  ui::Node* caption = Area().GetNode().Find("GoalPlate/Caption");
  ASSERT_NE(caption, nullptr);
  cases.push_back({caption->GetComponent<ui::Text>(), "GOAL"});
  for (const Case& c : cases) {
    ASSERT_NE(c.text, nullptr) << c.content;
    c.text->SetText(c.content);
    const ui::TextLayout& layout = c.text->GetLayout();
    const ui::Vec2 box = c.text->GetNode().GetSize();
    EXPECT_LE(layout.bounds.w, box.x + 0.5f) << c.text->GetNode().GetPath() << ": " << c.content;
    EXPECT_LE(layout.bounds.h, box.y + 0.5f) << c.text->GetNode().GetPath() << ": " << c.content;
  }
  // The back number's box lies on its plate, so every number sits on the plate.
  for (Views::NumberCardView* c : {&card, ShowDeck().Cards()[0].Get()}) {
    const ui::Rect number = c->BackNumberText->GetNode().GetWorldBounds();
    const ui::Rect plate = c->BackNumberPlate->GetNode().GetWorldBounds();
    EXPECT_GE(number.x, plate.x - 0.01f);
    EXPECT_GE(number.y, plate.y - 0.01f);
    EXPECT_LE(number.x + number.w, plate.x + plate.w + 0.01f);
    EXPECT_LE(number.y + number.h, plate.y + plate.h + 0.01f);
  }
  // These texts must also stay on a single line. The size check alone would accept a text that
  // wrapped and still fitted the height of its box.
  for (const Case& c : {Case{ShowDeck().LabelText.Get(), label->En}, Case{ShowDeck().LabelText.Get(), label->Ja},
                        Case{card.GainManaText.Get(), "Start Bonus +100"}, Case{Area().GoalText.Get(), "27"},
                        Case{Area().PlayerScoreText.Get(), "39"}, Case{Main().ResultPanel->PlayerScoreText.Get(), "39"}}) {
    ASSERT_NE(c.text, nullptr) << c.content;
    c.text->SetText(c.content);
    const ui::TextLayout& layout = c.text->GetLayout();
    const ui::Vec2 box = c.text->GetNode().GetSize();
    EXPECT_LE(layout.bounds.w, box.x + 0.5f) << c.content;
    EXPECT_LE(layout.bounds.h, box.y + 0.5f) << c.content;
    EXPECT_EQ(layout.lines.size(), 1u) << c.content;
  }
}

}  // namespace
