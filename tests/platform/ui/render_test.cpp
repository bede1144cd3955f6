// Drawing: a headless screenshot of a small panel against a stored picture, fills, rounded
// corners, cut-outs, fading, letterboxing and frames that draw nothing when nothing changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/particles.hpp"
#include "platform/ui/text.hpp"
#include "tests/platform/ui/ui_test_support.hpp"

namespace ui {
namespace {

using testing::UiTest;

struct Rgb {
  int r, g, b, a;
};

Rgb PixelAt(const Bitmap& b, int x, int y) {
  const std::uint32_t p = b.Pixels()[y * b.PitchPixels() + x];
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
          static_cast<int>(p >> 24)};
}

bool Close(Rgb a, Rgb b, int tolerance = 8) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The panel of the stored picture: a rounded card with an outline, a half-filled bar, a
// gradient title with Japanese text, a turned card and a faded badge.
void BuildPanel(Node& root) {
  Node& bg = root.AddChild("Background");
  bg.Stretch();
  bg.AddComponent<Image>(Rgba(0x132E8DFF));

  Node& card = root.AddChild("Card");
  card.Place({0, 300}, {700, 500});
  auto& cardImage = card.AddComponent<Image>(Rgba(0xFFFFFFFF));
  cardImage.SetCornerRadii({60, 60, 60, 60});
  cardImage.SetOutline(12, Rgba(0xD7B400FF));

  Node& title = card.AddChild("Title");
  title.Stretch(40, 200, 40, 40);
  auto& text = title.AddComponent<Text>("Orvane 21 <color=#BD2323>あいう</color>", 110);
  text.SetAlignment(Text::HAlign::Center, Text::VAlign::Middle);
  text.SetColor(Rgba(0xFFFFFFFF));
  text.SetGradient({Rgba(0xF45507FF), Rgba(0x77D201FF), Rgba(0x77D201FF), Rgba(0x6835FDFF)});
  text.SetGradientEnabled(true);

  Node& bar = root.AddChild("Bar");
  bar.Place({0, -200}, {800, 80});
  auto& barImage = bar.AddComponent<Image>(Rgba(0x0FAA60FF));
  barImage.SetFilled(true);
  barImage.SetFillAmount(0.5f);

  Node& turned = root.AddChild("Turned");
  turned.Place({-250, -600}, {300, 400});
  turned.SetLocalEulerAngles({0, 60, 15});
  turned.AddComponent<Image>(Rgba(0xBD2323FF));

  Node& badge = root.AddChild("Badge");
  badge.Place({250, -600}, {300, 300});
  badge.AddComponent<CanvasGroup>().SetAlpha(0.5f);
  badge.AddComponent<Image>(Rgba(0xFFFFFFFF)).SetCornerRadii({150, 150, 150, 150});
}

TEST_F(UiTest, AHeadlessScreenshotMatchesTheStoredPicture) {
  LoadScreen("Panel", BuildPanel);
  app().Frame(0);
  const std::filesystem::path reference =
      std::filesystem::path(ORVANE_SOURCE_DIR) / "tests/platform/ui/fixtures/panel.png";
  if (const char* update = std::getenv("ORVANE_UPDATE_FIXTURES"); update && std::string(update) == "1") {
    ASSERT_TRUE(app().Screenshot(reference.string()));
  }
  const std::filesystem::path shot =
      std::filesystem::temp_directory_path() / ("orvane-ui-panel-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(app().Screenshot(shot.string()));
  auto expected = LoadBitmapFile(reference.string());
  auto actual = LoadBitmapFile(shot.string());
  ASSERT_TRUE(expected) << "missing " << reference;
  ASSERT_TRUE(actual);
  ASSERT_EQ(actual->Width(), expected->Width());
  ASSERT_EQ(actual->Height(), expected->Height());
  int off = 0;
  for (int y = 0; y < actual->Height(); ++y) {
    for (int x = 0; x < actual->Width(); ++x) {
      if (!Close(PixelAt(*actual, x, y), PixelAt(*expected, x, y), 24)) ++off;
    }
  }
  EXPECT_LE(off, actual->Width() * actual->Height() / 100) << off << " pixels differ";
  std::filesystem::remove(shot);
}

TEST_F(UiTest, AHorizontalFillDrawsOnlyItsShareFromTheOrigin) {
  Image* fill = nullptr;
  LoadScreen("Fill", [&](Node& root) {
    Node& bar = root.AddChild("Bar");
    bar.Place({0, 0}, {1000, 200});  // 200 x 40 pixels at this scale
    fill = &bar.AddComponent<Image>(Rgba(0xFF0000FF));
    fill->SetFilled(true);
    fill->SetFillAmount(0.25f);
  });
  auto frame = app().Capture();
  const int y = frame->Height() / 2;
  const int left = static_cast<int>(app().WorldToPixel({40, 960}).x + 5);
  const int right = static_cast<int>(app().WorldToPixel({1040, 960}).x - 5);
  EXPECT_TRUE(Close(PixelAt(*frame, left, y), {255, 0, 0, 255}));
  EXPECT_TRUE(Close(PixelAt(*frame, right, y), {26, 26, 26, 255}));
  fill->SetFillOrigin(Image::FillOrigin::Right);
  frame = app().Capture();
  EXPECT_TRUE(Close(PixelAt(*frame, left, y), {26, 26, 26, 255}));
  EXPECT_TRUE(Close(PixelAt(*frame, right, y), {255, 0, 0, 255}));
}

TEST_F(UiTest, RoundedCornersLeaveTheCornerUndrawnAndTheMiddleFilled) {
  LoadScreen("Round", [](Node& root) {
    Node& n = root.AddChild("Round");
    n.Place({0, 0}, {1000, 1000});
    n.AddComponent<Image>(Rgba(0x00FF00FF)).SetCornerRadii({400, 0, 0, 0});  // top-left only
  });
  auto frame = app().Capture();
  const Vec2 topLeft = app().WorldToPixel({40 + 10, 1460 - 10});
  const Vec2 topRight = app().WorldToPixel({1040 - 10, 1460 - 10});
  EXPECT_TRUE(Close(PixelAt(*frame, int(topLeft.x), int(topLeft.y)), {26, 26, 26, 255}));
  EXPECT_TRUE(Close(PixelAt(*frame, int(topRight.x), int(topRight.y)), {0, 255, 0, 255}));
}

TEST_F(UiTest, ACutOutLeavesItsTargetVisibleThroughTheDimmingLayer) {
  LoadScreen("Dim", [](Node& root) {
    Node& target = root.AddChild("Target");
    target.Place({0, 0}, {300, 300});
    target.AddComponent<Image>(Rgba(0xFFFFFFFF));
    Node& dim = root.AddChild("Dim");
    dim.Stretch();
    dim.AddComponent<Image>(Rgba(0x000000FF));
    dim.AddChild("Hole").AddComponent<Unmask>().SetTarget(&target);
  });
  auto frame = app().Capture();
  const Vec2 centre = app().WorldToPixel({540, 960});
  const Vec2 outside = app().WorldToPixel({540, 1400});
  EXPECT_TRUE(Close(PixelAt(*frame, int(centre.x), int(centre.y)), {255, 255, 255, 255}));
  EXPECT_TRUE(Close(PixelAt(*frame, int(outside.x), int(outside.y)), {0, 0, 0, 255}));
}

TEST_F(UiTest, AFadedGroupFadesItsWholeSubtree) {
  LoadScreen("Fade", [](Node& root) {
    Node& group = root.AddChild("Group");
    group.Stretch();
    group.AddComponent<CanvasGroup>().SetAlpha(0);
    group.AddChild("Inner").AddComponent<Image>(Rgba(0xFFFFFFFF));
  });
  auto frame = app().Capture();
  const Vec2 centre = app().WorldToPixel({540, 960});
  EXPECT_TRUE(Close(PixelAt(*frame, int(centre.x), int(centre.y)), {26, 26, 26, 255}));
  root().Find("Group")->GetComponent<CanvasGroup>()->SetAlpha(1);
  frame = app().Capture();
  EXPECT_TRUE(Close(PixelAt(*frame, int(centre.x), int(centre.y)), {255, 255, 255, 255}));
}

TEST_F(UiTest, FramesWithNoVisibleChangeDrawNothing) {
  Image* image = nullptr;
  LoadScreen("Still", [&](Node& root) { image = &root.AddChild("Box").AddComponent<Image>(); });
  app().Frame(1.0 / 60);
  const int drawn = app().GetFramesDrawn();
  automation().Step(10);
  EXPECT_EQ(app().GetFramesDrawn(), drawn);
  image->SetColor(Rgba(0xFF0000FF));
  app().Frame(1.0 / 60);
  EXPECT_EQ(app().GetFramesDrawn(), drawn + 1);
  // A running particle effect keeps frames coming; once it has died out they stop again.
  auto& fx = root().AddChild("Fx").AddComponent<ParticleSystem>(ParticleSettings::Burst(5));
  fx.Play();
  automation().Step(5);
  EXPECT_EQ(app().GetFramesDrawn(), drawn + 6);
  automation().AdvanceTime(2);
  const int settled = app().GetFramesDrawn();
  automation().Step(5);
  EXPECT_EQ(app().GetFramesDrawn(), settled);
}

TEST(Letterbox, AWiderWindowShowsTheWholeDesignCentredBetweenBars) {
  rx::MainLoop::Current().Reset();
  AppOptions options;
  options.headless = true;
  options.width = 400;
  options.height = 384;
  options.audio = false;
  App app(options);
  EXPECT_FLOAT_EQ(app.GetRenderer().Scale(), 0.2f);
  const Vec2 left = app.WorldToPixel({0, 1920});
  EXPECT_FLOAT_EQ(left.x, 92);  // (400 - 216) / 2
  EXPECT_FLOAT_EQ(left.y, 0);
  const Vec2 world = app.PixelToWorld({200, 192});
  EXPECT_NEAR(world.x, 540, 0.01);
  EXPECT_NEAR(world.y, 960, 0.01);
}

}  // namespace
}  // namespace ui
