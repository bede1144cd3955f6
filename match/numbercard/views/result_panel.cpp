// The game result panel.
#include "match/numbercard/views/result_panel.hpp"

#include <algorithm>
#include <cmath>

#include "match/numbercard/views/card_sound.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

using Orvane::Scripts::Common::OrvaneColor;

// Plays the end of a game on a timeline of absolute times: the panel fades in, both hands fly into
// the result rows, hidden cards turn up, and then both scores count up together under a drum roll.
// The count's stages are computed twice, once to build the text tweens and once to get their
// length for the drum roll, so the two must be kept in step. Hiding the panel destroys the cards
// it took over.
void ResultPanel::Awake() {
  _opponentPositionManager = PositionManager(OpponentLeftLimit.Get(), OpponentRightLimit.Get());
  _playerPositionManager = PositionManager(PlayerLeftLimit.Get(), PlayerRightLimit.Get());
  if (CanvasGroup) CanvasGroup->SetAlpha(0);
}

// For goal 21 the borders are 10 and 17, for goal 15 they are 10 and 14, and for goal 8 both are
// 7. The first is never above the second as long as the configured borders are in that order.
int ResultPanel::FirstBorder(int goal) const { return std::max(0, std::min(_firstScoreBorder, goal - 1)); }
int ResultPanel::SecondBorder(int goal) const { return std::max(0, std::min(_secondScoreBorder, goal - 1)); }

void ResultPanel::TakeOver(tween::Sequence& s, const CardList& cards, ui::Node* panel, PositionManager& slots) {
  const int n = static_cast<int>(cards.size());
  slots.SetCount(n);
  ui::Ref<ui::Node> target(panel);
  for (int i = 0; i < n; ++i) {
    const int k = n - i;  // 1 for the last card
    ui::Ref<NumberCardView> card = cards[static_cast<std::size_t>(i)];
    const ui::Vec3 slot = slots.GetPosition(i);
    const double duration = _cardMoveDuration;
    // The last card leaves first: with 0.3 s per move and three cards, they start at 0.1, 0.2 and
    // 0.3 s from last to first. The slot is captured now, but the parent changes only when the
    // card sets off.
    s.InsertCallback(_cardMoveDuration * k / 3.0, [card, target, k, slot, duration] {
      if (!card || !target) return;
      ui::Node& node = card->GetNode();
      node.SetParent(*target, true);
      node.SetSiblingIndex(k);
      // This tween starts on its own when the callback runs and adds nothing to the length of s,
      // so ShowResult has to allow for the flight itself.
      tween::DOMove(node, slot, duration);
    });
  }
}

tween::Sequence ResultPanel::ShowResult(tween::Sequence s, const CardList& playerCards, int playerScore,
                                        const CardList& opponentCards, int opponentScore, int goal) {
  if (PlayerScoreText) PlayerScoreText->SetText("");
  if (OpponentScoreText) OpponentScoreText->SetText("");
  const std::size_t n = opponentCards.size();
  const std::size_t m = playerCards.size();
  // The moment the longer hand has landed: its first card starts at n * 0.3 / 3 and flies for 0.3
  // s, so three cards give 0.6 s.
  const double a = _cardMoveDuration + _cardMoveDuration * static_cast<double>(std::max(n, m)) / 3.0;

  if (CanvasGroup) s.Insert(0, tween::DOFade(*CanvasGroup, 1, _fadeDuration));
  TakeOver(s, opponentCards, OpponentPanel.Get(), _opponentPositionManager);
  TakeOver(s, playerCards, PlayerPanel.Get(), _playerPositionManager);

  bool slide = false;
  for (const CardList* list : {&opponentCards, &playerCards}) {
    for (const auto& ref : *list) {
      NumberCardView* card = ref.Get();
      // Which cards are hidden is read while the sequence is built, not when it plays.
      if (!card || !card->GetNode().IsShowingBack()) continue;
      ui::Node& node = card->GetNode();
      s.Insert(a, tween::DORotate(node, {0, 0, 0}, _cardRotationDuration));
      s.Insert(a, tween::DOScale(node, 1.3f, _cardRotationDuration / 2));
      s.Insert(a + _cardRotationDuration / 2, tween::DOScale(node, 1.0f, _cardRotationDuration / 2));
      slide = true;
    }
  }
  // One sound serves all the cards, since they turn at the same time.
  if (slide) s.InsertCallback(a, [] { PlaySE(SEType::CardSlide); });

  const double start = a + _cardRotationDuration;
  const double longer = std::max(GetCountDownDuration(playerScore, goal), GetCountDownDuration(opponentScore, goal));
  // The longer the count, the earlier the start point in the drum roll, down to 0. With goal 21
  // and scores 21 and 15 the lengths are 1.8 and 1.0 s, so the roll starts at 1.34.
  const float drumStart = static_cast<float>(std::max(3.14 - longer, 0.0));
  ui::Ref<ResultPanel> self(this);
  s.InsertCallback(start, [self, drumStart] {
    if (self) self->_lastDrumRollStart = drumStart;
    if (auto* sound = ::Orvane::Scripts::Common::SoundManager::Instance()) sound->PlayDrumRoll(drumStart);
  });
  if (PlayerScoreText) CountUpAnimation(s, start, playerScore, goal, *PlayerScoreText);
  if (OpponentScoreText) CountUpAnimation(s, start, opponentScore, goal, *OpponentScoreText);
  // Appended after everything inserted above, so the pause begins when the longer count has ended.
  s.AppendInterval(_wait);
  return s;
}

