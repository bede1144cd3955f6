// The deck: row, scatter, gather and the spells' deck steps.
#include "match/numbercard/views/deck_view.hpp"

#include "match/numbercard/views/card_sound.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {
namespace {

float Uniform(std::mt19937& random, float a, float b) {
  // std::uniform_real_distribution requires a <= b, so bounds that arrive in the wrong order are
  // swapped first.
  if (b < a) std::swap(a, b);
  return std::uniform_real_distribution<float>(a, b)(random);
}

void StopParticle(const ui::Ref<ui::ParticleSystem>& p) {
  if (p) p->Stop(true);
}

}  // namespace

// Reads the two limits once, so they have to be assigned before Awake runs.
void DeckView::Awake() { _positionManager = PositionManager(DeckLeftLimit.Get(), DeckRightLimit.Get()); }

void DeckView::Start() {
  StopParticle(PortalParticle);
  StopParticle(DrawLowParticle);
  StopParticle(DrawHighParticle);
}

tween::Sequence DeckView::GatherCards(tween::Sequence s, const CardList& cardsInDeck) {
  if (cardsInDeck.empty()) return s;
  s.AppendCallback([] { PlaySE(SEType::CardSlide); });
  const ui::Vec3 point = DeckPoint();
  for (const auto& ref : cardsInDeck) {
    NumberCardView* card = ref.Get();
    if (!card) continue;
    s.Join(tween::DOMove(card->GetNode(), point, GatherDuration));
    s.Join(tween::DORotate(card->GetNode(), {0, 180, 0}, GatherDuration));
  }
  // The ease is set on the sequence as a whole here, not on each tween as in ScatterCards.
  s.SetEase(tween::Ease::InSine);
  return s;
}

tween::Sequence DeckView::ScatterCards(tween::Sequence s, const CardList& cardsInDeck) {
  if (cardsInDeck.empty()) return s;
  s.AppendCallback([] { PlaySE(SEType::CardSlide); });
  for (const auto& ref : cardsInDeck) {
    NumberCardView* card = ref.Get();
    if (!card) continue;
    // Drawn while the sequence is built, not when it plays; each card gets its own point and tilt.
    const ui::Vec3 position = GetRandomPosition();
    const ui::Vec3 rotation = GetRandomRotation();
    s.Join(tween::DOMove(card->GetNode(), position, ScatterDuration).SetEase(tween::Ease::OutExpo));
    s.Join(tween::DORotate(card->GetNode(), rotation, ScatterDuration).SetEase(tween::Ease::OutExpo));
  }
  return s;
}

tween::Sequence DeckView::SetDeckOrder(tween::Sequence s, const CardList& cardsInDeck) {
  const int count = static_cast<int>(cardsInDeck.size());
  _positionManager.SetCount(count);
  // The callback runs after this method has returned, so it needs its own copy of the list.
  CardList order = cardsInDeck;
  s.InsertCallback(0, [order, count] {
    for (int i = 0; i < count; ++i) {
      // With three cards the sibling indices are 3, 2 and 1, so the first card gets the highest. A
      // card that no longer exists is skipped but still takes up a place in the row.
      if (NumberCardView* card = order[static_cast<std::size_t>(i)].Get()) card->GetNode().SetSiblingIndex(count - i);
    }
  });
  for (int i = 0; i < count; ++i) {
    if (NumberCardView* card = cardsInDeck[static_cast<std::size_t>(i)].Get()) {
      // Inserted at time 0, as the callback is, so the reordering and the moves start together
      // whatever steps the sequence already holds.
      s.Insert(0, tween::DOMove(card->GetNode(), _positionManager.GetPosition(i), 0.1));
    }
  }
  return s;
}

ui::Vec3 DeckView::GetRandomPosition() {
  const ui::Vec3 ul = UpperLeftLimit ? UpperLeftLimit->GetPosition() : DeckPoint();
  const ui::Vec3 lr = LowerRightLimit ? LowerRightLimit->GetPosition() : DeckPoint();
  // Each range runs from one point's coordinate to the difference of both, so moving one point can
  // shift both ends: with UpperLeftLimit at x = 340 instead of 330, x runs from 340 to 900 instead
  // of 330 to 910.
  const float x = Uniform(_random, ul.x, lr.x - ul.x);
  const float y = Uniform(_random, lr.y, ul.y - lr.y);
  return {x, y, DeckPoint().z};
}

