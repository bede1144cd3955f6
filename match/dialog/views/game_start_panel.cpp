// The game-start dialog.
#include "match/dialog/views/game_start_panel.hpp"

#include "match/dialog/views/dialog_look.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

using Scripts::Common::OrvaneColor;

// Announces a game with its number, the health at stake and the mana badge, then flies the badge
// to a target while it shrinks. Show notes where the badge rests, and its sequence fills the
// texts, fades the panel in and out and runs the flight at fixed times. The badge itself moves,
// not a copy, so the last callback puts it back for the next game. One showing has to end before
// Show is called again, or a point on the flight would be noted as the resting place.
GameStartPanel& GameStartPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  ui::CanvasGroup& group = MakeLayer(node);
  auto& dim = node.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0.55f});
  (void)dim;
  ui::Image& box = MakeBox(node, "Box", {0, 40}, {900, 760}, tween::Color{1, 1, 1, 0.96f}, 48);
  box.SetRaycastTarget(false);
  ui::Node& b = box.GetNode();
  ui::Text& count = MakeText(b, "GameCountText", {0, 250}, {820, 150}, 104, OrvaneColor::SpellBlack, true, 40);
  ui::Text& label = MakeText(b, "HealthBetLabel", {0, 110}, {820, 70}, 44, OrvaneColor::ButtonGray, true, 22);
  label.SetText("Health at stake");
  ui::Text& bet = MakeText(b, "HealthBetText", {0, 10}, {820, 130}, 110, OrvaneColor::OpponentRed, true, 40);
  Views::GainManaPanel& gain = BuildGainManaBadge(b, "GainManaPanel", {0, -220});

  auto& panel = node.AddComponent<GameStartPanel>();
  panel.CanvasGroup = group;
  panel.GameCountText = count;
  panel.HealthBetText = bet;
  panel.GainManaPanel = gain;
  return panel;
}

void GameStartPanel::Awake() {
  if (ui::CanvasGroup* g = CanvasGroup.Get()) g->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence GameStartPanel::Show(const GameStartEntity& entity, ui::Vec3 moveToPosition) {
  tween::Sequence s;
  s.SetLink(*this);
  // Without a badge the flight is left out and the rest of the dialog plays as usual.
  ui::Node* gain = GainManaPanel ? &GainManaPanel->GetNode() : nullptr;
  const ui::Vec3 startPosition = gain ? gain->GetPosition() : ui::Vec3{};
  const ui::Vec3 startScale = gain ? gain->GetLocalScale() : ui::Vec3{1, 1, 1};

  // The entity is captured by value because the callback runs after Show has returned.
  s.InsertCallback(0, [this, entity] {
    GetNode().SetActive(true);
    if (GameCountText) GameCountText->SetText("Game" + std::to_string(entity.GameCount) + " Start");
    if (HealthBetText) HealthBetText->SetText(std::to_string(entity.HealthBet));
    if (GainManaPanel) GainManaPanel->SetMana(entity.BonusManaText.value_or(""), entity.GainMana);
  });
  s.Insert(0, tween::DOFade(*CanvasGroup, 1, _fadeDuration));
  // Appended after the fade-in, so the hold lasts from 0.3 s to 0.8 s.
  s.AppendInterval(_intervalDuration);
  if (gain) {
    const double arc = _fadeDuration + _intervalDuration / 2;  // 0.55 s
    // First leg, 0.55 s to 0.85 s. The x slows down while the y speeds up, which bends the path.
    // It heads for 0.4 beyond the target's x and half the target's y: a target of (2, 4) gives
    // (2.4, 2). The half is taken of the world coordinate, not of the distance from the start.
    s.Insert(arc, tween::DOMoveX(*gain, moveToPosition.x + 0.4f, 0.3).SetEase(tween::Ease::OutCubic));
    s.Insert(arc, tween::DOMoveY(*gain, moveToPosition.y / 2, 0.3).SetEase(tween::Ease::InCubic));
    // Shrinks to 40 percent of the noted scale, from 0.55 s to 1.15 s, and so spans both legs.
    s.Insert(arc, tween::DOScale(*gain, ui::Vec3{startScale.x * 0.4f, startScale.y * 0.4f, startScale.z * 0.4f}, 0.6));
    const double land = _fadeDuration + _intervalDuration;  // 0.8 s
    s.Insert(land, tween::DOMoveX(*gain, moveToPosition.x, 0.3).SetEase(tween::Ease::InCubic));
    s.Insert(land, tween::DOMoveY(*gain, moveToPosition.y, 0.3).SetEase(tween::Ease::OutCubic));
  }
  const double fadeOut = _fadeDuration + _intervalDuration / 2 + 0.6;  // 1.15 s, the end of the scaling
  s.Insert(fadeOut, tween::DOFade(*CanvasGroup, 0, _fadeDuration));
  // Runs at 1.45 s (1.15 + 0.3). The node is turned off first, so the badge's jump back to its
  // place is not seen.
  s.InsertCallback(fadeOut + _fadeDuration, [this, startPosition, startScale] {
    GetNode().SetActive(false);
    if (GainManaPanel) {
      GainManaPanel->GetNode().SetPosition(startPosition);
      GainManaPanel->GetNode().SetLocalScale(startScale);
    }
  });
  return s;
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
