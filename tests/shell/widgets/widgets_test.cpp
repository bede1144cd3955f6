// Tests of the common widgets on a headless app, on virtual time.
#include <gtest/gtest.h>

#include "platform/ui/automation.hpp"
#include "platform/ui/layout.hpp"
#include "shell/widgets/alert_panel.hpp"
#include "shell/widgets/avatar_image.hpp"
#include "shell/widgets/button_panel.hpp"
#include "shell/widgets/holdable_button.hpp"
#include "shell/widgets/loading_panel.hpp"
#include "shell/widgets/logo_panel.hpp"
#include "shell/widgets/orvane_color.hpp"
#include "shell/widgets/overlappable_scroll_rect.hpp"
#include "shell/widgets/sound_button_panel.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"

namespace {

using namespace Orvane::Scripts::Common;
using Colors = ButtonPanel::ColorTypes;
using Rounds = ButtonPanel::RoundTypes;

constexpr tween::Color kWhite{1, 1, 1, 1};
constexpr tween::Color kBlack{0, 0, 0, 1};

class WidgetsTest : public shell_testing::ShellUiTest {
 protected:
  // A screen built by fn, with its first frame run (so that every panel has started).
  template <class F>
  void Show(F fn) {
    // Tests fill their widget pointers inside fn and use them as soon as Show returns. The frame
    // of 0 s starts the widgets without moving virtual time, so later Run calls count from zero.
    LoadScreen("Test", fn);
    app().Frame(0);
  }
};

TEST(OrvaneColorTest, EntriesAreTheirHexValues) {
  // Rgba packs red in the highest byte and alpha in the lowest, so this entry is white with alpha
  // 0x80, about half transparent.
  EXPECT_EQ(OrvaneColor::BackgroundWhite.Rgba(), 0xFFFFFF80u);
  EXPECT_EQ(OrvaneColor::ButtonPurpleShadow.Rgba(), 0x570CB6FFu);
  EXPECT_EQ(OrvaneColor::CardBaseBlue.Rgba(), 0x132E8DFFu);
  EXPECT_EQ(OrvaneColor::ScoreSafeGreen.Rgba(), 0x5CAA0FFFu);
  EXPECT_EQ(OrvaneColor::OpponentRed, OrvaneColor::ButtonRed);
  const tween::Color c = OrvaneColor::LevelUpYellow;
  EXPECT_FLOAT_EQ(c.r, 215 / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0);
  ui::Gradient g;
  // Compares addresses: the gradient is written into the caller's object and that same object is
  // returned, not a copy.
  EXPECT_EQ(&OrvaneColor::RainbowGradient(g), &g);
  EXPECT_EQ(g.topLeft, tween::Color::FromRgba(0xF45507FF));
  EXPECT_EQ(g.topRight, tween::Color::FromRgba(0x77D201FF));
  EXPECT_EQ(g.bottomLeft, tween::Color::FromRgba(0x77D201FF));
  EXPECT_EQ(g.bottomRight, tween::Color::FromRgba(0x6835FDFF));
}

TEST_F(WidgetsTest, EachColourSchemeSetsLabelBaseAndShadow) {
  ButtonPanel* button = nullptr;
  Show([&](ui::Node& r) { button = &ButtonPanel::Create(r, "B", {300, 120}, Colors::White, "Go"); });
  struct Case {
    Colors type;
    tween::Color label, base, shadow;
  };
  // Only White has a black label. Brown must stay last, because the check after the loop expects
  // the button still to wear it.
  const Case cases[] = {
      {Colors::White, kBlack, kWhite, OrvaneColor::ButtonWhiteShadow},
      {Colors::Red, kWhite, OrvaneColor::ButtonRed, OrvaneColor::ButtonRedShadow},
      {Colors::Green, kWhite, OrvaneColor::ButtonGreen, OrvaneColor::ButtonGreenShadow},
      {Colors::Purple, kWhite, OrvaneColor::ButtonPurple, OrvaneColor::ButtonPurpleShadow},
      {Colors::Blue, kWhite, OrvaneColor::ButtonBlue, OrvaneColor::ButtonBlueShadow},
      {Colors::Gray, kWhite, OrvaneColor::ButtonGray, OrvaneColor::ButtonGrayShadow},
      {Colors::LightBrown, kWhite, OrvaneColor::ButtonLightBrown, OrvaneColor::ButtonLightBrownShadow},
      {Colors::Brown, kWhite, OrvaneColor::ButtonBrown, OrvaneColor::ButtonBrownShadow},
  };
  // One button goes through all the schemes, so a part that a scheme failed to repaint would still
  // show the previous scheme's colour.
  for (const Case& c : cases) {
    button->SetActiveColor(c.type);
    EXPECT_EQ(button->ColorType, c.type);
    EXPECT_EQ(button->ButtonText->GetColor(), c.label) << static_cast<int>(c.type);
    EXPECT_EQ(button->BaseImage->GetColor(), c.base) << static_cast<int>(c.type);
    EXPECT_EQ(button->ShadowImage->GetColor(), c.shadow) << static_cast<int>(c.type);
  }
  // A value outside the enumeration changes nothing.
  button->SetActiveColor(static_cast<Colors>(42));
  EXPECT_EQ(button->BaseImage->GetColor(), tween::Color(OrvaneColor::ButtonBrown));
}

TEST_F(WidgetsTest, InactiveColoursKeepTheStoredSchemeForLater) {
  ButtonPanel* button = nullptr;
  Show([&](ui::Node& r) { button = &ButtonPanel::Create(r, "B", {300, 120}, Colors::Blue, "Go"); });
  // Repaints the label, base and shadow but leaves ColorType alone. That stored value is what
  // SetActiveColor without an argument goes back to.
  button->SetInactiveColor();
  EXPECT_EQ(button->ButtonText->GetColor(), kWhite);
  EXPECT_EQ(button->BaseImage->GetColor(), tween::Color(OrvaneColor::ButtonInactive));
  EXPECT_EQ(button->ShadowImage->GetColor(), tween::Color(OrvaneColor::ButtonInactiveShadow));
  EXPECT_EQ(button->ColorType, Colors::Blue);
  button->SetActiveColor();
  EXPECT_EQ(button->BaseImage->GetColor(), tween::Color(OrvaneColor::ButtonBlue));
}

TEST_F(WidgetsTest, TheRoundTypeSetsBothCornerRadiiAtStart) {
  struct Case {
    Rounds round;
    ui::CornerRadii radii;
  };
  // Four different values, so that the None case would also notice corners being swapped, not just
  // overwritten.
  const ui::CornerRadii configured{5, 6, 7, 8};
  // Left rounds the first and last radius, Right the two in the middle; None must leave the
  // configured radii as they are.
  const Case cases[] = {{Rounds::Both, {20, 20, 20, 20}},
                        {Rounds::Left, {20, 0, 0, 20}},
                        {Rounds::Right, {0, 20, 20, 0}},
                        {Rounds::None, configured}};
  for (const Case& c : cases) {
    ButtonPanel* button = nullptr;
    Show([&](ui::Node& r) {
      button = &ButtonPanel::Create(r, "B", {300, 120}, Colors::Green, "Go", c.round);
      // Set inside the builder, before the first frame, so the button's start finds these radii
      // and has to replace them. Set after Show, they would overwrite the very result being
      // tested.
      button->BaseImage->SetCornerRadii(configured);
      button->ShadowImage->SetCornerRadii(configured);
    });
    EXPECT_EQ(button->BaseImage->GetCornerRadii(), c.radii) << static_cast<int>(c.round);
    EXPECT_EQ(button->ShadowImage->GetCornerRadii(), c.radii) << static_cast<int>(c.round);
  }
}

TEST_F(WidgetsTest, StartAppliesTitleSpritesAndTheConfiguredColour) {
  ButtonPanel* button = nullptr;
  auto sprites = std::make_shared<ui::SpriteSet>();
  Show([&](ui::Node& r) {
    button = &ButtonPanel::Create(r, "B", {300, 120}, Colors::White);
    // These fields change after Create but before the first frame. The button was created White
    // without a title, so a purple base and the new text show that the start reads the fields and
    // not just Create's arguments.
    button->ButtonTitle = "Level Up";
    button->SpriteAsset = sprites;
    button->ColorType = Colors::Purple;
  });
  EXPECT_EQ(button->ButtonText->GetText(), "Level Up");
  EXPECT_EQ(button->ButtonText->GetSpriteSet(), sprites);
  EXPECT_EQ(button->BaseImage->GetColor(), tween::Color(OrvaneColor::ButtonPurple));
  EXPECT_TRUE(button->GetInteractable());
  button->SetInteractable(false);
  EXPECT_FALSE(button->Button->GetInteractable());
}

TEST_F(WidgetsTest, AClickPlaysTheClickSound) {
  // Made before the tap so that the click has a sound manager to play through; its effects source
  // counts the one-shots.
  SoundManager& sound = MakeSoundManager();
  Show([&](ui::Node& r) { ButtonPanel::Create(r, "B", {300, 120}, Colors::Red, "Go"); });
  ui::Automation automation(app());
  EXPECT_TRUE(automation.Tap("B").reached);
  EXPECT_EQ(sound.SEAudioSource()->OneShotCount(), 1);
  EXPECT_EQ(sound.SEAudioSource()->LastOneShot(), "Sounds/Effects/Common/UI_Click_Organic_mono");
}

TEST_F(WidgetsTest, AnAlertWithoutTitleOrRightActionHidesThem) {
  AlertPanel* alert = nullptr;
  Show([&](ui::Node& r) { alert = &AlertPanel::Create(r); });
  alert->SetMessageAndActions(std::nullopt, "The connection is unstable.",
                              AlertAction("Back to Opening", [] {}, Colors::Red), std::nullopt);
  alert->Show();
  app().Frame(0);
  EXPECT_FALSE(alert->TitleText->GetNode().IsActiveSelf());
  EXPECT_TRUE(alert->MessageText->GetNode().IsActiveSelf());
  EXPECT_EQ(alert->MessageText->GetText(), "The connection is unstable.");
  EXPECT_FALSE(alert->RightPanel->IsActiveSelf());
  EXPECT_EQ(alert->LeftButton->ButtonText->GetText(), "Back to Opening");
  EXPECT_EQ(alert->LeftButton->BaseImage->GetColor(), tween::Color(OrvaneColor::ButtonRed));

  // The same alert is filled again with the opposite parts missing, so the title and right button
  // hidden by the first call must come back and the message must now go.
  alert->SetMessageAndActions("Connection Fail", std::nullopt, AlertAction("Cancel", [] {}, Colors::Gray),
                              AlertAction("Retry", [] {}, Colors::Green));
  EXPECT_TRUE(alert->TitleText->GetNode().IsActiveSelf());
  EXPECT_FALSE(alert->MessageText->GetNode().IsActiveSelf());
  EXPECT_TRUE(alert->RightPanel->IsActiveSelf());
  EXPECT_EQ(alert->RightButton->ButtonText->GetText(), "Retry");
}

TEST_F(WidgetsTest, AReusedAlertRunsOnlyTheLatestActionsAndKeepsTheClickSound) {
  SoundManager& sound = MakeSoundManager();
  AlertPanel* alert = nullptr;
  Show([&](ui::Node& r) { alert = &AlertPanel::Create(r); });
  std::vector<int> ran;
  // Each round replaces both actions; i is captured by value, so every action keeps its own
  // number. If old actions piled up, one tap on the left button would record 1, 2 and 3 instead of
  // only 3, and the right one would add 10, 20 and 30.
  for (int i = 1; i <= 3; ++i) {
    alert->SetMessageAndActions("Title", "Message", AlertAction("Left", [&ran, i] { ran.push_back(i); }, Colors::Gray),
                                AlertAction("Right", [&ran, i] { ran.push_back(10 * i); }, Colors::Green));
  }
  alert->Show();
  app().Frame(0);
  ui::Automation automation(app());
  EXPECT_TRUE(automation.Tap("AlertPanel/Box/Buttons/LeftButton").reached);
  EXPECT_EQ(ran, (std::vector<int>{3}));
  EXPECT_TRUE(automation.Tap("AlertPanel/Box/Buttons/RightPanel/RightButton").reached);
  EXPECT_EQ(ran, (std::vector<int>{3, 30}));
  // One click sound for each of the two taps: replacing the actions must neither remove the
  // button's own click handler nor add it again.
  EXPECT_EQ(sound.SEAudioSource()->OneShotCount(), 2);
}

TEST_F(WidgetsTest, TheLoadingPanelFadesInSpinsAndCyclesItsDots) {
  LoadingPanel* loading = nullptr;
  Show([&](ui::Node& r) { loading = &LoadingPanel::Create(r); });
  EXPECT_FALSE(loading->GetNode().IsActiveSelf());
  EXPECT_FLOAT_EQ(loading->CanvasGroup->GetAlpha(), 0);

  // A fixed seed makes the card's random number the same in every run; the test itself accepts any
  // number from 1 to 11.
  loading->SetRandomSeed(1);
  loading->StartRotateWithStatus("Loading");
  EXPECT_TRUE(loading->GetNode().IsActiveSelf());
  const int number = loading->Card->GetNumber();
  EXPECT_GE(number, 1);
  EXPECT_LE(number, 11);
  app().Frame(0);
  EXPECT_EQ(loading->StatusText->GetText(), "Loading .");
  // The text is read at 0.34, 0.68 and 1.02 s and shows two, three and then one dot again, so a
  // whole round of the dots fits into 1.02 s. The fade-in is over by the first of these reads.
  Run(0.34);
  EXPECT_EQ(loading->StatusText->GetText(), "Loading ..");
  EXPECT_NEAR(loading->CanvasGroup->GetAlpha(), 1, 1e-4);
  Run(0.34);
  EXPECT_EQ(loading->StatusText->GetText(), "Loading ...");
  Run(0.34);
  EXPECT_EQ(loading->StatusText->GetText(), "Loading .");
  EXPECT_TRUE(loading->RotationSequence().IsPlaying());

  // Both sequences stop at once, but the panel stays active while it fades out: still active after
  // 0.2 s, hidden by 0.35 s. Hiding it at once would cut the fade short.
  loading->StopRotating();
  EXPECT_FALSE(loading->RotationSequence().IsPlaying());
  EXPECT_FALSE(loading->TextSequence().IsPlaying());
  Run(0.2);
  EXPECT_TRUE(loading->GetNode().IsActiveSelf());
  Run(0.15);
  EXPECT_FALSE(loading->GetNode().IsActiveSelf());
  EXPECT_NEAR(loading->CanvasGroup->GetAlpha(), 0, 1e-4);
}

// The loading card shows any number of the deck; the widest, 11, must fit its face too.
TEST_F(WidgetsTest, EveryNumberFitsTheLoadingCardsFace) {
  LoadingPanel* loading = nullptr;
  Show([&](ui::Node& r) { loading = &LoadingPanel::Create(r); });
  loading->StartRotateWithStatus("Loading");
  for (int number = 1; number <= 11; ++number) {
    // Overrides the random number chosen by the start, so that every face is measured, not just
    // the one drawn.
    loading->Card->SetNumber(number);
    app().Frame(0);
    for (const auto& text : loading->Card->NumberTexts) {
      const ui::Rect box = text->GetNode().GetRect();
      const ui::TextLayout& layout = text->GetLayout();
      // Half a unit of tolerance absorbs rounding in the text layout. A failure names the number
      // and the text node that overflowed.
      EXPECT_LE(layout.bounds.w, box.w + 0.5f) << number << " on " << text->GetNode().GetName();
      EXPECT_LE(layout.bounds.h, box.h + 0.5f) << number << " on " << text->GetNode().GetName();
    }
  }
}

TEST_F(WidgetsTest, ASecondStatusLeavesOneCycleWithTheNewText) {
  LoadingPanel* loading = nullptr;
  Show([&](ui::Node& r) { loading = &LoadingPanel::Create(r); });
  loading->StartRotateWithStatus("Searching");
  Run(0.5);
  // The copy still refers to the first cycle after the panel has replaced its own sequence, which
  // is how the test can see that the old one was stopped.
  const tween::Sequence first = loading->TextSequence();
  loading->StartRotateWithStatus("Joining");
  EXPECT_FALSE(first.IsPlaying());
  // Twelve steps of 0.1 s cover more than one full round of the dots, so a surviving first cycle
  // would write "Searching" at one of them.
  for (int i = 0; i < 12; ++i) {
    Run(0.1);
    // rfind with position 0 can match only at the start of the text, so this asks whether it
    // begins with "Joining" whatever the number of dots.
    EXPECT_EQ(loading->StatusText->GetText().rfind("Joining", 0), 0u) << loading->StatusText->GetText();
  }
}

TEST_F(WidgetsTest, ShowingAgainDuringTheFadeOutKeepsThePanelShown) {
  LoadingPanel* loading = nullptr;
  Show([&](ui::Node& r) { loading = &LoadingPanel::Create(r); });
  loading->StartRotateWithStatus("Loading");
  Run(0.5);
  loading->StopRotating();
  // Stops in the middle of the fade-out, which would otherwise end by hiding the panel.
  Run(0.1);
  loading->StartRotateWithStatus("Loading");
  // Long enough for the old fade-out to have finished. If the restart did not cancel it, its last
  // step would deactivate the panel while it is meant to be showing.
  Run(0.6);
  EXPECT_TRUE(loading->GetNode().IsActiveSelf());
  EXPECT_NEAR(loading->CanvasGroup->GetAlpha(), 1, 1e-4);
}

TEST_F(WidgetsTest, TheSpinTurnsTheCardBeyondAFullTurn) {
  LoadingPanel* loading = nullptr;
  Show([&](ui::Node& r) { loading = &LoadingPanel::Create(r); });
  loading->StartRotateWithStatus("Loading");
  Run(0.5);
  const tween::Vec3 half = loading->Card->GetNode().GetLocalEulerAngles();
  // Both angles are half way at 0.5 s: y runs from 0 to 360 and z from 0 to 350, so the card also
  // tilts while it turns.
  EXPECT_NEAR(half.y, 180, 1);
  EXPECT_NEAR(half.z, 175, 1);
  // Half way through the turn the card shows its back.
  EXPECT_TRUE(loading->Card->GetNode().IsShowingBack());
  EXPECT_TRUE(loading->Card->CardBack->IsActiveSelf());
  EXPECT_FALSE(loading->Card->CardFront->IsActiveSelf());
  // Stops just short of one second, because the next turn then begins and the angles start over. A
  // steady one-second turn would be at only 356.4 degrees here, outside the tolerance, so the
  // check also needs the turn to slow towards its end.
  Run(0.49);
  EXPECT_NEAR(loading->Card->GetNode().GetLocalEulerAngles().y, 360, 1);
  EXPECT_NEAR(loading->Card->GetNode().GetLocalEulerAngles().z, 350, 1);
  Run(0.5);
  EXPECT_TRUE(loading->RotationSequence().IsPlaying());  // endless: the next turn runs
  // The wider tolerance allows for the card moving fastest near the middle of a turn, where one
  // frame changes the angle by several degrees.
  EXPECT_NEAR(loading->Card->GetNode().GetLocalEulerAngles().y, 180, 10);
}

TEST_F(WidgetsTest, TheLogoOpensAndMovesOntoItsTarget) {
  LogoPanel* logo = nullptr;
  ui::Node* target = nullptr;
  Show([&](ui::Node& r) {
    logo = &LogoPanel::Create(r, "Logo", {900, 300});
    target = &r.AddChild("Target");
    // Half the logo's 900 x 300 in both directions, which is why the move must end at a scale of
    // 450 / 900 = 150 / 300 = 0.5.
    target->Place({200, 600}, {450, 150});
  });
  logo->StartOpening().Play();
  // A frame of 0 s applies the opening's first values, enlarged to 1.5 and fully transparent,
  // before any time passes.
  app().Frame(0);
  EXPECT_NEAR(logo->GetNode().GetLocalScale().x, 1.5f, 1e-3);
  EXPECT_NEAR(logo->CanvasGroup->GetAlpha(), 0, 1e-3);
  Run(1.0);
  EXPECT_NEAR(logo->GetNode().GetLocalScale().x, 1, 1e-3);
  EXPECT_NEAR(logo->CanvasGroup->GetAlpha(), 1, 1e-3);

  // Starts only once the opening has finished, since both animations drive the logo's scale.
  logo->StartMoving(*target).Play();
  Run(0.5);
  EXPECT_NEAR(logo->GetNode().GetPosition().x, target->GetPosition().x, 0.5);
  EXPECT_NEAR(logo->GetNode().GetPosition().y, target->GetPosition().y, 0.5);
  EXPECT_NEAR(logo->GetNode().GetLocalScale().x, 0.5f, 1e-3);
  EXPECT_NEAR(logo->GetNode().GetLocalScale().y, 0.5f, 1e-3);
}

TEST_F(WidgetsTest, TheLogoCardTurnsThenRestsThreeSeconds) {
  LogoPanel* logo = nullptr;
  Show([&](ui::Node& r) { logo = &LogoPanel::Create(r); });
  ui::Node& card = logo->CardImage->GetNode();
  logo->StartRotatingCard();
  // The checks fall at 1.0, 3.5 and 4.5 s. The first two find the finished turn at 360 degrees and
  // the third finds the card moving, so the rest lasts at least 2.5 s and ends before 4.5 s.
  Run(1.0);
  EXPECT_NEAR(card.GetLocalEulerAngles().y, 360, 1);
  Run(2.5);
  EXPECT_NEAR(card.GetLocalEulerAngles().y, 360, 1);  // resting
  Run(1.0);
  EXPECT_LT(card.GetLocalEulerAngles().y, 359);  // the next turn has begun
  logo->StopRotatingCard();
  // Read after the stop: the card must stay at whatever angle it had reached, neither finishing
  // its turn nor springing back.
  const float stopped = card.GetLocalEulerAngles().y;
  Run(0.5);
  EXPECT_FLOAT_EQ(card.GetLocalEulerAngles().y, stopped);
}

TEST_F(WidgetsTest, AnAvatarShowsItsPicture) {
  AvatarImage* avatar = nullptr;
  Show([&](ui::Node& r) { avatar = &AvatarImage::Create(r, "Avatar"); });
  for (const char* name : AvatarImage::AvatarNames) {
    avatar->SetAvatarImage(name);
    // ASSERT rather than EXPECT, because the next line dereferences the sprite.
    ASSERT_TRUE(avatar->Image->GetSprite()) << name;
    EXPECT_EQ(avatar->Image->GetSprite()->path, std::string("Sprites/Avatars/") + name);
  }
}

TEST_F(WidgetsTest, AnAvatarOutlineRingsThePictureInItsColourAndCanTurnTransparent) {
  AvatarImage* avatar = nullptr;
  Show([&](ui::Node& r) {
    r.AddChild("Backdrop").AddComponent<ui::Image>(kWhite);
    r.Find("Backdrop")->Stretch();
    avatar = &AvatarImage::Create(r, "Avatar", {400, 400});
  });
  ASSERT_TRUE(avatar->Outline);
  // Transparent until coloured, so an avatar without a side looks as before.
  EXPECT_EQ(avatar->Outline->GetEffectColor().a, 0);
  avatar->SetOutlineColor(OrvaneColor::PlayerBlue);
  EXPECT_EQ(avatar->Outline->GetEffectColor(), tween::Color(OrvaneColor::PlayerBlue));
  EXPECT_EQ(avatar->Outline->Ring->GetOutlineColor(), tween::Color(OrvaneColor::PlayerBlue));
  // 200 is half the avatar's 400 units, which makes the ring a circle.
  EXPECT_FLOAT_EQ(avatar->Outline->Ring->GetCornerRadii().topLeft, 200);

  // The ring's pixels (no picture yet: the image is a plain white square under the ring).
  struct Rgb {
    int r, g, b;
  };
  // Captures a new frame on each call, so colours changed just before it are seen. Rows are
  // PitchPixels apart, which need not equal the visible width. The 32-bit value is split as ARGB:
  // 0xFF0A50C8 gives r = 10, g = 80, b = 200.
  auto pixelAt = [&](ui::Vec2 world) {
    const auto frame = app().Capture();
    const ui::Vec2 px = app().WorldToPixel(world);
    const std::uint32_t argb =
        frame->Pixels()[static_cast<int>(px.y) * frame->PitchPixels() + static_cast<int>(px.x)];
    return Rgb{static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
               static_cast<int>(argb & 0xFF)};
  };
  const ui::Vec3 c = avatar->GetNode().GetPosition();
  // Half the ring's thickness, so the sample at c.x - 200 + edge lies in the middle of the ring's
  // stroke at the left edge of the picture rather than on its border.
  const float edge = avatar->Outline->EffectDistance * 0.5f;
  auto edgePixel = pixelAt({c.x - 200 + edge, c.y});
  // White has equal red and blue, so a lead of more than 60 for blue can come only from the ring.
  EXPECT_GT(edgePixel.b, edgePixel.r + 60) << "blue ring at the edge";

  // Changes the alpha alone; the blue channel is checked as well, so the colour survives and can
  // be made visible again.
  avatar->SetOutlineAlpha(0);
  EXPECT_EQ(avatar->Outline->GetEffectColor().a, 0);
  EXPECT_EQ(avatar->Outline->GetEffectColor().b, tween::Color(OrvaneColor::PlayerBlue).b);
  edgePixel = pixelAt({c.x - 200 + edge, c.y});
  EXPECT_GT(edgePixel.r, 200) << "the white picture shows through a transparent ring";

  avatar->SetAvatarImage("2");
  EXPECT_EQ(avatar->ImageName, "2");
}

TEST_F(WidgetsTest, ASoundSwitchShowsItsStateAndFlipsTheStoredSwitch) {
  // Stored before the panels are built, so that the two switches start in opposite states: effects
  // off here, music expected on without being set.
  UserPreferences::Instance().SetSEEnabled(false);
  SoundButtonPanel* music = nullptr;
  SoundButtonPanel* effects = nullptr;
  Show([&](ui::Node& r) {
    music = &SoundButtonPanel::Create(r, "BGMButton", SoundButtonPanel::SoundTypes::BGM);
    effects = &SoundButtonPanel::Create(r, "SEButton", SoundButtonPanel::SoundTypes::SE);
    // Moved down so that the two buttons do not lie on top of each other and each tap reaches its
    // own.
    effects->GetNode().SetAnchoredPosition({0, -300});
  });
  EXPECT_EQ(music->LabelText->GetText(), "BGM");
  EXPECT_EQ(effects->LabelText->GetText(), "SE");
  EXPECT_EQ(music->ButtonPanel->ButtonText->GetSpriteSet(), music->SpeakerOnSpriteAsset);
  EXPECT_EQ(music->ButtonPanel->BaseImage->GetColor(), tween::Color(OrvaneColor::ButtonGreen));
  EXPECT_EQ(effects->ButtonPanel->ButtonText->GetSpriteSet(), effects->SpeakerOffSpriteAsset);
  EXPECT_EQ(effects->ButtonPanel->BaseImage->GetColor(), tween::Color(OrvaneColor::ButtonRed));

  ui::Automation automation(app());
  EXPECT_TRUE(automation.Tap("BGMButton/Button").reached);
  EXPECT_FALSE(UserPreferences::Instance().GetBGMEnabled());
  // The getter and the observable value must agree, since widgets can follow the preference
  // through either.
  EXPECT_FALSE(UserPreferences::Instance().BGMEnabled.Value());
  EXPECT_EQ(music->ButtonPanel->BaseImage->GetColor(), tween::Color(OrvaneColor::ButtonRed));
  EXPECT_EQ(music->ButtonPanel->ButtonText->GetSpriteSet(), music->SpeakerOffSpriteAsset);
  EXPECT_TRUE(automation.Tap("SEButton/Button").reached);
  EXPECT_TRUE(UserPreferences::Instance().GetSEEnabled());
  EXPECT_EQ(effects->ButtonPanel->BaseImage->GetColor(), tween::Color(OrvaneColor::ButtonGreen));
}

TEST_F(WidgetsTest, ASoundSwitchWithoutATypeFailsToReadIt) {
  SoundButtonPanel* panel = nullptr;
  // Built outside the try block: an undefined type must get through creation and the first frame,
  // and fail only when the switch is read.
  Show([&](ui::Node& r) {
    panel = &SoundButtonPanel::Create(r, "Odd", static_cast<SoundButtonPanel::SoundTypes>(5));
  });
  // Written out instead of using EXPECT_THROW so that the message can be checked as well as the
  // exception's type.
  try {
    (void)panel->ReadSwitch();
    FAIL() << "reading an undefined switch must fail";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "must set the sound type");
  }
}

