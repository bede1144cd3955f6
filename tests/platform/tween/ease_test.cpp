// Tests of the easing curves.
#include "platform/tween/ease.hpp"

#include <gtest/gtest.h>

namespace tween {
namespace {

// This list is kept by hand. A curve added to Ease has to be added here too, or the test below
// does not cover it.
constexpr Ease kAll[] = {
    Ease::Linear,     Ease::InSine,    Ease::OutSine,    Ease::InOutSine,    Ease::InQuad,   Ease::OutQuad,
    Ease::InOutQuad,  Ease::InCubic,   Ease::OutCubic,   Ease::InOutCubic,   Ease::InQuart,  Ease::OutQuart,
    Ease::InOutQuart, Ease::InQuint,   Ease::OutQuint,   Ease::InOutQuint,   Ease::InExpo,   Ease::OutExpo,
    Ease::InOutExpo,  Ease::InCirc,    Ease::OutCirc,    Ease::InOutCirc,    Ease::InBack,   Ease::OutBack,
    Ease::InOutBack,  Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, Ease::InBounce, Ease::OutBounce,
    Ease::InOutBounce};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndHasAName) {
  for (Ease e : kAll) {
    SCOPED_TRACE(std::string(EaseName(e)));
    // The ends are compared exactly, not nearly, so that a finished tween lands on its target
    // value without a rounding error.
    EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
    // Input outside 0 to 1 is held at the ends, also for curves that overshoot in between.
    EXPECT_EQ(Evaluate(e, -1.0f), 0.0f);
    EXPECT_EQ(Evaluate(e, 2.0f), 1.0f);
    ASSERT_FALSE(EaseName(e).empty());
    EXPECT_EQ(EaseFromName(EaseName(e)), e);
  }
  EXPECT_FALSE(EaseFromName("Wobbly").has_value());
}

TEST(Ease, KnownPointsOfTheCurves) {
  struct Case {
    Ease ease;
    float t;
    // For example, InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, OutCubic at 0.5 is 1 - 0.5^3 = 0.875,
    // and OutExpo at 0.5 is 1 - 2^-5 = 0.96875.
    float expected;
  } cases[] = {
      {Ease::Linear, 0.25f, 0.25f},     {Ease::OutQuad, 0.5f, 0.75f},    {Ease::InQuad, 0.5f, 0.25f},
      {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCubic, 0.5f, 0.125f},   {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InSine, 0.5f, 0.29289f},   {Ease::OutSine, 0.5f, 0.70711f}, {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::OutExpo, 0.5f, 0.96875f},  {Ease::InOutCubic, 0.5f, 0.5f},  {Ease::OutBounce, 0.5f, 0.765625f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    // The sine values in the table are rounded to five places, so an exact match is not possible.
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4);
  }
  // Back overshoots past 1 on the way out and dips below 0 on the way in.
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
}

TEST(Ease, TheDefaultEaseIsOutQuad) { EXPECT_EQ(kDefaultEase, Ease::OutQuad); }

}  // namespace
}  // namespace tween
