// The inventory group panel.
#include "match/spells/inventory/views/spell_inventory_group_panel.hpp"

#include "match/spells/inventory/views/inventory_look.hpp"
#include "platform/ui/stage.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {
namespace {
using Scripts::Common::OrvaneColor;
// Builds one level's group of the inventory, a header with a level-up button above a grid of
// cells, and switches it between locked and unlocked. AddCells comes first, because it stores the
// level that SetCurrentLevel compares with the player's. SetCurrentLevel then applies one of three
// states at once: reached, next to unlock, or further away. UnlockNextLevel animates only the
// header's fill, so the dimming, lock and button still need a SetCurrentLevel. The button's pulse
// runs on its own sequence, built in Awake.
constexpr ui::Color kWhite{1, 1, 1, 1};
// Alpha 0x66 is 102 of 255, or 40%: the title of a level that cannot be unlocked yet.
constexpr ui::Color kFaintWhite = ui::Color::FromRgba(0xFFFFFF66);
constexpr ui::Color kDimmed = ui::Color::FromRgba(0x00000080);
constexpr ui::Color kClear = ui::Color::FromRgba(0xFFFFFF00);
constexpr float kRadius = 22;
}  // namespace

SpellInventoryGroupPanel& SpellInventoryGroupPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  // The width is 1020 - 40 = 980; two cells and their spacing need 470 + 16 + 470 = 956, so a row
  // fits.
  node.SetSize({Look::WindowWidth - 40, Look::HeaderHeight});
  auto& layout = node.AddComponent<ui::LayoutElement>();
  // Header only for now; AddCells raises it once the number of rows is known.
  layout.SetMinHeight(Look::HeaderHeight);

  // Header: the grey base, the level's colour filled over it from the left, the title and the
  // level-up button on the right.
  ui::Node& header = node.AddChild("Header");
  header.SetAnchors({0, 1}, {1, 1});
  header.SetPivot({0.5f, 1});
  header.SetSizeDelta({0, Look::HeaderHeight - 10});
  header.SetAnchoredPosition({0, -4});
  auto& headerBase = header.AddComponent<ui::Image>(OrvaneColor::LevelInactive);
  headerBase.SetCornerRadii({kRadius, kRadius, kRadius, kRadius});
  ui::Node& activated = header.AddChild("ActivatedHeaderPanel");
  activated.Stretch();
  auto& activatedImage = activated.AddComponent<ui::Image>(OrvaneColor::Level1);
  activatedImage.SetCornerRadii({kRadius, kRadius, kRadius, kRadius});
  activatedImage.SetFilled(true);
  // The coloured image lies over the grey base, so a fill of 0 shows a locked header and 1 an
  // unlocked one.
  activatedImage.SetFillAmount(0);
  activatedImage.SetRaycastTarget(false);
  ui::Node& lockNode = header.AddChild("Lock");
  lockNode.SetAnchors({0, 0.5f}, {0, 0.5f});
  lockNode.Place({46, 0}, {48, 48});
  auto& lock = lockNode.AddComponent<ui::Image>();
  lock.SetSpritePath(Look::LockSprite);
  lock.SetRaycastTarget(false);
  ui::Node& titleBox = header.AddChild("TitleBox");
  // Clear of the lock on the left and of the button on the right, which takes 250 + 8 = 258 of the
  // 300.
  titleBox.Stretch(84, 0, 300, 0);
  auto& title = Look::AddText(titleBox, "LevelText", Look::TitleFont);
  title.SetBold(true);
  title.SetWrap(false);
  title.SetAutoSize(true, 24);

  ui::Node& buttonNode = header.AddChild("ShowLevelUpPanelButton");
  buttonNode.SetAnchors({1, 0.5f}, {1, 0.5f});
  buttonNode.SetPivot({1, 0.5f});
  buttonNode.Place({-8, 0}, {250, 78});
  auto& buttonBackground = buttonNode.AddComponent<ui::Image>(OrvaneColor::ButtonPurple);
  buttonBackground.SetCornerRadii({18, 18, 18, 18});
  auto& button = buttonNode.AddComponent<ui::Button>();
  button.SetTargetGraphic(&buttonBackground);
  auto& buttonText = Look::AddText(buttonNode, "UnlockButtonText", 28, ui::Text::HAlign::Center);
  buttonText.GetNode().Stretch(6, 2, 6, 2);
  buttonText.SetBold(true);
  buttonText.SetLineSpacing(0.95f);
  buttonText.SetAutoSize(true, 16);
  // Shown by SetCurrentLevel only in the group right above the player's level.
  buttonNode.SetActive(false);

  // The cells: a grid of two per row below the header; the dimming image lies over them and
  // lets taps through, so a locked spell still opens its cast panel (which says why it cannot
  // be cast).
  ui::Node& cells = node.AddChild("Cells");
  cells.Stretch(0, 0, 0, Look::HeaderHeight);
  auto& grid = cells.AddComponent<ui::GridLayoutGroup>();
  grid.cellSize = {Look::CellWidth, Look::CellHeight};
  grid.cellSpacing = {Look::CellSpacingX, Look::RowHeight - Look::CellHeight};
  grid.columns = 2;
  grid.childAlignment = ui::Alignment::UpperCenter;
  // Half of the 10 between rows goes above the first one, so each row takes RowHeight in all, as
  // the height in AddCells assumes.
  grid.padding.top = (Look::RowHeight - Look::CellHeight) / 2;
  ui::Node& dim = node.AddChild("GridPanel");
  dim.Stretch(0, 0, 0, Look::HeaderHeight - 4);
  auto& dimImage = dim.AddComponent<ui::Image>(kClear);
  dimImage.SetCornerRadii({kRadius, kRadius, kRadius, kRadius});
  dimImage.SetRaycastTarget(false);

  ui::Node& templates = node.AddChild("Templates");
  // The inactive parent keeps the template out of sight; copies are placed under the cells node
  // instead.
  templates.SetActive(false);
  auto& cellTemplate = SpellInventoryCell::Create(templates, "InventoryCellTemplate");

  auto& group = node.AddComponent<SpellInventoryGroupPanel>();
  group.HeaderBasePanel = headerBase;
  group.ActivatedHeaderPanel = activatedImage;
  group.LevelText = title;
  group.ShowLevelUpPanelButton = button;
  group.UnlockButtonText = buttonText;
  group.ButtonBackgroundImage = buttonBackground;
  group.GridPanel = dimImage;
  group.CellsNode = cells;
  group.InventoryCellTemplate = cellTemplate.GetNode();
  group.LayoutElement = layout;
  return group;
}

