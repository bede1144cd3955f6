// Images: sprites loaded by path, tint colour, horizontal fill, nine-slice borders, rounded
// rectangles with per-corner radii and outlines.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/graphic.hpp"

namespace ui {

struct Patch;

// A picture (or a region of one) usable by images and as an inline sprite of texts.
struct Sprite {
  std::shared_ptr<Bitmap> bitmap;
  Rect region;  // pixels in the bitmap (y down)
  // Nine-slice borders in pixels: left, bottom, right, top.
  std::array<float, 4> border{0, 0, 0, 0};
  std::string path;
  Vec2 Size() const { return {region.w, region.h}; }
};

// Loads "Sprites/..." under the resource root: the exact file, else the path with ".png",
// ".svg" (drawn at its own size), ".jpg", ".jpeg" and ".bmp" in turn. Paths that would leave the
// root are refused. Cached by file while in use. Null (and a log line) when it cannot be found
// or read.
std::shared_ptr<Sprite> LoadSprite(const std::string& path);
// A sprite from a bitmap of one's own (tests, generated pictures).
std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<Bitmap> bitmap, std::string name = "");

// Corner radii in design units: top-left, top-right, bottom-right, bottom-left.
struct CornerRadii {
  float topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
  bool Any() const { return topLeft > 0 || topRight > 0 || bottomRight > 0 || bottomLeft > 0; }
};

class Image : public Graphic, public tween::FillTarget {
 public:
  enum class Type { Simple, Sliced };
  enum class FillOrigin { Left, Right };

  Image() = default;
  explicit Image(Color color) { SetColor(color); }

  const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite);
  // Loads the sprite by resource path (LoadSprite); a missing picture leaves no sprite.
  bool SetSpritePath(const std::string& path);
  Type GetType() const { return type_; }
  void SetType(Type type);
  // Keeps the sprite's proportions inside the rectangle.
  void SetPreserveAspect(bool on);

  // Horizontal fill: the part from the origin up to amount (0..1) of the width is drawn.
  bool IsFilled() const { return filled_; }
  void SetFilled(bool on);
  FillOrigin GetFillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(FillOrigin origin);
  float GetFillAmount() const override { return fillAmount_; }
  void SetFillAmount(float amount) override;

  // Rounded corners of a plain (sprite-less) image.
  const CornerRadii& GetCornerRadii() const { return radii_; }
  void SetCornerRadii(const CornerRadii& radii);
  // An outline along the rectangle's (rounded) edge; width 0 turns it off.
  void SetOutline(float width, Color color);
  float GetOutlineWidth() const { return outlineWidth_; }
  Color GetOutlineColor() const { return outlineColor_; }

  void Draw(DrawContext& ctx) override;
  bool Raycast(Vec2 world) const override;
  std::optional<Vec2> GetPreferredSize() const override;

 private:
  void AddRoundedPatches(DrawContext& ctx, const Rect& local, const Color& color, std::vector<Patch>& out);

  std::shared_ptr<Sprite> sprite_;
  Type type_ = Type::Simple;
  bool preserveAspect_ = false;
  bool filled_ = false;
  FillOrigin fillOrigin_ = FillOrigin::Left;
  float fillAmount_ = 1;
  CornerRadii radii_;
  float outlineWidth_ = 0;
  Color outlineColor_{0, 0, 0, 1};
  std::vector<std::shared_ptr<Bitmap>> generated_;  // corner bitmaps of the last draw
};

// A cut-out in a dimming layer: placed on a child of an image, it leaves the child's rectangle
// undrawn in that image and lets taps inside it through to whatever lies below. It can follow a
// target node's rectangle each frame.
class Unmask : public Component {
 public:
  // Fits this node over the target's world rectangle now and then every frame (null stops).
  void SetTarget(Node* target);
  Node* GetTarget() const { return target_.Get(); }
  // Fits this node over the target's world rectangle once.
  void FitTo(const Node& target);
  // The hole in world space (axis-aligned bounds of this node's rectangle).
  Rect GetHole() const { return GetNode().GetWorldBounds(); }

 protected:
  void LateUpdate(double dt) override;

 private:
  Ref<Node> target_;
};

// Clips the drawing and the taps of a node's descendants to the node's rectangle (scroll
// view viewports). The rectangle is taken axis-aligned on screen.
class RectMask : public Component {};

// Fading group: the alpha of a whole subtree, and whether it takes taps.
class CanvasGroup : public Component, public tween::AlphaTarget {
 public:
  float GetAlpha() const override { return alpha_; }
  void SetAlpha(float alpha) override;
  // Buttons, toggles and fields below react only when every group above is interactable.
  bool IsInteractable() const { return interactable_; }
  void SetInteractable(bool on);
  // When false, nothing below takes taps (they reach what lies under the group).
  bool GetBlocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
  // When true, the subtree takes no taps while the alpha is 0 or less (a faded-out panel
  // that should not catch taps).
  bool GetIgnoreTapsWhenTransparent() const { return ignoreWhenTransparent_; }
  void SetIgnoreTapsWhenTransparent(bool on) { ignoreWhenTransparent_ = on; }
  // Whether taps may reach the subtree right now.
  bool TakesTaps() const { return blocksRaycasts_ && !(ignoreWhenTransparent_ && alpha_ <= 0); }

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreWhenTransparent_ = false;
};

// Draws a bitmap of rounded-rectangle coverage (white, alpha = coverage), cached by size.
std::shared_ptr<Bitmap> RoundedRectBitmap(int width, int height, const CornerRadii& radiiPixels,
                                          float outlinePixels);

}  // namespace ui
