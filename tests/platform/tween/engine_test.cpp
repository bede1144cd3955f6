// Tests of sequences and the engine: placement, timing, loops, callbacks, control and lifetimes.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/tween/tween.hpp"
#include "tests/platform/tween/probe.hpp"

namespace tween::testing {
namespace {

// A linear move of the local x, for timelines whose values are easy to predict.
Tween<float> MoveX(Probe& p, float to, double seconds) {
  // The target is the x to reach, not a distance: after a move to 10, a move to 20 covers 10 more.
  return DOLocalMoveX(p, to, seconds).SetEase(Ease::Linear);
}

using SequenceTest = TweenTest;

TEST_F(SequenceTest, AppendJoinAndInsertPlaceItemsOnTheTimeline) {
  Probe a, b, c, d;
  Sequence s;
  s.Append(MoveX(a, 10, 1))           // 0 .. 1
      .Join(MoveX(b, 10, 2))          // 0 .. 2, with the item added last
      .Append(MoveX(c, 10, 1))        // 2 .. 3, at the end
      .Insert(0.5, MoveX(d, 10, 1));  // 0.5 .. 1.5, at an absolute time
  // The duration is the latest end of any item. The inserted move ends at 1.5 and does not
  // lengthen it.
  EXPECT_DOUBLE_EQ(s.Duration(), 3.0);

  Step(0.5);  // built, not played: nothing moves
  EXPECT_EQ(a.local.x, 0);
  s.Play();
  // The rows are checked at 0.5, 1.0, 2.0 and 2.5 s after Play. At 1.0, a is finished, b is half
  // through its 2 s and d is half through the move that began at 0.5.
  struct Expect {
    double dt;
    float a, b, c, d;
  } steps[] = {{0.5, 5, 2.5, 0, 0}, {0.5, 10, 5, 0, 5}, {1.0, 10, 10, 0, 10}, {0.5, 10, 10, 5, 10}};
  for (const auto& e : steps) {
    Step(e.dt);
    EXPECT_FLOAT_EQ(a.local.x, e.a);
    EXPECT_FLOAT_EQ(b.local.x, e.b);
    EXPECT_FLOAT_EQ(c.local.x, e.c);
    EXPECT_FLOAT_EQ(d.local.x, e.d);
  }
  EXPECT_FALSE(s.IsComplete());
  Step(0.5);
  EXPECT_FLOAT_EQ(c.local.x, 10);
  EXPECT_TRUE(s.IsComplete());
}

TEST_F(SequenceTest, JoinStartsWithTheItemAddedLastWhateverItsKind) {
  struct Case {
    const char* name;
    // Join uses the start of the last added item, not its end. After an interval from 1.0 to 1.5
    // the joined move therefore starts at 1.0.
    double expectedStart;
    void (*build)(const Sequence&, Probe&, Probe&);
  } cases[] = {
      {"after an insert", 0.5,
       [](const Sequence& s, Probe& a, Probe& b) {
         s.Append(MoveX(a, 1, 2)).Insert(0.5, MoveX(a, 1, 0.1)).Join(MoveX(b, 10, 1));
       }},
      {"after a callback", 1.0,
       [](const Sequence& s, Probe& a, Probe& b) {
         s.Append(MoveX(a, 1, 1)).AppendCallback([] {}).Join(MoveX(b, 10, 1));
       }},
      {"after an inserted callback", 0.25,
       [](const Sequence& s, Probe& a, Probe& b) {
         s.Append(MoveX(a, 1, 1)).InsertCallback(0.25, [] {}).Join(MoveX(b, 10, 1));
       }},
      {"after an interval", 1.0,
       [](const Sequence& s, Probe& a, Probe& b) {
         s.Append(MoveX(a, 1, 1)).AppendInterval(0.5).Join(MoveX(b, 10, 1));
       }},
      {"in an empty sequence", 0.0, [](const Sequence& s, Probe&, Probe& b) { s.Join(MoveX(b, 10, 1)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe a, b;
    Sequence s;
    c.build(s, a, b);
    s.Play();
    // Half a second past the expected start, the 1 s move must be at 5; any other start would show
    // a different x.
    Step(c.expectedStart + 0.5);
    EXPECT_FLOAT_EQ(b.local.x, 5);
    s.Kill();
  }
}

TEST_F(SequenceTest, NoTimeIsLostWhenOneFrameCrossesSeveralSteps) {
  Probe a;
  std::vector<float> seenByCallback;
  Sequence s;
  s.Append(MoveX(a, 10, 1))
      .AppendCallback([&] { seenByCallback.push_back(a.local.x); })
      .Append(MoveX(a, 20, 1));
  s.Play();
  Step(1.5);  // one frame: the first move ends, the callback runs, the second move runs 0.5 s
  ASSERT_EQ(seenByCallback.size(), 1u);
  EXPECT_FLOAT_EQ(seenByCallback[0], 10);
  EXPECT_FLOAT_EQ(a.local.x, 15);
  // Ten frames of 0.05 s end the sequence exactly at 2.0.
  Step(0.05, 9);
  EXPECT_FALSE(s.IsComplete());
  // 0.05 has no exact binary form, so the summed time can miss 2.0 by a rounding error. The
  // sequence must still end on this frame, not one earlier or later.
  Step(0.05);
  EXPECT_TRUE(s.IsComplete());
  EXPECT_FLOAT_EQ(a.local.x, 20);

  // A callback inside a running item sees the item as it is at the callback's own time.
  Probe b;
  float seenMidway = -1;
  Sequence along;
  along.Append(MoveX(b, 10, 2)).InsertCallback(1.0, [&] { seenMidway = b.local.x; });
  along.Play();
  Step(1.5);
  // The frame ends at 1.5, where b would be at 7.5. The callback sits at 1.0, so the move is first
  // brought to that time and shows 5.
  EXPECT_FLOAT_EQ(seenMidway, 5);
}

TEST_F(SequenceTest, ATweenTakesItsStartWhenReachedUnlessGivenOne) {
  Probe a, b;
  Sequence s;
  s.Append(MoveX(a, 10, 1)).Append(MoveX(b, 10, 1).From(0));
  a.local.x = 4;  // changed after building: the move starts from here
  b.local.x = 8;  // ignored: the move was given its start
  s.Play();
  Step(0.5);
  // a was at 4 when the sequence reached its move, so half way to 10 is 7.
  EXPECT_FLOAT_EQ(a.local.x, 7);
  // The given start is not written before the move is reached, so b still holds the 8 set from
  // outside.
  EXPECT_FLOAT_EQ(b.local.x, 8);
  b.local.x = 2;  // still before b's move starts
  Step(1.0);
  EXPECT_FLOAT_EQ(b.local.x, 5);
}

TEST_F(SequenceTest, CallbacksFireOncePerPassAndCompletionOnceAtTheRealEnd) {
  // 0.25 takes several frames per pass, 1.0 lands on each loop boundary, and 10.0 crosses all
  // three passes in one frame. The counts must be the same.
  for (double dt : {0.25, 1.0, 10.0}) {
    SCOPED_TRACE(dt);
    Probe a;
    int atStart = 0, atEnd = 0, completed = 0;
    Sequence s;
    s.AppendCallback([&] { ++atStart; }).Append(MoveX(a, 10, 1)).AppendCallback([&] { ++atEnd; });
    s.SetLoops(3).OnComplete([&] { ++completed; });
    s.Play();
    // The small margin keeps a rounding error in t from adding a frame.
    for (double t = 0; t < 3.0 - 1e-9; t += dt) Step(dt);
    EXPECT_EQ(atStart, 3);
    EXPECT_EQ(atEnd, 3);
    EXPECT_EQ(completed, 1);
    Step(1);
    EXPECT_EQ(atStart, 3);
    EXPECT_EQ(completed, 1);
  }
}

TEST_F(SequenceTest, EndlessLoopsRestartEachTimeAndNeverComplete) {
  Probe a;
  int passes = 0;
  bool completed = false;
  Sequence s;
  s.AppendCallback([&] { ++passes; }).Append(MoveX(a, 10, 1)).SetLoops(-1).OnComplete([&] {
    completed = true;
  });
  a.local.x = 2;
  s.Play();
  Step(2.25);
  // The callback at the start runs at 0, 1 and 2 s, which makes three passes within 2.25 s.
  EXPECT_EQ(passes, 3);
  EXPECT_FLOAT_EQ(a.local.x, 2 + 8 * 0.25f);  // restarted from the start value taken on the first pass
  EXPECT_FALSE(completed);
  EXPECT_TRUE(s.IsPlaying());
}

TEST_F(SequenceTest, NestedSequencesPlayOnTheirParentsTimeline) {
  Probe a, b;
  int innerCallbacks = 0, innerCompleted = 0;
  Sequence inner;
  inner.Append(MoveX(a, 10, 1)).AppendCallback([&] { ++innerCallbacks; }).SetLoops(2);
  inner.OnComplete([&] { ++innerCompleted; });
  Sequence outer;
  outer.AppendInterval(1).Append(inner).Join(MoveX(b, 10, 2));
  EXPECT_DOUBLE_EQ(inner.Duration(), 2.0);
  // The inner sequence counts with both its loops, so the outer lasts 1 + 2 seconds.
  EXPECT_DOUBLE_EQ(outer.Duration(), 3.0);
  outer.SetLoops(2);
  outer.Play();
  Step(1.5);
  // The outer is at 1.5, so the inner one is 0.5 s in: a is half way, and b is a quarter through
  // its 2 s.
  EXPECT_FLOAT_EQ(a.local.x, 5);
  EXPECT_FLOAT_EQ(b.local.x, 2.5);
  Step(1.0);  // 2.5: the inner sequence is in its second loop
  EXPECT_EQ(innerCallbacks, 1);
  EXPECT_FLOAT_EQ(a.local.x, 5);
  Step(0.5);  // 3.0: the end of the outer's first pass
  EXPECT_EQ(innerCallbacks, 2);
  EXPECT_EQ(innerCompleted, 1);
  Step(3.0);
  EXPECT_EQ(innerCallbacks, 4);
  // Each pass of the outer sequence plays the inner one afresh, so the inner OnComplete fires once
  // per outer pass, not once overall.
  EXPECT_EQ(innerCompleted, 2);
  EXPECT_TRUE(outer.IsComplete());
  EXPECT_TRUE(inner.IsComplete());  // an item answers for its outermost sequence
}

TEST_F(SequenceTest, AnEaseOnTheSequenceWarpsItsWholeTimeline) {
  Probe a;
  bool middle = false;
  Sequence s;
  // The ease acts on the elapsed share of the whole 2 s, and the result is scaled back to seconds.
  // It bends the times at which callbacks fire as well as the moves, which keep their own linear
  // ease.
  s.Append(MoveX(a, 10, 1))
      .AppendCallback([&] { middle = true; })
      .Append(MoveX(a, 20, 1))
      .SetEase(Ease::InQuad);
  s.Play();
  Step(1.0);  // warped time 2 * 0.5^2 = 0.5
  EXPECT_FLOAT_EQ(a.local.x, 5);
  EXPECT_FALSE(middle);
  Step(0.4);  // raw 1.4, warped 0.98: the callback at 1.0 is not reached yet
  EXPECT_FALSE(middle);
  Step(0.02);  // raw 1.42, warped 1.0082
  EXPECT_TRUE(middle);
  Step(0.08);  // raw 1.5, warped 1.125
  // Warped time 1.125 is 0.125 s into the second move, so x is 10 + 10 * 0.125.
  EXPECT_NEAR(a.local.x, 11.25f, 1e-4);
  Step(0.5);
  EXPECT_FLOAT_EQ(a.local.x, 20);
  EXPECT_TRUE(s.IsComplete());
}

TEST_F(SequenceTest, AZeroLengthSequenceCompletesAtTheUpdateAfterItIsPlayed) {
  int ran = 0, completed = 0;
  Sequence empty;
  empty.OnComplete([&] { ++completed; });
  Sequence instant;
  instant.AppendCallback([&] { ++ran; }).OnComplete([&] { ++completed; });
  Step(0.1);
  EXPECT_EQ(completed, 0);  // never started by itself
  empty.Play();
  instant.Play();
  EXPECT_EQ(completed, 0);
  // Play alone runs nothing; callbacks and completion wait for an update, and one with no time in
  // it is enough.
  Step(0);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(completed, 2);
  EXPECT_TRUE(empty.IsComplete());
}

TEST_F(SequenceTest, ALaterOnCompleteReplacesTheEarlierOne) {
  std::string log;
  Sequence s;
  // There is one completion callback per sequence, so setting it again drops the first instead of
  // adding to it.
  s.AppendInterval(0.1).OnComplete([&] { log += "first"; }).OnComplete([&] { log += "second"; });
  s.Play();
  Step(0.2);
  EXPECT_EQ(log, "second");
}

TEST_F(SequenceTest, PauseHoldsAndRestartReplaysFromTheSameStart) {
  Probe a;
  Sequence s;
  s.Append(MoveX(a, 10, 1));
  s.Play();
  Step(0.5);
  s.Pause();
  EXPECT_FALSE(s.IsPlaying());
  Step(1.0);
  EXPECT_FLOAT_EQ(a.local.x, 5);
  // The paused second does not count, so play resumes at 0.5 s and the next quarter reaches 7.5.
  s.Play();
  Step(0.25);
  EXPECT_FLOAT_EQ(a.local.x, 7.5);
  s.Restart();
  Step(0.25);
  // a stood at 7.5 when it was restarted. The move goes from the start value taken on the first
  // play, 0, so a quarter of the way is 2.5.
  EXPECT_FLOAT_EQ(a.local.x, 2.5);
  EXPECT_TRUE(s.IsPlaying());
}

TEST_F(SequenceTest, AKilledSequenceIsNeverReportedCompleted) {
  Probe a;
  int completed = 0, killed = 0, after = 0;
  Sequence s;
  s.Append(MoveX(a, 10, 1)).AppendCallback([&] { ++after; });
  s.OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
  s.Play();
  Step(0.5);
  s.Kill();
  // A second Kill does nothing, so OnKill runs once.
  s.Kill();
  Step(1.0);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(killed, 1);
  EXPECT_EQ(after, 0);
  // Kill leaves the target where it was, neither rewound nor moved to the end.
  EXPECT_FLOAT_EQ(a.local.x, 5);
  EXPECT_TRUE(s.IsKilled());
  EXPECT_FALSE(s.IsAlive());
}

TEST_F(SequenceTest, CallbacksMayKillTheirOwnSequenceOrOthers) {
  Probe a, b;
  int completed = 0, later = 0;
  Sequence other;
  other.Append(MoveX(b, 10, 1)).OnComplete([&] { ++completed; });
  Sequence self;
  self.AppendInterval(0.5)
      .AppendCallback([self, other] {
        // The callback holds copies of the handles, which act on the same sequences. Killing its
        // own sequence must stop the running pass at once, because the next callback is due at the
        // same 0.5 s and would otherwise still run in this frame.
        other.Kill();
        self.Kill();
      })
      .AppendCallback([&] { ++later; })
      .Append(MoveX(a, 10, 1))
      .OnComplete([&] { ++completed; });
  other.Play();
  self.Play();
  Step(0.25, 8);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(a.local.x, 0);
  EXPECT_TRUE(self.IsKilled());
  EXPECT_TRUE(other.IsKilled());
}

TEST_F(SequenceTest, ACallbackMayRestartItsOwnSequence) {
  int passes = 0, completed = 0;
  Sequence s;
  s.AppendInterval(0.5).AppendCallback([s, &passes] {
    // The callback sits at the very end, so a restart here must cancel the completion due at the
    // same moment. Passes 1 and 2 restart, and only pass 3 completes.
    if (++passes < 3) s.Restart();
  });
  s.OnComplete([&] { ++completed; });
  s.Play();
  Step(0.5, 2);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(completed, 0);
  Step(0.5);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(completed, 1);
}

TEST_F(SequenceTest, ASequencePlayedFromACallbackGetsTheRestOfTheFrame) {
  Probe a;
  Sequence second;
  second.Append(MoveX(a, 10, 1));
  int chained = 0;
  Sequence first;
  first.AppendInterval(0.25).AppendCallback([second, &chained] {
    // This runs at 0.25 within a frame of 1.0, so the second sequence gets the remaining 0.75 s
    // and moves a to 7.5.
    second.Play();
    // A chain of instant sequences started from callbacks finishes within the frame.
    Sequence instant;
    instant.AppendCallback([&chained] { ++chained; });
    instant.OnComplete([&chained] {
      Sequence next;
      next.AppendCallback([&chained] { ++chained; });
      // The only handle to this sequence goes away when the callback returns, and it still plays
      // in the same frame.
      next.Play();
    });
    instant.Play();
  });
  first.Play();
  Step(1.0);
  EXPECT_FLOAT_EQ(a.local.x, 7.5);
  EXPECT_EQ(chained, 2);
}

TEST_F(SequenceTest, AQueueOfSequencesChainedByCompletionKeepsExactTime) {
  // Each completion plays the next one: three 1 s moves take 3 s in 0.4 s frames, not more.
  Probe a;
  std::vector<Sequence> parts(3);
  for (int i = 0; i < 3; ++i) parts[i].Append(MoveX(a, static_cast<float>(10 * (i + 1)), 1));
  parts[0].OnComplete([&] { parts[1].Play(); });
  parts[1].OnComplete([&] { parts[2].Play(); });
  parts[0].Play();
  // The first part ends in the third frame with 0.2 s left over, which must go to the second.
  // Without that, the second would not be finished at 2.0.
  Step(0.4, 5);  // 2.0
  EXPECT_TRUE(parts[1].IsComplete());
  Step(0.4);  // 2.4
  // The third part is 0.4 s in, moving from 20 to 30.
  EXPECT_NEAR(a.local.x, 24, 1e-4);
}

TEST_F(SequenceTest, EndlessZeroLengthLoopsAreRefused) {
  Sequence empty;
  // Allowed at this point, since items could still be added. The length is only settled when the
  // sequence is played, so Play and Restart are what refuse it.
  empty.SetLoops(-1);
  EXPECT_THROW(empty.Play(), std::invalid_argument);
  Sequence onlyCallback;
  onlyCallback.AppendCallback([] {}).SetLoops(-1);
  EXPECT_THROW(onlyCallback.Play(), std::invalid_argument);
  EXPECT_THROW(onlyCallback.Restart(), std::invalid_argument);
  Probe a;
  // A single tween already knows its length, so SetLoops itself can refuse. Endless passes of no
  // length would never use up the time of a frame.
  EXPECT_THROW(MoveX(a, 1, 0).SetLoops(-1), std::invalid_argument);
  EXPECT_THROW(MoveX(a, 1, 1).SetLoops(0), std::invalid_argument);
  Step(1);  // nothing froze
}

TEST_F(SequenceTest, BuildingMistakesAreClearErrors) {
  Probe a;
  auto move = MoveX(a, 1, 1);
  Sequence s;
  s.Append(move);
  EXPECT_THROW(s.Append(move), std::invalid_argument);  // already inside a sequence
  EXPECT_THROW(s.Append(s), std::invalid_argument);     // itself
  EXPECT_THROW(move.SetLoops(2), std::logic_error);     // inside a sequence
  EXPECT_THROW(move.SetDelay(1), std::logic_error);
  EXPECT_THROW(s.Insert(-1, MoveX(a, 1, 1)), std::invalid_argument);
  EXPECT_THROW(s.AppendInterval(-0.5), std::invalid_argument);
  // An endless item has no end, so there would be no time at which to place what is appended next.
  EXPECT_THROW(s.Append(MoveX(a, 1, 1).SetLoops(-1)), std::invalid_argument);  // endless item
  EXPECT_THROW(DOLocalMoveX(a, 1, -1), std::invalid_argument);
  auto running = MoveX(a, 1, 1);
  // A single tween plays by itself, so after one update it has begun and can no longer be placed
  // on a timeline.
  Step(0.1);
  EXPECT_THROW(s.Append(running), std::invalid_argument);  // already started
  Sequence outer;
  // From here s has a fixed place and length in outer, so changing s must be refused.
  outer.Append(s);
  EXPECT_THROW(s.AppendInterval(1), std::logic_error);  // inside another sequence
  outer.Play();
  EXPECT_THROW(outer.AppendInterval(1), std::logic_error);  // started
}

TEST_F(SequenceTest, HandlesOfFinishedOrEmptyItemsAreHarmless) {
  Probe a;
  Sequence s;
  s.Append(MoveX(a, 10, 0.5));
  s.Play();
  Step(1);
  ASSERT_TRUE(s.IsComplete());
  // None of these calls may revive or kill a finished sequence: after the next update it is still
  // complete and not killed.
  s.Play();
  s.Pause();
  s.Restart();
  s.Kill();
  // A completion callback set after the end is not called, neither now nor at the next update.
  s.OnComplete([] { FAIL(); });
  Step(1);
  EXPECT_TRUE(s.IsComplete());
  EXPECT_FALSE(s.IsKilled());

  // A default-made handle refers to no tween. Its setters can still be chained, and each call does
  // nothing.
  Tween<float> none;
  none.SetEase(Ease::InBack).SetLoops(2).From(1).SetDelay(1);
  none.Play();
  none.Kill();
  EXPECT_FALSE(none.IsValid());
  EXPECT_FALSE(none.IsAlive());
  Sequence t;
  t.Append(none).Append(s);  // empty and finished handles are ignored
  EXPECT_DOUBLE_EQ(t.Duration(), 0.0);
}

TEST_F(SequenceTest, ATargetsDeathKillsTheWholeSequenceWithoutTouchingIt) {
  auto doomed = std::make_unique<Probe>();
  Probe other;
  int killed = 0, completed = 0, later = 0;
  Sequence s;
  s.Append(MoveX(*doomed, 10, 1)).Join(MoveX(other, 10, 1)).AppendCallback([&] { ++later; });
  s.OnKill([&] { ++killed; }).OnComplete([&] { ++completed; });
  s.Play();
  Step(0.5);
  doomed.reset();
  // The dead target is found before anything is moved, so the other probe stays at 5 and does not
  // go on to 7.5.
  Step(0.25);
  EXPECT_EQ(killed, 1);
  EXPECT_TRUE(s.IsKilled());
  Step(1);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(later, 0);
  EXPECT_FLOAT_EQ(other.local.x, 5);
}

TEST_F(SequenceTest, ALinkedOwnersDeathKillsASequenceOfCallbacks) {
  auto owner = std::make_unique<Probe>();
  int ran = 0;
  Sequence s;
  // Callbacks and intervals have no target to watch, so SetLink names the object whose death ends
  // the sequence.
  s.AppendInterval(1).AppendCallback([&] { ++ran; }).SetLink(*owner);
  s.Play();
  Step(0.5);
  owner.reset();
  Step(1);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(s.IsKilled());
}

TEST_F(SequenceTest, AFailingCallbackIsReportedAndTheTimelineGoesOn) {
  std::vector<std::string> errors;
  // The engine is shared and this handler refers to a local list, so it has to be replaced before
  // the test ends.
  Engine::Default().SetErrorHandler(
      [&](const std::string& what, std::exception_ptr) { errors.push_back(what); });
  bool after = false;
  Sequence s;
  s.AppendCallback([] { throw std::runtime_error("boom"); }).AppendCallback([&] {
    after = true;
    Engine::Default().Update(1);  // refused: no update inside an update
  });
  s.Play();
  Step(0);
  EXPECT_TRUE(after);
  EXPECT_TRUE(s.IsComplete());
  // One error comes from the exception, the other from the refused nested update. Neither stops
  // the timeline.
  EXPECT_EQ(errors.size(), 2u);
  // The checks above are EXPECT, not ASSERT, so this replacement is reached even if one of them
  // fails.
  Engine::Default().SetErrorHandler([](const std::string& what, std::exception_ptr e) {
    rx::MainLoop::Current().ReportError("tween: " + what, e);
  });
}

}  // namespace
}  // namespace tween::testing
