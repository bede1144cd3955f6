// How callbacks and sequences advance on their timelines.
#include <algorithm>

#include "platform/tween/detail/node.hpp"

namespace tween::detail {

// Steps callbacks and sequences along their own time. SequenceNode::Advance turns total elapsed
// time into a position within the current pass, AdvancePass cuts the way there at item starts and
// ends, and ProcessAt advances the items due at each cut. Progress within a pass lives in
// reached_, cursor_, firstOpen_ and the items' done flags, which must be reset together when a
// pass starts over. Step::Dead goes straight up through these calls, while an abort stops the work
// and returns Step::Running.
void Node::Release(State final) {
  state = final;
  if (extras) {
    extras->onComplete = nullptr;
    extras->onKill = nullptr;
  }
}

CallbackNode::CallbackNode(Engine& engine, std::function<void()> fn) : Node(engine), fn_(std::move(fn)) {
  ease = Ease::Linear;
}

Step CallbackNode::Advance(double, const Clock&) {
  everAdvanced = true;
  if (!LinkAlive()) return Step::Dead;
  if (!fired_) {
    fired_ = true;
    Access::Invoke(*engine, fn_, "a callback step");
  }
  return Step::Running;
}

// Dropping the function frees its captures. A callback holding its own sequence's handle would
// otherwise keep that sequence alive in a cycle.
void CallbackNode::Release(State final) {
  fn_ = nullptr;
  Node::Release(final);
}

SequenceNode::SequenceNode(Engine& engine) : Node(engine) { ease = Ease::Linear; }

SequenceNode::~SequenceNode() {
  // Items still referenced by handles outlive their sequence: they become dead, parentless nodes.
  for (auto& item : items_) {
    item.node->parent = nullptr;
    if (item.node->state != State::Completed) item.node->state = State::Killed;
  }
}

void SequenceNode::Place(std::shared_ptr<Node> item, double start) {
  item->parent = this;
  item->state = State::Idle;
  const double end = start + item->Length();
  // upper_bound puts an item after those with the same start, so equal starts run in the order
  // they were added.
  auto at = std::upper_bound(items_.begin(), items_.end(), start,
                             [](double s, const Item& it) { return s < it.start; });
  items_.insert(at, Item{std::move(item), start, end, false});
  duration = std::max(duration, end);
  lastStart_ = start;
  boundsDirty_ = true;
}

void SequenceNode::AddInterval(double seconds) {
  // Taken before duration grows: an interval of 2 on a timeline of 3 gives join point 3 and
  // duration 5.
  lastStart_ = duration;
  duration += seconds;
}

void SequenceNode::BuildBounds() {
  bounds_.clear();
  bounds_.reserve(items_.size() * 2);
  for (const auto& item : items_) {
    bounds_.push_back(item.start);
    bounds_.push_back(item.end);
  }
  std::sort(bounds_.begin(), bounds_.end());
  bounds_.erase(std::unique(bounds_.begin(), bounds_.end(), [](double a, double b) { return b - a < kEps; }),
                bounds_.end());
  boundsDirty_ = false;
}

double SequenceNode::Warp(double raw) const {
  if (ease == Ease::Linear || duration <= 0) return raw;
  const double e = Evaluate(ease, static_cast<float>(raw / duration));
  return std::clamp(e, 0.0, 1.0) * duration;
}

void SequenceNode::RewindItems() {
  for (auto& item : items_) {
    item.done = false;
    item.node->Rewind();
  }
  cursor_ = 0;
  firstOpen_ = 0;
}

void SequenceNode::Rewind() {
  pass_ = 0;
  reached_ = 0;
  evaluated_ = false;
  finished_ = false;
  RewindItems();
}

// t is the total time, not a step. With duration 2, three loops and t = 5, two passes run to their
// end and the third stops at 1.
Step SequenceNode::Advance(double t, const Clock& clock) {
  everAdvanced = true;
  if (!LinkAlive()) return Step::Dead;
  if (finished_) return Step::Running;
  if (boundsDirty_) BuildBounds();
  const double d = duration;
  for (;;) {
    const double passStart = pass_ * d;
    const bool reachesEnd = t >= passStart + d - kEps;
    const double raw = reachesEnd ? d : std::max(0.0, t - passStart);
    // An ease that dips back holds the timeline still: with reached_ at 1.5, a warped 1.2 stays
    // 1.5.
    const double warped = std::max(reached_, reachesEnd ? d : Warp(raw));
    Clock passClock = clock.Shifted(passStart);
    if (ease != Ease::Linear) passClock = Clock{0, false, clock.At(passStart + raw)};
    if (AdvancePass(warped, passClock) == Step::Dead) return Step::Dead;
    if (Aborted() || !reachesEnd) return Step::Running;
    // (An endless zero-length timeline is refused when played; stop here should one slip through.)
    if ((loops >= 0 && pass_ + 1 >= loops) || (loops < 0 && d <= kEps)) {
      finished_ = true;
      return Step::Running;
    }
    ++pass_;
    // Left at d, this would pin the next pass to its end through the max above.
    reached_ = 0;
    evaluated_ = false;
    RewindItems();
  }
}

Step SequenceNode::AdvancePass(double warped, const Clock& clock) {
  // Stop at every item start and end on the way, so each item begins exactly where it should.
  while (cursor_ < bounds_.size() && bounds_[cursor_] < warped - kEps) {
    const double point = bounds_[cursor_++];
    // A cut within kEps of warped is handled by the final ProcessAt below, so the next call must
    // skip it here.
    if (evaluated_ && point <= reached_ + kEps) continue;
    if (ProcessAt(point, clock) == Step::Dead) return Step::Dead;
    if (Aborted()) return Step::Running;
    reached_ = point;
    evaluated_ = true;
  }
  if (ProcessAt(warped, clock) == Step::Dead) return Step::Dead;
  reached_ = warped;
  evaluated_ = true;
  return Step::Running;
}

Step SequenceNode::ProcessAt(double point, const Clock& clock) {
  Access::SetOffset(*engine, clock.At(point));
  for (std::size_t i = firstOpen_; i < items_.size(); ++i) {
    Item& item = items_[i];
    // Valid only because items_ is sorted by start.
    if (item.start > point + kEps) break;
    if (item.done) continue;
    const double length = item.end - item.start;
    double local = std::max(0.0, point - item.start);
    // A zero-length item ends on its first visit, since local is 0.
    const bool ends = local >= length - kEps;
    if (ends) local = length;
    if (item.node->Advance(local, clock.Shifted(item.start)) == Step::Dead) return Step::Dead;
    // Release empties items_, so item must not be touched again before this check.
    if (Aborted()) return Step::Running;
    if (ends) {
      item.done = true;
      if (item.node->extras && item.node->extras->onComplete) {
        // The copy keeps the function alive if the callback replaces or clears onComplete while
        // running.
        const std::function<void()> callback = item.node->extras->onComplete;
        Access::Invoke(*engine, callback, "a completion callback");
        if (Aborted()) return Step::Running;
      }
    }
  }
  while (firstOpen_ < items_.size() && items_[firstOpen_].done) ++firstOpen_;
  return Step::Running;
}

void SequenceNode::Release(State final) {
  for (auto& item : items_) {
    item.node->parent = nullptr;
    item.node->Release(final);
  }
  items_.clear();
  bounds_.clear();
  Node::Release(final);
}

}  // namespace tween::detail