TEST_F(WidgetsTest, AHoldableButtonReportsPressAndRelease) {
  HoldableButton* hold = nullptr;
  Show([&](ui::Node& r) {
    ui::Node& n = r.AddChild("Hold");
    n.SetSize({300, 300});
    n.AddComponent<ui::Image>();
    hold = &n.AddComponent<HoldableButton>();
  });
  std::vector<std::optional<bool>> seen;
  // Subscribing delivers the current value at once, so the record starts with nullopt, meaning the
  // button has not been touched yet, before true and false.
  auto sub = hold->IsPointerDown.Subscribe([&](const std::optional<bool>& v) { seen.push_back(v); });
  ui::Automation automation(app());
  automation.Press("Hold");
  automation.Release("Hold");
  EXPECT_EQ(seen, (std::vector<std::optional<bool>>{std::nullopt, true, false}));
  // Hidden while held: counts as released.
  automation.Press("Hold");
  // No Release follows this press. Without a reset on hiding, the value would stay true and
  // whatever reacts to the hold would go on.
  hold->GetNode().SetActive(false);
  EXPECT_EQ(hold->IsPointerDown.Value(), false);
  // The callback refers to the local vector seen, which ends with this function while the button
  // belongs to the screen, so the subscription is ended first.
  sub.Dispose();
}

