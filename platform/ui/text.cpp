// Rich text: tag parsing, line breaking and alignment, and baking into a bitmap.
#include "platform/ui/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/ui/stage.hpp"

namespace ui {
namespace {

// Turns a string with rich-text tags into positioned runs and paints them into a bitmap that is
// shown as one quad. AtomBuilder splits the text into measured atoms, Text::Layout packs them into
// lines, GetLayout shrinks and places the block in the node's rectangle and caches it, and Bake
// draws the cached runs. Two dirty flags link the stages: a new layout makes the bitmap stale,
// while a gradient change leaves the layout alone. Draw has to call GetLayout before it tests the
// bitmap flag, because that call may set it.
struct Style {
  std::optional<Color> color;
  bool bold = false;
  float size = 36;
};

// One unit of layout: a word (no break inside), a space, a sprite, a forced break or a margin
// change.
struct Atom {
  // The kind decides which fields count: a Margin uses only margin, and a Break only style, which
  // gives an otherwise empty line its height.
  enum class Kind { Word, Space, Sprite, Break, Margin } kind = Kind::Word;
  std::string text;
  int face = 0;
  Style style;
  int sprite = -1;
  float width = 0;
  float margin = 0;
  bool breakBefore = false;  // a line may end before this atom
};

// A character in these ranges (kana, ideographs, Hangul, full-width forms) becomes an atom of its
// own in Char, so lines can break between such characters without a space.
bool IsCjk(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Characters that must not start a line (closing punctuation, small kana marks).
bool NoBreakBefore(char32_t cp) {
  static const std::u32string kChars =
      U"、。，．）」』】〉》〕ー…‥！？!?,.)]}ゃゅょっぁぃぅぇぉャュョッァィゥェォ々";
  return kChars.find(cp) != std::u32string::npos;
}

std::string Lower(std::string s) {
  // The cast to unsigned char matters because tolower is undefined for negative values, which
  // UTF-8 bytes can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Unquote(std::string v) {
  // The length test keeps a lone quote mark, which would otherwise match itself as both ends and
  // vanish.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

bool ParseNamedColor(const std::string& name, Color& out) {
  // Packed as RRGGBBAA, so 0xFF0000FF is opaque red. Names must arrive in lower case, which Tag
  // sees to; what is not in the table is tried as a hex colour.
  static const std::pair<const char*, std::uint32_t> kNames[] = {
      {"white", 0xFFFFFFFF}, {"black", 0x000000FF},  {"red", 0xFF0000FF},    {"green", 0x00FF00FF},
      {"blue", 0x0000FFFF},  {"yellow", 0xFFFF00FF}, {"orange", 0xFF8000FF}, {"purple", 0xA020F0FF},
  };
  for (const auto& [n, v] : kNames) {
    if (name == n) {
      out = Rgba(v);
      return true;
    }
  }
  return ParseHexColor(name, out);
}

// Parses a length: "1em", "10", "10px", "50%"; em and % are relative to the font size.
bool ParseLength(const std::string& v, float em, float& out) {
  char* end = nullptr;
  // strtof leaves end at the unit. With em = 36, "50%" gives n = 50 and the unit "%", so out
  // becomes 18; "2em" gives 72. Without leading digits end does not move and the parse fails with
  // out untouched.
  const float n = std::strtof(v.c_str(), &end);
  if (end == v.c_str()) return false;
  const std::string unit = Lower(end);
  if (unit.empty() || unit == "px") {
    out = n;
  } else if (unit == "em") {
    out = n * em;
  } else if (unit == "%") {
    out = n / 100.0f * em;
  } else {
    return false;
  }
  return true;
}

// Splits a text into atoms with their widths already measured. Open tags live in stacks that are
// not reset between calls, and Build gives its atoms away, so one builder serves one text.
class AtomBuilder {
 public:
  AtomBuilder(bool bold, float size, const SpriteSet* sprites) : sprites_(sprites) {
    style_.bold = bold;
    style_.size = size;
    baseSize_ = size;
  }

  std::vector<Atom> Build(const std::string& text, bool rich) {
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (rich && c == '<') {
        const std::size_t close = text.find('>', i + 1);
        // Tag returns false before it changes any state, so a refused tag falls through and its
        // '<' is shown as a character. In "<3 <b>" the first '<' is paired with the only '>',
        // refused and shown, and the scan then reaches "<b>" and accepts it.
        if (close != std::string::npos && Tag(text.substr(i + 1, close - i - 1))) {
          i = close + 1;
          continue;
        }
      }
      if (c == '\r') {
        Break();
        i += (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        continue;
      }
      if (c == '\n') {
        Break();
        ++i;
        continue;
      }
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so the three bytes of one kana are
      // handed to Char together.
      std::size_t next = i + 1;
      while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
      Char(text.substr(i, next - i));
      i = next;
    }
    FlushWord();
    return std::move(atoms_);
  }

 private:
  Style Current() const {
    Style s = style_;
    // Without a colour tag the colour stays empty, which later tells Bake to use the text's own
    // colour or gradient.
    if (!colors_.empty()) s.color = colors_.back();
    if (!sizes_.empty()) s.size = sizes_.back();
    s.bold = style_.bold || boldDepth_ > 0;
    return s;
  }

  bool Tag(const std::string& body) {
    std::string name = body, value;
    // The value is what follows the first '=', and a word after the tag name becomes attrs. So
    // sprite name="n" splits into the name "sprite", attrs "name" and value "n".
    if (auto eq = body.find('='); eq != std::string::npos) {
      name = body.substr(0, eq);
      value = Unquote(body.substr(eq + 1));
    }
    std::string attrs;
    if (auto sp = name.find(' '); sp != std::string::npos) {
      attrs = name.substr(sp + 1);
      name = name.substr(0, sp);
    }
    name = Lower(name);
    const float em = Current().size;
    if (name == "color" && value.size()) {
      Color c;
      if (!ParseNamedColor(Lower(value), c)) return false;
      // The open word must be flushed before the style changes, so that letters before the tag are
      // measured in the old style. Each style tag below does the same.
      FlushWord();
      colors_.push_back(c);
      return true;
    }
    if (name == "/color") {
      FlushWord();
      // A closing tag without an opening one is swallowed and changes nothing.
      if (!colors_.empty()) colors_.pop_back();
      return true;
    }
    if (name == "b" && value.empty()) {
      FlushWord();
      ++boldDepth_;
      return true;
    }
    if (name == "/b") {
      FlushWord();
      boldDepth_ = std::max(0, boldDepth_ - 1);
      return true;
    }
    if (name == "size" && value.size()) {
      float v;
      // Percentages refer to the text's base size, not to the enclosing tag: at base 36, 150%
      // gives 54 even inside another size tag. The em unit does follow the enclosing size.
      if (value.back() == '%') {
        if (!ParseLength(value, baseSize_, v)) return false;
      } else if (!ParseLength(value, em, v)) {
        return false;
      }
      FlushWord();
      sizes_.push_back(std::max(1.0f, v));
      return true;
    }
    if (name == "/size") {
      FlushWord();
      if (!sizes_.empty()) sizes_.pop_back();
      return true;
    }
    if (name == "br" && value.empty()) {
      Break();
      return true;
    }
    if (name == "margin" && value.size()) {
      float v;
      if (!ParseLength(value, em, v)) return false;
      FlushWord();
      Atom a;
      a.kind = Atom::Kind::Margin;
      a.margin = v;
      atoms_.push_back(a);
      return true;
    }
    // The atom keeps its default margin of 0. Margins are not stacked, so closing an inner one
    // returns to 0 and not to the outer value.
    if (name == "/margin") {
      FlushWord();
      Atom a;
      a.kind = Atom::Kind::Margin;
      atoms_.push_back(a);
      return true;
    }
    if (name == "sprite") {
      int index = -1;
      // <sprite=N>, <sprite index=N>, <sprite name="n">
      if (!value.empty() && attrs.empty()) {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        // A value that is entirely a number is an index; any other value is looked up as a name.
        if (end && *end == '\0')
          index = static_cast<int>(n);
        else if (sprites_)
          index = sprites_->IndexOf(value);
      } else if (Lower(attrs) == "index") {
        index = std::atoi(value.c_str());
      } else if (Lower(attrs) == "name" && sprites_) {
        index = sprites_->IndexOf(value);
      } else {
        return false;
      }
      FlushWord();
      Atom a;
      a.kind = Atom::Kind::Sprite;
      a.sprite = index;
      a.style = Current();
      a.breakBefore = true;
      const Sprite* s = (sprites_ && index >= 0 && index < static_cast<int>(sprites_->sprites.size()))
                            ? sprites_->sprites[static_cast<std::size_t>(index)].get()
                            : nullptr;
      const float h = a.style.size;
      // Height is one font size and the width keeps the sprite's proportions: a 64 by 32 region at
      // size 36 is 72 wide. An unknown or missing sprite still reserves a square.
      a.width = s && s->region.h > 0 ? h * s->region.w / s->region.h : h;
      atoms_.push_back(a);
      // Lets the line end after the sprite as well as before it, even when no space follows.
      breakNext_ = true;
      return true;
    }
    return false;
  }

  // The current style travels with the break so that a blank line is as tall as the text around it
  // would be.
  void Break() {
    FlushWord();
    Atom a;
    a.kind = Atom::Kind::Break;
    a.style = Current();
    atoms_.push_back(a);
  }

  void Char(const std::string& utf8) {
    const std::u32string cps = DecodeUtf8(utf8);
    const char32_t cp = cps.empty() ? U'?' : cps[0];
    const Style style = Current();
    const FontStyle fs = style.bold ? FontStyle::Bold : FontStyle::Regular;
    if (cp == U' ' || cp == U'\t') {
      FlushWord();
      Atom a;
      a.kind = Atom::Kind::Space;
      a.text = " ";
      a.style = style;
      a.face = 0;
      // A tab is as wide as four spaces. Spaces are measured in face 0 whatever face the
      // neighbouring words use.
      a.width = Fonts::Get().Measure(0, fs, SizeOf(style), " ") * (cp == U'\t' ? 4 : 1);
      atoms_.push_back(a);
      // No flag is needed after a space, because Layout already allows a break wherever space is
      // pending.
      breakNext_ = false;
      return;
    }
    const int face = Fonts::Get().FaceFor(cp, fs);
    const bool cjk = IsCjk(cp);
    // A word holds one face and one style, since it is measured and rendered in a single call. A
    // fallback glyph in the middle of a word therefore starts a new atom.
    if (cjk || word_.text.empty() || face != word_.face || !SameStyle(style, word_.style)) {
      // A word split only by a change of face must not gain a break point there. When a tag splits
      // it, the word is already flushed, and breakNext_, false after a letter, prevents the break.
      const bool continuing = !word_.text.empty() && !cjk;
      FlushWord();
      word_.kind = Atom::Kind::Word;
      word_.face = face;
      word_.style = style;
      // Latin letters after a kanji may start a new line because breakNext_ is set, while a
      // closing mark such as 。 stays with the character before it.
      word_.breakBefore = cjk ? !NoBreakBefore(cp) : (breakNext_ && !continuing);
    }
    word_.text += utf8;
    if (cjk) {
      FlushWord();
      breakNext_ = true;
    } else {
      breakNext_ = false;
    }
  }

  static bool SameStyle(const Style& a, const Style& b) {
    return a.bold == b.bold && a.size == b.size && a.color.has_value() == b.color.has_value() &&
           (!a.color || *a.color == *b.color);
  }

  static int SizeOf(const Style& s) { return std::max(1, static_cast<int>(std::lround(s.size))); }

  void FlushWord() {
    if (word_.text.empty()) return;
    const FontStyle fs = word_.style.bold ? FontStyle::Bold : FontStyle::Regular;
    word_.width = Fonts::Get().Measure(word_.face, fs, SizeOf(word_.style), word_.text);
    atoms_.push_back(std::move(word_));
    // Empty text is the sign that no word is open, so the moved-from atom has to be replaced with
    // a fresh one.
    word_ = Atom{};
  }

  const SpriteSet* sprites_;
  Style style_;
  // Size given to the constructor, kept apart from the tag stack as the reference for percentage
  // sizes.
  float baseSize_ = 36;
  std::vector<Color> colors_;
  std::vector<float> sizes_;
  int boldDepth_ = 0;
  std::vector<Atom> atoms_;
  Atom word_;
  // Set after a CJK character or a sprite: the next word may start a new line although no space
  // comes before it.
  bool breakNext_ = false;
};

// Straight-alpha "over" of one colour with coverage onto a pixel.
inline void Blend(std::uint32_t& dst, float r, float g, float b, float a) {
  if (a <= 0) return;
  const float da = static_cast<float>(dst >> 24) / 255.0f;
  const float dr = static_cast<float>((dst >> 16) & 0xFF) / 255.0f;
  const float dg = static_cast<float>((dst >> 8) & 0xFF) / 255.0f;
  const float db = static_cast<float>(dst & 0xFF) / 255.0f;
  const float oa = a + da * (1 - a);
  if (oa <= 0) return;
  const float k = da * (1 - a);
  const float orr = (r * a + dr * k) / oa, og = (g * a + dg * k) / oa, ob = (b * a + db * k) / oa;
  dst = (std::uint32_t{ToByte(oa)} << 24) | (std::uint32_t{ToByte(orr)} << 16) |
        (std::uint32_t{ToByte(og)} << 8) | ToByte(ob);
}

Color Bilinear(const Gradient& g, float u, float v) {
  auto mix = [](const Color& a, const Color& b, float t) {
    return Color{Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
  };
  // Mixes along the top and bottom edges by u, then between the two by v, so v = 0 is the top
  // edge.
  return mix(mix(g.topLeft, g.topRight, u), mix(g.bottomLeft, g.bottomRight, u), v);
}

}  // namespace

// --- SpriteSet
// ------------------------------------------------------------------------------------------------

std::shared_ptr<SpriteSet> SpriteSet::Load(const std::vector<std::string>& paths) {
  auto set = std::make_shared<SpriteSet>();
  for (const auto& p : paths) {
    // A null result is stored too, so that indexes in sprites and names stay in step.
    set->sprites.push_back(LoadSprite(p));
    const auto slash = p.find_last_of('/');
    set->names.push_back(slash == std::string::npos ? p : p.substr(slash + 1));
  }
  return set;
}

// Matching is exact and case-sensitive, the first of several equal names wins, and -1 means not
// found.
int SpriteSet::IndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// --- TextLayout
// -----------------------------------------------------------------------------------------------

std::string TextLayout::Line::Text() const {
  std::string out;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& r = runs[i];
    // Spaces are not kept as runs, so a gap between neighbours is what shows that one was there.
    // Several spaces or a tab come back as one space; the 0.01 absorbs rounding.
    if (i > 0 && r.x > runs[i - 1].x + runs[i - 1].width + 0.01f) out += ' ';
    out += r.kind == Run::Kind::Sprite ? "\xEF\xBF\xBC" : r.text;
  }
  return out;
}

std::string TextLayout::PlainText() const {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i].Text();
  }
  return out;
}

// --- Text
// -------------------------------------------------------------------------------------------------------

Text::Text(const Text& other)
    : Graphic(other),
      text_(other.text_),
      fontSize_(other.fontSize_),
      bold_(other.bold_),
      hAlign_(other.hAlign_),
      vAlign_(other.vAlign_),
      wrap_(other.wrap_),
      rich_(other.rich_),
      lineSpacing_(other.lineSpacing_),
      autoSize_(other.autoSize_),
      autoSizeMin_(other.autoSizeMin_),
      gradient_(other.gradient_),
      gradientEnabled_(other.gradientEnabled_),
      sprites_(other.sprites_) {}

// For changes that can move or resize runs. Setters that affect only colours mark the bitmap alone
// and spare the layout.
void Text::Invalidate() {
  layoutDirty_ = true;
  bakeDirty_ = true;
  MarkDirty();
}

void Text::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Invalidate();
}

