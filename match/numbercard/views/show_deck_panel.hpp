// The show-deck view: every card the player cannot see, face up in one row, under a safe band
// (cards that keep the player at or under the goal) and a bust band, with the card that would
// reach the goal exactly in rainbow colours. Its own card objects, apart from the match's.
#pragma once

#include <vector>

#include "match/numbercard/views/number_card_view.hpp"
#include "match/numbercard/views/position_manager.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

class ShowDeckPanel : public ui::Component {
 public:
  static constexpr double FadeDuration = 0.2;
  static constexpr double FaceUpDownDuration = 0.1;

  // The view shown and hidden (everything of the panel is under it).
  ui::Ref<ui::Node> View;
  ui::Ref<ui::Text> LabelText;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Node> CardsPanel;
  ui::Ref<ui::Node> LeftLimitPoint;
  ui::Ref<ui::Node> RightLimitPoint;
  ui::Ref<ui::Button> BackgroundButton;
  ui::Ref<ui::Node> NumberCardTemplate;
  ui::Ref<ui::Node> SafetyZonePanel;
  ui::Ref<ui::Node> SafePanel;
  ui::Ref<ui::Node> BustPanel;

  // Shows the view at once; fades it in (0.2 s); then flips the cards face up one by one.
  tween::Sequence ShowAnimation();
  // Fades the view out (0.2 s), hides it, then turns every card face down together.
  tween::Sequence HideAnimation();
  // Rebuilds the view's cards (face down) for safe then bust numbers and fits the bands; with
  // both lists empty the old cards go and the bands stay as they were. Acts at once.
  void AddCards(const std::vector<int>& safeNumbers, const std::vector<int>& bustNumbers, int rainbowNumber);
  void AddCards(const std::vector<int>& numbers, int rainbowNumber);
  tween::Sequence FaceUpAnimation();
  tween::Sequence FaceDownAnimation();

  const std::vector<ui::Ref<NumberCardView>>& Cards() const { return _cards; }
  bool IsOpen() const { return View && View->IsActiveSelf(); }

 protected:
  void Awake() override;

 private:
  std::vector<ui::Ref<NumberCardView>> _cards;
  PositionManager _positionManager;
};

}  // namespace Orvane::Scripts::Match::NumberCard::Views