// A horizontally paged view of two pages, the first holding a vertical-only list.
struct PagedLists {
  ui::ScrollRect* outer = nullptr;
  OverlappableScrollRect* list = nullptr;
};

PagedLists BuildPagedLists(ui::Node& r) {
  PagedLists out;
  ui::Node& pager = r.AddChild("Pager");
  pager.Place({0, 0}, {1080, 1920});
  pager.AddComponent<ui::Image>(tween::Color{0.2f, 0.2f, 0.2f, 1});
  pager.AddComponent<ui::RectMask>();
  ui::Node& pages = pager.AddChild("Pages");
  pages.SetAnchors({0, 0}, {0, 1});
  pages.SetPivot({0, 0.5f});
  // Two pages of 1080 side by side. The anchors span the pager's height, so a height delta of 0
  // means exactly as tall as the pager; the second page stays empty.
  pages.SetSizeDelta({2160, 0});
  pages.SetAnchoredPosition({0, 0});
  out.outer = &pager.AddComponent<ui::ScrollRect>();
  out.outer->SetContent(&pages);
  // The outer view moves only sideways and the list only up and down, so each swipe has exactly
  // one view that can follow it.
  out.outer->SetVertical(false);
  out.outer->SetPaging(true);

  ui::Node& listView = pages.AddChild("List");
  listView.SetAnchors({0, 0}, {0, 1});
  listView.SetPivot({0, 0.5f});
  listView.SetSizeDelta({1080, 0});
  listView.AddComponent<ui::Image>(tween::Color{0.3f, 0.3f, 0.3f, 1});
  listView.AddComponent<ui::RectMask>();
  ui::Node& rows = listView.AddChild("Rows");
  rows.SetAnchors({0, 1}, {1, 1});
  rows.SetPivot({0.5f, 1});
  // As wide as the list and 5000 tall in a view of 1920, which leaves 3080 units to scroll.
  rows.SetSizeDelta({0, 5000});
  rows.SetAnchoredPosition({0, 0});
  out.list = &listView.AddComponent<OverlappableScrollRect>();
  out.list->SetContent(&rows);
  out.list->SetHorizontal(false);
  out.list->SetMovement(ui::ScrollRect::Movement::Clamped);
  return out;
}

