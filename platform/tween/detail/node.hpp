// Internal: the nodes behind tween and sequence handles (value tracks, callbacks, sequences) and
// how they advance on a timeline. Not for use outside platform/tween.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/tween/tween.hpp"

namespace tween::detail {

// Times closer than this count as equal, so that frames summing to a boundary (ten 0.1 s
// frames for 1 s) reach it in the frame that should.
inline constexpr double kEps = 1e-9;
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

enum class State : std::uint8_t { Idle, Playing, Paused, Completed, Killed };

// Result of advancing a node: Dead means a target or link has died and the outermost sequence
// must be killed.
enum class Step : std::uint8_t { Running, Dead };

// Maps a node's local time to seconds into the current engine update (for items played from a
// callback). Behind a warped (eased) sequence the mapping is not linear; then the end of the
// current step stands in.
struct Clock {
  double base = 0;
  bool exact = true;
  double fallback = 0;
  double At(double local) const { return exact ? base + local : fallback; }
  Clock Shifted(double by) const { return Clock{base + by, exact, fallback}; }
};

// Rarely used parts of a node, kept apart so that the per-frame data stays small.
struct Extras {
  Liveness link;
  bool hasLink = false;
  std::function<void()> onComplete;
  std::function<void()> onKill;
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  explicit Node(Engine& engine) : engine(&engine) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node() = default;

  Engine* engine;
  Node* parent = nullptr;  // the sequence holding this node; null for an outermost one
  State state = State::Idle;
  Ease ease = kDefaultEase;
  bool inEngine = false;        // held in the engine's playing list
  bool advancing = false;       // an outermost node being advanced right now
  bool restartPending = false;  // Restart() asked while advancing
  bool everAdvanced = false;    // has taken a step (it can no longer join a sequence)
  int loops = 1;
  double delay = 0;
  double duration = 0;  // one loop
  double elapsed = 0;   // outermost nodes: seconds since start, delay included
  std::uint64_t processedFrame = 0;
  std::uint64_t playedFrame = 0;
  double playOffset = 0;
  std::unique_ptr<Extras> extras;

  Extras& Ext() {
    if (!extras) extras = std::make_unique<Extras>();
    return *extras;
  }
  // Length on the parent's timeline: delay plus all loops (infinity for endless loops).
  double Length() const { return loops < 0 ? kInfinity : delay + duration * loops; }
  double LoopsLength() const { return loops < 0 ? kInfinity : duration * loops; }
  Node* Root() {
    Node* n = this;
    while (n->parent) n = n->parent;
    return n;
  }
  const Node* Root() const { return const_cast<Node*>(this)->Root(); }
  bool LinkAlive() const { return !extras || !extras->hasLink || !extras->link.expired(); }
  // True when the outermost node was killed or asked to restart by a callback during this step:
  // the walk over the timeline stops at once.
  bool Aborted() {
    Node* r = Root();
    return r->state == State::Killed || r->restartPending;
  }

  virtual bool IsSequence() const { return false; }
  // Moves to local time t: seconds since this node's own start, delay included, at most Length().
  // Within one pass of the parent t never decreases.
  virtual Step Advance(double t, const Clock& clock) = 0;
  // Back to local time 0 for a new pass of the parent or a restart; start values stay.
  virtual void Rewind() = 0;
  // Drops callbacks, children and target references after death; state becomes `final`.
  virtual void Release(State final);
};

// A callback item: an instant step on the timeline.
class CallbackNode final : public Node {
 public:
  CallbackNode(Engine& engine, std::function<void()> fn);
  Step Advance(double t, const Clock& clock) override;
  void Rewind() override { fired_ = false; }
  void Release(State final) override;

