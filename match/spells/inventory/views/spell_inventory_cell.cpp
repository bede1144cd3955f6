// The inventory cell.
#include "match/spells/inventory/views/spell_inventory_cell.hpp"

#include "match/spells/inventory/views/inventory_look.hpp"
#include "shell/sound/sound_manager.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {
namespace {
using Scripts::Common::OrvaneColor;
// Builds and drives one tappable spell cell, which the group panel keeps as a template and copies
// for each spell. The spell itself is held by the icon alone: the group panel sets it there and
// then calls setMana, which reads it back to fill the texts. Whether the cell is inactive shows
// only in the overlay, and the highlight is an endless colour loop built in Awake and then played
// or paused.
constexpr ui::Color kWhite{1, 1, 1, 1};
constexpr float kRadius = 18;
}  // namespace

SpellInventoryCell& SpellInventoryCell::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize({Look::CellWidth, Look::CellHeight});

  // The background takes the taps; the cell's own node has no handler, so a tap on the overlay
  // (drawn last, on top) stops there.
  ui::Node& backgroundNode = node.AddChild("Background");
  backgroundNode.Stretch();
  auto& background = backgroundNode.AddComponent<ui::Image>(kWhite);
  background.SetCornerRadii({kRadius, kRadius, kRadius, kRadius});
  auto& button = backgroundNode.AddComponent<ui::Button>();
  button.SetTargetGraphic(&background);

  auto& icon = Spells::Views::SpellIcon::Create(backgroundNode, "SpellIcon", {80, 80});
  ui::Node& iconNode = icon.GetNode();
  iconNode.SetAnchors({0, 0.5f}, {0, 0.5f});
  // The margin of 8 plus half the picture's width of 80: the picture spans 8 to 88.
  iconNode.SetAnchoredPosition({8 + 40, 0});
  // The icon is only a picture here: taps go through to the cell's background.
  icon.BackGroundImage->SetRaycastTarget(false);
  icon.SelectButton->SetInteractable(false);
  icon.SelectButton->SetEnabled(false);

  ui::Node& nameBox = backgroundNode.AddChild("NameBox");
  nameBox.Stretch(62, 6, 100, 6);
  auto& nameText = Look::AddText(nameBox, "SpellNameText", Look::CellNameFont);
  nameText.SetColor(OrvaneColor::SpellBlack);
  nameText.SetBold(true);
  nameText.SetAutoSize(true, 18);
  ui::Node& manaBox = backgroundNode.AddChild("ManaBox");
  manaBox.SetAnchors({1, 0}, {1, 1});
  manaBox.SetPivot({1, 0.5f});
  manaBox.SetSizeDelta({96, 0});
  manaBox.SetAnchoredPosition({-10, 0});
  auto& manaText = Look::AddText(manaBox, "ManaText", Look::CellManaFont, ui::Text::HAlign::Right);
  manaText.SetColor(OrvaneColor::SpellBlack);
  manaText.SetBold(true);
  manaText.SetWrap(false);
  manaText.SetAutoSize(true, 18);

  ui::Node& inactiveNode = node.AddChild("InactivePanel");
  inactiveNode.Stretch();
  auto& inactive = inactiveNode.AddComponent<ui::Image>(ui::Color::FromRgba(0x1A1F22B8));
  inactive.SetCornerRadii({kRadius, kRadius, kRadius, kRadius});
  // Matches the initial _interactable of true.
  inactiveNode.SetActive(false);

  auto& cell = node.AddComponent<SpellInventoryCell>();
  cell.SpellIcon = icon;
  cell.SpellNameText = nameText;
  cell.ManaText = manaText;
  // Awake reads the button and the background image, so both must be set before it runs; it skips
  // whichever is missing.
  cell.BackgroundButton = button;
  cell.InactivePanel = inactive;
  cell.BackgroundImage = background;
  return cell;
}

void SpellInventoryCell::Awake() {
  if (ui::Image* image = BackgroundImage.Get()) {
    _colorSequence = tween::Sequence();
    // Half a second to purple and half a second back to white, so each round ends in the resting
    // colour; -1 repeats it without end.
    _colorSequence.Append(tween::DOColor(*image, OrvaneColor::ButtonPurple, 0.5))
        .Append(tween::DOColor(*image, kWhite, 0.5))
        .SetLoops(-1);
  }
  if (ui::Button* button = BackgroundButton.Get()) {
    button->OnClick().Add([] {
      if (auto* sound = Scripts::Common::SoundManager::Instance()) sound->PlaySE(Scripts::Common::SEType::ButtonClick);
    });
  }
}

// The loop writes to the cell's image, so it must not outlive the cell.
void SpellInventoryCell::OnDestroy() { _colorSequence.Kill(); }

const std::shared_ptr<const ViewEntity>& SpellInventoryCell::GetViewEntity() const {
  // The method returns a reference, so the case without an icon needs a null pointer that lives on
  // after the call.
  static const std::shared_ptr<const ViewEntity> none;
  Spells::Views::SpellIcon* icon = SpellIcon.Get();
  return icon ? icon->GetViewEntity() : none;
}

void SpellInventoryCell::SetInteractable(bool interactable) {
  // Only the flag and the overlay change; the background button itself is not disabled.
  _interactable = interactable;
  if (ui::Image* overlay = InactivePanel.Get()) overlay->GetNode().SetActive(!interactable);
}

void SpellInventoryCell::setMana() {
  const auto& spell = GetViewEntity();
  // Without a spell the old texts stay, so the icon must be given its spell first.
  if (!spell) return;
  // The box starts at 62, under the picture; 1em at font size 30 moves the name to 92, past the
  // picture's end at 88.
  if (ui::Text* name = SpellNameText.Get()) name->SetText("<margin=1em>" + spell->Name);
  if (ui::Text* mana = ManaText.Get()) mana->SetText("<sprite=0>" + std::to_string(spell->Mana));
}

void SpellInventoryCell::StartColorChangeAnimation() { _colorSequence.Play(); }

void SpellInventoryCell::StopColorChangeAnimation() {
  // Paused first, then reset: a pause can leave the background halfway to purple.
  _colorSequence.Pause();
  if (ui::Image* image = BackgroundImage.Get()) image->SetColor(kWhite);
}

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
