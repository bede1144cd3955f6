// Frame time of a screen with 200 nodes, 40 running tweens and rich text, drawn by SDL's
// software renderer into a surface (headless), at half and at full design resolution.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace {

using namespace ui;

// 20 panels x (panel + label + 8 cards) = 200 nodes, plus the background.
void BuildScreen(Node& root, std::shared_ptr<SpriteSet> mana) {
  Node& bg = root.AddChild("Background");
  bg.Stretch();
  bg.AddComponent<Image>(Rgba(0x132E8DFF));
  for (int p = 0; p < 20; ++p) {
    Node& panel = root.AddChild("Panel" + std::to_string(p));
    panel.Place({-270.0f + 540 * (p % 2), 850.0f - 180 * (p / 2)}, {500, 160});
    auto& img = panel.AddComponent<Image>(Rgba(0xFFFFFFFF));
    img.SetCornerRadii({20, 20, 20, 20});
    img.SetOutline(4, Rgba(0xD7B400FF));
    Node& label = panel.AddChild("Label");
    label.Stretch(10, 90, 10, 10);
    auto& text = label.AddComponent<Text>("<color=#BD2323>Lv " + std::to_string(p % 4 + 1) +
                                              "</color> Eliminate <sprite=0> " + std::to_string(p) + " 炎",
                                          40);
    text.SetColor(Rgba(0x262D30FF));
    text.SetSpriteSet(mana);
    for (int c = 0; c < 8; ++c) {
      Node& card = panel.AddChild("Card" + std::to_string(c));
      card.Place({-210.0f + 60 * c, -40}, {50, 70});
      card.AddComponent<Image>(c % 2 ? Rgba(0x6835FDFF) : Rgba(0xF45507FF));
    }
  }
}

void StartTweens(Node& root) {
  for (int i = 0; i < 40; ++i) {
    Node& card = *root.Find("Panel" + std::to_string(i / 2) + "/Card" + std::to_string(i % 8));
    switch (i % 4) {
      case 0:
        tween::DOLocalMoveY(card, card.GetLocalPosition().y + 30, 0.7).SetLoops(-1);
        break;
      case 1:
        tween::DORotate(card, {0, 360, 0}, 1.1, tween::RotateMode::FastBeyond360).SetLoops(-1);
        break;
      case 2:
        tween::DOScale(card, 1.4f, 0.9).SetLoops(-1);
        break;
      default:
        tween::DOColor(*card.GetComponent<Image>(), Rgba(0x0FAA60FF), 1.3).SetLoops(-1);
        break;
    }
  }
}

// range(0): output width in pixels (height 16/9 of it); range(1): 1 to run the 40 tweens, 0 for a
// still screen (frames that draw nothing).
void BM_UiFrame(benchmark::State& state) {
  rx::MainLoop::Current().Reset();
  AppOptions options;
  options.headless = true;
  options.width = static_cast<int>(state.range(0));
  options.height = options.width * 16 / 9;
  options.audio = false;
  App app(options);
  auto manaBitmap = std::make_shared<Bitmap>(24, 24);
  for (int i = 0; i < 24 * 24; ++i) manaBitmap->Pixels()[i] = 0xFF1951BD;
  auto mana = std::make_shared<SpriteSet>();
  mana->sprites.push_back(MakeSprite(manaBitmap));
  app.GetStage().RegisterScreen("Bench", [&](Node& root) { BuildScreen(root, mana); });
  app.GetStage().LoadScreen("Bench");
  app.Frame(0);
  if (state.range(1)) StartTweens(app.GetStage().GetScreenRoot());
  for (int i = 0; i < 10; ++i) app.Frame(1.0 / 60);  // warm caches (text bakes, rounded rectangles)
  const int drawnBefore = app.GetFramesDrawn();
  for (auto _ : state) app.Frame(1.0 / 60);
  state.counters["drawn"] = app.GetFramesDrawn() - drawnBefore;
  state.counters["tweens"] = static_cast<double>(tween::Engine::Default().PlayingCount());
  tween::Engine::Default().KillAll();
}
BENCHMARK(BM_UiFrame)->Args({540, 1})->Args({1080, 1})->Args({540, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
