// The solo page's looks: season line, difficulty rows and the list.
#include "home/solo/views/solo_views.hpp"

#include "platform/ui/layout.hpp"
#include "platform/ui/scroll.hpp"
#include "platform/ui/stage.hpp"
#include "shell/localization/localization.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Home::Solo::Views {

namespace {

using Scripts::Common::Localization;
using Scripts::Common::OrvaneColor;

// Builds the solo page in code and fills it with difficulty rows. Create lays out the season line,
// the scrolling list, two hidden row templates and the busy overlay, and stores references to them
// in the view. AddDifficulties later clones one of the templates per difficulty into the scroll
// content, so it depends on Create having set those references. The helpers at the top hold the
// placement rules that the templates share.
constexpr float kRowWidth = 960;
constexpr float kRowHeight = 230;
// Shared by two places that must agree: the season line is 160 high and sits 20 below the top, and
// the list is inset by the full 200.
constexpr float kSeasonHeight = 200;

// Anchors node's rectangle to the fraction [min, max] of its parent, inset by the given margins
// (left, bottom, right, top), whatever the parent's size is now.
void Span(ui::Node& node, ui::Vec2 min, ui::Vec2 max, float left = 0, float bottom = 0, float right = 0, float top = 0) {
  node.SetAnchors(min, max);
  node.SetSizeDelta({-(left + right), -(bottom + top)});
  // Shifts the centre by half the difference of opposite margins. With left 30 and right 10 the
  // width shrinks by 40 and the centre moves 10 to the right, which leaves exactly 30 and 10. This
  // counts on a centred pivot.
  node.SetAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

ui::Text& AddText(ui::Node& parent, const std::string& name, float size, ui::Text::HAlign align) {
  ui::Node& node = parent.AddChild(name);
  auto& text = node.AddComponent<ui::Text>("", size);
  text.SetAlignment(align, ui::Text::VAlign::Middle);
  text.SetWrap(false);
  // With wrapping off, a long string must fit on one line, so the text may shrink; the bound
  // passed is half the nominal size, 30 for a 60 text.
  text.SetAutoSize(true, size * 0.5f);
  return text;
}

// Places node inside a row, its rectangle's left edge at x from the row's left and its centre at
// y above the row's middle.
void InRow(ui::Node& node, float x, float y, ui::Vec2 size) {
  node.SetAnchors({0, 0.5f}, {0, 0.5f});
  // The pivot on the left edge is what makes x mean the left edge and not the centre, whatever the
  // width.
  node.SetPivot({0, 0.5f});
  node.Place({x, y}, size);
}

ui::Node& RowBase(ui::Node& parent, const std::string& name, tween::Color color) {
  ui::Node& row = parent.AddChild(name);
  row.SetSize({kRowWidth, kRowHeight});
  auto& element = row.AddComponent<ui::LayoutElement>();
  // The column layout reads the preferred size, so it repeats the node's own size; change both
  // together through the constants.
  element.preferredWidth = kRowWidth;
  element.preferredHeight = kRowHeight;
  auto& image = row.AddComponent<ui::Image>(color);
  image.SetCornerRadii({36, 36, 36, 36});
  return row;
}

ui::Image& Enemy(ui::Node& row, tween::Color tint) {
  ui::Node& node = row.AddChild("EnemyImage");
  // The picture covers 30 to 200 from the row's left, and the texts start at 240, which leaves a
  // gap of 40.
  InRow(node, 30, 0, {170, 170});
  auto& image = node.AddComponent<ui::Image>(tint);
  image.SetPreserveAspect(true);
  return image;
}

}  // namespace

void SeasonView::SetSeason(const Entities::SeasonEntity& season) {
  SeasonText->SetText("Season " + season.Id);
  // The tag dims only the label to about half opacity (hex 80 is 128 of 255); the value after it
  // keeps the text's own colour.
  EndsInText->SetText("<color=#FFFFFF80>Ends in</color> " + season.EndsIn);
}

void DifficultyEnabledCell::SetEntity(const Entities::SoloDifficultyEntity& entity) {
  // The copy is kept because the controller reads the id back through GetEntity when it binds the
  // tap.
  _entity = entity;
  NameText->SetText(entity.Name);
  RewardAmountText->SetText(std::to_string(entity.Reward));
}

void DifficultyEnabledCell::IsCleared(bool isCleared) {
  // The reward and the cleared text occupy the same rectangle in the row, so exactly one of them
  // is active at a time.
  RewardPanel->SetActive(!isCleared);
  ClearedText->GetNode().SetActive(isCleared);
}

MainView& MainView::Create(ui::Node& parent, ui::Node& overlayParent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.Stretch();
  auto& view = node.AddComponent<MainView>();

  // The season line.
  ui::Node& seasonNode = node.AddChild("SeasonView");
  seasonNode.SetPivot({0.5f, 1});
  seasonNode.SetAnchors({0, 1}, {1, 1});
  // The anchors span the parent's width, so -120 leaves 60 free on either side.
  seasonNode.SetSizeDelta({-120, kSeasonHeight - 40});
  seasonNode.SetAnchoredPosition({0, -20});
  auto& season = seasonNode.AddComponent<Views::SeasonView>();
  auto& seasonText = AddText(seasonNode, "SeasonText", 56, ui::Text::HAlign::Left);
  Span(seasonText.GetNode(), {0, 0.5f}, {1, 1});
  seasonText.SetBold(true);
  seasonText.SetColor(tween::Color{1, 1, 1, 1});
  auto& endsIn = AddText(seasonNode, "EndsInText", 40, ui::Text::HAlign::Left);
  Span(endsIn.GetNode(), {0, 0}, {1, 0.5f});
  endsIn.SetColor(OrvaneColor::HealthBetYellow);
  season.SeasonText = seasonText;
  season.EndsInText = endsIn;
  view.SeasonView = season;

  // The list: a vertical scroll view whose sideways drags page the home screen.
  ui::Node& list = node.AddChild("List");
  list.SetAnchors({0, 0}, {1, 1});
  list.Stretch(0, 0, 0, kSeasonHeight);
  auto& scroll = list.AddComponent<ui::ScrollRect>();
  scroll.SetHorizontal(false);
  scroll.SetVertical(true);
  scroll.SetMovement(ui::ScrollRect::Movement::Clamped);
  scroll.SetRouteCrossDragsToParent(true);
  ui::Node& viewport = list.AddChild("Viewport");
  viewport.Stretch();
  viewport.AddComponent<ui::RectMask>();
  // Takes the drags that start between rows.
  viewport.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0});
  ui::Node& content = viewport.AddChild("Content");
  // Pivot and anchors sit at the top edge, so the content grows downwards as rows are added and
  // the first row stays at the top.
  content.SetPivot({0.5f, 1});
  content.SetAnchors({0, 1}, {1, 1});
  content.SetSizeDelta({0, 0});
  content.SetAnchoredPosition({0, 0});
  auto& column = content.AddComponent<ui::VerticalLayoutGroup>();
  column.spacing = 36;
  column.padding = {0, 0, 10, 40};
  column.childAlignment = ui::Alignment::UpperCenter;
  // Gives the content its height, which starts at 0, from its rows: three of them need 3 * 230 + 2
  // * 36 = 762 plus the vertical padding.
  content.AddComponent<ui::ContentSizeFitter>();
  scroll.SetViewport(&viewport);
  scroll.SetContent(&content);
  view.ScrollViewContent = content;

  // The two row templates, kept hidden outside the list.
  ui::Node& templates = node.AddChild("Templates");
  // Deactivating the parent hides both templates at once; clones appear because they are placed
  // under the scroll content instead.
  templates.SetActive(false);

  ui::Node& enabled = RowBase(templates, "DifficultyCell", tween::Color{1, 1, 1, 0.95f});
  auto& cell = enabled.AddComponent<DifficultyEnabledCell>();
  cell.EnemyImage = Enemy(enabled, tween::Color{1, 1, 1, 1});
  // The button sits on the row node itself, so the whole row is the tap area. The locked template
  // has none.
  cell.BackgroundButton = enabled.AddComponent<ui::Button>();
  auto& nameText = AddText(enabled, "NameText", 60, ui::Text::HAlign::Left);
  // Spans 240 to 900 of the row's 960, leaving 60 free at the right. Its centre is 40 above the
  // middle, while the reward line's is 50 below.
  InRow(nameText.GetNode(), 240, 40, {660, 80});
  nameText.SetBold(true);
  nameText.SetColor(OrvaneColor::SpellBlack);
  cell.NameText = nameText;
  ui::Node& reward = enabled.AddChild("RewardPanel");
  InRow(reward, 240, -50, {660, 70});
  ui::Node& coin = reward.AddChild("Coin");
  InRow(coin, 0, 0, {64, 64});
  auto& coinImage = coin.AddComponent<ui::Image>();
  coinImage.SetSpritePath("Sprites/Common/Icons/coin");
  coinImage.SetPreserveAspect(true);
  auto& amount = AddText(reward, "RewardAmountText", 46, ui::Text::HAlign::Left);
  InRow(amount.GetNode(), 80, 0, {560, 64});
  amount.SetBold(true);
  amount.SetColor(OrvaneColor::ButtonBrown);
  cell.RewardPanel = reward;
  cell.RewardAmountText = amount;
  auto& cleared = AddText(enabled, "ClearedText", 46, ui::Text::HAlign::Left);
  InRow(cleared.GetNode(), 240, -50, {660, 70});
  cleared.SetBold(true);
  cleared.SetColor(OrvaneColor::ScoreSafeGreen);
  cleared.SetText(Localization::Get("homeSoloCleared"));
  cleared.GetNode().SetActive(false);
  cell.ClearedText = cleared;
  view.EnabledCellTemplate = enabled;

  ui::Node& disabled = RowBase(templates, "LockedCell", tween::Color{0.35f, 0.38f, 0.45f, 0.9f});
  auto& locked = disabled.AddComponent<DifficultyDisabledCell>();
  locked.EnemyImage = Enemy(disabled, tween::Color{0.15f, 0.15f, 0.2f, 1});
  auto& lockedText = AddText(disabled, "LockedText", 44, ui::Text::HAlign::Left);
  InRow(lockedText.GetNode(), 240, 0, {660, 120});
  // Overrides the single-line setting of AddText, since the box is 120 high and the locked message
  // may take more than one line.
  lockedText.SetWrap(true);
  lockedText.SetColor(tween::Color{1, 1, 1, 0.9f});
  lockedText.SetText(Localization::Get("homeSoloLocked"));
  view.DisabledCellTemplate = disabled;

  // The busy overlay above the whole screen.
  auto& making = Scripts::Common::LoadingPanel::Create(overlayParent, "MakingSingleMatchPanel");
  making.GetNode().SetActive(false);
  view.MakingSingleMatchPanel = making;
  return view;
}