TEST_F(WidgetsTest, AHorizontalSwipeOnAVerticalListPagesTheOuterView) {
  PagedLists views;
  Show([&](ui::Node& r) { views = BuildPagedLists(r); });
  const float rowsBefore = views.list->GetContent()->GetAnchoredPosition().y;
  ui::Automation automation(app());
  // Goes 700 units left but only 10 down, so the list has to hand the drag to the pager.
  automation.Drag({900, 960}, {200, 950}, 10);
  EXPECT_FALSE(views.list->routeToParent);  // cleared at the end of the drag
  // Gives the pager time to settle on a page after the release.
  Run(1.0);
  EXPECT_EQ(views.outer->GetPage(), 1);
  // The list must not move even by the 10 vertical units: the whole drag belongs to one view and
  // is not split by axis.
  EXPECT_FLOAT_EQ(views.list->GetContent()->GetAnchoredPosition().y, rowsBefore);
}

TEST_F(WidgetsTest, AVerticalSwipeScrollsTheListAndNotThePages) {
  PagedLists views;
  Show([&](ui::Node& r) { views = BuildPagedLists(r); });
  const float rowsBefore = views.list->GetContent()->GetAnchoredPosition().y;
  ui::Automation automation(app());
  // Goes 800 units up and only 20 sideways, so the list keeps the drag and the pager stays on page
  // 0. The check below asks for just over 100 units of scrolling, to stay independent of the exact
  // distance and inertia.
  automation.Drag({540, 400}, {560, 1200}, 10);
  Run(1.0);
  EXPECT_EQ(views.outer->GetPage(), 0);
  EXPECT_GT(views.list->GetContent()->GetAnchoredPosition().y, rowsBefore + 100);
}

}  // namespace
