// The shared deck: a face-down row of cards, the loose heap it scatters into while a card comes
// or goes, the gather back onto the deck point, and the deck steps of the replicate and
// eliminate spells. The deck view's own position is the deck point; every card object of the
// match is a child of the deck view until the result display takes the hand cards over.
#pragma once

#include <random>

#include "match/numbercard/views/numbers_position.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

class DeckView : public ui::Component {
 public:
  static constexpr double ScatterDuration = 0.3;
  static constexpr double GatherDuration = 0.2;

  ui::Ref<ui::Node> NumberCardTemplate;
  ui::Ref<ui::Node> DeckLeftLimit;
  ui::Ref<ui::Node> DeckRightLimit;
  ui::Ref<ui::Node> UpperLeftLimit;
  ui::Ref<ui::Node> LowerRightLimit;
  ui::Ref<ui::Button> ShowDeckButton;
  ui::Ref<ui::ParticleSystem> PortalParticle;
  ui::Ref<ui::ParticleSystem> DrawLowParticle;
  ui::Ref<ui::ParticleSystem> DrawHighParticle;

  // The deck point (where gathered cards stack).
  ui::Vec3 DeckPoint() const { return GetNode().GetPosition(); }
  PositionManager& Slots() { return _positionManager; }

  // With cards: appends the slide sound, then every card to the deck point and face down in
  // 0.2 s, and puts the whole of s on the in-sine eased timeline. Empty: s unchanged.
  tween::Sequence GatherCards(tween::Sequence s, const CardList& cardsInDeck);
  // With cards: appends the slide sound, then every card to its own random place and tilt in
  // 0.3 s (out-expo), drawn now. Empty: s unchanged.
  tween::Sequence ScatterCards(tween::Sequence s, const CardList& cardsInDeck);
  // The row in list order: slots now; at 0 the drawing order (first card on top); every card to
  // its slot in 0.1 s.
  tween::Sequence SetDeckOrder(tween::Sequence s, const CardList& cardsInDeck);
  // x between UpperLeftLimit.x and LowerRightLimit.x - UpperLeftLimit.x; y between
  // LowerRightLimit.y and UpperLeftLimit.y - LowerRightLimit.y; the deck's own z.
  ui::Vec3 GetRandomPosition();
  // (0, 180, r), r between 0 and 180: face down, tilted in the screen plane.
  ui::Vec3 GetRandomRotation();
  // Seeds the random heap (tests and screenshots repeat exactly).
  void SeedRandom(unsigned seed) { _random.seed(seed); }

  // Replicate's arrival: portal at moveFrom, the card fading in and showing its face at the
  // point M, a pause. Appends to s.
  tween::Sequence Replicate(tween::Sequence s, NumberCardView& card, ui::Vec3 moveFrom);
  // The card spinning two and a half turns into the deck point in 1 s. Appends to s.
  tween::Sequence MoveToDeck(tween::Sequence s, NumberCardView& card);
  // A deck card leaving the game through the portal at moveTo; 2.0 s, a new sequence.
  tween::Sequence Eliminate(NumberCardView& card, ui::Vec3 moveTo);

 protected:
  void Awake() override;
  void Start() override;

 private:
  PositionManager _positionManager;
  std::mt19937 _random{20260101u};
};

}  // namespace Orvane::Scripts::Match::NumberCard::Views
