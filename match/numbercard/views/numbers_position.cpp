// Hand rows and their closing-up steps.
#include "match/numbercard/views/numbers_position.hpp"

#include "match/numbercard/views/card_sound.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

// Builds the steps that take one card out of a hand row, back to the deck or burnt, and close the
// gap it leaves. Both methods recalculate the row's slots for the remaining cards first, so target
// positions are fixed when the sequence is built, while sounds, flames and moves happen only when
// it plays. They extend the sequence they are given and return it.
tween::Sequence NumbersPosition::ReturnAnimation(tween::Sequence s, NumberCardView& card, const CardList& cards,
                                                 ui::Vec3 deckPosition) {
  SetCount(static_cast<int>(cards.size()));
  const double ctt = CardTransitionTime;
  ui::Ref<NumberCardView> ref(card);
  s.AppendCallback([ref] {
    if (!ref) return;
    ref->ShowBackNumber(false);
    PlaySE(SEType::SpellReturn);
  });
  s.Join(tween::DORotate(card.GetNode(), {0, 180, 0}, ctt));
  s.Join(tween::DOMove(card.GetNode(), deckPosition, ctt));
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (NumberCardView* c = cards[i].Get()) s.Join(tween::DOMove(c->GetNode(), GetPosition(static_cast<int>(i)), ctt));
  }
  return s;
}

tween::Sequence NumbersPosition::BurnAnimation(tween::Sequence s, NumberCardView& card, const CardList& cards,
                                               ui::Vec3 moveTo, ui::ParticleSystem* particle) {
  SetCount(static_cast<int>(cards.size()));
  const double ctt = CardTransitionTime;
  s.AppendCallback([] { PlaySE(SEType::CardSlide); });
  s.Join(tween::DOMove(card.GetNode(), moveTo, ctt));
  ui::Ref<ui::ParticleSystem> flames(particle);
  s.AppendCallback([flames, moveTo] {
    PlaySE(SEType::SpellBurn);
    if (!flames) return;
    flames->GetNode().SetPosition(moveTo);
    flames->GetNode().SetActive(true);
    flames->Play();
  });
  // The fade joins the landing callback, so flames and fade start together; without a canvas group
  // the interval keeps the flames burning just as long.
  if (ui::CanvasGroup* group = card.CanvasGroup.Get()) {
    s.Join(tween::DOFade(*group, 0, BurnDuration));
  } else {
    s.AppendInterval(BurnDuration);
  }
  s.AppendCallback([flames] {
    if (flames) flames->Stop();
  });
  // The first live card opens a new step after the fade and the others join it, so the row closes
  // up as one. A flag is used, not index 0, because that entry may be an empty ref.
  bool first = true;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    NumberCardView* c = cards[i].Get();
    if (!c) continue;
    auto move = tween::DOMove(c->GetNode(), GetPosition(static_cast<int>(i)), ctt);
    if (first) {
      s.Append(move);
      first = false;
    } else {
      s.Join(move);
    }
  }
  return s;
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
