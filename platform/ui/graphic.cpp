// The graphic base: colour, tint, taps and the pixel corners of a node's rectangle.
#include "platform/ui/graphic.hpp"

#include "platform/ui/stage.hpp"

namespace ui {

void DrawContext::Corners(const Node& node, const Rect& local, Vec2 out[4]) const {
  // Passing the edges on means both overloads share one calculation.
  Corners(node, local.x, local.y, local.XMax(), local.YMax(), out);
}

void DrawContext::Corners(const Node& node, float left, float bottom, float right, float top,
                          Vec2 out[4]) const {
  // The world matrix comes before the pixel conversion, so a rotated node yields a turned quad;
  // Image::AddRoundedPatches tests these corners for that.
  const Affine& m = node.GetWorldMatrix();
  out[0] = renderer.ToPixel(m.Apply({left, bottom, 0}));
  out[1] = renderer.ToPixel(m.Apply({left, top, 0}));
  out[2] = renderer.ToPixel(m.Apply({right, top, 0}));
  out[3] = renderer.ToPixel(m.Apply({right, bottom, 0}));
}

void Graphic::SetColor(const Color& color) {
  if (color == color_) return;
  color_ = color;
  MarkDirty();
}

void Graphic::SetAlpha(float alpha) {
  if (alpha == color_.a) return;
  color_.a = alpha;
  MarkDirty();
}

void Graphic::SetTint(const Color& tint) {
  if (tint == tint_) return;
  tint_ = tint;
  MarkDirty();
}

Color Graphic::EffectiveColor(float groupAlpha) const {
  Color c = Multiply(color_, tint_);
  c.a *= groupAlpha;
  return c;
}

bool Graphic::Raycast(Vec2 world) const {
  // The point is brought into the node's space, so a rotated node is hit by its own rectangle, not
  // by its wider world bounds.
  const Vec2 p = GetNode().WorldToLocal(world);
  return GetNode().GetRect().Contains(p);
}

void Graphic::MarkDirty() const {
  // Setters also run before there is a stage, as in Image's colour constructor.
  if (IsAttached()) GetStage().MarkVisualChanged();
}

}  // namespace ui
