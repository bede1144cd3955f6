// Scroll views: dragging a list, paging with snapping and the page reported, and drags routed
// between a vertical list and the horizontally paged view around it.
#include "platform/ui/scroll.hpp"

#include <gtest/gtest.h>

#include "platform/ui/image.hpp"
#include "platform/ui/layout.hpp"
#include "tests/platform/ui/ui_test_support.hpp"

namespace ui {
namespace {

using testing::UiTest;

// A vertical list of `rows` rows of 200 units in a 1080 x 800 viewport.
ScrollRect& AddList(Node& parent, const std::string& name, int rows, bool routeCrossDrags) {
  Node& view = parent.AddChild(name);
  view.Stretch(0, 560, 0, 560);  // 1080 x 800
  view.AddComponent<Image>(Rgba(0x20202000));
  view.AddComponent<RectMask>();
  auto& scroll = view.AddComponent<ScrollRect>();
  Node& content = view.AddChild("Content");
  content.SetAnchors({0, 1}, {1, 1});
  content.SetPivot({0.5f, 1});
  content.SetSizeDelta({0, 0});
  auto& column = content.AddComponent<VerticalLayoutGroup>();
  column.controlChildWidth = true;
  column.controlChildHeight = true;
  content.AddComponent<ContentSizeFitter>();
  for (int i = 0; i < rows; ++i) {
    Node& row = content.AddChild("Row");
    row.AddComponent<Image>(Rgba(0xFFFFFFFF));
    row.AddComponent<LayoutElement>().minHeight = 200;
  }
  scroll.SetContent(&content);
  scroll.SetHorizontal(false);
  scroll.SetRouteCrossDragsToParent(routeCrossDrags);
  return scroll;
}

TEST_F(UiTest, DraggingAListScrollsItAndItsEdgesSpringBack) {
  ScrollRect* list = nullptr;
  LoadScreen("List", [&](Node& root) { list = &AddList(root, "List", 10, false); });
  app().Frame(0);
  EXPECT_NEAR(list->GetVerticalNormalizedPosition(), 1, 1e-3);  // at the top
  list->SetInertia(false);
  automation().Drag({540, 900}, {540, 1300}, 10);  // content moves up by 400
  automation().AdvanceTime(1);
  EXPECT_NEAR(list->GetContent()->GetAnchoredPosition().y, 400, 0.5);
  // With inertia a quick drag carries the list on after the release.
  list->SetInertia(true);
  automation().Drag({540, 900}, {540, 1000}, 5);
  automation().AdvanceTime(2);
  EXPECT_GT(list->GetContent()->GetAnchoredPosition().y, 600);
  // Dragging past the top springs back to it.
  list->SetVerticalNormalizedPosition(1);
  automation().Drag({540, 1300}, {540, 900}, 10);
  automation().AdvanceTime(2);
  EXPECT_NEAR(list->GetVerticalNormalizedPosition(), 1, 1e-3);
  list->SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(list->GetContent()->GetAnchoredPosition().y, 2000 - 800, 0.5);
}

// Three pages of 1080 in a horizontally paged view; page 0 holds a vertical list.
class PagedTest : public UiTest {
 protected:
  void Build(bool routeCrossDrags) {
    LoadScreen("Home", [&](Node& root) {
      Node& view = root.AddChild("Pages");
      view.Stretch();
      view.AddComponent<Image>(Rgba(0x00000000));
      view.AddComponent<RectMask>();
      pages = &view.AddComponent<ScrollRect>();
      Node& content = view.AddChild("Content");
      content.SetAnchors({0, 0}, {0, 1});
      content.SetPivot({0, 0.5f});
      content.SetSizeDelta({3240, 0});
      auto& row = content.AddComponent<HorizontalLayoutGroup>();
      row.controlChildWidth = row.controlChildHeight = true;
      row.forceExpandWidth = row.forceExpandHeight = true;
      for (int i = 0; i < 3; ++i) {
        Node& page = content.AddChild("Page" + std::to_string(i));
        page.AddComponent<Image>(Rgba(0x30303000));
        if (i == 0) list = &AddList(page, "List", 10, routeCrossDrags);
      }
      pages->SetContent(&content);
      pages->SetVertical(false);
      pages->SetPaging(true);
      pages->SetMovement(ScrollRect::Movement::Clamped);
    });
    app().Frame(0);
    pages->OnPageSelected().Add([this](int p) { selected.push_back(p); });
  }
  ScrollRect* pages = nullptr;
  ScrollRect* list = nullptr;
  std::vector<int> selected;
};

TEST_F(PagedTest, ASwipeSnapsToTheNextWholePageAndReportsIt) {
  Build(false);
  EXPECT_EQ(pages->GetPageCount(), 3);
  automation().Drag({900, 200}, {500, 200}, 8);  // outside the list, leftwards
  automation().AdvanceTime(1);
  EXPECT_EQ(pages->GetPage(), 1);
  EXPECT_NEAR(pages->GetContent()->GetAnchoredPosition().x, -1080, 0.5);
  // A short drag snaps back to the page it started on.
  automation().Drag({600, 200}, {560, 200}, 4);
  automation().AdvanceTime(1);
  EXPECT_NEAR(pages->GetContent()->GetAnchoredPosition().x, -1080, 0.5);
  pages->GoToPage(2);
  automation().AdvanceTime(1);
  EXPECT_NEAR(pages->GetContent()->GetAnchoredPosition().x, -2160, 0.5);
  pages->GoToPage(7, false);  // clamped
  EXPECT_EQ(selected, (std::vector<int>{1, 2}));
}

TEST_F(PagedTest, AHorizontalSwipeOnAVerticalListPagesTheOuterViewAndLeavesTheList) {
  Build(true);
  const float listY = list->GetContent()->GetAnchoredPosition().y;
  automation().Drag({900, 960}, {400, 960}, 8);  // on the list, leftwards
  automation().AdvanceTime(1);
  EXPECT_EQ(pages->GetPage(), 1);
  EXPECT_EQ(list->GetContent()->GetAnchoredPosition().y, listY);
}

TEST_F(PagedTest, AVerticalSwipeOnTheListScrollsItAndLeavesThePages) {
  Build(true);
  automation().Drag({540, 800}, {540, 1100}, 8);
  automation().AdvanceTime(1);
  EXPECT_EQ(pages->GetPage(), 0);
  EXPECT_NEAR(pages->GetContent()->GetAnchoredPosition().x, 0, 0.5);
  EXPECT_GT(list->GetContent()->GetAnchoredPosition().y, 200);
}

TEST_F(PagedTest, WithoutRoutingTheListKeepsAHorizontalSwipe) {
  Build(false);
  automation().Drag({900, 960}, {400, 960}, 8);
  automation().AdvanceTime(1);
  EXPECT_EQ(pages->GetPage(), 0);
}

}  // namespace
}  // namespace ui
