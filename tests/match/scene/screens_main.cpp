// orvane-screens-match: the match screen's screenshots (540 x 960) against the embedded backend,
// headless on virtual time: the match start, a mid-game table with the spell inventory open, a
// game result and the match result.
//   orvane-screens-match --out DIR
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/rx/main_loop.hpp"
#include "tests/match/scene/match_harness.hpp"
#include "tests/match/scene/match_paths.hpp"
#include "tests/match/scene/match_player.hpp"
#include "tools/assets/game_assets.hpp"

namespace {

namespace P = match_scene_testing::paths;
using match_scene_testing::MatchHarness;

// Turns a failed wait into an exception that names the awaited step and adds the harness's last
// failure. main catches it and returns 1, so the first missed wait ends the run and the later
// pictures are not taken.
void Must(bool ok, MatchHarness& harness, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + harness.LastFailure());
}

// Lets the screen settle (fades in, banners) for some virtual seconds.
void Settle(MatchHarness& harness, double seconds) {
  // The condition never becomes true, so the time limit is what ends this run. That is the
  // intended end here, which is why the result is dropped instead of going through Must.
  harness.RunUntil([] { return false; }, {.MaxVirtualSeconds = seconds});
}

void Shoot(MatchHarness& harness, const std::string& path) {
  if (!harness.App().Screenshot(path)) throw std::runtime_error("cannot write " + path);
  std::fprintf(stderr, "orvane-screens-match: %s\n", path.c_str());
}

void Run(const std::string& out) {
  MatchHarness harness;
  harness.StartBackend();
  harness.MakeSoloMatch("novice");
  harness.OpenMatchScene();

  Must(harness.RunUntil([&] { return harness.Visible(P::MatchStartPanel); }), harness, "the match start");
  Settle(harness, 0.6);
  Shoot(harness, out + "/match-start.png");

  // Two draws, then the inventory opened over the table.
  for (int i = 0; i < 2; ++i) {
    // Waiting inside the loop matters for the second draw: the button has to be tappable again
    // after the first one.
    Must(harness.RunUntil([&] { return harness.Tappable(P::DrawButton); }), harness, "the player's turn");
    harness.Tap(P::DrawButton);
    Settle(harness, 0.3);
  }
  // A tappable button is not enough here: the command queue must also have stopped playing, so
  // that no queued animation runs while the inventory is opened and photographed.
  Must(harness.RunUntil([&] {
         return harness.Tappable(P::SpellButton) && !::Common::CommandQueue::Instance().IsPlaying();
       }),
       harness, "the player's turn");
  harness.Tap(P::SpellButton);
  Must(harness.RunUntil([&] { return harness.Visible(P::SpellRootPanel); }), harness, "the inventory");
  Settle(harness, 0.5);
  Shoot(harness, out + "/match-inventory.png");
  // The same button closes the inventory again, which clears the table before the player takes
  // over.
  harness.Tap(P::SpellButton);
  Settle(harness, 0.5);

  match_scene_testing::Player player(harness);
  bool gameResultShot = false;
  // The condition also does the work. Each evaluation takes the game-result picture if it is due,
  // lets the player act, and only then tests for the end. The flag keeps later games from
  // overwriting the first picture. The match may take 900 virtual seconds but only 300 real ones.
  Must(harness.RunUntil(
           [&] {
             if (!gameResultShot && harness.Visible(P::GameResultPanel)) {
               Settle(harness, 0.5);
               Shoot(harness, out + "/match-game-result.png");
               gameResultShot = true;
             }
             player.Act();
             return harness.Visible(P::MatchResultPanel) && !::Common::CommandQueue::Instance().IsPlaying();
           },
           {.MaxVirtualSeconds = 900, .MaxRealSeconds = 300}),
       harness, "the match result");
  Settle(harness, 0.5);
  Shoot(harness, out + "/match-result.png");
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = ".";
  // Stopping one short of argc keeps argv[i + 1] a real argument. A trailing --out without a value
  // is therefore ignored, and if the option is repeated the last one wins.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  (void)rx::MainLoop::Current();
  orvane_assets::UseBuiltAssets();
  int status = 0;
  try {
    Run(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-screens-match: %s\n", e.what());
    status = 1;
  }
  // Reached after success and after a caught failure alike; by then Run has returned or unwound,
  // so its harness is already destroyed.
  MatchHarness::Shutdown();
  return status;
}
