// Texts: rich text laid out in the node's rectangle and drawn from a cached bitmap.
//
// Rich-text tags: <color=#RRGGBB[AA]> or <color=name> ... </color>, <b> ... </b>,
// <size=N> / <size=N%> ... </size>, <sprite=N> or <sprite index=N> or <sprite name="n">
// (inline sprite of the text's sprite set, one em high), <margin=N[em|px|%]> ... </margin>
// (left and right margins of the lines that follow), <br>. Line breaks are "\n", "\r\n" and
// "\r". An unknown tag is shown as written. Sizes are in design units.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/fonts.hpp"
#include "platform/ui/graphic.hpp"
#include "platform/ui/image.hpp"

namespace ui {

// The inline sprites a text can show with <sprite=N>.
struct SpriteSet {
  std::vector<std::shared_ptr<Sprite>> sprites;
  std::vector<std::string> names;  // optional, same order
  // Loads each sprite by resource path (a missing one stays null and draws nothing).
  static std::shared_ptr<SpriteSet> Load(const std::vector<std::string>& paths);
  int IndexOf(const std::string& name) const;
};

// A four-corner colour gradient over the text's drawn area.
struct Gradient {
  Color topLeft, topRight, bottomLeft, bottomRight;
  friend bool operator==(const Gradient&, const Gradient&) = default;
};

// The result of laying out a text (design units, node space relative to the pivot).
struct TextLayout {
  struct Run {
    enum class Kind { Text, Sprite } kind = Kind::Text;
    std::string text;  // UTF-8 (text runs)
    int sprite = -1;   // index in the sprite set (sprite runs)
    int face = 0;
    FontStyle style = FontStyle::Regular;
    int size = 0;                // font size of the run
    std::optional<Color> color;  // from a colour tag
    float x = 0;                 // left edge
    float width = 0;
    float baseline = 0;  // y of the baseline
    float height = 0;    // sprite height
  };
  struct Line {
    float top = 0;
    float baseline = 0;
    float height = 0;
    float width = 0;   // from the first to the last run, margins excluded
    float left = 0;    // x of the first run
    float margin = 0;  // left and right margin of the line (<margin>)
    std::vector<Run> runs;
    std::string Text() const;  // the line's text, sprites as U+FFFC
  };
  std::vector<Line> lines;
  Rect bounds;         // union of the lines' boxes
  float fontSize = 0;  // the size used (auto-size may shrink it)
  std::string PlainText() const;
};

class Text : public Graphic, public tween::TextTarget {
 public:
  enum class HAlign { Left, Center, Right };
  enum class VAlign { Top, Middle, Bottom };

  Text() = default;
  explicit Text(std::string text, float fontSize = 36) : text_(std::move(text)), fontSize_(fontSize) {}
  Text(const Text& other);

  const std::string& GetText() const { return text_; }
  void SetText(const std::string& text) override;
  float GetFontSize() const { return fontSize_; }
  void SetFontSize(float size);
  bool IsBold() const { return bold_; }
  void SetBold(bool on);
  void SetAlignment(HAlign h, VAlign v);
  HAlign GetHAlign() const { return hAlign_; }
  VAlign GetVAlign() const { return vAlign_; }
  // Wraps lines at the rectangle's width (default on).
  void SetWrap(bool on);
  // Reads tags (default on); off shows the text as written.
  void SetRichText(bool on);
  // Multiplier of the font's line height (default 1).
  void SetLineSpacing(float factor);
  // Shrinks the font (not below minSize) until the text fits the rectangle.
  void SetAutoSize(bool on, float minSize = 10);
  // Four-corner gradient drawn over the colour; SetGradientEnabled turns it on and off.
  void SetGradient(const Gradient& g);
  const Gradient& GetGradient() const { return gradient_; }
  void SetGradientEnabled(bool on);
  bool IsGradientEnabled() const { return gradientEnabled_; }
  void SetSpriteSet(std::shared_ptr<SpriteSet> set);
  const std::shared_ptr<SpriteSet>& GetSpriteSet() const { return sprites_; }

  // The layout for the current rectangle (computed on demand).
  const TextLayout& GetLayout() const;
  // The text without tags (sprites as U+FFFC), as laid out.
  std::string GetPlainText() const { return GetLayout().PlainText(); }
  // Width of the longest line without wrapping, and the height at that width.
  std::optional<Vec2> GetPreferredSize() const override;
  // Height of the laid-out lines at a given width.
  float GetPreferredHeight(float width) const;

  void Draw(DrawContext& ctx) override;

 protected:
  void OnTransformChanged() override { layoutDirty_ = true; }

 private:
  TextLayout Layout(float width, float fontSize, bool wrap) const;
  void Invalidate();
  void Bake(float scale);

  std::string text_;
  float fontSize_ = 36;
  bool bold_ = false;
  HAlign hAlign_ = HAlign::Left;
  VAlign vAlign_ = VAlign::Top;
  bool wrap_ = true;
  bool rich_ = true;
  float lineSpacing_ = 1;
  bool autoSize_ = false;
  float autoSizeMin_ = 10;
  Gradient gradient_{};
  bool gradientEnabled_ = false;
  std::shared_ptr<SpriteSet> sprites_;

  mutable bool layoutDirty_ = true;
  mutable TextLayout layout_;
  mutable Vec2 layoutSize_{};
  std::unique_ptr<Bitmap> bake_;
  mutable bool bakeDirty_ = true;
  float bakeScale_ = 0;
  Color bakeColor_{};
};

}  // namespace ui
