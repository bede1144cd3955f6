// The game result: both hands taken over into the result rows, hidden cards turned up, both
// scores counted up from 0 in stages with a drum roll; the exact goal in rainbow colours and a
// bust in red.
//
// The count's stages use the borders 10 and 17 (0.05 s, 0.1 s and 0.2 s per unit), then 0.4 s
// for the last unit to the goal, then 0.05 s per unit above it. For goals of 18 or less the
// borders are lowered to goal - 1, so each stage still has a length of zero or more and a score
// at or above the goal always passes through the rainbow step.
#pragma once

#include <optional>

#include "match/numbercard/views/numbers_position.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

class ResultPanel : public ui::Component {
 public:
  ui::Ref<ui::Text> PlayerScoreText;
  ui::Ref<ui::Text> OpponentScoreText;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Node> OpponentPanel;
  ui::Ref<ui::Node> OpponentLeftLimit;
  ui::Ref<ui::Node> OpponentRightLimit;
  ui::Ref<ui::Node> PlayerPanel;
  ui::Ref<ui::Node> PlayerLeftLimit;
  ui::Ref<ui::Node> PlayerRightLimit;

  double _cardMoveDuration = 0.3;
  double _cardRotationDuration = 1;
  double _fadeDuration = 0.5;
  double _wait = 1;
  int _firstScoreBorder = 10;
  double _firstTextDuration = 0.05;
  int _secondScoreBorder = 17;
  double _secondTextDuration = 0.1;
  double _thirdTextDuration = 0.2;
  double _fourthTextDuration = 0.4;
  double _bustTextDuration = 0.05;

  // Continues s with the result (see the file comment); the slots are calculated and both
  // score texts cleared now.
  tween::Sequence ShowResult(tween::Sequence s, const CardList& playerCards, int playerScore,
                             const CardList& opponentCards, int opponentScore, int goal);
  // A callback at 0 fading the panel out in 0.5 s and destroying every card of both lists.
  tween::Sequence Hide(const CardList& playerCards, const CardList& opponentCards);
  // Inserts into s, from time at, the staged count of text from 0 to score (linear).
  tween::Sequence CountUpAnimation(tween::Sequence s, double at, int score, int goal, ui::Text& text);
  // The count's length by the same stages (the last 0.4 s step to an exact goal not counted).
  double GetCountDownDuration(int score, int goal) const;

  // The start point handed to the drum roll by the last result played (tests), none before.
  std::optional<float> LastDrumRollStart() const { return _lastDrumRollStart; }

 protected:
  void Awake() override;

 private:
  // The two borders for this goal (10 and 17, lowered to goal - 1 for small goals).
  int FirstBorder(int goal) const;
  int SecondBorder(int goal) const;
  void TakeOver(tween::Sequence& s, const CardList& cards, ui::Node* panel, PositionManager& slots);

  PositionManager _opponentPositionManager;
  PositionManager _playerPositionManager;
  std::optional<float> _lastDrumRollStart;
};

}  // namespace Orvane::Scripts::Match::NumberCard::Views
