// Affine transforms and colour parsing for the UI toolkit.
#include "platform/ui/math.hpp"

#include <cctype>
#include <numbers>

namespace ui {

// Turns hex colour text into a packed RGBA value and builds, combines and inverts 3x4 affine
// matrices. Points are column vectors and the missing fourth row counts as 0 0 0 1, so in a
// product the right-hand transform acts first. A new Affine is the identity, which is why the
// builders write just the entries that differ from it.
bool ParseHexColor(const std::string& text, Color& out) {
  std::string hex = text;
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8) return false;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  // Each short digit is doubled and opaque alpha follows: "F80" becomes "FF8800", then "FF8800FF".
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  if (hex.size() == 6) hex += "FF";
  out = Color::FromRgba(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
  return true;
}

Affine Affine::Translation(const Vec3& t) {
  Affine a;
  a.m[0][3] = t.x;
  a.m[1][3] = t.y;
  a.m[2][3] = t.z;
  return a;
}

Affine Affine::Scale(const Vec3& s) {
  Affine a;
  a.m[0][0] = s.x;
  a.m[1][1] = s.y;
  a.m[2][2] = s.z;
  return a;
}

Affine Affine::Rotation(const Vec3& degrees) {
  constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
  auto about = [](int axis, float deg) {
    Affine r;
    if (deg == 0) return r;
    float c = std::cos(deg * kRad), s = std::sin(deg * kRad);
    // Snap the common right angles so that a card at 180 degrees is exactly mirrored.
    if (std::fabs(c) < 1e-6f) c = 0;
    if (std::fabs(s) < 1e-6f) s = 0;
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // cyclic: y->z about x, z->x about y, x->y about z
    r.m[i][i] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    r.m[j][j] = c;
    return r;
  };
  return about(1, degrees.y) * about(0, degrees.x) * about(2, degrees.z);
}

Affine Affine::Trs(const Vec3& t, const Vec3& eulerDegrees, const Vec3& s) {
  Affine r = Rotation(eulerDegrees);
  // Column k of a rotation is the image of axis k, so scaling the columns equals multiplying by a
  // scale matrix on the right: the scale acts along the node's own axes, before the rotation.
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] *= s.x;
    r.m[i][1] *= s.y;
    r.m[i][2] *= s.z;
  }
  r.m[0][3] = t.x;
  r.m[1][3] = t.y;
  r.m[2][3] = t.z;
  return r;
}

Affine Affine::operator*(const Affine& o) const {
  Affine r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      float v = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
      if (j == 3) v += m[i][3];
      r.m[i][j] = v;
    }
  }
  return r;
}

Vec3 Affine::Apply(const Vec3& p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vec3 Affine::ApplyVector(const Vec3& v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Affine Affine::Inverse() const {
  const float a = m[0][0], b = m[0][1], c = m[0][2];
  const float d = m[1][0], e = m[1][1], f = m[1][2];
  const float g = m[2][0], h = m[2][1], i = m[2][2];
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  Affine r;
  // The limit applies to the product of all three scales, so a uniform scale of 0.00001
  // (determinant 1e-15) also gives the identity.
  if (std::fabs(det) < 1e-12f) return r;
  const float inv = 1.0f / det;
  r.m[0][0] = A * inv;
  r.m[0][1] = -(b * i - c * h) * inv;
  r.m[0][2] = (b * f - c * e) * inv;
  r.m[1][0] = B * inv;
  r.m[1][1] = (a * i - c * g) * inv;
  r.m[1][2] = -(a * f - c * d) * inv;
  r.m[2][0] = C * inv;
  r.m[2][1] = -(a * h - b * g) * inv;
  r.m[2][2] = (a * e - b * d) * inv;
  // Undoing y = Lx + t gives x = inv(L)y - inv(L)t, so the old translation goes through the
  // inverted linear part and is negated. With scale 2 and translation 10, the inverse has scale
  // 0.5 and translation -5.
  Vec3 t = r.ApplyVector({m[0][3], m[1][3], m[2][3]});
  r.m[0][3] = -t.x;
  r.m[1][3] = -t.y;
  r.m[2][3] = -t.z;
  return r;
}

}  // namespace ui
