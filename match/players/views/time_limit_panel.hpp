// The turn's time limit: the seconds left, a bar emptying one second per step in the colour of
// the side whose turn it is, and, on the player's own turn, a flourish for each of the last ten
// seconds (a large number and a flash growing and fading, with a clock tick).
#pragma once

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class TimeLimitPanel : public ui::Component {
 public:
  ui::Ref<ui::Text> TimeLimitText;
  ui::Ref<ui::Text> ExpansionTimeLimitText;
  ui::Ref<ui::Image> ShineImage;
  ui::Ref<ui::Image> TimeImage;  // horizontal fill: the remaining share of the time

  // Stores both values now; the returned sequence colours and fills the bar and shows the limit.
  tween::Sequence SetTimeLimit(int timeLimit, bool isPlayerTurn);
  // One tick of the running timer (a new sequence lasting 1 second).
  tween::Sequence SetCurrentTime(int currentTime);

  int MaxTime() const { return _maxTime; }
  bool IsPlayerTurn() const { return _isPlayerTurn; }

 protected:
  void Start() override;

 private:
  int _maxTime = 0;
  bool _isPlayerTurn = false;
};

}  // namespace Orvane::Scripts::Match::Players::Views
