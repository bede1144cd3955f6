// The base of everything a node draws (images, texts, particles): a colour, whether it takes
// taps, and the draw call made by the renderer's walk of the tree.
#pragma once

#include <optional>

#include "platform/ui/node.hpp"
#include "platform/ui/renderer.hpp"

namespace ui {

// What a graphic needs while drawing: the renderer and the opacity of the groups above it.
struct DrawContext {
  Renderer& renderer;
  float alpha = 1;  // product of the fading groups above (and on) the node
  // The pixel corners (bottom-left, top-left, top-right, bottom-right) of a rectangle given
  // in the node's own space.
  void Corners(const Node& node, const Rect& local, Vec2 out[4]) const;
  // The same for a rectangle given by its edges (pieces that share an edge value then share
  // their pixel corners exactly).
  void Corners(const Node& node, float left, float bottom, float right, float top, Vec2 out[4]) const;
};

class Graphic : public Component, public tween::ColorTarget, public tween::AlphaTarget {
 public:
  Color GetColor() const override { return color_; }
  void SetColor(const Color& color) override;
  // The colour's alpha (fades of images and texts).
  float GetAlpha() const override { return color_.a; }
  void SetAlpha(float alpha) override;
  // Whether taps hit this graphic (true unless set otherwise).
  bool IsRaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }
  // A multiplier applied on top of the colour (buttons' pressed and disabled tints); it does
  // not change GetColor().
  Color GetTint() const { return tint_; }
  void SetTint(const Color& tint);
  // The colour actually drawn: colour x tint x group alpha.
  Color EffectiveColor(float groupAlpha) const;

  // Draws the node's look; called by the renderer's walk for active, enabled graphics.
  virtual void Draw(DrawContext& ctx) = 0;
  // Whether a world point hits this graphic (default: inside the node's rectangle).
  virtual bool Raycast(Vec2 world) const;
  // The size the graphic would like for layout groups (texts, images with sprites), if any.
  virtual std::optional<Vec2> GetPreferredSize() const { return std::nullopt; }
  // Graphics that change every frame by themselves (particles) say so to keep frames drawn.
  virtual bool IsAnimating() const { return false; }

 protected:
  Graphic() = default;
  Graphic(const Graphic&) = default;
  void MarkDirty() const;

 private:
  Color color_{1, 1, 1, 1};
  Color tint_{1, 1, 1, 1};
  bool raycastTarget_ = true;
};

}  // namespace ui
