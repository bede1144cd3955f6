// Tests of the command queue: order, completions, re-entrant enqueues and discarded entries.
#include "shell/common/command_queue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/rx/main_loop.hpp"

namespace Common {
namespace {

// A node with an x position and a liveness token, enough to animate.
class Node final : public tween::TransformTarget {
 public:
  // The token belongs to the node's anchor, so it expires when the node is destroyed. That is how
  // a running tween learns that its target is gone and must not be written to.
  tween::Liveness TweenLiveness() const override { return anchor_.Token(); }
  tween::Vec3 GetPosition() const override { return pos; }
  void SetPosition(const tween::Vec3& v) override { pos = v; }
  tween::Vec3 GetLocalPosition() const override { return pos; }
  void SetLocalPosition(const tween::Vec3& v) override { pos = v; }
  tween::Vec3 GetLocalScale() const override { return {1, 1, 1}; }
  void SetLocalScale(const tween::Vec3&) override {}
  tween::Vec3 GetLocalEulerAngles() const override { return {}; }
  void SetLocalEulerAngles(const tween::Vec3&) override {}
  // World and local position share this one field, since the node has no parent. Tests read it
  // directly to see how far a move has come.
  tween::Vec3 pos{};

 private:
  tween::LivenessAnchor anchor_;
};

// The queue, the tween engine and the main loop are shared by the whole process, so a test must
// find them idle and leave them idle. The log records starts and completions in the order they
// happen.
class CommandQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rx::MainLoop::Current().Reset();
    Drain();
  }
  void TearDown() override { Drain(); }
  // Ends whatever a test left in the process-wide queue.
  static void Drain() {
    // Killing the current entry lets the queue begin the next one, which then has to be killed
    // too, hence the loop. Update(0) lets the engine handle the kills without moving time, and the
    // limit of 100 rounds keeps a stuck queue from hanging the run.
    for (int i = 0; i < 100 && CommandQueue::Instance().IsPlaying(); ++i) {
      tween::Engine::Default().KillAll();
      tween::Engine::Default().Update(0);
    }
    ASSERT_FALSE(CommandQueue::Instance().IsPlaying());
  }
  // The step size matters as well as the total: Advance(0.4, 4) is 1.6 s in four frames, and an
  // animation may end in the middle of one.
  static void Advance(double seconds, int times = 1) {
    for (int i = 0; i < times; ++i) rx::MainLoop::Current().Advance(seconds);
  }
  // A 1 s linear move of n to x, logging "<name> start" when it begins.
  tween::Sequence Move(Node& n, float x, const std::string& name, double seconds = 1) {
    // The callback stands first in the sequence, so the start is logged when the sequence really
    // begins to play and not when it is enqueued. The node is held by reference and must outlive
    // the move unless the test wants it to die.
    tween::Sequence s;
    s.AppendCallback([this, name] {
       log.push_back(name + " start");
     }).Append(tween::DOLocalMoveX(n, x, seconds).SetEase(tween::Ease::Linear));
    return s;
  }
  std::function<void()> Done(const std::string& name) {
    return [this, name] { log.push_back(name + " done"); };
  }
  std::vector<std::string> log;
  CommandQueue& queue = CommandQueue::Instance();
};

using Log = std::vector<std::string>;

TEST_F(CommandQueueTest, AnimationsEnqueuedTogetherPlayOneAfterAnotherInCallOrder) {
  Node a, b, c;
  queue.Enqueue(Move(a, 10, "A"), Done("A"));
  queue.Enqueue(Move(b, 10, "B"), Done("B"));
  queue.Enqueue(Move(c, 10, "C"), Done("C"));
  EXPECT_TRUE(queue.IsPlaying());
  Advance(0.4, 4);  // 1.6: B began exactly at 1.0
  EXPECT_FLOAT_EQ(a.pos.x, 10);
  // A ends at 1.0, inside the third frame (0.8 to 1.2). The 0.2 s left over go to B, which at 1.6
  // has run for 0.6 s and stands at 6; starting at the frame's end would give 4.
  EXPECT_NEAR(b.pos.x, 6, 1e-4);
  EXPECT_EQ(c.pos.x, 0);
  Advance(0.4, 4);  // 3.2
  EXPECT_EQ(log, (Log{"A start", "A done", "B start", "B done", "C start", "C done"}));
  EXPECT_FALSE(queue.IsPlaying());
}

