// The spell cast panel.
#include "match/spells/inventory/views/spell_cast_panel.hpp"

#include "match/spells/inventory/views/inventory_look.hpp"
#include "match/spells/inventory/views/panel_frame.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {
namespace {
using Scripts::Common::OrvaneColor;

// A box of the given size whose top centre lies `top` below the top centre of parent.
ui::Node& TopBox(ui::Node& parent, const char* name, float top, ui::Vec2 size) {
  ui::Node& box = parent.AddChild(name);
  box.SetAnchors({0.5f, 1}, {0.5f, 1});
  box.SetPivot({0.5f, 1});
  // Anchor and pivot are both the top centre and y grows upwards, so a top of 280 becomes an
  // offset of -280.
  box.Place({0, -top}, size);
  return box;
}
}  // namespace

// The boxes stack down from the card's top without overlap: icon 40 to 260, name 280 to 350,
// effect 365 to 555, mana row 570 to 640, reason 650 to 710. Moving or growing one means checking
// its neighbours.
SpellCastPanel& SpellCastPanel::Create(ui::Node& parent, const std::string& name) {
  Look::PanelFrame frame =
      Look::MakePanelFrame(parent, name, "Cast", Scripts::Common::ButtonPanel::ColorTypes::White);
  ui::Node& node = *frame.Node;

  ui::Node& iconBox = TopBox(node, "SpellObject", 40, {220, 220});
  auto& icon = Spells::Views::SpellIcon::Create(iconBox, "SpellIcon", {220, 220});
  // The icon is only a picture here, so neither its button nor its background should react to
  // taps.
  icon.SelectButton->SetEnabled(false);
  icon.BackGroundImage->SetRaycastTarget(false);

  auto& spellName = Look::AddText(TopBox(node, "NameBox", 280, {820, 70}), "SpellNameText", 48,
                                  ui::Text::HAlign::Center);
  spellName.SetBold(true);
  spellName.SetWrap(false);
  spellName.SetAutoSize(true, 28);
  auto& effect = Look::AddText(TopBox(node, "EffectBox", 365, {800, 190}), "SpellEffectText", Look::BodyFont,
                               ui::Text::HAlign::Center, ui::Text::VAlign::Top);
  effect.SetColor(ui::Color::FromRgba(0xE6E6E6FF));
  effect.SetAutoSize(true, 24);

  // The cost and the player's mana: "<gem> 20 /35".
  ui::Node& manaRow = TopBox(node, "ManaRow", 570, {600, 70});
  ui::Node& gem = manaRow.AddChild("ManaIcon");
  gem.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  gem.Place({-110, 0}, {60, 60});
  gem.AddComponent<ui::Image>().SetSpritePath(Look::ManaSprite);
  ui::Node& costBox = manaRow.AddChild("CostBox");
  costBox.SetAnchors({0.5f, 0}, {0.5f, 1});
  costBox.SetPivot({0, 0.5f});
  costBox.SetSizeDelta({120, 0});
  // The cost box ends 50 right of the middle (-70 + 120), where the current mana box begins, so
  // the two texts read as one.
  costBox.SetAnchoredPosition({-70, 0});
  auto& cost = Look::AddText(costBox, "SpellManaText", 52);
  cost.SetBold(true);
  cost.SetWrap(false);
  cost.SetAutoSize(true, 28);
  ui::Node& currentBox = manaRow.AddChild("CurrentBox");
  currentBox.SetAnchors({0.5f, 0}, {0.5f, 1});
  currentBox.SetPivot({0, 0.5f});
  currentBox.SetSizeDelta({160, 0});
  currentBox.SetAnchoredPosition({50, 0});
  auto& current = Look::AddText(currentBox, "CurrentManaText", 40);
  current.SetColor(ui::Color::FromRgba(0xB8C4C9FF));
  current.SetWrap(false);
  current.SetAutoSize(true, 24);

  auto& required = Look::AddText(TopBox(node, "RequiredBox", 650, {820, 60}), "RequiredText", 36,
                                 ui::Text::HAlign::Center);
  required.SetColor(OrvaneColor::ScoreBustRed);
  required.SetBold(true);
  required.SetWrap(false);
  required.SetAutoSize(true, 22);
  // Hidden until Show finds a reason why the spell cannot be cast.
  required.GetNode().SetActive(false);

  auto& panel = node.AddComponent<SpellCastPanel>();
  panel.SpellObject = icon;
  panel.SpellNameText = spellName;
  panel.SpellEffectText = effect;
  panel.SpellManaText = cost;
  panel.CurrentManaText = current;
  panel.RequiredText = required;
  panel.CanvasGroup = *frame.Group;
  panel.CastButton = *frame.Confirm;
  panel.CancelButton = *frame.Cancel;
  return panel;
}

