// Tests that the main loop's clock drives the default engine together with its timers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/rx/rx.hpp"
#include "platform/tween/tween.hpp"
#include "tests/platform/tween/probe.hpp"

namespace tween::testing {
namespace {

using MainLoopTest = TweenTest;

TEST_F(MainLoopTest, OneAdvanceOfTheMainLoopMovesTimersAndTweens) {
  auto& loop = rx::MainLoop::Current();
  Probe p;
  std::vector<float> seenByTimer;
  DOLocalMoveX(p, 10, 1).SetEase(Ease::Linear);
  auto sub = rx::Timer(0.25).Subscribe([&](long) { seenByTimer.push_back(p.local.x); });
  loop.Advance(0.5);  // sub-steps at the timer: the tween has moved exactly 0.25 s when it fires
  ASSERT_EQ(seenByTimer.size(), 1u);
  EXPECT_FLOAT_EQ(seenByTimer[0], 2.5f);
  EXPECT_FLOAT_EQ(p.local.x, 5);
  loop.Advance(0.5);
  EXPECT_FLOAT_EQ(p.local.x, 10);
  sub.Dispose();
}

}  // namespace
}  // namespace tween::testing
