// The home screen's objects by name.
#include "home/home_scene.hpp"

#include <string>

#include "home/solo/solo_controller.hpp"
#include "home/tab_controller.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/scroll.hpp"
#include "shell/localization/localization.hpp"
#include "shell/screen/scene_transition.hpp"
#include "shell/widgets/alert_panel.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Home {

namespace {

using Scripts::Common::Localization;
using Scripts::Common::OrvaneColor;

constexpr float kTabBarHeight = 200;
constexpr float kPageWidth = 1080;
// Sets both the content width and each tab's share of the bar, so a change also needs a matching
// Page and Tab call and an entry in the controller's Toggles.
constexpr int kPageCount = 2;

// Anchors node's rectangle to the fraction [min, max] of its parent, inset by the given margins
// (left, bottom, right, top), whatever the parent's size is now.
void Span(ui::Node& node, ui::Vec2 min, ui::Vec2 max, float left = 0, float bottom = 0, float right = 0, float top = 0) {
  node.SetAnchors(min, max);
  // The size is relative to the anchored area, so margins make it negative. The tab margins 12,
  // 16, 12, 16 give {-24, -32} with no shift; a left margin of 20 alone gives a width of -20 and
  // moves the centre right by 10. This holds for a centred pivot.
  node.SetSizeDelta({-(left + right), -(bottom + top)});
  node.SetAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

PageBuilder& OnlineBuilder() {
  // Created on first use, so a builder can be registered even during another file's static
  // initialisation. The caller gets a reference to this single slot and can overwrite it.
  static PageBuilder builder;
  return builder;
}

ui::Node& Page(ui::Node& content, const std::string& name, int index) {
  ui::Node& page = content.AddChild(name + "Page");
  // With pivot and anchors on the left edge, the x position is simply the page's left side: index
  // 0 sits at 0 and index 1 at 1080. The height follows the content.
  page.SetPivot({0, 0.5f});
  page.SetAnchors({0, 0}, {0, 1});
  page.SetSizeDelta({kPageWidth, 0});
  page.SetAnchoredPosition({kPageWidth * static_cast<float>(index), 0});
  return page;
}

ui::Toggle& Tab(ui::Node& bar, ui::ToggleGroup& group, const std::string& name, const std::string& label, int index) {
  ui::Node& node = bar.AddChild(name + "Tab");
  // The cast keeps the division from truncating to zero: with two pages, tab 0 spans 0 to 0.5 and
  // tab 1 spans 0.5 to 1.
  Span(node, {index / static_cast<float>(kPageCount), 0}, {(index + 1) / static_cast<float>(kPageCount), 1}, 12, 16, 12, 16);
  auto& back = node.AddComponent<ui::Image>(tween::Color{1, 1, 1, 0.12f});
  back.SetCornerRadii({30, 30, 30, 30});
  // Added before the label, so the label is drawn over the highlight. Its image becomes the
  // toggle's check graphic below, while the faint back image is the target graphic.
  ui::Node& on = node.AddChild("Selected");
  on.Stretch();
  auto& onImage = on.AddComponent<ui::Image>(OrvaneColor::ButtonBlue);
  onImage.SetCornerRadii({30, 30, 30, 30});
  ui::Node& labelNode = node.AddChild("Label");
  labelNode.Stretch(10, 0, 10, 0);
  auto& text = labelNode.AddComponent<ui::Text>(label, 52);
  text.SetBold(true);
  text.SetColor(tween::Color{1, 1, 1, 1});
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  text.SetWrap(false);
  text.SetAutoSize(true, 26);
  auto& toggle = node.AddComponent<ui::Toggle>();
  toggle.SetTargetGraphic(&back);
  toggle.SetCheckGraphic(&onImage);
  toggle.SetGroup(&group);
  return toggle;
}

// The online page until the lobby fills it.
void DescribeOnlinePage(ui::Node& page) {
  ui::Node& node = page.AddChild("Description");
  node.Stretch(100, 200, 100, 200);
  auto& text = node.AddComponent<ui::Text>(Localization::Get("homeOnlineLobby"), 52);
  text.SetColor(tween::Color{1, 1, 1, 0.9f});
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
}

}  // namespace

// The builder is read only while BuildHomeScene runs, so it must be set before that call; a later
// one affects just the next build. An empty builder brings back the plain description.
void SetOnlinePageBuilder(PageBuilder builder) { OnlineBuilder() = std::move(builder); }

// Builds the node tree under root in drawing order, later siblings on top, and then adds the
// controllers, which need references to the views, scroll and toggles made before them.
void BuildHomeScene(ui::Node& root) {
  ui::Node& background = root.AddChild("Background");
  background.Stretch();
  background.AddComponent<ui::Image>(tween::Color{0.12f, 0.2f, 0.45f, 1}).SetSpritePath("Sprites/Backgrounds/home");

  // The pages, side by side in a horizontally paged scroll view between the header and the tabs.
  ui::Node& pages = root.AddChild("Pages");
  pages.SetAnchors({0, 0}, {1, 1});
  // Leaves 200 units at the bottom for the tab bar and the header's height at the top, so neither
  // covers a page.
  pages.Stretch(0, kTabBarHeight, 0, Views::HeaderView::Height);
  auto& scroll = pages.AddComponent<ui::ScrollRect>();
  scroll.SetHorizontal(true);
  scroll.SetVertical(false);
  scroll.SetPaging(true);
  scroll.SetMovement(ui::ScrollRect::Movement::Clamped);
  ui::Node& viewport = pages.AddChild("Viewport");
  viewport.Stretch();
  // Clips the content, which is wider than one page, so the neighbouring page doesn't show outside
  // the viewport.
  viewport.AddComponent<ui::RectMask>();
  viewport.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0});
  ui::Node& content = viewport.AddChild("Content");
  content.SetPivot({0, 0.5f});
  content.SetAnchors({0, 0}, {0, 1});
  // Two pages of 1080 make 2160, so the page at index 1 ends exactly at the content's right edge.
  content.SetSizeDelta({kPageWidth * kPageCount, 0});
  content.SetAnchoredPosition({0, 0});
  scroll.SetViewport(&viewport);
  scroll.SetContent(&content);
  // The indices 0 and 1 must agree with those given to Tab and with the order of Toggles below;
  // otherwise a tab would stand for the wrong page.
  ui::Node& soloPage = Page(content, SoloPageName, 0);
  ui::Node& onlinePage = Page(content, OnlinePageName, 1);

  auto& header = Views::HeaderView::Create(root);

  ui::Node& bar = root.AddChild("Tabs");
  bar.SetPivot({0.5f, 0});
  bar.SetAnchors({0, 0}, {1, 0});
  bar.SetSizeDelta({0, kTabBarHeight});
  bar.SetAnchoredPosition({0, 0});
  bar.AddComponent<ui::Image>(tween::Color{0.06f, 0.08f, 0.22f, 0.92f});
  auto& group = bar.AddComponent<ui::ToggleGroup>();
  ui::Toggle& soloTab = Tab(bar, group, SoloPageName, Localization::Get("homeTabSolo"), 0);
  ui::Toggle& onlineTab = Tab(bar, group, OnlinePageName, Localization::Get("homeTabOnline"), 1);
  // The content starts at x = 0, showing the solo page, so its tab starts selected. This happens
  // before the TabController exists.
  soloTab.SetIsOn(true, false);

  // Overlays above everything: the busy panels, then the alert.
  ui::Node& overlay = root.AddChild("Overlay");
  overlay.Stretch();
  // The overlay is passed along with the page, so the view can place panels above the header and
  // tabs instead of inside the clipped scroll content.
  auto& soloView = Solo::Views::MainView::Create(soloPage, overlay);
  // An unset builder tests false, and the page then gets the localized description instead.
  if (const PageBuilder& online = OnlineBuilder()) {
    online(onlinePage, overlay);
  } else {
    DescribeOnlinePage(onlinePage);
  }
  auto& alert = Scripts::Common::AlertPanel::Create(root);

  ui::Node& tabNode = root.AddChild("TabController");
  tabNode.Stretch();
  auto& fade = tabNode.AddComponent<ui::Animator>();
  auto& transition = tabNode.AddComponent<Scripts::Common::SceneTransition>();
  transition.TransitionAnim = fade;
  auto& tabs = tabNode.AddComponent<TabController>();
  // The references are assigned after AddComponent returns, so nothing the controller does while
  // being added can rely on them.
  tabs.HeaderView = header;
  tabs.ScrollView = scroll;
  tabs.Toggles = {ui::Ref<ui::Toggle>(soloTab), ui::Ref<ui::Toggle>(onlineTab)};

  // Created last, because it takes the solo view and the alert panel built above.
  ui::Node& soloNode = root.AddChild("SoloController");
  auto& solo = soloNode.AddComponent<Solo::SoloController>();
  solo.MainView = soloView;
  solo.AlertPanel = alert;
}

}  // namespace Orvane::Scripts::Home
