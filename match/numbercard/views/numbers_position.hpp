// One hand row: cards evenly spaced strictly between two limits, the point where a drawn card
// pauses, and the steps that close the row up when a card leaves it (return and burn).
#pragma once

#include <vector>

#include "match/numbercard/views/number_card_view.hpp"
#include "match/numbercard/views/position_manager.hpp"
#include "platform/ui/particles.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

using CardList = std::vector<ui::Ref<NumberCardView>>;

class NumbersPosition : public ui::Component {
 public:
  static constexpr double BurnDuration = 0.5;

  ui::Ref<ui::Node> LeftLimit;
  ui::Ref<ui::Node> RightLimit;
  ui::Ref<ui::Node> DrawPoint;
  double CardTransitionTime = 0.5;

  // The row's slots (made when the row awakes).
  PositionManager& Slots() { return _positionManager; }
  // Calculates the slots for count cards.
  void SetCount(int count) { _positionManager.SetCount(count); }
  ui::Vec3 GetPosition(int index) const { return _positionManager.GetPosition(index); }

  // Return of card (already out of cards) to the deck: the slots are calculated now for the
  // remaining cards; appends to s the back number hidden and the return sound, then in CTT the
  // card turning face down and flying to deckPosition while the remaining cards close up.
  tween::Sequence ReturnAnimation(tween::Sequence s, NumberCardView& card, const CardList& cards,
                                  ui::Vec3 deckPosition);
  // Burn of card (already out of cards): the slots are calculated now for the remaining cards;
  // appends the flight to moveTo, the flames and the fade, then the remaining cards closing up.
  tween::Sequence BurnAnimation(tween::Sequence s, NumberCardView& card, const CardList& cards, ui::Vec3 moveTo,
                                ui::ParticleSystem* particle);

 protected:
  void Awake() override { _positionManager = PositionManager(LeftLimit.Get(), RightLimit.Get()); }

 private:
  PositionManager _positionManager;
};

}  // namespace Orvane::Scripts::Match::NumberCard::Views