tween::Sequence SpellCastPanel::Show(std::shared_ptr<const Spells::ViewEntity> viewEntity, int32_t currentLevel,
                                     int32_t currentMana) {
  // Copied before the parameter is moved into the callback below. The callback keeps its own
  // pointer, so a Hide that clears ViewEntity does not take the spell away from it.
  ViewEntity = viewEntity;
  tween::Sequence s;
  s.AppendCallback([this, spell = std::move(viewEntity), currentLevel, currentMana] {
    // Without a spell the texts, the active state and _shown stay as they were.
    if (!spell) return;
    if (auto* icon = SpellObject.Get()) icon->SetViewEntity(spell);
    if (auto* text = SpellNameText.Get()) text->SetText(spell->Name);
    if (auto* text = SpellEffectText.Get()) text->SetText(spell->Effect);
    if (auto* text = SpellManaText.Get()) text->SetText(std::to_string(spell->Mana));
    if (auto* text = CurrentManaText.Get()) text->SetText("/" + std::to_string(currentMana));
    Scripts::Common::ButtonPanel* cast = CastButton.Get();
    ui::Text* required = RequiredText.Get();
    // Level is tested before mana, so a spell that lacks both reports the level: at level 1 with 0
    // mana, a level 3 spell shows "Required Level 3".
    if (currentLevel < spell->Level) {
      if (cast) {
        cast->SetInteractable(false);
        cast->SetInactiveColor();
      }
      if (required) {
        required->SetText("Required Level " + std::to_string(spell->Level));
        required->GetNode().SetActive(true);
      }
    } else if (currentMana >= spell->Mana) {
      // Having exactly the cost is enough. The button is switched on and recoloured explicitly
      // because the same panel may have been left disabled by an earlier spell.
      if (cast) {
        cast->SetInteractable(true);
        cast->SetActiveColor(Scripts::Common::ButtonPanel::ColorTypes::White);
      }
      if (required) required->GetNode().SetActive(false);
    } else {
      if (cast) {
        cast->SetInteractable(false);
        cast->SetInactiveColor();
      }
      if (required) {
        // Names the full cost, not the shortfall: a cost of 20 with 15 mana shows "Need 20 Mana".
        required->SetText("Need " + std::to_string(spell->Mana) + " Mana");
        required->GetNode().SetActive(true);
      }
    }
    // Set before activation so that Start leaves the opened panel alone.
    _shown = true;
    GetNode().SetActive(true);
  });
  // Appended after the callback, so the texts are in place before the panel becomes visible.
  if (ui::CanvasGroup* group = CanvasGroup.Get()) s.Append(tween::DOFade(*group, 1, _fadeDuration));
  s.SetLink(*this);
  return s;
}

void SpellCastPanel::Start() {
  // The panel may be opened before its first start; hiding it then would undo Show.
  if (_shown) return;
  if (ui::CanvasGroup* group = CanvasGroup.Get()) group->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence SpellCastPanel::Hide() {
  // Happens at the call, not in the sequence: readers of ViewEntity get null while the panel is
  // still fading. The texts keep the old spell until the next Show, so nothing goes blank during
  // the fade.
  ViewEntity.reset();
  tween::Sequence s;
  if (ui::CanvasGroup* group = CanvasGroup.Get()) s.Append(tween::DOFade(*group, 0, _fadeDuration));
  // Clearing _shown and deactivating wait for the end of the fade.
  s.AppendCallback([this] {
    _shown = false;
    GetNode().SetActive(false);
  });
  s.SetLink(*this);
  return s;
}

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