// Chains the stages by moving t to the end of each one and returns in the stage where the score
// lies. Score 24 with goal 21 reaches 10 after 0.5 s, 17 after 1.2, 20 after 1.8, 21 after 2.2 and
// 24 after 2.35. ShowResult ignores the returned sequence and relies on the copy sharing its
// timeline with s.
tween::Sequence ResultPanel::CountUpAnimation(tween::Sequence s, double at, int score, int goal, ui::Text& text) {
  ui::Ref<ui::Text> ref(text);
  auto count = [&s, &text](double from, int a, int b, double duration) {
    s.Insert(from, tween::DOTextInt(text, a, b, duration).SetEase(tween::Ease::Linear));
  };
  s.InsertCallback(at, [ref] {
    if (!ref) return;
    ref->SetGradientEnabled(false);
    ref->SetColor(OrvaneColor::CardDarkBlue);
  });
  const int first = FirstBorder(goal);
  const int second = SecondBorder(goal);
  double t = at;
  if (score <= first) {
    // A negative score is shown as 0, with a count of no length.
    count(t, 0, std::max(score, 0), _firstTextDuration * std::max(score, 0));
    return s;
  }
  count(t, 0, first, _firstTextDuration * first);
  t += _firstTextDuration * first;
  if (score <= second) {
    count(t, first, score, _secondTextDuration * (score - first));
    return s;
  }
  count(t, first, second, _secondTextDuration * (second - first));
  t += _secondTextDuration * (second - first);
  if (score <= goal - 1) {
    count(t, second, score, _thirdTextDuration * (score - second));
    return s;
  }
  count(t, second, goal - 1, _thirdTextDuration * (goal - 1 - second));
  t += _thirdTextDuration * (goal - 1 - second);
  s.InsertCallback(t, [ref] {
    if (!ref) return;
    ref->SetGradient(OrvaneColor::RainbowGradient());
    ref->SetGradientEnabled(true);
    ref->SetColor(tween::Color{1, 1, 1, 1});
  });
  count(t, goal - 1, goal, _fourthTextDuration);
  t += _fourthTextDuration;
  if (score == goal) return s;
  s.InsertCallback(t, [ref] {
    if (!ref) return;
    ref->SetGradientEnabled(false);
    ref->SetColor(OrvaneColor::ScoreBustRed);
  });
  count(t, goal, score, _bustTextDuration * (score - goal));
  return s;
}

// Mirrors the stages of CountUpAnimation, so a change to one needs the same change in the other.
// With goal 21, a score of 21 gives 1.8 s, while 22 gives 1.8 + 0.4 + 0.05 = 2.25 s.
double ResultPanel::GetCountDownDuration(int score, int goal) const {
  const int first = FirstBorder(goal);
  const int second = SecondBorder(goal);
  if (score <= first) return _firstTextDuration * std::max(score, 0);
  const double one = _firstTextDuration * first;
  if (score <= second) return one + _secondTextDuration * (score - first);
  const double two = one + _secondTextDuration * (second - first);
  if (score <= goal - 1) return two + _thirdTextDuration * (score - second);
  const double three = two + _thirdTextDuration * (goal - 1 - second);
  if (score == goal) return three;
  return three + _fourthTextDuration + _bustTextDuration * (score - goal);
}

tween::Sequence ResultPanel::Hide(const CardList& playerCards, const CardList& opponentCards) {
  tween::Sequence s;
  ui::Ref<ui::CanvasGroup> group = CanvasGroup;
  // The callback owns this joined copy, so the caller may clear its hand lists before the sequence
  // plays.
  CardList cards = playerCards;
  cards.insert(cards.end(), opponentCards.begin(), opponentCards.end());
  const double fade = _fadeDuration;
  s.InsertCallback(0, [group, cards, fade] {
    // The fade runs outside s, so steps appended after this sequence do not wait for it, and the
    // cards are destroyed as the fade begins.
    if (group) tween::DOFade(*group, 0, fade);
    for (const auto& ref : cards) {
      if (NumberCardView* card = ref.Get()) card->GetNode().Destroy();
    }
  });
  return s;
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
