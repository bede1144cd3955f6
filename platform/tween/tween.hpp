// The tweening facility: tweens of target properties and plain values, sequences (timelines of
// tweens, callbacks, pauses and nested sequences), eases and loops, all driven by one engine that
// the main loop advances once per frame.
//
// Sections: 1. Handles  2. Tween<T>  3. Sequence  4. Builders  5. Engine
//
// Rules of the timeline:
// - A single tween starts at once: it is playing from the moment it is built and takes its first
//   step at the next engine update. A sequence is built stopped and runs only once played.
// - A tween takes its start value when it starts moving (at its first update, after its delay;
//   inside a sequence, when the timeline first reaches it), unless From() gave one. Loops and
//   Restart() replay from that same start value.
// - Every item of a sequence has an absolute start time on the sequence's timeline; frames are cut
//   at item starts and ends, so an item begins exactly where the one before ended and no time is
//   lost inside a frame. A callback item fires exactly once each time the timeline passes it.
// - Loops restart the timeline from 0. OnComplete fires once, at the real end (never per loop);
//   a killed tween or sequence never completes. A zero-length timeline completes at the first
//   update after it is played; looping one without end is refused (it would freeze the game).
// - A tween whose target has been destroyed (its liveness token expired) is killed together with
//   the outermost sequence holding it, and never touches the target again.
// - Handles are cheap to copy and stay safe after their tween died: every call then does nothing.
//   A tween or sequence is owned by its handles, by the sequence holding it, and by the engine
//   while it plays. A callback that captures its own sequence's handle keeps that sequence alive
//   until it completes or is killed.
// - Callbacks may build, play, pause, restart and kill tweens and sequences, their own included.
//   Exceptions escaping a callback go to the engine's error handler; the timeline goes on.
// - Building errors (an item that is already in a sequence or has already started, changing a
//   sequence once it has started, negative times, bad loop counts) throw std::invalid_argument
//   or std::logic_error with a message starting with "tween:".
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tween/ease.hpp"
#include "platform/tween/target.hpp"

namespace tween {

class Engine;
namespace detail {
class Node;
struct Access;
}  // namespace detail

// How a rotation tween travels to its Euler angles. Both read the start angles normalized into
// [0, 360). Fast: each axis takes the shorter way round (at most 180 degrees). FastBeyond360:
// each axis goes straight to the given angle, so 360 from 0 is a whole turn and 900 is two and
// a half turns.
enum class RotateMode { Fast, FastBeyond360 };

// ---------------------------------------------------------------------------------------------
// 1. Handles

// What every tween and sequence handle can do. A default-constructed Handle refers to nothing.
// Play/Pause/Restart/Kill on an item inside a sequence do nothing (control the outermost
// sequence instead); the state questions of such an item answer for the outermost sequence.
class Handle {
 public:
  Handle() = default;

  // True when the handle refers to a tween or sequence (alive or not).
  bool IsValid() const { return node_ != nullptr; }
  // Neither completed nor killed.
  bool IsAlive() const;
  bool IsPlaying() const;
  // Reached its end and reported completion.
  bool IsComplete() const;
  // Killed before its end (explicitly, by its target's death or by Engine::KillAll).
  bool IsKilled() const;
  // Seconds of one loop, or of all loops (infinity for endless loops); a delay is not counted.
  double Duration(bool includeLoops = true) const;
  int Loops() const;
  // Seconds played so far, delay and loops included (0 before it starts).
  double Elapsed() const;

  // Starts or resumes. Throws std::invalid_argument for a zero-length timeline with endless loops.
  void Play() const;
  // Stops where it is; Play() resumes.
  void Pause() const;
  // Back to the start and playing; start values taken earlier are kept.
  void Restart() const;
  // Ends it without completing: OnKill fires, OnComplete never does.
  void Kill() const;

  friend bool operator==(const Handle& a, const Handle& b) { return a.node_ == b.node_; }

