// What an object must offer to be animated by the tweening engine: small role interfaces that a
// scene node, an image, a fading group or a text implements for the properties it has.
//
// Rules for implementers:
// - Every role derives virtually from Target, so one class may implement several roles and still
//   has one TweenLiveness().
// - TweenLiveness() returns a token that expires when the object is destroyed (for example a
//   weak_ptr to a control block the object owns, or to the object itself when it is held by a
//   shared_ptr). The engine checks it before every read or write: a tween whose target's token
//   has expired is killed (with the whole sequence it belongs to) and never touches the object.
//   An object whose token never expires must outlive its tweens.
// - Getters and setters are called on the main thread, inside the engine's frame update.
// - A setter may be called with the value it already has; it must be cheap and must not destroy
//   the object or change the engine (no kill, no new tweens) from inside the setter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tween {

// A position, scale or set of Euler angles (degrees). Screen-plane objects ignore z of positions.
struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// A colour as RGBA floats from 0 to 1.
struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;
  friend bool operator==(const Color&, const Color&) = default;
  // From a packed 0xRRGGBBAA value, as colours are written in hex RGBA (#D74651FF -> 0xD74651FF).
  static constexpr Color FromRgba(std::uint32_t rgba) {
    return Color{static_cast<float>((rgba >> 24) & 0xFF) / 255.0f,
                 static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
  }
};

// The token that tells whether a target is still alive; expired means destroyed.
using Liveness = std::weak_ptr<const void>;

// A member that gives its owner a liveness token which expires when the owner is destroyed.
// A copy of the owner gets its own token.
class LivenessAnchor {
 public:
  LivenessAnchor() = default;
  LivenessAnchor(const LivenessAnchor&) : LivenessAnchor() {}
  LivenessAnchor& operator=(const LivenessAnchor&) { return *this; }
  Liveness Token() const { return anchor_; }

 private:
  std::shared_ptr<const char> anchor_ = std::make_shared<const char>('\0');
};

// The common base of every role.
class Target {
 public:
  virtual ~Target() = default;
  // Expires when the object is destroyed (see the rules above).
  virtual Liveness TweenLiveness() const = 0;
};

// Position, scale and rotation of a node (DOMove, DOLocalMove, DOLocalMoveX, DOScale, DORotate).
class TransformTarget : public virtual Target {
 public:
  // Position in world (screen/canvas) coordinates.
  virtual Vec3 GetPosition() const = 0;
  virtual void SetPosition(const Vec3& world) = 0;
  // Position relative to the parent.
  virtual Vec3 GetLocalPosition() const = 0;
  virtual void SetLocalPosition(const Vec3& local) = 0;
  // Scale relative to the parent, per axis.
  virtual Vec3 GetLocalScale() const = 0;
  virtual void SetLocalScale(const Vec3& scale) = 0;
  // Rotation relative to the parent as Euler angles in degrees. The getter may return any
  // equivalent angles (normalized or not): rotation tweens normalize the start into [0, 360).
  // The setter receives unnormalized angles (e.g. 900 while spinning) and must accept them.
  virtual Vec3 GetLocalEulerAngles() const = 0;
  virtual void SetLocalEulerAngles(const Vec3& degrees) = 0;
};

// Opacity from 0 to 1 of a fading group or of an image's colour (DOFade).
class AlphaTarget : public virtual Target {
 public:
  virtual float GetAlpha() const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

// Fill amount from 0 to 1 of a filled image (DOFillAmount).
class FillTarget : public virtual Target {
 public:
  virtual float GetFillAmount() const = 0;
  virtual void SetFillAmount(float amount) = 0;
};

// Colour of an image or a text, alpha included (DOColor).
class ColorTarget : public virtual Target {
 public:
  virtual Color GetColor() const = 0;
  virtual void SetColor(const Color& color) = 0;
};

// A text whose content a tween writes (DOTextInt).
class TextTarget : public virtual Target {
 public:
  virtual void SetText(const std::string& text) = 0;
};

}  // namespace tween