void Text::SetFontSize(float size) {
  if (size == fontSize_) return;
  fontSize_ = std::max(1.0f, size);
  Invalidate();
}

void Text::SetBold(bool on) {
  bold_ = on;
  Invalidate();
}

void Text::SetAlignment(HAlign h, VAlign v) {
  hAlign_ = h;
  vAlign_ = v;
  Invalidate();
}

void Text::SetWrap(bool on) {
  wrap_ = on;
  Invalidate();
}

void Text::SetRichText(bool on) {
  rich_ = on;
  Invalidate();
}

void Text::SetLineSpacing(float factor) {
  lineSpacing_ = factor;
  Invalidate();
}

void Text::SetAutoSize(bool on, float minSize) {
  autoSize_ = on;
  autoSizeMin_ = minSize;
  Invalidate();
}

void Text::SetGradient(const Gradient& g) {
  if (g == gradient_) return;
  gradient_ = g;
  bakeDirty_ = true;
  MarkDirty();
}

void Text::SetGradientEnabled(bool on) {
  if (on == gradientEnabled_) return;
  gradientEnabled_ = on;
  bakeDirty_ = true;
  MarkDirty();
}

void Text::SetSpriteSet(std::shared_ptr<SpriteSet> set) {
  sprites_ = std::move(set);
  Invalidate();
}