void SpellInventoryGroupPanel::Awake() {
  if (ui::Image* image = ButtonBackgroundImage.Get()) {
    _colorSequence = tween::Sequence();
    // From purple to yellow in one second, without end; it does nothing visible until played.
    _colorSequence.Append(tween::DOColor(*image, OrvaneColor::ButtonPurple, 0.5))
        .Append(tween::DOColor(*image, OrvaneColor::LevelUpYellow, 0.5))
        .SetLoops(-1);
  }
}

void SpellInventoryGroupPanel::OnDestroy() { _colorSequence.Kill(); }

// Meant to be called once per panel: cells are added to those already there, while the height is
// worked out from this list alone.
void SpellInventoryGroupPanel::AddCells(int32_t level, const ViewEntityList& viewEntities) {
  _level = level;
  if (ui::Text* title = LevelText.Get()) title->SetText("Level " + std::to_string(level));
  ui::Node* templateNode = InventoryCellTemplate.Get();
  ui::Node* cells = CellsNode.Get();
  if (templateNode && cells) {
    for (const auto& spell : viewEntities) {
      ui::Node& copy = GetStage().Instantiate(*templateNode, *cells);
      copy.SetName(spell ? spell->Id : "Cell");
      copy.SetActive(true);
      auto* cell = copy.GetComponent<SpellInventoryCell>();
      if (!cell) continue;
      // The spell goes in before setMana, which reads it back from the icon.
      cell->SpellIcon->SetViewEntity(spell);
      cell->setMana();
      CellObjects.emplace_back(cell);
    }
  }
  if (ui::Image* header = ActivatedHeaderPanel.Get()) {
    switch (level) {
      case 1: header->SetColor(OrvaneColor::Level1); break;
      case 2: header->SetColor(OrvaneColor::Level2); break;
      case 3: header->SetColor(OrvaneColor::Level3); break;
      case 4: header->SetColor(OrvaneColor::Level4); break;
      // Other levels keep the Level1 colour given in Create.
      default: break;
    }
  }
  const auto count = static_cast<int32_t>(viewEntities.size());
  // Integer division rounds up to whole rows of two: 5 spells give (5 + 1) / 2 = 3 rows, and a
  // height of 3 * 100 + 100 = 400. An empty list gives 0 rows and leaves the header's 100.
  const float rows = static_cast<float>((count + 1) / 2);
  if (ui::LayoutElement* layout = LayoutElement.Get()) layout->SetMinHeight(rows * Look::RowHeight + Look::HeaderHeight);
}

