// Input: hit testing through fading groups and cut-outs, buttons, press-and-hold, toggles and
// text fields with the keyboard's statuses.
#include "platform/ui/events.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/image.hpp"
#include "platform/ui/widgets.hpp"
#include "tests/platform/ui/ui_test_support.hpp"

namespace ui {
namespace {

using testing::UiTest;

// Adds a button that counts its clicks. The handler keeps a reference to the counter, so the
// counter must live as long as the button can be clicked. The returned reference is valid only
// while the node exists.
Button& AddButton(Node& parent, const std::string& name, Vec2 at, Vec2 size, int& clicks) {
  Node& n = parent.AddChild(name);
  n.Place(at, size);
  n.AddComponent<Image>();
  auto& b = n.AddComponent<Button>();
  b.OnClick().Add([&clicks] { ++clicks; });
  return b;
}

TEST_F(UiTest, TapsReachWhatLiesBelowAFadingGroupOnlyWhenTheGroupLetsThemThrough) {
  struct Case {
    float alpha;
    bool blocks;
    bool ignoreWhenTransparent;
    bool belowClicked;
  };
  // The last case shows that ignoring taps depends on full transparency: at half alpha the group
  // still blocks.
  const Case cases[] = {
      {1, true, false, false},  // a shown overlay catches the tap
      {1, false, false, true},  // an overlay that does not block lets it through
      {0, true, false, false},  // a transparent overlay still catches taps by default...
      {0, true, true, true},    // ...unless told to ignore them while transparent
      {0.5f, true, true, false},
  };
  for (const Case& c : cases) {
    int below = 0, overlayClicks = 0;
    // Each case loads the screen afresh. The overlay is added after Below and so lies on top of
    // it, and its Cover button fills the 1080 by 1920 screen.
    LoadScreen("Hits", [&](Node& root) {
      AddButton(root, "Below", {0, 0}, {600, 600}, below);
      Node& overlay = root.AddChild("Overlay");
      overlay.Stretch();
      auto& group = overlay.AddComponent<CanvasGroup>();
      group.SetAlpha(c.alpha);
      group.SetBlocksRaycasts(c.blocks);
      group.SetIgnoreTapsWhenTransparent(c.ignoreWhenTransparent);
      AddButton(overlay, "Cover", {0, 0}, {1080, 1920}, overlayClicks);
    });
    // The path only chooses where to tap. What receives the tap is decided by hit testing, so
    // Cover can take it.
    automation().Tap("Below");
    EXPECT_EQ(below, c.belowClicked ? 1 : 0) << "alpha " << c.alpha << " blocks " << c.blocks;
  }
}

TEST_F(UiTest, ACutOutLetsTapsThroughToItsTargetAndTheDimmingLayerTakesTheRest) {
  int target = 0, other = 0, dimTaps = 0;
  LoadScreen("Tutorial", [&](Node& root) {
    // The buttons are 200 wide and centred at -200 and 200, so they span -300 to -100 and 100 to
    // 300. The hole over one can't expose the other.
    Button& t = AddButton(root, "Target", {-200, 0}, {200, 200}, target);
    AddButton(root, "Other", {200, 0}, {200, 200}, other);
    // Added last, so without a cut-out this layer would cover both buttons.
    Node& dim = root.AddChild("Overlay");
    dim.Stretch();
    dim.AddComponent<Image>(Rgba(0x00000080));
    dim.AddComponent<Button>().OnClick().Add([&] { ++dimTaps; });
    dim.AddChild("Unmask").AddComponent<Unmask>().SetTarget(&t.GetNode());
  });
  EXPECT_TRUE(automation().Tap("Target").reached);
  // The tap lands on the dimming layer instead, which is why dimTaps becomes 1 while Other stays
  // at 0.
  EXPECT_FALSE(automation().Tap("Other").reached);
  EXPECT_EQ(target, 1);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(dimTaps, 1);
  // The cut-out follows its target.
  root().Find("Target")->SetAnchoredPosition({-200, 400});
  // A frame of zero length lets the cut-out take up the new position without moving the clock.
  app().Frame(0);
  EXPECT_TRUE(automation().Tap("Target").reached);
  EXPECT_EQ(target, 2);
}

TEST_F(UiTest, AButtonClicksOnlyWhenItAndEveryGroupAboveItAreInteractable) {
  int clicks = 0;
  int streamed = 0;
  Button* button = nullptr;
  CanvasGroup* group = nullptr;
  LoadScreen("Buttons", [&](Node& root) {
    Node& panel = root.AddChild("Panel");
    panel.Stretch();
    group = &panel.AddComponent<CanvasGroup>();
    button = &AddButton(panel, "Button", {0, 0}, {300, 120}, clicks);
  });
  // The stream is watched beside the plain listener, since both must fall silent when the button
  // can't be used.
  auto sub = button->OnClickAsObservable().Subscribe([&] { ++streamed; });
  automation().Tap("Panel/Button");
  button->SetInteractable(false);
  automation().Tap("Panel/Button");
  button->SetInteractable(true);
  // The button itself is enabled again by now, so only the group above it can stop this tap.
  group->SetInteractable(false);
  automation().Tap("Panel/Button");
  group->SetInteractable(true);
  automation().Tap("Panel/Button");
  // Of the four taps only the first and the last count; the second is stopped by the button and
  // the third by the group.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(streamed, 2);
  sub.Dispose();
}

TEST_F(UiTest, AFailingClickHandlerIsReportedWithItsButtonAndTheGameGoesOn) {
  int clicks = 0;
  Button* button = nullptr;
  LoadScreen("Buttons", [&](Node& root) { button = &AddButton(root, "Start", {0, 0}, {300, 120}, clicks); });
  // Added after the counting handler, which has therefore already run when this one throws. Two
  // taps give two clicks and two reports.
  button->OnClick().Add([] { throw std::runtime_error("handler broke"); });
  automation().Tap("Start");
  automation().Tap("Start");
  EXPECT_EQ(clicks, 2);
  // Stops the test here if no report arrived, because the next lines read the first entry.
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_NE(errors_[0].find("'Buttons/Start'"), std::string::npos) << errors_[0];
  EXPECT_NE(errors_[0].find("handler broke"), std::string::npos) << errors_[0];
}

TEST_F(UiTest, ListenersCanBeRemovedOneByOne) {
  int clicks = 0, extra = 0;
  Button* button = nullptr;
  LoadScreen("Buttons", [&](Node& root) { button = &AddButton(root, "B", {0, 0}, {300, 120}, clicks); });
  const auto id = button->OnClick().Add([&] { ++extra; });
  // Click() runs the listeners directly, with no pointer or hit testing involved.
  button->Click();
  button->OnClick().Remove(id);
  button->Click();
  EXPECT_EQ(clicks, 2);
  // The extra listener heard only the first click, and removing it by its id left the counting one
  // in place.
  EXPECT_EQ(extra, 1);
}

TEST_F(UiTest, PressAndHoldReportsThePressTheReleaseAndTheTimeHeld) {
  PressReporter* hold = nullptr;
  std::vector<bool> seen;
  LoadScreen("Hold", [&](Node& root) {
    Node& n = root.AddChild("Hold");
    n.Place({0, 0}, {300, 300});
    n.AddComponent<Image>();
    hold = &n.AddComponent<PressReporter>();
  });
  auto sub = hold->OnPressAsObservable().Subscribe([&](bool down) { seen.push_back(down); });
  automation().Press("Hold");
  // Virtual time passes while the pointer stays down, so the held time is exact and does not
  // depend on how fast the test runs.
  automation().AdvanceTime(1.5);
  EXPECT_TRUE(hold->IsDown());
  EXPECT_NEAR(hold->HeldSeconds(), 1.5, 1e-6);
  automation().Release("Hold");
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  sub.Dispose();
}

TEST_F(UiTest, ATapThatBecomesADragDoesNotClick) {
  int clicks = 0;
  // Sits on the area above the button, so a drag that starts on the button has to travel up to an
  // ancestor to be handled.
  struct DragSink : Component, IDragHandler {
    int drags = 0;
    void OnDrag(PointerEvent&) override { ++drags; }
  };
  DragSink* sink = nullptr;
  LoadScreen("Drag", [&](Node& root) {
    Node& area = root.AddChild("Area");
    area.Stretch();
    sink = &area.AddComponent<DragSink>();
    AddButton(area, "Button", {0, 0}, {400, 400}, clicks);
  });
  // The drag starts at the screen's centre and moves 100 units. The button reaches 200 from its
  // centre, so the release is still over it, and the click is lost because of the drag, not
  // because the pointer left.
  automation().Drag({540, 960}, {540, 1060});
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(sink->drags, 0);
  // A plain tap afterwards clicks, so nothing of the drag lingers.
  automation().Tap("Area/Button");
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, TogglesOfAGroupSwitchEachOtherOff) {
  std::vector<Toggle*> toggles;
  std::vector<std::string> changes;
  LoadScreen("Tabs", [&](Node& root) {
    auto& group = root.AddComponent<ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      Node& n = root.AddChild("Tab" + std::to_string(i));
      // The tabs are centred at -300, 0 and 300 and are 200 wide, which leaves a gap of 100
      // between neighbours.
      n.Place({-300.0f + 300 * i, 0}, {200, 100});
      n.AddComponent<Image>();
      auto& t = n.AddComponent<Toggle>();
      t.SetGroup(&group);
      // The index is captured by value because the loop variable changes and then ends, while the
      // list is shared by reference.
      t.OnValueChanged().Add(
          [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
      toggles.push_back(&t);
    }
  });
  // Switching a toggle on from code reports the change just as a tap does, hence the leading "0+".
  toggles[0]->SetIsOn(true);
  automation().Tap("Tab2");
  automation().Tap("Tab2");  // the group keeps one toggle on
  EXPECT_FALSE(toggles[0]->IsOn());
  EXPECT_TRUE(toggles[2]->IsOn());
  // Tapping Tab2 switches the old tab off before the new one reports itself on. The second tap
  // changes nothing and so adds no entry.
  EXPECT_EQ(changes, (std::vector<std::string>{"0+", "0-", "2+"}));
}

TEST_F(UiTest, ATextFieldReportsTheKeyboardsStatuses) {
  InputField* field = nullptr;
  std::vector<std::string> statuses;
  LoadScreen("Name", [&](Node& root) {
    Node& n = root.AddChild("Field");
    n.Place({0, 200}, {600, 120});
    n.AddComponent<Image>();
    field = &n.AddComponent<InputField>();
    Node& label = n.AddChild("Text");
    label.Stretch();
    field->SetTextComponent(&label.AddComponent<Text>());
    field->SetCharacterLimit(8);
    field->SetText("Ann");
    Node& other = root.AddChild("Elsewhere");
    other.Place({0, -400}, {300, 300});
    other.AddComponent<Image>();
  });
  field->OnKeyboardStatus().Add([&](KeyboardStatus s) { statuses.push_back(ToString(s)); });

  // Typing appends to "Ann": five more characters reach the limit of 8, so the text ends in the
  // space and "lee" is dropped. The final true submits, which gives "Done".
  automation().Type("Field", "abel lee", true);  // capped at 8 characters
  EXPECT_EQ(field->GetText(), "Annabel ");
  EXPECT_EQ(root().Find("Field/Text")->GetComponent<Text>()->GetText(), "Annabel ");

  // A limit of 0 means no limit, so the ninth character is accepted.
  field->SetCharacterLimit(0);
  // Without a submit the field stays focused, so there is an edit for Cancel to undo.
  automation().Type("Field", "x");
  EXPECT_EQ(field->GetText(), "Annabel x");
  automation().Cancel();  // back to the text it had when focused
  EXPECT_EQ(field->GetText(), "Annabel ");

  // Typing nothing still focuses the field, which opens a third session for the tap elsewhere to
  // end.
  automation().Type("Field", "");
  automation().Tap("Elsewhere");
  EXPECT_FALSE(field->IsFocused());
  // The three sessions each open with "Visible" and close with one status: submitted, cancelled,
  // or left by tapping elsewhere.
  EXPECT_EQ(statuses,
            (std::vector<std::string>{"Visible", "Done", "Visible", "Canceled", "Visible", "LostFocus"}));
}

}  // namespace
}  // namespace ui
