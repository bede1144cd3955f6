// orvane-widget-page: renders the widget page headless and saves it as a PNG; with --gallery
// first, a sheet of every spell picture and icon instead.
//   orvane-widget-page [--gallery] [out.png] [width height]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/rx/main_loop.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/preferences.hpp"
#include "shell/sound/user_preferences.hpp"
#include "tests/shell/widgets/widget_page.hpp"
#include "tools/assets/game_assets.hpp"

namespace {

// Every picture of a folder list, in a grid of 170-unit cells.
void BuildGallery(ui::Node& root) {
  root.AddChild("Background").AddComponent<ui::Image>(tween::Color{0.85f, 0.88f, 0.95f, 1});
  root.Find("Background")->Stretch();
  const char* pictures[] = {
      "Match/Spells/ReplicateHigh", "Match/Spells/ReplicateMiddle", "Match/Spells/ReplicateLow",
      "Match/Spells/EliminateHigh", "Match/Spells/EliminateMiddle", "Match/Spells/EliminateLow",
      "Match/Spells/Replace", "Match/Spells/DrawLow", "Match/Spells/DrawHigh", "Match/Spells/PerfectDraw",
      "Match/Spells/Return", "Match/Spells/Remove", "Match/Spells/Burn", "Match/Spells/Exchange",
      "Match/Spells/ChangeTheGoal", "Match/Spells/BetUp", "Match/Spells/ReCast", "Match/Spells/Frame/frame",
      "Common/Icons/mana", "Common/Icons/heart", "Common/Icons/coin", "Common/Icons/crown", "Common/Icons/trophy",
      "Common/Icons/settings", "Common/Icons/edit", "Common/Icons/close", "Common/Icons/community",
      "Common/Icons/speaker-on", "Common/Icons/speaker-off", "Common/speech-bubble", "Common/logo-card",
      "Match/Numbers/Cards/back", "Match/Numbers/Cards/glow", "Match/Numbers/Cards/front",
      "Match/Numbers/Cards/stroke-rainbow", "Backgrounds/opening", "Backgrounds/match",
  };
  int i = 0;
  for (const char* p : pictures) {
    ui::Node& cell = root.AddChild(p);
    // Anchored to the root's top-left corner, so x grows to the right and rows go down through
    // negative y.
    cell.SetAnchors({0, 1}, {0, 1});
    // Six cells a row, 176 units apart, each 160 wide. The integer division i / 6 gives the row: i
    // = 8 is column 2, row 1, placed at (452, -276).
    cell.Place({100 + (i % 6) * 176.0f, -100 - (i / 6) * 176.0f}, {160, 160});
    auto& image = cell.AddComponent<ui::Image>();
    image.SetSpritePath(std::string("Sprites/") + p);
    image.SetPreserveAspect(true);
    // Only paths containing "Icons" are tinted dark; the other pictures, such as Common/logo-card,
    // keep their own colours.
    if (std::string(p).find("Icons") != std::string::npos) image.SetColor(tween::Color{0.2f, 0.25f, 0.4f, 1});
    ++i;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool gallery = argc > 1 && std::string(argv[1]) == "--gallery";
  if (gallery) {
    // Dropping the flag lets both modes read the same positions: "--gallery a.png 800 600" goes
    // from argc 5 to 4, with a.png in argv[1] and the size in argv[2] and argv[3].
    --argc;
    ++argv;
  }
  const std::string out = argc > 1 ? argv[1] : "widgets.png";
  rx::MainLoop::Current();
  orvane_assets::UseBuiltAssets();
  // The sound switches shown: music on, effects off (kept in a scratch file, not the user's).
  ui::Preferences scratch(std::filesystem::temp_directory_path() / "orvane-widget-page-prefs.json");
  // Must come before the SetInt calls, which write to whatever file the device preferences use.
  ui::Preferences::SetDevicePath(scratch.Path());
  ui::Preferences::Device().SetInt("BGM", 1);
  ui::Preferences::Device().SetInt("SE", 0);

  ui::AppOptions options;
  options.headless = true;
  // The size counts only when both numbers are given; a width alone leaves the default 720 x 1280.
  options.width = argc > 3 ? std::atoi(argv[2]) : 720;
  options.height = argc > 3 ? std::atoi(argv[3]) : 1280;
  options.audio = false;
  ui::App app(options);
  app.GetStage().RegisterScreen("Widgets", gallery ? BuildGallery : shell_testing::BuildWidgetPage);
  app.GetStage().LoadScreen("Widgets");
  app.Frame(0);
  if (!gallery) shell_testing::StartWidgetPage(app.GetStage().GetScreenRoot());
  // 74 frames of 1/60 s make about 1.23 s, just past the time the page needs after its start.
  for (int i = 0; i < 74; ++i) app.Frame(1.0 / 60);
  const bool ok = app.Screenshot(out);
  // Runs whether or not the screenshot was saved, so no scratch file is left for the next run.
  std::filesystem::remove(scratch.Path());
  std::printf("%s %s\n", ok ? "saved" : "failed to save", out.c_str());
  return ok ? 0 : 1;
}