 protected:
  explicit Handle(std::shared_ptr<detail::Node> node) : node_(std::move(node)) {}
  std::shared_ptr<detail::Node> node_;
  friend class Sequence;
  friend struct detail::Access;
};

// Setters shared by tweens and sequences; each returns the handle for chaining.
template <class Self>
class Chain : public Handle {
 public:
  using Handle::Handle;
  // The curve of a tween's progress, or of a whole sequence's own time (children are then
  // evaluated on the warped timeline). Curves that dip back (back, elastic, bounce) warp a
  // sequence by their running maximum, so its timeline never runs backwards.
  const Self& SetEase(Ease ease) const;
  // 1 or more plays, or -1 for endless; each loop restarts from the beginning.
  // Throws std::invalid_argument for other counts, for endless loops of a zero-length tween, and
  // std::logic_error once the item is inside a sequence.
  const Self& SetLoops(int loops) const;
  // The one completion callback; a later call replaces the earlier one. Fires once at the end
  // (an item inside a sequence: each time the sequence's timeline passes the item's end).
  const Self& OnComplete(std::function<void()> callback) const;
  // The one kill callback (replacing an earlier one): fires when it is killed before its end.
  const Self& OnKill(std::function<void()> callback) const;
  // Ties the lifetime to an owner: once the owner's token expires the outermost sequence is
  // killed before it runs another step (use it for sequences whose callbacks reach the owner).
  const Self& SetLink(const Target& owner) const { return SetLink(owner.TweenLiveness()); }
  const Self& SetLink(Liveness owner) const;

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

// ---------------------------------------------------------------------------------------------
// 2. Tween<T>: one value moving from a start to an end. T is float, int, Vec3 or Color.

template <class T>
class Tween : public Chain<Tween<T>> {
 public:
  Tween() = default;
  // The start value to use instead of the value read when the tween starts moving.
  const Tween& From(const T& start) const;
  // Seconds to wait before moving (once, not per loop). Throws std::invalid_argument when
  // negative and std::logic_error once the tween is inside a sequence.
  const Tween& SetDelay(double seconds) const;

 private:
  explicit Tween(std::shared_ptr<detail::Node> node) : Chain<Tween<T>>(std::move(node)) {}
  friend struct detail::Access;
};

extern template class Chain<Tween<float>>;
extern template class Chain<Tween<int>>;
extern template class Chain<Tween<Vec3>>;
extern template class Chain<Tween<Color>>;
extern template class Tween<float>;
extern template class Tween<int>;
extern template class Tween<Vec3>;
extern template class Tween<Color>;

// ---------------------------------------------------------------------------------------------
// 3. Sequence: a timeline. Its duration is the latest end of its items. The join point is the
// start of the item added last by any Append*/Join/Insert* call (an interval counts as an item
// starting where it was appended). A sequence is linear unless given an ease.

class Sequence : public Chain<Sequence> {
 public:
  // A new, empty, stopped sequence on the default engine. Played empty, it completes at the next
  // update (an empty sequence is a valid "nothing to show" animation).
  Sequence();

  // Puts a tween or sequence at the current end.
  const Sequence& Append(const Handle& item) const;
  // Starts it together with the item added last (at 0 in an empty sequence).
  const Sequence& Join(const Handle& item) const;
  // Starts it at an absolute time of this timeline (may lie beyond the current end).
  const Sequence& Insert(double atSeconds, const Handle& item) const;
  // A pause at the current end.
  const Sequence& AppendInterval(double seconds) const;
  // An instant item at the current end, or at an absolute time.
  const Sequence& AppendCallback(std::function<void()> callback) const;
  const Sequence& InsertCallback(double atSeconds, std::function<void()> callback) const;

  // Item rules: an item joins at most one sequence, before it has taken a step; endless items are
  // refused; a sequence cannot change once it has started or once it is inside another one.
  // A handle that refers to nothing, or to a finished item, is ignored.

