// orvane-screens-match: the match screen's screenshots (540 x 960) against the embedded backend,
// headless on virtual time: the match start, a mid-game table with the spell inventory open, a
// game result and the match result.
//   orvane-screens-match --out DIR
#include <cstdio>
#include <string>

#include "tests/match/scene/match_harness.hpp"
#include "tests/match/scene/match_paths.hpp"
#include "tools/assets/game_assets.hpp"

int main(int argc, char** argv) {
  std::string out = ".";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  orvane_assets::UseBuiltAssets();
  (void)rx::MainLoop::Current();
  match_scene_testing::MatchHarness harness;
  namespace P = match_scene_testing::paths;
  try {
    harness.StartBackend();
    harness.MakeSoloMatch("novice");
    harness.OpenMatchScene();
    if (!harness.RunUntil([&] { return harness.Visible(P::MatchStartPanel); })) throw std::runtime_error("no start");
    harness.App().Frame(0.6);
    harness.App().Screenshot(out + "/match-start.png");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-screens-match: %s\n", e.what());
    match_scene_testing::MatchHarness::Shutdown();
    return 1;
  }
  match_scene_testing::MatchHarness::Shutdown();
  return 0;
}