// The match's phase steps run from completions and rely on the next entry not having begun yet.
TEST_F(CommandQueueTest, ACompletionRunsBeforeTheNextEntryStarts) {
  Node a, b;
  // This starts as true so that the test also fails if the completion never runs.
  bool bStartedBeforeCompletion = true;
  std::size_t waitingInCompletion = 0;
  queue.Enqueue(Move(a, 10, "A"), [&] {
    bStartedBeforeCompletion = std::find(log.begin(), log.end(), "B start") != log.end() || b.pos.x != 0;
    waitingInCompletion = queue.WaitingCount();
  });
  queue.Enqueue(Move(b, 10, "B"), Done("B"));
  Advance(0.25, 8);
  EXPECT_FALSE(bStartedBeforeCompletion);
  // B still counts as waiting while A's completion runs, because it is taken from the list only
  // afterwards.
  EXPECT_EQ(waitingInCompletion, 1u);
  EXPECT_EQ(log, (Log{"A start", "B start", "B done"}));
}

TEST_F(CommandQueueTest, AnEnqueueInsideOnCompleteJoinsTheEndWithoutGoingIdle) {
  Node a, b, x;
  bool playingDuringCallback = false;
  queue.Enqueue(Move(a, 10, "A"), [&] {
    log.push_back("A done");
    playingDuringCallback = queue.IsPlaying();
    // X joins behind B, which was enqueued earlier, so B plays first. The finished entry still
    // counts as playing during its completion, which keeps the queue from looking idle in between.
    queue.Enqueue(Move(x, 10, "X"), Done("X"));
  });
  queue.Enqueue(Move(b, 10, "B"), Done("B"));
  Advance(0.5, 7);
  EXPECT_TRUE(playingDuringCallback);
  EXPECT_EQ(log, (Log{"A start", "A done", "B start", "B done", "X start", "X done"}));
}

TEST_F(CommandQueueTest, AnOnCompleteThatEnqueuesIntoAnIdleListPlaysItRightAfter) {
  Node a, x;
  queue.Enqueue(Move(a, 10, "A"), [&] {
    log.push_back("A done");
    queue.Enqueue(Move(x, 10, "X"), Done("X"));
    log.push_back("after enqueue");  // X starts only once this callback has returned
  });
  Advance(0.5, 3);  // 1.5
  EXPECT_EQ(log, (Log{"A start", "A done", "after enqueue", "X start"}));
  // X begins at 1.0, where A ended, so at 1.5 it is halfway even though it was enqueued from
  // inside a completion.
  EXPECT_NEAR(x.pos.x, 5, 1e-4);
}

TEST_F(CommandQueueTest, AnEmptySequenceBetweenTwoOthersPassesAtOnce) {
  Node a, c;
  queue.Enqueue(Move(a, 10, "A"), Done("A"));
  queue.Enqueue(tween::Sequence{}, Done("empty"));
  tween::Sequence action;
  action.AppendCallback([this] { log.push_back("action"); });  // an action run in queue order
  queue.Enqueue(action, Done("action"));
  queue.Enqueue(Move(c, 10, "C"), Done("C"));
  Advance(0.5, 3);  // 1.5: C began at 1.0
  // Entries of zero length run their callbacks and completions in queue order but use up no time,
  // so C still begins at the moment A ends.
  EXPECT_EQ(log, (Log{"A start", "A done", "empty done", "action", "action done", "C start"}));
  EXPECT_NEAR(c.pos.x, 5, 1e-4);
}

