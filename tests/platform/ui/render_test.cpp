// Drawing: a headless screenshot of a small panel against a stored picture, fills, rounded
// corners, cut-outs, fading, letterboxing and frames that draw nothing when nothing changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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

// Most cases load a screen through the fixture, capture a frame without a window and compare
// pixels with expected colours. Positions are given in design units with y upwards and go through
// WorldToPixel before a pixel is read. PixelAt unpacks a pixel into this struct, and Close
// compares two of them with a tolerance for blended edges. Where nothing was drawn, the captures
// show the grey background (26, 26, 26). The later cases also count drawn frames and check the
// mapping between window and design.
struct Rgb {
  int r, g, b, a;
};

Rgb PixelAt(const Bitmap& b, int x, int y) {
  // Rows are PitchPixels apart, which may be more than the width. Alpha is in the top byte, then
  // red, green and blue: 0xFF1A1A1A gives 26, 26, 26 with alpha 255. The coordinates are not
  // checked, so they must lie inside the bitmap.
  const std::uint32_t p = b.Pixels()[y * b.PitchPixels() + x];
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
          static_cast<int>(p >> 24)};
}

bool Close(Rgb a, Rgb b, int tolerance = 8) {
  // Alpha is left out of the comparison, and a difference equal to the tolerance still passes.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The panel of the stored picture: a rounded card with an outline, a half-filled bar, a
// gradient title with Japanese text, a turned card and a faded badge.
void BuildPanel(Node& root) {
  // Siblings are drawn in the order they are added, so the background has to come first or it
  // would cover the rest.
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
  // The 60 degrees about y narrow the card to half its width, and the 15 about z tilt it, so the
  // stored picture also covers edges that are not axis-aligned.
  turned.SetLocalEulerAngles({0, 60, 15});
  turned.AddComponent<Image>(Rgba(0xBD2323FF));

  Node& badge = root.AddChild("Badge");
  badge.Place({250, -600}, {300, 300});
  badge.AddComponent<CanvasGroup>().SetAlpha(0.5f);
  // A radius of half the side turns the square into a circle.
  badge.AddComponent<Image>(Rgba(0xFFFFFFFF)).SetCornerRadii({150, 150, 150, 150});
}

TEST_F(UiTest, AHeadlessScreenshotMatchesTheStoredPicture) {
  LoadScreen("Panel", BuildPanel);
  app().Frame(0);
  const std::filesystem::path reference =
      std::filesystem::path(ORVANE_SOURCE_DIR) / "tests/platform/ui/fixtures/panel.png";
  // With the variable set to 1 the stored picture is rewritten first, so that run compares the
  // drawing with itself and the new file needs a look by eye.
  if (const char* update = std::getenv("ORVANE_UPDATE_FIXTURES"); update && std::string(update) == "1") {
    ASSERT_TRUE(app().Screenshot(reference.string()));
  }
  // The process id keeps test processes that run at the same time from overwriting each other's
  // shot.
  const std::filesystem::path shot =
      std::filesystem::temp_directory_path() / ("orvane-ui-panel-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(app().Screenshot(shot.string()));
  auto expected = LoadBitmapFile(reference.string());
  auto actual = LoadBitmapFile(shot.string());
  ASSERT_TRUE(expected) << "missing " << reference;
  ASSERT_TRUE(actual);
  // The loop below reads both bitmaps at the same coordinates, so a size mismatch must end the
  // test here.
  ASSERT_EQ(actual->Width(), expected->Width());
  ASSERT_EQ(actual->Height(), expected->Height());
  int off = 0;
  for (int y = 0; y < actual->Height(); ++y) {
    for (int x = 0; x < actual->Width(); ++x) {
      if (!Close(PixelAt(*actual, x, y), PixelAt(*expected, x, y), 24)) ++off;
    }
  }
  // One pixel in a hundred may differ by more than 24 in some channel, which leaves room for small
  // differences along edges and glyphs. A 216 x 384 picture allows 829 such pixels.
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
  // The bar runs from x 40 to 1040, so a quarter fill covers 40 to 290. Stepping 5 pixels inwards,
  // 25 units at this scale, keeps both samples clear of blended ends.
  const int left = static_cast<int>(app().WorldToPixel({40, 960}).x + 5);
  const int right = static_cast<int>(app().WorldToPixel({1040, 960}).x - 5);
  EXPECT_TRUE(Close(PixelAt(*frame, left, y), {255, 0, 0, 255}));
  EXPECT_TRUE(Close(PixelAt(*frame, right, y), {26, 26, 26, 255}));
  // The same quarter now covers 790 to 1040, so the two samples must swap colours.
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
  // The square's top-left corner is (40, 1460) and the arc's centre is (440, 1060). The sample at
  // (50, 1450) is about 552 units from that centre, well beyond the radius of 400.
  const Vec2 topLeft = app().WorldToPixel({40 + 10, 1460 - 10});
  const Vec2 topRight = app().WorldToPixel({1040 - 10, 1460 - 10});
  EXPECT_TRUE(Close(PixelAt(*frame, int(topLeft.x), int(topLeft.y)), {26, 26, 26, 255}));
  EXPECT_TRUE(Close(PixelAt(*frame, int(topRight.x), int(topRight.y)), {0, 255, 0, 255}));
}

// Signed distance from a point to a rounded rectangle.
float DistanceToRounded(Vec2 p, const Rect& r, float radius) {
  // Taking absolute values folds the four corners into one. qx and qy then measure how far the
  // point lies beyond the rectangle shrunk by the radius on each side.
  const float qx = std::fabs(p.x - (r.x + r.w / 2)) - r.w / 2 + radius;
  const float qy = std::fabs(p.y - (r.y + r.h / 2)) - r.h / 2 + radius;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  // The first term applies inside the shrunken rectangle and the root outside it. For a 600 x 300
  // rectangle with radius 60, the centre gives -90 - 60 = -150 and the sharp corner gives 84.9 -
  // 60 = 24.9, so negative means inside.
  return std::min(std::max(qx, qy), 0.0f) + std::sqrt(ox * ox + oy * oy) - radius;
}

Rgb Over(Rgb top, float alpha, Rgb below) {
  // Rounds to the nearest integer: red 255 at half alpha over 26 is 140.5 and becomes 141.
  auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), 255};
}

