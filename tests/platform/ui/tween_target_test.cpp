// The toolkit's objects as tween targets: nodes move, scale and turn, images fill and fade,
// fading groups fade, texts count; tweens die with their objects.
#include <gtest/gtest.h>

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "tests/platform/ui/ui_test_support.hpp"

namespace ui {
namespace {

using testing::UiTest;

// Moves virtual time forward and checks that tweens bring UI objects to their end values, stop
// when their node is destroyed, and that an app with a video driver can draw and capture a frame.
// In the tween tests a build callback stores raw pointers to its nodes; it has run by the time
// LoadScreen returns, so the tweens can be set up right after. Those tests use the headless
// fixture and its automation, while the last test creates its own app and steps it directly.
TEST_F(UiTest, TweensAnimateNodesImagesGroupsAndTextsOnTheFrameClock) {
  Node* card = nullptr;
  Image* bar = nullptr;
  CanvasGroup* group = nullptr;
  Text* score = nullptr;
  LoadScreen("Match", [&](Node& root) {
    card = &root.AddChild("Card");
    card->Place({0, 0}, {200, 300});
    bar = &root.AddChild("Bar").AddComponent<Image>();
    bar->SetFilled(true);
    group = &root.AddChild("Panel").AddComponent<CanvasGroup>();
    score = &root.AddChild("Score").AddComponent<Text>("0");
  });
  tween::DOMove(*card, {100, 200, 0}, 1);
  tween::DORotate(*card, {0, 180, 0}, 1);
  tween::DOFillAmount(*bar, 0.25f, 1);
  tween::DOFade(*group, 0, 1);
  tween::DOTextInt(*score, 0, 21, 1);
  tween::DOColor(*score, Rgba(0xD74651FF), 1);
  automation().AdvanceTime(0.5);
  // Partway through the half turn the card is seen at an angle, so its bounds are narrower than
  // its own width of 200.
  EXPECT_TRUE(card->GetWorldBounds().w < 200);  // turning
  // 0.5 and 0.6 add up to 1.1 seconds, past the one-second duration, so the checks below see final
  // values.
  automation().AdvanceTime(0.6);
  EXPECT_NEAR(card->GetPosition().x, 100, 0.01);
  EXPECT_NEAR(card->GetPosition().y, 200, 0.01);
  EXPECT_TRUE(card->IsShowingBack());
  EXPECT_FLOAT_EQ(bar->GetFillAmount(), 0.25f);
  EXPECT_FLOAT_EQ(group->GetAlpha(), 0);
  EXPECT_EQ(score->GetText(), "21");
  EXPECT_EQ(score->GetColor(), Rgba(0xD74651FF));
}

TEST_F(UiTest, ATweenOfADestroyedNodeIsKilledAndNeverTouchesIt) {
  Node* card = nullptr;
  LoadScreen("Match", [&](Node& root) { card = &root.AddChild("Card"); });
  bool completed = false, killed = false;
  tween::DOMove(*card, {500, 500, 0}, 1).OnComplete([&] { completed = true; }).OnKill([&] { killed = true; });
  // Stops halfway so that the tween is still running when its node goes. The further second below
  // would carry it past its end, so without the kill OnComplete would run.
  automation().AdvanceTime(0.5);
  card->Destroy();
  automation().AdvanceTime(1);
  EXPECT_TRUE(killed);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(errors_.empty());
}

TEST(WindowedApp, RunsFramesAndScreenshotsWithTheDummyVideoDriver) {
  // The main loop is shared by the tests of this process and UiTest does not prepare it here, so
  // anything left in it is dropped first.
  rx::MainLoop::Current().Reset();
  AppOptions options;
  options.width = 108;
  options.height = 192;
  options.audio = false;
  std::unique_ptr<App> app;
  try {
    app = std::make_unique<App>(options);
  } catch (const std::exception& e) {
    // The App constructor throws where no video driver can be opened, and such a machine skips the
    // test instead of failing it.
    GTEST_SKIP() << "no video driver: " << e.what();
  }
  app->GetStage().RegisterScreen(
      "A", [](Node& root) { root.AddChild("Box").AddComponent<Image>(Rgba(0xFF0000FF)); });
  app->GetStage().LoadScreen("A");
  app->Frame(1.0 / 60);
  auto frame = app->Capture();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Width(), 108);
  // The middle of the 108 by 192 surface is column 54 in row 96. Rows are stepped by the pitch
  // because a row in memory may be longer than the visible width.
  const std::uint32_t centre = frame->Pixels()[96 * frame->PitchPixels() + 54];
  // Bits 16 to 23 hold the red channel, which the red box fills with 255.
  EXPECT_EQ((centre >> 16) & 0xFF, 255u);
}

}  // namespace
}  // namespace ui