TEST_F(CommandQueueTest, PlayInstantlyRunsBesideTheQueue) {
  Node a, b, i;
  queue.Enqueue(Move(a, 10, "A"), Done("A"));
  queue.Enqueue(Move(b, 10, "B"), Done("B"));
  Advance(0.5);
  queue.PlayInstantly(Move(i, 10, "I", 0.25), Done("I"));
  Advance(0.25, 2);
  EXPECT_EQ(log, (Log{"A start", "I start", "I done", "A done", "B start"}));
  EXPECT_EQ(queue.WaitingCount(), 0u);
  tween::Sequence bare;  // without a callback the sequence keeps its own completion
  bool own = false;
  bare.AppendInterval(0.1).OnComplete([&] { own = true; });
  queue.PlayInstantly(bare);
  Advance(0.5);
  EXPECT_TRUE(own);
}

TEST_F(CommandQueueTest, TheQueueReplacesAQueuedSequencesOwnCompletion) {
  Node a;
  bool own = false;
  auto s = Move(a, 10, "A");
  // A sequence has a single completion. Enqueue puts its own there, so work that must happen at
  // the end of a queued sequence belongs in the callback given to Enqueue.
  s.OnComplete([&] { own = true; });
  queue.Enqueue(s, Done("A"));
  Advance(0.5, 3);
  EXPECT_FALSE(own);
  EXPECT_EQ(log, (Log{"A start", "A done"}));
}

TEST_F(CommandQueueTest, ADiscardedAnimationDoesNotBlockTheQueue) {
  enum class How { KilledWhilePlaying, TargetDiedWhilePlaying, KilledWhileWaiting, OwnerDiedWhileWaiting };
  struct Case {
    const char* name;
    How how;
  } cases[] = {{"killed while playing", How::KilledWhilePlaying},
               {"target died while playing", How::TargetDiedWhilePlaying},
               {"killed while waiting", How::KilledWhileWaiting},
               {"owner died while waiting", How::OwnerDiedWhileWaiting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    Node first, last;
    // The target and the owner live on the heap so that either can be destroyed while the queue is
    // running.
    auto doomed = std::make_unique<Node>();
    auto owner = std::make_unique<Node>();
    queue.Enqueue(Move(first, 10, "first"), Done("first"));
    auto discarded = Move(*doomed, 10, "discarded");
    // The link ties the sequence to a node other than the one it moves, so this case tests the
    // owner's death while the target stays alive.
    if (c.how == How::OwnerDiedWhileWaiting) discarded.SetLink(*owner);
    queue.Enqueue(discarded, Done("discarded"));
    queue.Enqueue(Move(last, 10, "last"), Done("last"));
    // At 0.5 the first move is still playing, so the discarded one is waiting when it is killed or
    // loses its owner.
    Advance(0.5);
    // The local sequence refers to the same animation as the queued entry, so killing it here
    // reaches the entry inside the queue.
    if (c.how == How::KilledWhileWaiting) discarded.Kill();
    if (c.how == How::OwnerDiedWhileWaiting) owner.reset();
    Advance(1.0);  // 1.5: the discarded one is playing, or was skipped
    if (c.how == How::KilledWhilePlaying) discarded.Kill();
    if (c.how == How::TargetDiedWhilePlaying) doomed.reset();
    Advance(0.5, 6);
    EXPECT_EQ(log.back(), "last done");
    // A discarded entry gives up its turn without its completion being run, so steps that depend
    // on that callback do not happen.
    EXPECT_EQ(std::count(log.begin(), log.end(), "discarded done"), 0);
    EXPECT_FALSE(queue.IsPlaying());
  }
}

TEST_F(CommandQueueTest, AnUnplayableAnimationIsReportedAndSkipped) {
  std::vector<std::string> errors;
  // The handler keeps a reference to the local list of errors, so it has to be taken off again
  // before the test returns.
  rx::MainLoop::Current().SetErrorHandler(
      [&](const std::string& what, std::exception_ptr) { errors.push_back(what); });
  Node a;
  tween::Sequence endless;
  endless.SetLoops(-1);  // zero length, endless: refused when played
  queue.Enqueue(endless, Done("endless"));
  queue.Enqueue(Move(a, 10, "A"), Done("A"));
  Advance(0.5, 3);
  EXPECT_EQ(log, (Log{"A start", "A done"}));
  EXPECT_EQ(errors.size(), 1u);
  rx::MainLoop::Current().SetErrorHandler(nullptr);
}

}  // namespace
}  // namespace Common