// Computes a layout without touching the caches, so it can be tried at several sizes. The result
// has its left edge at x = 0 and its top at y = 0, with lines going into negative y.
TextLayout Text::Layout(float width, float fontSize, bool wrap) const {
  AtomBuilder builder(bold_, fontSize, sprites_.get());
  const std::vector<Atom> atoms = builder.Build(text_, rich_);
  Fonts& fonts = Fonts::Get();
  // Must round as AtomBuilder::SizeOf does, since the atom widths were measured at that size.
  auto sizeOf = [](const Style& s) { return std::max(1, static_cast<int>(std::lround(s.size))); };
  auto fsOf = [](const Style& s) { return s.bold ? FontStyle::Bold : FontStyle::Regular; };

  TextLayout out;
  out.fontSize = fontSize;
  // The margin in force from the latest tag; line.margin is the copy belonging to the line being
  // filled.
  float margin = 0;
  struct Pending {
    std::vector<TextLayout::Run> runs;
    float x = 0;
    float ascent = 0;
    float descent = 0;
    float height = 0;
    float margin = 0;
  } line;
  float pendingSpace = 0;
  auto growLine = [&](const Style& s) {
    const int size = sizeOf(s);
    // Metrics come from face 0 even for words in another face, so a fallback glyph does not alter
    // the line height. Descent is combined with min because it lies below the baseline as a
    // negative value.
    line.ascent = std::max(line.ascent, fonts.Ascent(0, fsOf(s), size));
    line.descent = std::min(line.descent, fonts.Descent(0, fsOf(s), size));
    line.height = std::max(line.height, fonts.LineSkip(0, fsOf(s), size) * lineSpacing_);
  };
  float y = 0;  // top of the next line, growing downwards from 0
  auto finish = [&](const Style& s) {
    // No run has set the height yet, so the given style supplies that of a blank line.
    if (line.height == 0) growLine(s);
    TextLayout::Line l;
    l.top = -y;
    l.height = line.height;
    l.baseline = -y - line.ascent;
    l.left = line.margin;
    l.margin = line.margin;
    // Measured from the first run to the end of the last, so spaces at either end do not count
    // towards the width used for alignment.
    l.width = line.runs.empty() ? 0 : line.runs.back().x + line.runs.back().width - line.runs.front().x;
    if (!line.runs.empty()) l.left = line.runs.front().x;
    for (auto& r : line.runs) r.baseline = l.baseline;
    l.runs = std::move(line.runs);
    out.lines.push_back(std::move(l));
    y += line.height;
    // The reset also clears the margin and start position, so both are set again from the margin
    // in force.
    line = Pending{};
    line.margin = margin;
    line.x = margin;
    pendingSpace = 0;
  };
  line.margin = margin;
  Style last;
  last.size = fontSize;
  last.bold = bold_;
  for (const Atom& a : atoms) {
    switch (a.kind) {
      case Atom::Kind::Break:
        finish(a.style);
        break;
      case Atom::Kind::Margin:
        margin = a.margin;
        line.margin = margin;
        // Inside a started line the new margin changes only the right limit and the alignment;
        // runs already placed stay where they are.
        if (line.runs.empty()) line.x = margin;
        break;
      case Atom::Kind::Space:
        // Space is held back until a word follows on the same line. At a wrap or a break it is
        // dropped, so a wrapped line does not begin with a gap.
        pendingSpace += a.width;
        last = a.style;
        break;
      case Atom::Kind::Word:
      case Atom::Kind::Sprite: {
        const float limit = width - margin;
        // With limit 100, x at 80, a space of 10 and a word of 20, the end at 110 is too far and
        // the word moves down. The first run of a line never wraps, so an overlong word cannot
        // loop, and an atom without a break point runs past the limit.
        if (wrap && !line.runs.empty() && line.x + pendingSpace + a.width > limit + 0.01f &&
            (a.breakBefore || pendingSpace > 0)) {
          finish(a.style);
        }
        TextLayout::Run r;
        r.kind = a.kind == Atom::Kind::Sprite ? TextLayout::Run::Kind::Sprite : TextLayout::Run::Kind::Text;
        r.text = a.text;
        r.sprite = a.sprite;
        r.face = a.face;
        r.style = fsOf(a.style);
        r.size = sizeOf(a.style);
        r.color = a.style.color;
        r.x = line.x + pendingSpace;
        r.width = a.width;
        r.height = a.style.size;
        line.x = r.x + r.width;
        pendingSpace = 0;
        growLine(a.style);
        line.runs.push_back(std::move(r));
        last = a.style;
        break;
      }
    }
  }
  // Closes the last line, including the blank one after a trailing line break. An empty text
  // yields no line at all, but one made only of tags yields a blank line.
  if (!line.runs.empty() || !out.lines.empty() || !text_.empty()) finish(last);

  // Horizontal alignment inside [0, width - margins]; vertical alignment is applied by the caller.
  float minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
  for (auto& l : out.lines) {
    // Run positions already include the left margin, so the shift covers only the free room: width
    // 300, margin 20 and a line of 100 leave 160, and centring moves it by 80 to x = 100.
    const float avail = width - 2 * l.margin;
    float shift = 0;
    if (hAlign_ == HAlign::Center) shift = (avail - l.width) * 0.5f;
    if (hAlign_ == HAlign::Right) shift = avail - l.width;
    if (!std::isfinite(shift)) shift = 0;
    for (auto& r : l.runs) r.x += shift;
    l.left += shift;
    minX = std::min(minX, l.left);
    maxX = std::max(maxX, l.left + l.width);
  }
  if (out.lines.empty()) {
    out.bounds = {};
  } else {
    out.bounds = {minX, -y, std::max(0.0f, maxX - minX), y};
  }
  return out;
}

