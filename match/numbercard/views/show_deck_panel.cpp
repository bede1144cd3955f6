// The show-deck view.
#include "match/numbercard/views/show_deck_panel.hpp"

#include "match/numbercard/views/card_sound.hpp"
#include "platform/ui/stage.hpp"
#include "shell/localization/localization.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

// Shows the numbers of a deck as a row of cards over a safe band and a bust band. AddCards
// rebuilds the row face down and sizes the bands; it has to run before ShowAnimation, which builds
// its turns from the cards present at that moment. HideAnimation fades the view out and turns the
// cards back, so the same row can be shown again.
void ShowDeckPanel::Awake() {
  _positionManager = PositionManager(LeftLimitPoint.Get(), RightLimitPoint.Get());
  if (View) View->SetActive(false);
  if (CanvasGroup) CanvasGroup->SetAlpha(0);
  if (LabelText) LabelText->SetText(::Orvane::Scripts::Common::Localization::Get("matchShowDeckLabel"));
}

tween::Sequence ShowDeckPanel::ShowAnimation() {
  tween::Sequence s;
  // The view becomes active as soon as the method is called, before the returned sequence plays.
  if (View) View->SetActive(true);
  if (CanvasGroup) s.Append(tween::DOFade(*CanvasGroup, 1, FadeDuration));
  s.Append(FaceUpAnimation());
  return s;
}

tween::Sequence ShowDeckPanel::HideAnimation() {
  tween::Sequence s;
  if (CanvasGroup) s.Append(tween::DOFade(*CanvasGroup, 0, FadeDuration));
  ui::Ref<ui::Node> view = View;
  s.InsertCallback(FadeDuration, [view] {
    if (view) view->SetActive(false);
  });
  // Appended after the fade, so the cards turn back once the view is already inactive.
  s.Append(FaceDownAnimation());
  return s;
}

tween::Sequence ShowDeckPanel::FaceUpAnimation() {
  tween::Sequence s;
  for (std::size_t i = 0; i < _cards.size(); ++i) {
    NumberCardView* card = _cards[i].Get();
    if (!card) continue;
    // Each card starts a thirtieth of a second after the one before, so card 3 turns at 0.1 s; an
    // empty ref still uses up its place in time.
    const double at = static_cast<double>(i) / 30.0;
    s.InsertCallback(at, [] { PlaySE(SEType::CardSlide); });
    s.Insert(at, tween::DORotate(card->GetNode(), {0, 0, 0}, FaceUpDownDuration));
  }
  return s;
}

tween::Sequence ShowDeckPanel::FaceDownAnimation() {
  tween::Sequence s;
  for (const auto& ref : _cards) {
    if (NumberCardView* card = ref.Get()) s.Insert(0, tween::DORotate(card->GetNode(), {0, 180, 0}, FaceUpDownDuration));
  }
  return s;
}

// Replaces the whole row, safe numbers first and bust numbers after them. The band sizes below
// rely on that order and on one card per number. With both lists empty the old cards are removed
// and the bands stay as they were.
void ShowDeckPanel::AddCards(const std::vector<int>& safeNumbers, const std::vector<int>& bustNumbers,
                             int rainbowNumber) {
  for (const auto& ref : _cards) {
    if (NumberCardView* card = ref.Get()) card->GetNode().Destroy();
  }
  _cards.clear();
  if (safeNumbers.empty() && bustNumbers.empty()) return;
  std::vector<int> numbers = safeNumbers;
  numbers.insert(numbers.end(), bustNumbers.begin(), bustNumbers.end());
  AddCards(numbers, rainbowNumber);
  // No cards are made when the cards panel or the template is missing, and the sizes below need a
  // first card.
  if (_cards.empty() || !_cards.front()) return;

  ui::Node* body = _cards.front()->GetNode().Find("CardBodyPanel");
  const float w = body ? body->GetSize().x : _cards.front()->GetNode().GetSize().x;
  auto x = [this](std::size_t i) { return _cards[i] ? _cards[i]->GetNode().GetAnchoredPosition().x : 0.0f; };
  const std::size_t last = _cards.size() - 1;
  if (ui::Node* zone = SafetyZonePanel.Get()) {
    // The distance between the outer cards plus one card width: five cards 120 apart and 100 wide
    // give 480 + 100 = 580.
    zone->SetSizeDelta({w + x(last) - x(0), zone->GetSizeDelta().y});
  }
  const bool hasSafe = !safeNumbers.empty();
  const bool hasBust = !bustNumbers.empty();
  if (SafePanel) SafePanel->SetActive(hasSafe);
  if (BustPanel) BustPanel->SetActive(hasBust);
  // Each band spans its own cards, safe from the left edge and bust from the right. In the same
  // row, three safe cards give 340 and two bust cards 220.
  if (hasSafe && hasBust) {
    const std::size_t lastSafe = safeNumbers.size() - 1;
    const std::size_t firstBust = safeNumbers.size();
    if (ui::Node* safe = SafePanel.Get()) {
      safe->SetAnchors({0, 0}, {0, 1});
      safe->SetPivot({0, 0.5f});
      safe->SetAnchoredPosition({0, 0});
      safe->SetSizeDelta({w + x(lastSafe) - x(0), safe->GetSizeDelta().y});
    }
    if (ui::Node* bust = BustPanel.Get()) {
      bust->SetAnchors({1, 0}, {1, 1});
      bust->SetPivot({1, 0.5f});
      bust->SetAnchoredPosition({0, 0});
      bust->SetSizeDelta({w + x(last) - x(firstBust), bust->GetSizeDelta().y});
    }
  } else if (ui::Node* band = (hasSafe ? SafePanel : BustPanel).Get()) {
    // With only one kind of number, its band stretches over its whole parent; the zero size delta
    // means no inset.
    band->SetAnchors({0, 0}, {1, 1});
    band->SetAnchoredPosition({0, 0});
    band->SetSizeDelta({0, 0});
  }
}

void ShowDeckPanel::AddCards(const std::vector<int>& numbers, int rainbowNumber) {
  _positionManager.SetCount(static_cast<int>(numbers.size()));
  ui::Node* parent = CardsPanel.Get();
  ui::Node* templ = NumberCardTemplate.Get();
  if (!parent || !templ) return;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    ui::Node& node = GetStage().Instantiate(*templ, *parent);
    node.SetName("Card");
    // Cards start face down, which is the state FaceUpAnimation turns them from.
    node.SetLocalEulerAngles({0, 180, 0});
    node.SetPosition(_positionManager.GetPosition(static_cast<int>(i)));
    node.SetActive(true);
    auto* card = node.GetComponent<NumberCardView>();
    if (!card) continue;
    card->SetNumber(numbers[i]);
    // A rainbowNumber that is not in the list leaves every card in the base colour.
    if (numbers[i] == rainbowNumber) {
      card->SetRainbowColor();
    } else {
      card->SetBaseColor();
    }
    _cards.emplace_back(card);
  }
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