ui::Vec3 DeckView::GetRandomRotation() { return {0, 180, Uniform(_random, 0, 180)}; }

tween::Sequence DeckView::Replicate(tween::Sequence s, NumberCardView& card, ui::Vec3 moveFrom) {
  const ui::Vec3 deck = DeckPoint();
  // M: half the horizontal distance from the deck to the gateway, at the gateway's height.
  const ui::Vec3 m{(moveFrom.x - deck.x) * 0.5f, moveFrom.y, deck.z};
  ui::Ref<ui::ParticleSystem> portal = PortalParticle;
  // The callbacks play later, so they capture references that can be tested at that time, in case
  // the card or the portal is gone by then.
  ui::Ref<NumberCardView> ref(card);
  s.AppendCallback([portal, moveFrom] {
    PlaySE(SEType::AppearPortal);
    if (!portal) return;
    portal->GetNode().SetPosition(moveFrom);
    portal->GetNode().SetActive(true);
    portal->Play();
  });
  s.AppendInterval(0.5);
  s.AppendCallback([ref, moveFrom] {
    if (!ref) return;
    // The card jumps to the gateway, invisible, only after the portal has been open for half a
    // second; done while building, it would move before its turn.
    ref->GetNode().SetPosition(moveFrom);
    if (ui::CanvasGroup* g = ref->CanvasGroup.Get()) g->SetAlpha(0);
    PlaySE(SEType::SpellReplicate);
  });
  if (ui::CanvasGroup* group = card.CanvasGroup.Get()) s.Join(tween::DOFade(*group, 1, 0.5));
  s.Join(tween::DOMove(card.GetNode(), m, 0.5));
  s.Join(tween::DORotate(card.GetNode(), {0, 360, 0}, 0.5));
  s.AppendCallback([portal] {
    if (portal) portal->Stop();
  });
  // Holds the card in view for a second, which makes the steps added here last 0.5 + 0.5 + 1.0 = 2
  // seconds.
  s.AppendInterval(1.0);
  return s;
}

tween::Sequence DeckView::MoveToDeck(tween::Sequence s, NumberCardView& card) {
  s.Append(tween::DOMove(card.GetNode(), DeckPoint(), 1.0));
  // 900 degrees is two and a half turns and ends at 180, the same side as the gathered cards;
  // FastBeyond360 keeps the full turns.
  s.Join(tween::DORotate(card.GetNode(), {0, 900, 0}, 1.0, tween::RotateMode::FastBeyond360));
  return s;
}

tween::Sequence DeckView::Eliminate(NumberCardView& card, ui::Vec3 moveTo) {
  tween::Sequence s;
  const ui::Vec3 from = card.GetNode().GetPosition();
  const ui::Vec3 m{(moveTo.x - from.x) * 0.5f, moveTo.y, from.z};
  ui::Ref<ui::ParticleSystem> portal = PortalParticle;
  s.AppendCallback([portal, moveTo] {
    PlaySE(SEType::AppearPortal);
    PlaySE(SEType::CardSlide);
    if (!portal) return;
    portal->GetNode().SetPosition(moveTo);
    portal->GetNode().SetActive(true);
    portal->Play();
  });
  s.Join(tween::DOMove(card.GetNode(), m, 0.5));
  s.Join(tween::DORotate(card.GetNode(), {0, 360, 0}, 0.5, tween::RotateMode::FastBeyond360));
  s.AppendInterval(1.0);
  s.AppendCallback([] { PlaySE(SEType::SpellEliminate); });
  s.Join(tween::DOMove(card.GetNode(), moveTo, 0.5));
  s.Join(tween::DORotate(card.GetNode(), {0, 360, 0}, 0.5, tween::RotateMode::FastBeyond360));
  // The card ends transparent at moveTo; it is neither destroyed nor taken out of a list here.
  if (ui::CanvasGroup* group = card.CanvasGroup.Get()) s.Join(tween::DOFade(*group, 0, 0.5));
  s.AppendCallback([portal] {
    if (portal) portal->Stop();
  });
  return s;
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