const TextLayout& Text::GetLayout() const {
  const Rect rect = GetNode().GetRect();
  const Vec2 size{rect.w, rect.h};
  // The flag covers changes to the text and transform; comparing the size also catches a rectangle
  // that was resized without setting it.
  if (!layoutDirty_ && size == layoutSize_) return layout_;
  float fontSize = fontSize_;
  TextLayout l = Layout(rect.w, fontSize, wrap_);
  if (autoSize_) {
    auto fits = [&](const TextLayout& t) {
      if (t.bounds.h > rect.h + 0.01f) return false;
      for (const auto& line : t.lines) {
        if (line.width > rect.w - 2 * line.margin + 0.01f) return false;
      }
      return true;
    };
    // Bisects over whole sizes, assuming smaller sizes fit better. From 10 to 36 it tries 23, and
    // if that fits, 29. If even the minimum does not fit, its layout is used anyway.
    if (!fits(l)) {
      float lo = std::min(autoSizeMin_, fontSize_), hi = fontSize_;
      TextLayout best = Layout(rect.w, lo, wrap_);
      for (int i = 0; i < 7; ++i) {
        const float mid = std::floor((lo + hi) * 0.5f);
        if (mid <= lo) break;
        TextLayout t = Layout(rect.w, mid, wrap_);
        if (fits(t)) {
          lo = mid;
          best = std::move(t);
        } else {
          hi = mid;
        }
      }
      l = std::move(best);
    }
  }
  // Place the block inside the rectangle: x from the rectangle's left, y by vertical alignment.
  float top = rect.YMax();
  if (vAlign_ == VAlign::Middle) top = rect.YMax() - (rect.h - l.bounds.h) * 0.5f;
  if (vAlign_ == VAlign::Bottom) top = rect.y + l.bounds.h;
  for (auto& line : l.lines) {
    line.top += top;
    line.baseline += top;
    line.left += rect.x;
    for (auto& r : line.runs) {
      r.x += rect.x;
      r.baseline += top;
    }
  }
  l.bounds.x += rect.x;
  l.bounds.y += top;
  layout_ = std::move(l);
  layoutSize_ = size;
  layoutDirty_ = false;
  // The runs may have moved, so the bitmap is stale even if no setter was called.
  bakeDirty_ = true;
  return layout_;
}