 private:
  explicit Sequence(std::shared_ptr<detail::Node> node) : Chain<Sequence>(std::move(node)) {}
  friend struct detail::Access;
};

extern template class Chain<Sequence>;

// ---------------------------------------------------------------------------------------------
// 4. Builders. Each builds a tween that is playing at once on the default engine and returns its
// handle; append it to a sequence right away to put it on that sequence's timeline instead.
// Durations are seconds (negative ones throw std::invalid_argument); no ease named: kDefaultEase.

// World position (all axes, or x or y only).
Tween<Vec3> DOMove(TransformTarget& target, const Vec3& to, double duration);
Tween<float> DOMoveX(TransformTarget& target, float to, double duration);
Tween<float> DOMoveY(TransformTarget& target, float to, double duration);
// Position relative to the parent.
Tween<Vec3> DOLocalMove(TransformTarget& target, const Vec3& to, double duration);
Tween<float> DOLocalMoveX(TransformTarget& target, float to, double duration);
Tween<float> DOLocalMoveY(TransformTarget& target, float to, double duration);
// Local scale: per axis, uniform (all three axes to the same value), or one axis.
Tween<Vec3> DOScale(TransformTarget& target, const Vec3& to, double duration);
Tween<Vec3> DOScale(TransformTarget& target, float uniform, double duration);
Tween<float> DOScaleX(TransformTarget& target, float to, double duration);
Tween<float> DOScaleY(TransformTarget& target, float to, double duration);
// Local rotation to Euler angles in degrees.
Tween<Vec3> DORotate(TransformTarget& target, const Vec3& euler, double duration,
                     RotateMode mode = RotateMode::Fast);
// Alpha of a fading group or an image.
Tween<float> DOFade(AlphaTarget& target, float to, double duration);
// Fill amount of an image.
Tween<float> DOFillAmount(FillTarget& target, float to, double duration);
// Colour (alpha included).
Tween<Color> DOColor(ColorTarget& target, const Color& to, double duration);
// Counts an integer shown in a text from `from` to `to`, writing the whole number reached at
// every update (the decimal text, or what `format` makes of it). The number is truncated towards
// `from`, so `to` is shown exactly when the count ends.
Tween<int> DOTextInt(TextTarget& target, int from, int to, double duration);
Tween<int> DOTextInt(TextTarget& target, int from, int to, double duration,
                     std::function<std::string(int)> format);
// A value reached through a getter and a setter (float, int, Vec3 or Color, by the type of `to`).
// Integers are truncated towards the start like DOTextInt.
Tween<float> To(std::function<float()> getter, std::function<void(float)> setter, float to, double duration);
Tween<int> To(std::function<int()> getter, std::function<void(int)> setter, int to, double duration);
Tween<Vec3> To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& to,
               double duration);
Tween<Color> To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& to,
                double duration);

// ---------------------------------------------------------------------------------------------
// 5. Engine: plays the tweens and sequences. The default engine is advanced by the main loop
// (rx::MainLoop::Current(), as a frame hook added on first use), so one Advance(dt) of the main
// loop moves timers and tweens alike. Main thread only.

class Engine {
 public:
  // The process-wide engine, created and hooked onto the main loop on first use; never destroyed.
  static Engine& Default();

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Moves every playing tween and sequence forward by seconds (negative counts as 0), one after
  // another in the order they started: events of different ones within one update are not
  // interleaved by time. Items played from inside a callback join the same update from the
  // moment they were played.
  // An Update called from inside a callback is refused (reported as an error).
  void Update(double seconds);
  // Kills every tween and sequence that is playing (OnKill fires for each); stopped or paused
  // ones are left alone.
  void KillAll();
  // Tweens and sequences playing now (outermost ones only).
  std::size_t PlayingCount() const;
  bool IsUpdating() const { return updating_; }

  // Where exceptions escaping callbacks and setters go (default: a line on stderr).
  void SetErrorHandler(std::function<void(const std::string& what, std::exception_ptr)> handler);
  void ReportError(const std::string& what, std::exception_ptr error) const;

 private:
  friend struct detail::Access;
  friend class detail::Node;

  Engine() = default;
  ~Engine() = default;
  void Start(detail::Node& root);
  void StepRoot(detail::Node& root, double seconds, double offset);
  void Complete(detail::Node& root);
  void KillRoot(detail::Node& root);
  void Bury(detail::Node& root);
  void Invoke(const std::function<void()>& callback, const char* what);
  void Compact();

  std::vector<std::shared_ptr<detail::Node>> active_;
  std::vector<std::shared_ptr<detail::Node>> graveyard_;
  std::function<void(const std::string&, std::exception_ptr)> errorHandler_;
  std::uint64_t frame_ = 0;
  double frameSeconds_ = 0;
  double offset_ = 0;  // seconds into the current update of the event being processed
  bool updating_ = false;
  bool playedDuringUpdate_ = false;
};

}  // namespace tween
