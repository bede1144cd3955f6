// The tween builders: one accessor per animated property, and the functions that make tweens.
#include <cmath>
#include <stdexcept>

#include "platform/tween/detail/node.hpp"

namespace tween {

using detail::Access;

namespace {

// Base of the accessors that reach a target object: alive while the target's token is.
template <class TargetT>
struct TargetRef {
  // Not owned and may dangle once the target is gone, so Alive() has to pass before Get() or
  // Set(); TrackNode::Advance checks it on each step past the delay.
  TargetT* target = nullptr;
  Liveness live;
  explicit TargetRef(TargetT& t) : target(&t), live(t.TweenLiveness()) {}
  bool Alive() const { return target && !live.expired(); }
  // Nothing here is virtual: TrackNode holds the concrete accessor, so a Reset() or Prepare()
  // declared in a derived accessor hides this one and must call it if it still needs it.
  void Reset() {
    target = nullptr;
    live.reset();
  }
  template <class V>
  V Prepare(const V&, const V& to) const {
    return to;
  }
};

struct PositionAccess : TargetRef<TransformTarget> {
  using TargetRef::TargetRef;
  Vec3 Get() const { return target->GetPosition(); }
  void Set(const Vec3& v) const { target->SetPosition(v); }
};

struct LocalPositionAccess : TargetRef<TransformTarget> {
  using TargetRef::TargetRef;
  Vec3 Get() const { return target->GetLocalPosition(); }
  void Set(const Vec3& v) const { target->SetLocalPosition(v); }
};

struct LocalScaleAccess : TargetRef<TransformTarget> {
  using TargetRef::TargetRef;
  Vec3 Get() const { return target->GetLocalScale(); }
  void Set(const Vec3& v) const { target->SetLocalScale(v); }
};

// One axis (0 = x, 1 = y) of a Vec3 property; the other axes keep their current values.
template <Vec3 (TransformTarget::*GetFn)() const, void (TransformTarget::*SetFn)(const Vec3&)>
struct AxisAccess : TargetRef<TransformTarget> {
  // 0 picks x and any other value picks y; z cannot be reached.
  int axis;
  AxisAccess(TransformTarget& t, int a) : TargetRef(t), axis(a) {}
  float Get() const {
    const Vec3 v = (target->*GetFn)();
    return axis == 0 ? v.x : v.y;
  }
  void Set(float value) const {
    // The whole vector is read afresh on each step instead of once at the start, so DOMoveX and
    // DOMoveY can run on one target together: each writes back the other's latest value.
    Vec3 v = (target->*GetFn)();
    (axis == 0 ? v.x : v.y) = value;
    (target->*SetFn)(v);
  }
};
using PositionAxisAccess = AxisAccess<&TransformTarget::GetPosition, &TransformTarget::SetPosition>;
using LocalPositionAxisAccess =
    AxisAccess<&TransformTarget::GetLocalPosition, &TransformTarget::SetLocalPosition>;
using LocalScaleAxisAccess = AxisAccess<&TransformTarget::GetLocalScale, &TransformTarget::SetLocalScale>;

float NormalizeDegrees(float deg) {
  // fmod keeps the sign of its input: -90 stays -90 here and becomes 270 on the next line.
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative remainder such as -1e-6 plus 360 rounds to exactly 360 in a float; this keeps
  // the result below 360.
  if (r >= 360.0f) r = 0;
  return r;
}

// The signed shorter way from a to b in degrees, in (-180, 180].
float ShortestDelta(float a, float b) {
  // From 350 to 10 the remainder is -340, which becomes 20; from 10 to 350 it is 340, which
  // becomes -20. A half turn either way comes out as +180.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

struct RotationAccess : TargetRef<TransformTarget> {
  RotateMode mode;
  RotationAccess(TransformTarget& t, RotateMode m) : TargetRef(t), mode(m) {}
  Vec3 Get() const {
    const Vec3 e = target->GetLocalEulerAngles();
    // Gives the start when From() gave none, so an angle of -90 is read as 270. A start given by
    // From() does not pass through here.
    return Vec3{NormalizeDegrees(e.x), NormalizeDegrees(e.y), NormalizeDegrees(e.z)};
  }
  Vec3 Prepare(const Vec3& start, const Vec3& to) const {
    // Here the end is taken as given, so going from 0 to 720 makes two full turns.
    if (mode == RotateMode::FastBeyond360) return to;
    // The end is start plus delta and may leave [0, 360): 350 to 10 yields 370, so plain
    // interpolation passes through 360 instead of sweeping back through 180.
    return Vec3{start.x + ShortestDelta(start.x, to.x), start.y + ShortestDelta(start.y, to.y),
                start.z + ShortestDelta(start.z, to.z)};
  }
  void Set(const Vec3& v) const { target->SetLocalEulerAngles(v); }
};

struct AlphaAccess : TargetRef<AlphaTarget> {
  using TargetRef::TargetRef;
  float Get() const { return target->GetAlpha(); }
  void Set(float v) const { target->SetAlpha(v); }
};

struct FillAccess : TargetRef<FillTarget> {
  using TargetRef::TargetRef;
  float Get() const { return target->GetFillAmount(); }
  void Set(float v) const { target->SetFillAmount(v); }
};

struct ColorAccess : TargetRef<ColorTarget> {
  using TargetRef::TargetRef;
  Color Get() const { return target->GetColor(); }
  void Set(const Color& v) const { target->SetColor(v); }
};

struct TextIntAccess : TargetRef<TextTarget> {
  std::function<std::string(int)> format;
  TextIntAccess(TextTarget& t, std::function<std::string(int)> f) : TargetRef(t), format(std::move(f)) {}
  int Get() const { return 0; }  // never used: the count always has its start
  // Runs on each step past the delay, even if the number has not changed since the last one, so
  // format may see the same number many times.
  void Set(int v) const { target->SetText(format ? format(v) : std::to_string(v)); }
  void Reset() {
    TargetRef::Reset();
    format = nullptr;
  }
};

// With no target there is no token to watch: this counts as alive as long as the setter exists, so
// whatever the functions capture must outlive the tween, or SetLink() must end it first. An empty
// setter gets the tween killed at its first step past the delay.
template <class T>
struct FunctionAccess {
  using Setter =
      std::conditional_t<std::is_arithmetic_v<T>, std::function<void(T)>, std::function<void(const T&)>>;
  std::function<T()> get;
  Setter set;
  bool Alive() const { return static_cast<bool>(set); }
  // Without a getter and without From() the tween starts at T{}, which is 0 for the number types.
  T Get() const { return get ? get() : T{}; }
  T Prepare(const T&, const T& to) const { return to; }
  void Set(const T& v) const { set(v); }
  void Reset() {
    get = nullptr;
    set = nullptr;
  }
};

template <class T, class AccessorT>
Tween<T> Make(AccessorT accessor, const T& to, double duration) {
  // The negated comparison refuses NaN too.
  if (!(duration >= 0) || std::isinf(duration)) {
    throw std::invalid_argument("tween: a duration must be a finite number of seconds >= 0");
  }
  Engine& engine = Engine::Default();
  auto node = std::make_shared<detail::TrackNode<T, AccessorT>>(engine, std::move(accessor));
  node->to = to;
  node->duration = duration;
  // The tween is playing before the caller gets its handle, yet its start value is read only at
  // its first step past the delay. From(), SetDelay() and other calls chained right after
  // therefore still count, and the tween can still join a sequence.
  Access::Start(engine, *node);
  return Access::Make<Tween<T>>(std::move(node));
}

}  // namespace

Tween<Vec3> DOMove(TransformTarget& target, const Vec3& to, double duration) {
  return Make<Vec3>(PositionAccess(target), to, duration);
}
Tween<float> DOMoveX(TransformTarget& target, float to, double duration) {
  return Make<float>(PositionAxisAccess(target, 0), to, duration);
}
Tween<float> DOMoveY(TransformTarget& target, float to, double duration) {
  return Make<float>(PositionAxisAccess(target, 1), to, duration);
}
Tween<Vec3> DOLocalMove(TransformTarget& target, const Vec3& to, double duration) {
  return Make<Vec3>(LocalPositionAccess(target), to, duration);
}
Tween<float> DOLocalMoveX(TransformTarget& target, float to, double duration) {
  return Make<float>(LocalPositionAxisAccess(target, 0), to, duration);
}
Tween<float> DOLocalMoveY(TransformTarget& target, float to, double duration) {
  return Make<float>(LocalPositionAxisAccess(target, 1), to, duration);
}
Tween<Vec3> DOScale(TransformTarget& target, const Vec3& to, double duration) {
  return Make<Vec3>(LocalScaleAccess(target), to, duration);
}
Tween<Vec3> DOScale(TransformTarget& target, float uniform, double duration) {
  return Make<Vec3>(LocalScaleAccess(target), Vec3{uniform, uniform, uniform}, duration);
}
Tween<float> DOScaleX(TransformTarget& target, float to, double duration) {
  return Make<float>(LocalScaleAxisAccess(target, 0), to, duration);
}
Tween<float> DOScaleY(TransformTarget& target, float to, double duration) {
  return Make<float>(LocalScaleAxisAccess(target, 1), to, duration);
}
Tween<Vec3> DORotate(TransformTarget& target, const Vec3& euler, double duration, RotateMode mode) {
  return Make<Vec3>(RotationAccess(target, mode), euler, duration);
}
Tween<float> DOFade(AlphaTarget& target, float to, double duration) {
  return Make<float>(AlphaAccess(target), to, duration);
}
Tween<float> DOFillAmount(FillTarget& target, float to, double duration) {
  return Make<float>(FillAccess(target), to, duration);
}
Tween<Color> DOColor(ColorTarget& target, const Color& to, double duration) {
  return Make<Color>(ColorAccess(target), to, duration);
}
Tween<int> DOTextInt(TextTarget& target, int from, int to, double duration) {
  return DOTextInt(target, from, to, duration, nullptr);
}
Tween<int> DOTextInt(TextTarget& target, int from, int to, double duration,
                     std::function<std::string(int)> format) {
  auto t = Make<int>(TextIntAccess(target, std::move(format)), to, duration);
  t.From(from);
  return t;
}
Tween<float> To(std::function<float()> getter, std::function<void(float)> setter, float to, double duration) {
  return Make<float>(FunctionAccess<float>{std::move(getter), std::move(setter)}, to, duration);
}
Tween<int> To(std::function<int()> getter, std::function<void(int)> setter, int to, double duration) {
  return Make<int>(FunctionAccess<int>{std::move(getter), std::move(setter)}, to, duration);
}
Tween<Vec3> To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& to,
               double duration) {
  return Make<Vec3>(FunctionAccess<Vec3>{std::move(getter), std::move(setter)}, to, duration);
}
Tween<Color> To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& to,
                double duration) {
  return Make<Color>(FunctionAccess<Color>{std::move(getter), std::move(setter)}, to, duration);
}

}  // namespace tween
