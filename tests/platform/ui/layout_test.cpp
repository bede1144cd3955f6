// Layout groups: a column whose children set their own minimum height, a row with spacing and
// alignment, a grid, and a content fitter.
#include "platform/ui/layout.hpp"

#include <gtest/gtest.h>

#include "platform/ui/stage.hpp"
#include "platform/ui/text.hpp"

namespace ui {
namespace {

// Each case builds a small tree under a fresh stage's screen root, attaches a layout group and its
// settings, and calls RunLayout before reading a rectangle. The group places the active children
// and, where a ContentSizeFitter sits on the same node, that node's own height follows from its
// content. Expected values are written as sums of padding, child sizes and spacing, so a changed
// input has to be carried into them by hand.
TEST(Layout, AColumnStacksChildrenAtTheirOwnMinimumHeightsAndAFitterSizesIt) {
  Stage stage;
  Node& list = stage.GetScreenRoot().AddChild("List");
  list.SetAnchors({0, 1}, {1, 1});
  list.SetPivot({0.5f, 1});
  // With anchors along the parent's top edge, a zero delta means full width and no height, so the
  // 970 checked below can come only from the fitter.
  list.SetSizeDelta({0, 0});
  auto& column = list.AddComponent<VerticalLayoutGroup>();
  column.controlChildWidth = column.controlChildHeight = true;
  column.forceExpandWidth = true;
  column.spacing = 10;
  column.padding = {20, 20, 30, 0};
  list.AddComponent<ContentSizeFitter>();
  const float heights[] = {300, 120, 500};
  for (float h : heights) list.AddChild("Group").AddComponent<LayoutElement>().minHeight = h;
  Node& hidden = list.AddChild("Hidden");
  // An inactive child must add neither height nor spacing; one more gap would make the list 980
  // high instead of 970.
  hidden.SetActive(false);
  RunLayout(stage);

  EXPECT_FLOAT_EQ(list.GetSize().y, 30 + 300 + 10 + 120 + 10 + 500);
  float top = list.GetWorldBounds().YMax() - 30;
  for (std::size_t i = 0; i < 3; ++i) {
    const Rect b = list.GetChild(i).GetWorldBounds();
    EXPECT_FLOAT_EQ(b.YMax(), top) << i;
    EXPECT_FLOAT_EQ(b.h, heights[i]) << i;
    EXPECT_FLOAT_EQ(b.w, 1080 - 40) << i;
    EXPECT_FLOAT_EQ(b.x, 20) << i;
    top -= heights[i] + 10;
  }
}

TEST(Layout, ARowKeepsChildSizesWhenItDoesNotControlThemAndAlignsThem) {
  Stage stage;
  Node& row = stage.GetScreenRoot().AddChild("Row");
  row.Place({0, 0}, {1000, 200});
  auto& group = row.AddComponent<HorizontalLayoutGroup>();
  group.spacing = 20;
  group.childAlignment = Alignment::MiddleCenter;
  for (int i = 0; i < 3; ++i) row.AddChild("Avatar").SetSizeDelta({100, 100});
  RunLayout(stage);
  // 3 x 100 + 2 x 20 = 340 wide, centred: starts 330 from the row's left edge.
  const float left = row.GetWorldBounds().x;
  EXPECT_FLOAT_EQ(row.GetChild(0).GetWorldBounds().x - left, 330);
  EXPECT_FLOAT_EQ(row.GetChild(2).GetWorldBounds().x - left, 330 + 240);
  // The cross axis is centred too: (200 - 100) / 2 leaves 50 below each avatar.
  EXPECT_FLOAT_EQ(row.GetChild(1).GetWorldBounds().y - row.GetWorldBounds().y, 50);
}

TEST(Layout, AGridFillsRowsFromTheTopLeftAndReportsItsHeight) {
  Stage stage;
  Node& grid = stage.GetScreenRoot().AddChild("Grid");
  grid.Place({0, 0}, {700, 100});
  auto& g = grid.AddComponent<GridLayoutGroup>();
  g.cellSize = {200, 150};
  g.cellSpacing = {10, 20};
  grid.AddComponent<ContentSizeFitter>();
  for (int i = 0; i < 5; ++i) grid.AddChild("Cell");
  RunLayout(stage);
  // Three columns take 3 x 200 + 2 x 10 = 620, while a fourth would need 830. Five cells therefore
  // make two rows, 320 high.
  EXPECT_FLOAT_EQ(grid.GetSize().y, 150 * 2 + 20);  // 3 columns fit in 700
  const Rect first = grid.GetChild(0).GetWorldBounds(), fourth = grid.GetChild(3).GetWorldBounds();
  EXPECT_FLOAT_EQ(first.x, grid.GetWorldBounds().x);
  EXPECT_FLOAT_EQ(fourth.x, first.x);
  EXPECT_FLOAT_EQ(first.y - fourth.y, 170);
  EXPECT_FLOAT_EQ(grid.GetChild(2).GetWorldBounds().x - first.x, 420);
}

TEST(Layout, ATextGivesItsPreferredHeightToAControllingColumn) {
  Stage stage;
  Node& col = stage.GetScreenRoot().AddChild("Log");
  col.Place({0, 0}, {400, 1000});
  auto& g = col.AddComponent<VerticalLayoutGroup>();
  g.controlChildWidth = g.controlChildHeight = true;
  g.forceExpandWidth = true;
  auto& short_ = col.AddChild("A").AddComponent<Text>("Draw", 40);
  auto& long_ = col.AddChild("B").AddComponent<Text>("Spell Return on your card 11 and then stay", 40);
  RunLayout(stage);
  RunLayout(stage);
  EXPECT_NEAR(short_.GetNode().GetSize().y, short_.GetLayout().bounds.h, 0.5);
  // A single line would be as high as the short text, so the factor shows that the long one
  // wrapped.
  EXPECT_GT(long_.GetNode().GetSize().y, short_.GetNode().GetSize().y * 1.5f);
}

}  // namespace
}  // namespace ui
