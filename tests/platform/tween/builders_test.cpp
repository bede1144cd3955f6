// Tests of the tween builders: which property each moves, start values, rotation modes, counting.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/tween/tween.hpp"
#include "tests/platform/tween/probe.hpp"

namespace tween::testing {
namespace {

using BuilderTest = TweenTest;

TEST_F(BuilderTest, ASingleTweenStartsAtOnceWithTheDefaultEase) {
  Probe p;
  // A single tween needs no Play, unlike a Sequence.
  auto t = DOLocalMoveX(p, 10, 1);
  EXPECT_TRUE(t.IsPlaying());
  Step(0.5);
  // OutQuad gives 1 - (1 - 0.5)^2 = 0.75 of the way from 0 to 10.
  EXPECT_FLOAT_EQ(p.local.x, 7.5f);  // OutQuad at one half
  Step(0.5);
  EXPECT_FLOAT_EQ(p.local.x, 10);
  EXPECT_TRUE(t.IsComplete());
}

TEST_F(BuilderTest, EachBuilderMovesItsOwnProperty) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers. Each names Handle
    // as its return type because the builders return typed tweens such as Tween<float>, and one
    // pointer type has to fit every row.
    Handle (*build)(Probe&);
    bool (*check)(const Probe&);  // the state half way, with a linear ease
  } cases[] = {
      {"DOMove",
       [](Probe& p) -> Handle {
         return DOMove(p, {10, 20, 30}, 1).SetEase(Ease::Linear);
       },
       [](const Probe& p) {
         // y goes from its start of 7 to 20, so half way it is 13.5. The local position must keep
         // its 3, which shows that the tween wrote to the world position only.
         return p.position == Vec3{5, 13.5f, 15} && p.local == Vec3{0, 3, 0};
       }},
      {"DOMoveX", [](Probe& p) -> Handle { return DOMoveX(p, 10, 1).SetEase(Ease::Linear); },
       [](const Probe& p) {
         return p.position == Vec3{5, 7, 0};
       }},
      {"DOLocalMove",
       [](Probe& p) -> Handle {
         return DOLocalMove(p, {10, 20, 30}, 1).SetEase(Ease::Linear);
       },
       [](const Probe& p) {
         return p.local == Vec3{5, 11.5f, 15} && p.position == Vec3{0, 7, 0};
       }},
      {"DOLocalMoveX", [](Probe& p) -> Handle { return DOLocalMoveX(p, 10, 1).SetEase(Ease::Linear); },
       [](const Probe& p) {
         return p.local == Vec3{5, 3, 0};
       }},
      {"DOLocalMoveY", [](Probe& p) -> Handle { return DOLocalMoveY(p, 13, 1).SetEase(Ease::Linear); },
       [](const Probe& p) {
         // y starts at 3, so half way to 13 it is 8. The half-way values in this table are exact
         // in binary, which is why plain == is enough.
         return p.local == Vec3{0, 8, 0};
       }},
      {"DOScale uniform", [](Probe& p) -> Handle { return DOScale(p, 3.0f, 1).SetEase(Ease::Linear); },
       [](const Probe& p) {
         return p.scale == Vec3{2, 2, 2};
       }},
      {"DOScale per axis",
       [](Probe& p) -> Handle {
         return DOScale(p, Vec3{3, 5, 1}, 1).SetEase(Ease::Linear);
       },
       [](const Probe& p) {
         return p.scale == Vec3{2, 3, 1};
       }},
      {"DOScaleX", [](Probe& p) -> Handle { return DOScaleX(p, 51, 1).SetEase(Ease::Linear); },
       [](const Probe& p) {
         return p.scale == Vec3{26, 1, 1};
       }},
      {"DOFade", [](Probe& p) -> Handle { return DOFade(p, 0, 1).SetEase(Ease::Linear); },
       [](const Probe& p) { return p.alpha == 0.5f; }},
      {"DOFillAmount", [](Probe& p) -> Handle { return DOFillAmount(p, 1, 1).SetEase(Ease::Linear); },
       [](const Probe& p) { return p.fill == 0.5f; }},
      {"DOColor",
       [](Probe& p) -> Handle {
         return DOColor(p, Color{0, 0, 0, 0}, 1).SetEase(Ease::Linear);
       },
       [](const Probe& p) {
         return p.color == Color{0.5f, 0.5f, 0.5f, 0.5f};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each probe goes out of scope with its tween only half done. The engine kills a tween whose
    // target is gone, so no case disturbs the next one.
    Probe p;
    p.position.y = 7;  // the axis tweens leave the other axes alone
    p.local.y = 3;
    // The returned handle is dropped and the tween plays on without it.
    c.build(p);
    Step(0.5);
    EXPECT_TRUE(c.check(p));
  }
}

TEST_F(BuilderTest, AStartValueIsReadAfterTheDelayUnlessGiven) {
  Probe p;
  // The start is not read here but when the delay is over, so what happens to alpha in the first
  // 0.5 s still counts.
  auto read = DOFade(p, 0, 1).SetEase(Ease::Linear).SetDelay(0.5);
  p.alpha = 0.8f;
  Step(0.25);
  EXPECT_FLOAT_EQ(p.alpha, 0.8f);  // waiting
  p.alpha = 0.4f;                  // changed during the delay
  Step(0.75);
  // One second has passed, 0.5 of it delay, so the tween is half way from the 0.4 it found to 0.
  EXPECT_FLOAT_EQ(p.alpha, 0.2f);

  Probe q;
  // From fixes the start at 1, so the 0.3 written next is ignored and half way gives 0.5.
  DOFade(q, 0, 1).SetEase(Ease::Linear).From(1);
  q.alpha = 0.3f;
  Step(0.5);
  EXPECT_FLOAT_EQ(q.alpha, 0.5f);
}

TEST_F(BuilderTest, RotationsTakeTheShortWayOrGoBeyond360) {
  struct Case {
    const char* name;
    Vec3 start;
    Vec3 to;
    RotateMode mode;
    float halfY;  // y half way, linear
    // Angles are written without wrapping them into 0 to 360. The short way from 350 to 10 is +20
    // and ends at 370; from 10 to 350 it is -20 and ends at -10.
    float endY;
  } cases[] = {
      {"fast across 0", {0, 350, 0}, {0, 10, 0}, RotateMode::Fast, 360, 370},
      {"fast backwards", {0, 10, 0}, {0, 350, 0}, RotateMode::Fast, 0, -10},
      {"fast from an unnormalized start", {0, 720, 0}, {0, 90, 0}, RotateMode::Fast, 45, 90},
      {"fast half a turn", {0, 180, 0}, {0, 360, 0}, RotateMode::Fast, 270, 360},
      {"beyond 360: a whole turn", {0, 0, 0}, {0, 360, 0}, RotateMode::FastBeyond360, 180, 360},
      {"beyond 360 from 360 is another whole turn",
       {0, 360, 0},
       {0, 360, 0},
       RotateMode::FastBeyond360,
       180,
       360},
      {"beyond 360: two and a half turns", {0, 180, 0}, {0, 900, 0}, RotateMode::FastBeyond360, 540, 900},
  };
  // A start of whole turns counts as 0: Fast from 720 to 90 passes 45, and FastBeyond360 from 360
  // to 360 turns once more. When both ways are 180 long, as from 180 to 360, Fast goes upwards.
  // From 180 to 900 the half-way point is 540.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p;
    p.euler = c.start;
    DORotate(p, c.to, 1, c.mode).SetEase(Ease::Linear);
    Step(0.5);
    EXPECT_FLOAT_EQ(p.euler.y, c.halfY);
    Step(0.5);
    EXPECT_FLOAT_EQ(p.euler.y, c.endY);
  }
}

TEST_F(BuilderTest, AnEndlessBeyond360SpinRestartsFromItsFirstStart) {
  Probe p;
  auto spin = DORotate(p, {0, 360, 350}, 1, RotateMode::FastBeyond360).SetEase(Ease::Linear).SetLoops(-1);
  Step(1.5);
  EXPECT_FLOAT_EQ(p.euler.y, 180);
  // z is the axis that proves the start is kept. If the second loop read its start again, z would
  // begin at 350 and stay there; from the first start of 0 it is at 175. y would give 180 either
  // way, because 360 counts as 0.
  EXPECT_FLOAT_EQ(p.euler.z, 175);
  spin.Kill();
}

TEST_F(BuilderTest, CountingTextWritesWholeNumbersAndEndsExactly) {
  struct Case {
    int from, to;
    const char* quarter;
    // A quarter of 0 to 10 is 2.5 and is written as 2. Counting down from 21 to 17 gives exactly
    // 20 and 19, and equal ends show the same number throughout.
    const char* half;
  } cases[] = {{0, 10, "2", "5"}, {21, 17, "20", "19"}, {3, 3, "3", "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    Probe p;
    DOTextInt(p, c.from, c.to, 1).SetEase(Ease::Linear);
    Step(0.25);
    EXPECT_EQ(p.text, c.quarter);
    Step(0.25);
    EXPECT_EQ(p.text, c.half);
    Step(0.5);
    EXPECT_EQ(p.text, std::to_string(c.to));
    // Each of the three updates writes the text, even in the 3 to 3 case where it never changes.
    EXPECT_EQ(p.texts.size(), 3u);  // one write per update
  }
  Probe f;
  // The optional last argument turns the number into the text to show; half way from 0 to 4 it
  // receives 2.
  DOTextInt(f, 0, 4, 1, [](int n) { return "x" + std::to_string(n); }).SetEase(Ease::Linear);
  Step(0.5);
  EXPECT_EQ(f.text, "x2");
  Step(0.5);
  EXPECT_EQ(f.text, "x4");
}

TEST_F(BuilderTest, ACountInASequenceStartsFromTheNumberShownWhenBuilt) {
  Probe score;
  score.text = "7";
  Sequence s;
  // std::stoi runs while the sequence is being built, so the count is fixed to start at 7 whatever
  // the text says later.
  s.AppendInterval(1).Append(DOTextInt(score, std::stoi(score.text), 12, 1).SetEase(Ease::OutExpo));
  score.SetText("9");  // something else writes before the sequence plays
  s.Play();
  Step(1.0);
  // At 1.0 the interval is over and the count writes its first number, replacing the 9.
  EXPECT_EQ(score.text, "7");
  Step(1.0);
  EXPECT_EQ(score.text, "12");
}

TEST_F(BuilderTest, ValueTweensUseTheGetterAndSetter) {
  float f = 2;
  int n = 0;
  // The getter supplies the start value and the setter receives each new one, so a plain variable
  // can be tweened without a target object.
  To([&] { return f; }, [&](float v) { f = v; }, 4.0f, 1).SetEase(Ease::Linear);
  To([&] { return n; }, [&](int v) { n = v; }, 10, 1).SetEase(Ease::Linear).SetLoops(2);
  Step(0.5);
  EXPECT_FLOAT_EQ(f, 3);
  EXPECT_EQ(n, 5);
  Step(0.75);
  EXPECT_FLOAT_EQ(f, 4);
  // At 1.25 s the second loop is a quarter through: 2.5, stored in the int as 2.
  EXPECT_EQ(n, 2);  // second loop, restarted from 0
  Step(0.75);
  EXPECT_EQ(n, 10);
}

TEST_F(BuilderTest, ASingleTweenIsKilledWithItsTarget) {
  auto p = std::make_unique<Probe>();
  bool killed = false;
  auto t = DOFade(*p, 0, 1).OnKill([&] { killed = true; });
  Step(0.5);
  p.reset();
  // The death is noticed at this update, which kills the tween instead of writing to the destroyed
  // probe. The tween would have ended here, but it must count as killed, not complete.
  Step(0.5);
  EXPECT_TRUE(killed);
  EXPECT_TRUE(t.IsKilled());
  EXPECT_FALSE(t.IsComplete());
}

TEST_F(BuilderTest, LoopsOfASingleTweenRestartAndCompleteOnce) {
  Probe p;
  int completed = 0;
  // Checked at 1.5 s and 2.5 s, the middle of the second and third loops. OnComplete waits for the
  // end of the last loop at 3.0 s.
  DOLocalMoveX(p, 10, 1).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++completed; });
  Step(1.5);
  EXPECT_FLOAT_EQ(p.local.x, 5);
  Step(1.0);
  EXPECT_FLOAT_EQ(p.local.x, 5);
  EXPECT_EQ(completed, 0);
  Step(0.5);
  EXPECT_FLOAT_EQ(p.local.x, 10);
  EXPECT_EQ(completed, 1);
}

TEST(Color, FromRgbaReadsHexRgba) {
  // Red is the highest byte and alpha the lowest: D7 is 215, 46 is 70, 51 is 81 and FF is 255,
  // each divided by 255.
  const Color c = Color::FromRgba(0xD74651FF);
  EXPECT_FLOAT_EQ(c.r, 215 / 255.0f);
  EXPECT_FLOAT_EQ(c.g, 70 / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 81 / 255.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
}

}  // namespace
}  // namespace tween::testing