std::optional<Vec2> Text::GetPreferredSize() const {
  // The width is practically unlimited but finite. Alignment shifts runs far to the right there,
  // which does no harm because only line widths and the height are read.
  const TextLayout l = Layout(std::numeric_limits<float>::max() / 4, fontSize_, false);
  float w = 0;
  for (const auto& line : l.lines) w = std::max(w, line.width + 2 * line.margin);
  return Vec2{w, l.bounds.h};
}

// Uses the set font size, so shrinking by auto-size is not taken into account.
float Text::GetPreferredHeight(float width) const { return Layout(width, fontSize_, wrap_).bounds.h; }

// Reads layout_ directly, so GetLayout must have brought it up to date first, as Draw does.
void Text::Bake(float scale) {
  const TextLayout& l = layout_;
  const Rect& b = l.bounds;
  // The two extra pixels form a border of one on each side, for glyph edges that reach past the
  // measured box. A width of 100.3 at scale 2 gives 201 + 2 = 203.
  const int w = static_cast<int>(std::ceil(b.w * scale)) + 2,
            h = static_cast<int>(std::ceil(b.h * scale)) + 2;
  if (!bake_) {
    bake_ = std::make_unique<Bitmap>(w, h);
  } else {
    bake_->Resize(w, h);
  }
  const Color base = GetColor();
  std::uint32_t* px = bake_->Pixels();
  const int pitch = bake_->PitchPixels();
  Fonts& fonts = Fonts::Get();
  for (const auto& line : l.lines) {
    for (const auto& run : line.runs) {
      // The added 1 skips the border; Draw moves the quad outwards by the same amount.
      const int destX = static_cast<int>(std::lround((run.x - b.x) * scale)) + 1;
      if (run.kind == TextLayout::Run::Kind::Sprite) {
        const Sprite* s =
            (sprites_ && run.sprite >= 0 && run.sprite < static_cast<int>(sprites_->sprites.size()))
                ? sprites_->sprites[static_cast<std::size_t>(run.sprite)].get()
                : nullptr;
        if (!s || !s->bitmap) continue;
        // One em high, its bottom a fifth of an em below the baseline.
        const float topY = run.baseline + run.height * 0.8f;
        const int dy = static_cast<int>(std::lround((b.YMax() - topY) * scale)) + 1;
        const int dw = std::max(1, static_cast<int>(std::lround(run.width * scale)));
        const int dh = std::max(1, static_cast<int>(std::lround(run.height * scale)));
        const std::uint32_t* src = s->bitmap->Pixels();
        const int spitch = s->bitmap->PitchPixels();
        for (int y = 0; y < dh; ++y) {
          const int ty = dy + y;
          if (ty < 0 || ty >= h) continue;
          // Takes the nearest source pixel at the centre of each target pixel. A region 64 high
          // drawn 32 high reads row 1 of the region for y = 0.
          const int sy = static_cast<int>(s->region.y + (y + 0.5f) * s->region.h / dh);
          for (int x = 0; x < dw; ++x) {
            const int tx = destX + x;
            if (tx < 0 || tx >= w) continue;
            const int sx = static_cast<int>(s->region.x + (x + 0.5f) * s->region.w / dw);
            const std::uint32_t p = src[sy * spitch + sx];
            Blend(px[ty * pitch + tx], ((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f,
                  (p & 0xFF) / 255.0f, (p >> 24) / 255.0f);
          }
        }
        continue;
      }
      // Glyphs are rendered at device size, not scaled up from the layout size, which keeps them
      // sharp; their positions still come from the layout.
      const int pxSize = std::max(1, static_cast<int>(std::lround(run.size * scale)));
      const Coverage cov = fonts.Render(run.face, run.style, pxSize, run.text);
      if (cov.width == 0) continue;
      // The run's own face supplies the ascent here, so that glyphs of different faces share one
      // baseline.
      const float ascentPx = fonts.Ascent(run.face, run.style, pxSize);
      const int destY = static_cast<int>(std::lround((b.YMax() - run.baseline) * scale - ascentPx)) + 1;
      const bool gradient = gradientEnabled_ && !run.color;
      // The text's own alpha is left out and applied in Draw, so fading needs no new bake. A tag
      // colour keeps its alpha here.
      const Color solid = run.color ? *run.color : Color{base.r, base.g, base.b, 1};
      for (int y = 0; y < cov.height; ++y) {
        const int ty = destY + y;
        if (ty < 0 || ty >= h) continue;
        for (int x = 0; x < cov.width; ++x) {
          const int tx = destX + x;
          if (tx < 0 || tx >= w) continue;
          const unsigned char a = cov.alpha[static_cast<std::size_t>(y * cov.width + x)];
          if (!a) continue;
          Color c = solid;
          if (gradient) {
            // The gradient spans the whole bitmap, not each line or run, and is multiplied by the
            // text's colour. Runs with a tag colour do not take part.
            c = Bilinear(gradient_, static_cast<float>(tx) / w, static_cast<float>(ty) / h);
            c = {c.r * base.r, c.g * base.g, c.b * base.b, c.a};
          }
          Blend(px[ty * pitch + tx], c.r, c.g, c.b, c.a * (a / 255.0f));
        }
      }
    }
  }
  bake_->Changed();
  bakeScale_ = scale;
  bakeColor_ = base;
  bakeDirty_ = false;
}

void Text::Draw(DrawContext& ctx) {
  if (text_.empty()) return;
  const TextLayout& l = GetLayout();
  if (l.bounds.Empty()) return;
  const float scale = ctx.renderer.Scale();
  const Color base = GetColor();
  // Alpha and tint are not compared, since they are applied to the quad and leave the pixels as
  // they are.
  if (bakeDirty_ || scale != bakeScale_ || base.r != bakeColor_.r || base.g != bakeColor_.g ||
      base.b != bakeColor_.b || !bake_) {
    Bake(scale);
  }
  // One bitmap pixel in design units. The area is anchored at the top left, so the rounding up of
  // the bitmap size falls to the right and bottom.
  const float pad = 1.0f / scale;
  const Rect area{l.bounds.x - pad, l.bounds.YMax() + pad - bake_->Height() / scale, bake_->Width() / scale,
                  bake_->Height() / scale};
  Vec2 c[4];
  ctx.Corners(GetNode(), area, c);
  const Color tint = GetTint();
  ctx.renderer.DrawQuad(bake_.get(), c, {0, 0, 1, 1},
                        Color{tint.r, tint.g, tint.b, base.a * tint.a * ctx.alpha});
}

}  // namespace ui