// Rounded rectangles are drawn in pieces (corner bitmaps and plain fills); wherever they sit
// on the pixel grid, the pieces must meet without gaps (background showing through) or overlaps
// (a translucent colour drawn twice).
TEST_F(UiTest, RoundedRectanglesHaveNoSeamsBetweenTheirPieces) {
  struct Case {
    Vec2 position;  // design units from the centre
    Vec2 size;
    float radius;
    float alpha;
    float outline;  // design units
    float scale;
    float angle;  // degrees about the view axis
  };
  // Fractional positions and sizes put the piece borders between pixels, where rounding each piece
  // separately would open a gap or an overlap. Half alpha makes an overlap visible, since a second
  // coat of red would raise 141 to 198.
  const Case cases[] = {
      {{0, 0}, {600, 300}, 60, 1, 0, 1, 0},
      {{1.3f, 2.7f}, {613, 287}, 60, 1, 0, 1, 0},
      {{2.5f, 2.5f}, {600, 300}, 60, 1, 0, 1, 0},
      {{4.1f, -3.3f}, {611, 293}, 60, 0.5f, 0, 1, 0},
      {{-1.7f, 3.9f}, {607, 309}, 60, 1, 20, 1, 0},
      {{3.3f, 1.1f}, {603, 297}, 60, 0.5f, 20, 1, 0},
      {{0.9f, -2.2f}, {600, 300}, 60, 1, 0, 0.93f, 0},
      {{1.9f, 0.6f}, {601, 303}, 60, 0.5f, 20, 1, 30},
      // Circles and pills, whose corner pieces meet in the middle.
      {{1.1f, 2.3f}, {293, 293}, 146.5f, 0.5f, 0, 1, 0},
      {{-2.9f, 0.7f}, {517, 193}, 96.5f, 0.5f, 15, 1, 0},
  };
  const Rgb fill{255, 0, 0, 255}, ring{0, 0, 255, 255}, background{26, 26, 26, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.position.x << "," << c.position.y << " size " << c.size.x
                                      << "x" << c.size.y << " radius " << c.radius << " alpha " << c.alpha << " outline " << c.outline
                                      << " scale " << c.scale << " angle " << c.angle);
    Node* node = nullptr;
    stage().RegisterScreen("Seams", [&](Node& root) {
      node = &root.AddChild("Round");
      node->Place(c.position, c.size);
      node->SetLocalScale({c.scale, c.scale, 1});
      node->SetLocalEulerAngles({0, 0, c.angle});
      auto& image = node->AddComponent<Image>(Color{1, 0, 0, c.alpha});
      image.SetCornerRadii({c.radius, c.radius, c.radius, c.radius});
      if (c.outline > 0) image.SetOutline(c.outline, Color{0, 0, 1, c.alpha});
    });
    stage().LoadScreen("Seams");
    auto frame = app().Capture();
    // Distances are measured in the node's space and turned into pixels.
    const float pixelsPerUnit = app().GetRenderer().Scale() * c.scale;
    // This is the rectangle in the node's own space, so position, scale and rotation are handled
    // by WorldToLocal and the distance formula needs no special cases.
    const Rect rect = node->GetRect();
    const float o = c.outline * pixelsPerUnit;
    // The outline is drawn over the fill. Pixels near an edge may be blended: within 1.5 px,
    // or 2.5 px when turned (the software rasterizer puts triangle corners on whole pixels).
    const float band = c.angle != 0 ? 2.5f : 1.5f;
    // The ring is blended over the already blended fill. At half alpha the fill is (141, 13, 13)
    // and the ring over it (71, 7, 134).
    const Rgb inside = Over(fill, c.alpha, background), edge = Over(ring, c.alpha, inside);
    int wrong = 0;
    for (int y = 0; y < frame->Height(); ++y) {
      for (int x = 0; x < frame->Width(); ++x) {
        // Adding half a pixel samples the pixel's centre; its corner would shift every distance.
        const Vec2 local = node->WorldToLocal(app().PixelToWorld({x + 0.5f, y + 0.5f}));
        const float d = DistanceToRounded(local, rect, c.radius) * pixelsPerUnit;
        const Rgb got = PixelAt(*frame, x, y);
        bool ok = true;
        // Pixels that match no branch count as correct, because blending there makes their colour
        // uncertain. With an unturned 20-unit outline at 0.2 pixels per unit, o is 4: the ring is
        // checked from 1.5 to 2.5 px inside the edge and the fill beyond 5.5 px.
        if (d > band)
          ok = Close(got, background, 12);
        else if (o > 0 && d < -band && d > -o + band)
          ok = Close(got, edge, 12);
        else if (d < -o - band)
          ok = Close(got, inside, 12);
        // All wrong pixels are counted but only the first five are described, so a broken case
        // does not flood the log.
        if (!ok && ++wrong <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << " (" << d << " px from the edge) is " << got.r << ","
                        << got.g << "," << got.b;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(UiTest, ACutOutLeavesItsTargetVisibleThroughTheDimmingLayer) {
  LoadScreen("Dim", [](Node& root) {
    Node& target = root.AddChild("Target");
    target.Place({0, 0}, {300, 300});
    target.AddComponent<Image>(Rgba(0xFFFFFFFF));
    Node& dim = root.AddChild("Dim");
    dim.Stretch();
    dim.AddComponent<Image>(Rgba(0x000000FF));
    // The hole takes its area from the target, so Hole itself is never placed. The dimming layer
    // is opaque and drawn later, so without the cut-out the centre would be black.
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
    // The alpha is set on the parent only, so the child can vanish only if the group's value
    // reaches its descendants.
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

TEST_F(UiTest, PlainFillsBlendExactlyOverTheBackground) {
  // A fill of colour c at alpha a over the background b gives (c * a + b * (255 - a)) / 255 per
  // channel, rounded down, whatever the fill's size or place; an opaque one gives c.
  struct Case {
    std::uint32_t rgba;
    Rgb want;
  };
  // For the second colour the red channel is 28902 / 255 = 113.3, so 113. The last row is black at
  // alpha 1: 6604 / 255 = 25.9 must give 25, which a blend that rounds to nearest would miss.
  const Case cases[] = {{0xC86432FF, {200, 100, 50, 255}},
                        {0xC8643280, {(200 * 128 + 26 * 127) / 255, (100 * 128 + 26 * 127) / 255, (50 * 128 + 26 * 127) / 255, 255}},
                        {0xFFFFFF33, {(255 * 51 + 26 * 204) / 255, (255 * 51 + 26 * 204) / 255, (255 * 51 + 26 * 204) / 255, 255}},
                        {0x00000001, {(26 * 254) / 255, (26 * 254) / 255, (26 * 254) / 255, 255}}};
  for (const Case& c : cases) {
    LoadScreen("Fill", [&c](Node& root) {
      Node& fill = root.AddChild("Fill");
      fill.Place({0, 0}, {900, 700});
      fill.AddComponent<Image>(Rgba(c.rgba));
    });
    auto frame = app().Capture();
    const Vec2 centre = app().WorldToPixel({540, 960});
    const Rgb got = PixelAt(*frame, int(centre.x), int(centre.y));
    // Compared exactly rather than with Close, whose tolerance would hide an error of one.
    EXPECT_TRUE(got.r == c.want.r && got.g == c.want.g && got.b == c.want.b && got.a == 255)
        << std::hex << c.rgba << std::dec << ": got " << got.r << "," << got.g << "," << got.b << "," << got.a
        << " want " << c.want.r << "," << c.want.g << "," << c.want.b;
  }
}

TEST_F(UiTest, FramesWithNoVisibleChangeDrawNothing) {
  Image* image = nullptr;
  LoadScreen("Still", [&](Node& root) { image = &root.AddChild("Box").AddComponent<Image>(); });
  app().Frame(1.0 / 60);
  // The baseline is taken after a first frame, so drawing the newly loaded screen is not counted.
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
  // One frame for the colour change plus five with the effect running.
  EXPECT_EQ(app().GetFramesDrawn(), drawn + 6);
  automation().AdvanceTime(2);
  // The count is read afresh because the number of frames drawn while the burst dies out is not
  // fixed here.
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
  // The smaller ratio wins: 400 / 1080 is about 0.37 and 384 / 1920 is 0.2, so the design is 216
  // pixels wide and bars fill the sides.
  EXPECT_FLOAT_EQ(app.GetRenderer().Scale(), 0.2f);
  const Vec2 left = app.WorldToPixel({0, 1920});
  EXPECT_FLOAT_EQ(left.x, 92);  // (400 - 216) / 2
  EXPECT_FLOAT_EQ(left.y, 0);
  // The inverse must remove the bar before scaling: (200 - 92) / 0.2 = 540.
  const Vec2 world = app.PixelToWorld({200, 192});
  EXPECT_NEAR(world.x, 540, 0.01);
  EXPECT_NEAR(world.y, 960, 0.01);
}

}  // namespace
}  // namespace ui