void MainView::SetSeason(const Entities::SeasonEntity& seasonEntity) { SeasonView->SetSeason(seasonEntity); }

// Replaces the whole list, so it can be called again with new data. Taps are bound to the cells by
// the controller, so handlers of the old rows do not carry over to the new ones.
void MainView::AddDifficulties(const std::vector<Entities::SoloDifficultyEntity>& entities) {
  for (const auto& cell : Cells) {
    // A row may already be gone, in which case its reference yields null and is skipped.
    if (BaseCell* c = cell.Get()) c->GetNode().Destroy();
  }
  Cells.clear();
  ui::Stage& stage = GetStage();
  int index = 0;
  for (const auto& entity : entities) {
    // Both branches append to Cells, which therefore keeps the order of the entities and mixes the
    // two cell types.
    if (entity.canChallenge) {
      ui::Node& row = stage.Instantiate(*EnabledCellTemplate, *ScrollViewContent);
      row.SetName("Difficulty-" + entity.Id);
      row.SetActive(true);
      auto* cell = row.GetComponent<DifficultyEnabledCell>();
      // Fills the clone through its own component, so the references set on the template have to
      // lead to the clone's children here.
      cell->SetEntity(entity);
      cell->IsCleared(entity.IsCleared);
      // The opponents' pictures of the layout: one avatar per row in turn.
      cell->EnemyImage->SetSpritePath("Sprites/Avatars/" + std::to_string((index + 1) % 4));
      Cells.emplace_back(cell);
    } else {
      ui::Node& row = stage.Instantiate(*DisabledCellTemplate, *ScrollViewContent);
      row.SetName("Difficulty-" + entity.Id);
      row.SetActive(true);
      auto* cell = row.GetComponent<DifficultyDisabledCell>();
      // Cycles through the pictures by position: index 0 gives 1, 1 gives 2, 2 gives 3, 3 gives 0,
      // and 4 starts again at 1.
      cell->EnemyImage->SetSpritePath("Sprites/Avatars/" + std::to_string((index + 1) % 4));
      Cells.emplace_back(cell);
    }
    // Counts open and locked rows alike, so unlocking a difficulty does not change the picture of
    // any row.
    ++index;
  }
}

}  // namespace Orvane::Scripts::Home::Solo::Views
