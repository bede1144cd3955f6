// The widget page: every common widget laid out on one screen.
#include "tests/shell/widgets/widget_page.hpp"

#include "match/master/view_entity.hpp"
#include "match/spells/views/spell_icon.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "shell/widgets/alert_panel.hpp"
#include "shell/widgets/avatar_image.hpp"
#include "shell/widgets/button_panel.hpp"
#include "shell/widgets/loading_panel.hpp"
#include "shell/widgets/logo_panel.hpp"
#include "shell/widgets/number_card_look.hpp"
#include "shell/widgets/orvane_color.hpp"
#include "shell/widgets/sound_button_panel.hpp"

namespace shell_testing {
namespace {

using namespace Orvane::Scripts::Common;
using Color = ButtonPanel::ColorTypes;
using Round = ButtonPanel::RoundTypes;

// Places node with its centre at (x, y) from the top-left corner of the 1080 x 1920 page.
void At(ui::Node& node, float x, float y) {
  // Both anchors sit on the parent's top-left corner, so the position does not depend on the
  // parent's size. In these coordinates y grows upwards.
  node.SetAnchors({0, 1}, {0, 1});
  node.SetPivot({0.5f, 0.5f});
  // The sign change turns a distance from the top into a position: (540, 190) becomes (540, -190),
  // which is 190 below the top edge.
  node.SetAnchoredPosition({x, -y});
}

ui::Text& Caption(ui::Node& parent, const std::string& text, float x, float y) {
  ui::Node& node = parent.AddChild("Caption");
  // At places the centre, so with a width of 1000 and x = 540 the left-aligned text begins at 540
  // - 500 = 40.
  node.SetSize({1000, 50});
  At(node, x, y);
  auto& t = node.AddComponent<ui::Text>(text, 34);
  t.SetBold(true);
  t.SetColor(OrvaneColor::SpellBlack);
  t.SetAlignment(ui::Text::HAlign::Left, ui::Text::VAlign::Middle);
  return t;
}

// A white card-like panel behind a group of widgets.
void Plate(ui::Node& parent, float x, float y, float w, float h) {
  ui::Node& node = parent.AddChild("Plate");
  node.SetSize({w, h});
  At(node, x, y);
  // Slightly see-through white, so the page background still shows between the widgets.
  auto& image = node.AddComponent<ui::Image>(tween::Color{1, 1, 1, 0.72f});
  image.SetCornerRadii({32, 32, 32, 32});
}

}  // namespace

// Only builds and places the widgets; animations and the alert begin in StartWidgetPage, once a
// frame has run. Each plate is added before the widgets that belong on it, so that it lies behind
// them. The node names given here are what StartWidgetPage searches for, so a rename has to be
// made in both functions.
void BuildWidgetPage(ui::Node& root) {
  ui::Node& background = root.AddChild("Background");
  background.Stretch();
  background.AddComponent<ui::Image>().SetSpritePath("Sprites/Backgrounds/home");

  LogoPanel& logo = LogoPanel::Create(root, "LogoPanel", {840, 280});
  At(logo.GetNode(), 540, 190);

  // Centre and size give an area from 30 to 1050 across and 400 to 890 down, which holds the
  // caption and three rows of buttons.
  Plate(root, 540, 645, 1020, 490);
  Caption(root, "ButtonPanel: colours, inactive and rounding", 540, 435);
  const std::pair<Color, const char*> colors[] = {
      {Color::White, "White"}, {Color::Red, "Red"},   {Color::Green, "Green"},           {Color::Purple, "Purple"},
      {Color::Blue, "Blue"},   {Color::Gray, "Gray"}, {Color::LightBrown, "Light brown"}, {Color::Brown, "Brown"},
  };
  // The bound has to match the number of entries in colors.
  for (int i = 0; i < 8; ++i) {
    ButtonPanel& b = ButtonPanel::Create(root, colors[i].second, {226, 110}, colors[i].first, colors[i].second);
    // Four to a row: the remainder picks the column and the whole division the row. For i = 5 that
    // is column 1, row 1, so the centre is (410, 670).
    At(b.GetNode(), 150 + (i % 4) * 260.0f, 530 + (i / 4) * 140.0f);
  }
  ButtonPanel& inactive = ButtonPanel::Create(root, "Inactive", {226, 110}, Color::Blue, "Inactive");
  At(inactive.GetNode(), 150, 810);
  inactive.SetInteractable(false);
  // A two-part control: left and right rounded halves side by side.
  ButtonPanel& left = ButtonPanel::Create(root, "Left", {240, 110}, Color::Purple, "Left", Round::Left);
  // The halves are 240 wide with centres at 411 and 651, so one ends and the other begins at 531,
  // with no gap.
  At(left.GetNode(), 410 + 1, 810);
  ButtonPanel& right = ButtonPanel::Create(root, "Right", {240, 110}, Color::Green, "Right", Round::Right);
  At(right.GetNode(), 650 + 1, 810);
  ButtonPanel& square = ButtonPanel::Create(root, "None", {160, 110}, Color::Gray, "", Round::None);
  At(square.GetNode(), 910, 810);
  square.SpriteAsset = ui::SpriteSet::Load({"Sprites/Common/Icons/settings"});
  // The markup shows entry 0 of the sprite set assigned just above, so this button carries the
  // settings icon in place of a text.
  square.ButtonTitle = "<sprite=0>";

  Plate(root, 540, 1150, 1020, 420);
  Caption(root, "SpellIcon, number cards and AvatarImage", 540, 975);
  auto spell = std::make_shared<Orvane::Scripts::Match::Spells::ViewEntity>();
  spell->SetImgPath("Burn");
  auto& icon = Orvane::Scripts::Match::Spells::Views::SpellIcon::Create(root, "SpellIcon", {170, 170});
  At(icon.GetNode(), 130, 1075);
  icon.SetViewEntity(spell);
  auto spell2 = std::make_shared<Orvane::Scripts::Match::Spells::ViewEntity>();
  spell2->SetImgPath("ChangeTheGoal");
  auto& icon2 = Orvane::Scripts::Match::Spells::Views::SpellIcon::Create(root, "SpellIcon2", {170, 170});
  // 180 below the first icon, which leaves a gap of 10 between two icons 170 high.
  At(icon2.GetNode(), 130, 1255);
  icon2.SetViewEntity(spell2);

  NumberCardLook& base = NumberCardLook::Create(root, "BaseCard", {190, 266});
  At(base.GetNode(), 340, 1165);
  base.SetNumber(7);
  NumberCardLook& rainbow = NumberCardLook::Create(root, "RainbowCard", {190, 266});
  At(rainbow.GetNode(), 550, 1165);
  rainbow.SetNumber(11);
  rainbow.SetRainbowColor();

  for (int i = 0; i < 4; ++i) {
    AvatarImage& avatar = AvatarImage::Create(root, "Avatar" + std::to_string(i), {150, 150});
    // Two by two, filled row by row: i = 3 is column 1, row 1 and lands at (940, 1255).
    At(avatar.GetNode(), 770 + (i % 2) * 170.0f, 1085 + (i / 2) * 170.0f);
    avatar.SetAvatarImage(AvatarImage::AvatarNames[i]);
  }

  Plate(root, 540, 1440, 1020, 130);
  SoundButtonPanel& bgm = SoundButtonPanel::Create(root, "BGMButton", SoundButtonPanel::SoundTypes::BGM, {420, 110});
  At(bgm.GetNode(), 275, 1440);
  SoundButtonPanel& se = SoundButtonPanel::Create(root, "SEButton", SoundButtonPanel::SoundTypes::SE, {420, 110});
  // 275 and 805 lie equally far from the middle of the page at 540, which leaves 110 between the
  // two buttons.
  At(se.GetNode(), 805, 1440);

  // The loading overlay and the alert, each in a frame of its own (both fill their parent).
  ui::Node& loadingFrame = root.AddChild("LoadingFrame");
  loadingFrame.SetSize({500, 380});
  At(loadingFrame, 280, 1710);
  // Cuts off whatever reaches beyond the 500 x 380 frame, so the overlay cannot cover the rest of
  // the page.
  loadingFrame.AddComponent<ui::RectMask>();
  LoadingPanel& loading = LoadingPanel::Create(loadingFrame);
  // Shrunk and then raised by 40 to make room in the small frame for the status text, which the
  // last of these lines sets 150 below its anchor.
  loading.Card->GetNode().SetLocalScale({0.8f, 0.8f, 1});
  loading.Card->GetNode().SetAnchoredPosition({0, 40});
  loading.StatusText->GetNode().SetAnchoredPosition({0, -150});

  ui::Node& alertFrame = root.AddChild("AlertFrame");
  alertFrame.SetSize({500, 380});
  At(alertFrame, 800, 1710);
  alertFrame.AddComponent<ui::RectMask>();
  AlertPanel& alert = AlertPanel::Create(alertFrame);
  // Scales only the box, so the panel around it still fills the frame. The child must be named
  // "Box", as the result of Find is used directly.
  alert.GetNode().Find("Box")->SetLocalScale({0.52f, 0.52f, 1});
}

// Puts the built widgets into the states worth drawing. It should run after a frame, when the
// components have started. Each widget is looked up by path and skipped if its node is absent, but
// a node that is found must carry the expected component.
void StartWidgetPage(ui::Node& root) {
  if (ui::Node* inactive = root.Find("Inactive")) inactive->GetComponent<ButtonPanel>()->SetInactiveColor();
  // The second part of the path is the name that AlertPanel::Create gives its node, since the
  // builder passes none; the loading panel below is found the same way.
  if (ui::Node* alertNode = root.Find("AlertFrame/AlertPanel")) {
    AlertPanel& alert = *alertNode->GetComponent<AlertPanel>();
    // The actions are empty, as the buttons are only there to be drawn. The text and buttons are
    // set before Show() so that the panel appears complete.
    alert.SetMessageAndActions("Connection Fail", "The connection is unstable. Please try again.",
                               AlertAction("Cancel", [] {}, Color::Gray), AlertAction("Retry", [] {}, Color::Green));
    alert.Show();
  }
  if (ui::Node* loadingNode = root.Find("LoadingFrame/LoadingPanel")) {
    LoadingPanel& loading = *loadingNode->GetComponent<LoadingPanel>();
    // A fixed seed, set before the animation starts, makes its random choices the same on each
    // run.
    loading.SetRandomSeed(5);
    loading.StartRotateWithStatus("Loading");
  }
  if (ui::Node* logoNode = root.Find("LogoPanel")) {
    LogoPanel& logo = *logoNode->GetComponent<LogoPanel>();
    // StartOpening() hands back the animation, and Play() is called on it here to set it going.
    logo.StartOpening().Play();
  }
}

}  // namespace shell_testing