 private:
  std::function<void()> fn_;
  bool fired_ = false;
};

// A tween's value: start, requested end, whether From() gave the start.
template <class T>
class ValueNode : public Node {
 public:
  using Node::Node;
  T from{};
  T to{};
  bool hasFrom = false;
  bool captured = false;  // start and end are fixed (taken at the first step)
  void SetFrom(const T& value) {
    from = value;
    hasFrom = true;
    captured = false;
  }
};

// Interpolation per value type. Integers are truncated towards the start, so the end value is
// reached exactly at the end.
inline float Interpolate(float a, float b, float e) { return a + (b - a) * e; }
inline int Interpolate(int a, int b, float e) {
  return a + static_cast<int>(std::trunc((static_cast<double>(b) - a) * e));
}
inline Vec3 Interpolate(const Vec3& a, const Vec3& b, float e) {
  return Vec3{Interpolate(a.x, b.x, e), Interpolate(a.y, b.y, e), Interpolate(a.z, b.z, e)};
}
inline Color Interpolate(const Color& a, const Color& b, float e) {
  return Color{Interpolate(a.r, b.r, e), Interpolate(a.g, b.g, e), Interpolate(a.b, b.b, e),
               Interpolate(a.a, b.a, e)};
}

// A tween of one property through an accessor. An accessor offers Alive(), Get(), Prepare(start,
// to) (the end to use, e.g. the shorter way of a rotation), Set(value) and Reset() (drop targets).
template <class T, class Accessor>
class TrackNode final : public ValueNode<T> {
 public:
  TrackNode(Engine& engine, Accessor accessor) : ValueNode<T>(engine), access_(std::move(accessor)) {}

  Step Advance(double t, const Clock&) override {
    this->everAdvanced = true;
    if (t < this->delay - kEps) return Step::Running;
    if (!access_.Alive() || !this->LinkAlive()) return Step::Dead;
    if (!this->captured) {
      start_ = this->hasFrom ? this->from : access_.Get();
      end_ = access_.Prepare(start_, this->to);
      this->captured = true;
    }
    const double moved = t - this->delay;
    const double total = this->LoopsLength();
    if (moved >= total - kEps || this->duration <= 0) {
      access_.Set(end_);
    } else {
      const double local = std::fmod(std::max(0.0, moved), this->duration);
      access_.Set(
          Interpolate(start_, end_, Evaluate(this->ease, static_cast<float>(local / this->duration))));
    }
    return Step::Running;
  }
  void Rewind() override {}
  void Release(State final) override {
    access_.Reset();
    Node::Release(final);
  }

 private:
  Accessor access_;
  T start_{};
  T end_{};
};

// A timeline of items with absolute start times.
class SequenceNode final : public Node {
 public:
  struct Item {
    std::shared_ptr<Node> node;
    double start = 0;
    double end = 0;
    bool done = false;  // finished in the current pass
  };

  explicit SequenceNode(Engine& engine);
  ~SequenceNode() override;

  bool IsSequence() const override { return true; }
  Step Advance(double t, const Clock& clock) override;
  void Rewind() override;
  void Release(State final) override;

  // Placement (checked by the caller): adds an item starting at `start`.
  void Place(std::shared_ptr<Node> item, double start);
  // Extends the timeline by a pause starting at the current end.
  void AddInterval(double seconds);
  double JoinPoint() const { return lastStart_; }
  bool Sealed() const { return everAdvanced || state != State::Idle; }

 private:
  Step AdvancePass(double warped, const Clock& clock);
  Step ProcessAt(double point, const Clock& clock);
  double Warp(double raw) const;
  void RewindItems();
  void BuildBounds();

  std::vector<Item> items_;     // by start time; equal starts in the order added
  std::vector<double> bounds_;  // every item start and end, sorted, unique
  bool boundsDirty_ = true;
  double lastStart_ = 0;
  // Progress of the current pass.
  int pass_ = 0;
  double reached_ = 0;  // warped time reached in this pass
  bool evaluated_ = false;
  bool finished_ = false;
  std::size_t cursor_ = 0;     // first bound not yet passed
  std::size_t firstOpen_ = 0;  // items before it are done
};

// Reaches into handles and the engine for the implementation files.
struct Access {
  static const std::shared_ptr<Node>& NodeOf(const Handle& h) { return h.node_; }
  template <class H>
  static H Make(std::shared_ptr<Node> node) {
    return H(std::move(node));
  }
  static void Start(Engine& e, Node& n) { e.Start(n); }
  static void KillRoot(Engine& e, Node& n) { e.KillRoot(n); }
  static void Invoke(Engine& e, const std::function<void()>& fn, const char* what) { e.Invoke(fn, what); }
  static void SetOffset(Engine& e, double offset) {
    if (offset < 0) offset = 0;
    if (offset > e.frameSeconds_) offset = e.frameSeconds_;
    e.offset_ = offset;
  }
  static void Bury(Engine& e, Node& n) { e.Bury(n); }
  static bool Updating(const Engine& e) { return e.updating_; }
  static std::uint64_t Frame(const Engine& e) { return e.frame_; }
  static double Offset(const Engine& e) { return e.offset_; }
  static void MarkPlayedDuringUpdate(Engine& e) { e.playedDuringUpdate_ = true; }
};

}  // namespace tween::detail
