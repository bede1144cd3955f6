// Small geometry for the UI toolkit: 2D/3D vectors, rectangles, colours and the affine
// transform of scene nodes. World space is the design canvas: x to the right, y upwards,
// origin at the bottom-left corner of the design area, one unit per design pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/tween/target.hpp"

namespace ui {

using Vec3 = tween::Vec3;
using Color = tween::Color;

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  float Length() const { return std::sqrt(x * x + y * y); }
};

inline Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// An axis-aligned rectangle: x, y is the minimum corner (bottom-left in world space,
// top-left in pixel space).
struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
  float XMax() const { return x + w; }
  float YMax() const { return y + h; }
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  bool Empty() const { return w <= 0 || h <= 0; }
  Rect Intersect(const Rect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(XMax(), o.XMax()), y1 = std::min(YMax(), o.YMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }
};

// Colour helpers. Colours are RGBA floats from 0 to 1 (the tweening engine's colour).
inline Color Rgba(std::uint32_t rgba) { return Color::FromRgba(rgba); }
inline Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
inline std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
// Parses "#RGB", "#RRGGBB" or "#RRGGBBAA" (the '#' optional); false on anything else.
bool ParseHexColor(const std::string& text, Color& out);

// An affine transform of 3D points: a 3x3 linear part and a translation.
struct Affine {
  float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

  static Affine Translation(const Vec3& t);
  static Affine Scale(const Vec3& s);
  // Rotation by Euler angles in degrees, applied about z first, then x, then y.
  static Affine Rotation(const Vec3& degrees);
  // Translation * Rotation * Scale.
  static Affine Trs(const Vec3& t, const Vec3& eulerDegrees, const Vec3& s);

  Affine operator*(const Affine& o) const;
  Vec3 Apply(const Vec3& p) const;
  Vec3 ApplyVector(const Vec3& v) const;
  // The inverse; the identity when the linear part cannot be inverted (a zero scale).
  Affine Inverse() const;
  // The determinant of the part that maps the node's plane onto the screen plane; negative
  // when the node shows its back (turned away from the viewer or mirrored).
  float PlaneDeterminant() const { return m[0][0] * m[1][1] - m[0][1] * m[1][0]; }
  Vec3 TranslationPart() const { return {m[0][3], m[1][3], m[2][3]}; }
};

}  // namespace ui
