// The area panel: the goal, both scores (counted up and down as cards move), the colour of the
// player's score against the goal, and the goal-change effect. It holds the deck, the two hand
// rows and the gateway point where cards leave or enter the game.
#pragma once

#include "match/numbercard/views/deck_view.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

class NumbersAreaPanel : public ui::Component {
 public:
  ui::Ref<Views::DeckView> DeckView;
  ui::Ref<NumbersPosition> MyNumbersView;
  ui::Ref<NumbersPosition> OpponentNumbersView;
  ui::Ref<ui::Node> GatewayPoint;
  ui::Ref<ui::Text> GoalText;
  ui::Ref<ui::Text> PlayerScoreText;
  ui::Ref<ui::Text> OpponentScoreText;
  ui::Ref<ui::ParticleSystem> MagicCircleParticle;

  // A callback at 0 writing the goal.
  tween::Sequence ShowGoal(int goal);
  // 2.3 s: magic circle and sound at 0, the goal text swelling to double size in 1 s, counting
  // (out-expo) from the number it shows now to goal in 2 s, and shrinking back from 2.0 to 2.3.
  tween::Sequence ChangeTheGoalEffect(int goal);
  // Appends a 1 s out-expo count of the score text from the number it shows now to score.
  tween::Sequence ShowPlayerScore(tween::Sequence s, int score);
  tween::Sequence ShowOpponentScore(tween::Sequence s, int score);
  // A callback at 0 writing "0" into both scores.
  tween::Sequence Reset();

  // The decimal number a text shows (0 for anything else).
  static int ReadNumber(const ui::Text* text);

 protected:
  void Awake() override;
  void Start() override;
  // Colours the player's score against the goal every frame.
  void LateUpdate(double dt) override;

 private:
  tween::Sequence CountScore(tween::Sequence s, ui::Text* text, int score);
  ui::Gradient _goalGradient{};
};

}  // namespace Orvane::Scripts::Match::NumberCard::Views
