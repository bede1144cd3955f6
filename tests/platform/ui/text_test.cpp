// Text layout of rich text: tags, inline sprites, margins, line breaks, wrapping, alignment,
// the Japanese fallback face and auto-size.
#include "platform/ui/text.hpp"

#include <gtest/gtest.h>

#include "platform/ui/fonts.hpp"
#include "platform/ui/stage.hpp"

namespace ui {
namespace {

// Lays out rich text in Text components on a bare stage, without an app or frames, and checks the
// resulting lines, runs and bounds. Make builds a label of a chosen width and font size, and the
// tests read its GetLayout, where a line is a list of runs of text or sprites. Tests may change a
// setting after the label is built and ask for the layout again, so a setter has to make the next
// GetLayout reflect it. Small tolerances absorb rounding in the measured sizes.
class TextLayoutTest : public ::testing::Test {
 protected:
  // The default width of 1000 keeps short samples on one line, so tests about wrapping pass their
  // own. The label belongs to the stage, and the reference is used only while the fixture lives.
  Text& Make(const std::string& s, float width = 1000, float size = 40) {
    Node& n = stage.GetScreenRoot().AddChild("Label");
    n.Place({0, 0}, {width, 400});
    return n.AddComponent<Text>(s, size);
  }
  static std::vector<std::string> Lines(const Text& t) {
    std::vector<std::string> out;
    for (const auto& l : t.GetLayout().lines) out.push_back(l.Text());
    return out;
  }
  Stage stage;
};

TEST_F(TextLayoutTest, FontsForEnglishAndJapaneseAreFoundWithAFallbackPerGlyph) {
  Fonts& fonts = Fonts::Get();
  ASSERT_GE(fonts.FaceCount(), 2);
  EXPECT_EQ(fonts.FaceFor(U'A', FontStyle::Regular), 0);
  EXPECT_EQ(fonts.FaceFor(U'あ', FontStyle::Regular), 1);
  EXPECT_EQ(fonts.FaceFor(U'漢', FontStyle::Bold), 1);
  const Text& t = Make("Win! 勝ち");
  const auto& runs = t.GetLayout().lines.at(0).runs;
  // A run has a single face, so mixed text must split at least once: the Latin part uses face 0
  // and the Japanese part falls back to face 1.
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs.front().face, 0);
  EXPECT_EQ(runs.back().face, 1);
}

TEST_F(TextLayoutTest, TagsAreReadAndLeftOutOfTheText) {
  struct Case {
    std::string input;
    std::string plain;
  };
  // A sprite appears in plain text as U+FFFC, the bytes EF BF BC. CR LF and a lone CR each become
  // one newline, and the spaces on both sides of a break are dropped, so "Level Up \r\n <sprite=0>
  // 5" starts its second line with the sprite. Unknown tags and loose angle brackets stay as text.
  const Case cases[] = {
      {"<color=#FFFFFF80>Ends in</color> 3d", "Ends in 3d"},
      {"<b>Level</b> <size=150%>2</size>", "Level 2"},
      {"Mana <sprite=0> 3", "Mana \xEF\xBF\xBC 3"},
      {"a<br>b", "a\nb"},
      {"Level Up \r\n <sprite=0> 5", "Level Up\n\xEF\xBF\xBC 5"},
      {"line\rtwo\nthree", "line\ntwo\nthree"},
      {"<unknown>tag", "<unknown>tag"},
      {"5 < 7 > 2", "5 < 7 > 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Make(c.input).GetPlainText(), c.plain) << c.input;
}

TEST_F(TextLayoutTest, AColourTagColoursItsRunOnly) {
  const Text& t = Make("<color=#FFFFFF80>Ends in</color> 2h");
  const auto& runs = t.GetLayout().lines.at(0).runs;
  ASSERT_EQ(runs.size(), 3u);
  ASSERT_TRUE(runs[0].color.has_value());
  // The last two hex digits are the alpha: 80 is 128, so the value is 128/255, about 0.502.
  EXPECT_NEAR(runs[0].color->a, 128 / 255.0f, 1e-3);
  EXPECT_FALSE(runs[2].color.has_value());
}

TEST_F(TextLayoutTest, AnInlineSpriteIsOneEmHighAndKeepsItsProportions) {
  Text& t = Make("<sprite=0>12", 1000, 50);
  auto set = std::make_shared<SpriteSet>();
  // The bitmap is 20 by 10, twice as wide as high. At font size 50 the sprite is 50 high and
  // therefore 100 wide.
  set->sprites.push_back(MakeSprite(std::make_shared<Bitmap>(20, 10)));
  t.SetSpriteSet(set);
  const auto& runs = t.GetLayout().lines.at(0).runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].kind, TextLayout::Run::Kind::Sprite);
  EXPECT_FLOAT_EQ(runs[0].height, 50);
  EXPECT_FLOAT_EQ(runs[0].width, 100);
  EXPECT_GE(runs[1].x, runs[0].x + runs[0].width);
}

TEST_F(TextLayoutTest, AMarginKeepsTheLinesClearOnBothSides) {
  const Text& plain = Make("Return", 1000, 40);
  const Text& indented = Make("<margin=1em>Return", 1000, 40);
  // One em equals the font size, so the left edge moves by 40.
  EXPECT_NEAR(indented.GetLayout().lines[0].left - plain.GetLayout().lines[0].left, 40, 0.5);
  // Both sides count: a line that just fits without margins wraps with them.
  const float width = Make("aaaa bbbb", 10000, 40).GetLayout().lines[0].width + 20;
  // The width leaves 20 spare. A margin of 15 takes 30 from both sides together and forces a
  // second line; taken from one side only, it would still fit.
  EXPECT_EQ(Make("aaaa bbbb", width, 40).GetLayout().lines.size(), 1u);
  EXPECT_EQ(Make("<margin=15>aaaa bbbb", width, 40).GetLayout().lines.size(), 2u);
}

TEST_F(TextLayoutTest, LinesWrapAtTheRectangleWidthBetweenWordsAndBetweenJapaneseCharacters) {
  Text& english = Make("one two three four five six", 300, 40);
  const auto lines = Lines(english);
  ASSERT_GT(lines.size(), 1u);
  for (const auto& l : english.GetLayout().lines) EXPECT_LE(l.width, 300.5f) << l.Text();
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test.
  EXPECT_EQ(lines.front().rfind("one", 0), 0u);

  Text& japanese = Make("こんにちは、世界です。", 200, 40);
  const auto jl = japanese.GetLayout().lines;
  ASSERT_GT(jl.size(), 1u);
  for (const auto& l : jl) {
    EXPECT_LE(l.width, 200.5f);
    // Closing punctuation never starts a line.
    EXPECT_NE(l.Text().rfind("、", 0), 0u);
    EXPECT_NE(l.Text().rfind("。", 0), 0u);
  }
  // The same label in the same 300 wide rectangle gives one line once wrapping is off, overflowing
  // instead of breaking.
  english.SetWrap(false);
  EXPECT_EQ(english.GetLayout().lines.size(), 1u);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInsideTheRectangle) {
  Text& t = Make("Hi", 1000, 40);
  const Rect rect = t.GetNode().GetRect();
  t.SetAlignment(Text::HAlign::Left, Text::VAlign::Top);
  EXPECT_NEAR(t.GetLayout().bounds.x, rect.x, 0.5);
  // The y axis points up, so top alignment meets YMax and bottom alignment meets y.
  EXPECT_NEAR(t.GetLayout().bounds.YMax(), rect.YMax(), 0.5);
  t.SetAlignment(Text::HAlign::Right, Text::VAlign::Bottom);
  EXPECT_NEAR(t.GetLayout().bounds.XMax(), rect.XMax(), 0.5);
  EXPECT_NEAR(t.GetLayout().bounds.y, rect.y, 0.5);
  t.SetAlignment(Text::HAlign::Center, Text::VAlign::Middle);
  const Rect b = t.GetLayout().bounds;
  // The rectangle is centred on the node's origin, so a centred block has its middle at 0 on both
  // axes.
  EXPECT_NEAR(b.x + b.w / 2, 0, 0.5);
  EXPECT_NEAR(b.y + b.h / 2, 0, 0.5);
}

TEST_F(TextLayoutTest, AutoSizeShrinksTheFontUntilTheTextFits) {
  Text& t = Make("A rather long sentence that cannot fit", 300, 80);
  t.GetNode().SetSize({300, 60});
  // Without wrapping the sentence cannot fit by breaking into lines, which leaves a smaller font
  // as the only way to meet the 300 by 60 box.
  t.SetWrap(false);
  t.SetAutoSize(true, 8);
  const TextLayout& l = t.GetLayout();
  EXPECT_LT(l.fontSize, 80);
  EXPECT_LE(l.lines.at(0).width, 300.5f);
  EXPECT_LE(l.bounds.h, 60.5f);
}

TEST_F(TextLayoutTest, PreferredSizeIsTheLongestLineAndItsHeight) {
  Text& t = Make("short\na much longer line", 2000, 40);
  const Vec2 p = *t.GetPreferredSize();
  // The second line is the longer one, and at a width of 2000 neither line wraps, so the block has
  // just the two written lines.
  EXPECT_NEAR(p.x, t.GetLayout().lines[1].width, 0.5);
  EXPECT_NEAR(p.y, t.GetLayout().bounds.h, 0.5);
  EXPECT_GT(t.GetPreferredHeight(100), p.y);  // wraps when narrow
}

}  // namespace
}  // namespace ui
