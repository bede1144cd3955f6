// Shared by the screen tests: runs frames of a headless app on virtual time until the command
// queue has nothing playing or waiting and the main loop has no posted work left, so a test
// steps whole animations and phase steps instead of counting frames by hand.
//
// Endless loops (highlights, blinking warnings) keep tweens playing for ever, so tweens outside
// the queue do not count unless IdleOptions::WaitForTweens asks for them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "shell/common/command_queue.hpp"

namespace orvane_testing {

struct IdleOptions {
  // Virtual seconds after which the run gives up and the test fails.
  double MaxSeconds = 600;
  // Length of one frame.
  double Frame = 1.0 / 60;
  // Also wait until no tween or sequence plays at all (none may loop for ever).
  bool WaitForTweens = false;
};

// True when the queue is idle (and, if asked, no tween plays).
inline bool IsIdle(const IdleOptions& options = {}) {
  const ::Common::CommandQueue& queue = ::Common::CommandQueue::Instance();
  if (queue.IsPlaying() || queue.WaitingCount() > 0) return false;
  if (options.WaitForTweens && tween::Engine::Default().PlayingCount() > 0) return false;
  return true;
}

// Runs frames until done() holds after a frame (checked first after one frame of 0 s, which
// runs posted work and starts new components). Returns the virtual seconds run; adds a test
// failure naming what when done() does not hold within options.MaxSeconds.
inline double RunUntil(ui::App& app, const std::function<bool()>& done, const IdleOptions& options = {},
                       const std::string& what = "the condition") {
  app.Frame(0);
  double ran = 0;
  while (!done()) {
    if (ran >= options.MaxSeconds) {
      ADD_FAILURE() << what << " did not hold within " << options.MaxSeconds << " s of virtual time";
      return ran;
    }
    const double dt = std::min(options.Frame, options.MaxSeconds - ran);
    app.Frame(dt);
    ran += dt;
  }
  return ran;
}

// Runs frames until the queue (and the posted work it starts) is idle; see IdleOptions.
inline double RunUntilIdle(ui::App& app, const IdleOptions& options = {}) {
  return RunUntil(
      app, [&options] { return IsIdle(options); }, options, "the command queue going idle");
}

}  // namespace orvane_testing
