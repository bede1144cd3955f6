// orvane-screens-tutorial: screenshots (540 x 960) of three stages of the tutorial, played
// headless on virtual time against the embedded backend: the first draw, the show-deck
// explanation and the level-up, each once its animations have come to rest.
//   orvane-screens-tutorial --out DIR
#include <cstdio>
#include <map>
#include <string>

#include "platform/rx/main_loop.hpp"
#include "platform/ui/device.hpp"
#include "tests/match/scene/match_harness.hpp"
#include "tests/tutorial/scene/tutorial_driver.hpp"
#include "tools/assets/game_assets.hpp"

// Plays the whole tutorial through the shared driver and takes a screenshot whenever the driver
// reports one of three chosen stages. The stage hook runs before the player's tap, so it can let
// the animations settle and capture the stage as it stands. The exit status is 0 only if all three
// pictures were written and nothing failed.
int main(int argc, char** argv) {
  std::string out = ".";
  // Stops one short of the end so that a value always follows; a trailing --out without one is
  // ignored.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  orvane_assets::UseBuiltAssets();
  ui::Device::OverrideSystemLanguage("en");
  (void)rx::MainLoop::Current();
  // Keys are the tutorial's index and the stage's name, joined just as the hook below joins them.
  const std::map<std::string, std::string> shots = {{"0/FirstDraw", "tutorial-first-draw.png"},
                                                    {"0/ShowDeck", "tutorial-show-deck.png"},
                                                    {"2/LevelUp", "tutorial-level-up.png"}};
  int written = 0, failed = 0;
  match_scene_testing::MatchHarness harness;
  try {
    harness.StartBackend();
    harness.OpenMatchScene();
    const auto result = tutorial_scene_testing::PlayTutorial(harness, [&](int tutorial, const std::string& stage) {
      auto it = shots.find(std::to_string(tutorial) + "/" + stage);
      if (it == shots.end()) return;
      const std::string path = out + "/" + it->second;
      // Running out of time only prints a warning; the picture is still taken.
      if (!tutorial_scene_testing::SettleAnimations(harness))
        std::fprintf(stderr, "orvane-screens-tutorial: %s taken with animations still running\n", path.c_str());
      if (harness.App().Screenshot(path)) {
        ++written;
      } else {
        ++failed;
        std::fprintf(stderr, "orvane-screens-tutorial: can't write %s\n", path.c_str());
      }
    });
    if (!result.ReachedHome) std::fprintf(stderr, "orvane-screens-tutorial: the run stopped: %s\n", result.Failure.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-screens-tutorial: %s\n", e.what());
    ++failed;
  }
  // Reached after an exception too, since the catch above does not return.
  match_scene_testing::MatchHarness::Shutdown();
  if (written != static_cast<int>(shots.size()) || failed) {
    std::fprintf(stderr, "orvane-screens-tutorial: %d of %zu screenshots written\n", written, shots.size());
    return 1;
  }
  return 0;
}