// Everything here changes at the call; the sequence is handed back as it came, with nothing
// appended.
tween::Sequence SpellInventoryGroupPanel::SetCurrentLevel(tween::Sequence s, int32_t currentLevel, int32_t levelUpMana,
                                                          int32_t currentMana) {
  _levelUpMana = levelUpMana;
  ui::Button* button = ShowLevelUpPanelButton.Get();
  ui::Text* title = LevelText.Get();
  ui::Image* dim = GridPanel.Get();
  ui::Image* header = ActivatedHeaderPanel.Get();
  // The lock has no field of its own and is found by name beside the fill image, so the name must
  // match the one given in Create.
  ui::Node* lock = header ? header->GetNode().GetParent()->Find("Lock") : nullptr;
  if (currentLevel < _level) {
    if (dim) dim->SetColor(kDimmed);
    // A locked group shows no fill, also after a level-up that the server refused.
    if (header) header->SetFillAmount(0);
    if (lock) lock->SetActive(true);
    // At player level 1, group 2 is one step away and offers the button, while group 3 is two
    // steps away and does not.
    if (_level - currentLevel < 2) {
      if (title) title->SetColor(kWhite);
      if (button) {
        button->GetNode().SetActive(true);
        // Mana equal to the cost is enough.
        button->SetInteractable(currentMana >= levelUpMana);
      }
      if (ui::Text* label = UnlockButtonText.Get()) {
        // Sprite 0 is the mana gem of the label sprite set that AddText attaches.
        label->SetText("Level Up \r\n <sprite=0> " + std::to_string(levelUpMana));
      }
    } else {
      if (button) button->GetNode().SetActive(false);
      if (title) title->SetColor(kFaintWhite);
    }
  } else {
    // Reached levels, including the player's own. The fill jumps straight to 1; for a gradual
    // fill, play UnlockNextLevel.
    if (button) button->GetNode().SetActive(false);
    if (title) title->SetColor(kWhite);
    if (dim) dim->SetColor(kClear);
    if (header) header->SetFillAmount(1);
    if (lock) lock->SetActive(false);
  }
  return s;
}

tween::Sequence SpellInventoryGroupPanel::UnlockNextLevel() {
  tween::Sequence s;
  // Continues from the current fill to full in 0.3 seconds. Without a header image the returned
  // sequence is empty.
  if (ui::Image* header = ActivatedHeaderPanel.Get()) s.Append(tween::DOFillAmount(*header, 1, 0.3));
  return s;
}

void SpellInventoryGroupPanel::ActivateLevelUpButton() {
  // Enables the button without looking at mana; the next SetCurrentLevel on a group one level
  // ahead decides by mana again.
  if (ui::Button* button = ShowLevelUpPanelButton.Get()) button->SetInteractable(true);
  StartColorChangeAnimation();
}

void SpellInventoryGroupPanel::InactivateLevelUpButton() {
  if (ui::Button* button = ShowLevelUpPanelButton.Get()) button->SetInteractable(false);
  StopColorChangeAnimation();
}

// Needs Awake to have built the loop; without a button background the sequence stays empty.
void SpellInventoryGroupPanel::StartColorChangeAnimation() { _colorSequence.Play(); }

void SpellInventoryGroupPanel::StopColorChangeAnimation() { _colorSequence.Pause(); }

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
