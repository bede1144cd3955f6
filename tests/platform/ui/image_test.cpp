// Sprites loaded by path: the extensions tried in order (SVG among them), and paths that would
// leave the resource root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/ui/image.hpp"
#include "platform/ui/resources.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;

// A resource root of its own in the temporary folder, with a file beside it (outside the root).
class SpriteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("orvane-ui-sprites-" + std::to_string(::getpid()));
    // The root is a folder inside the base, so a file can really exist one level above the root
    // and still be removed with the rest.
    root_ = base_ / "assets";
    fs::create_directories(root_ / "Sprites" / "Test");
    oldRoot_ = Resources::Root();
    Resources::SetRoot(root_);
  }
  void TearDown() override {
    Resources::SetRoot(oldRoot_);
    fs::remove_all(base_);
  }
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  // The rectangle fills the whole picture, so its centre pixel has the given colour.
  static std::string Svg(int w, int h, const char* fill) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"" + fill + "\"/></svg>";
  }
  static void WritePng(const fs::path& file, int w, int h, std::uint32_t argb) {
    Bitmap b(w, h);
    // Rows are stepped by the pitch, because a bitmap row may be longer than its visible width.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.Pixels()[y * b.PitchPixels() + x] = argb;
    // A failed assertion leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(SavePng(b, file.string()));
  }

  fs::path base_, root_, oldRoot_;
};

TEST_F(SpriteFiles, APathLoadsThePngElseTheSvgAndNeverLeavesTheRoot) {
  const fs::path dir = root_ / "Sprites" / "Test";
  Write(dir / "star.svg", Svg(40, 20, "#ff0000"));
  WritePng(dir / "both.png", 8, 8, 0xFF0000FFu);
  Write(dir / "both.svg", Svg(40, 20, "#ff0000"));
  Write(dir / "broken.svg", "<svg this is not a picture");
  // Neither a width and height nor a viewBox is given, so there is no size to draw at and no
  // sprite is expected.
  Write(dir / "sizeless.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\" height=\"4\"/></svg>");
  Write(dir / "empty.svg", "");
  // Here the viewBox alone supplies the size, 12 by 6, even though a line break comes before the
  // attribute.
  Write(dir / "viewbox.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\"\n viewBox=\"0 0 12 6\"><rect width=\"12\" height=\"6\" "
        "fill=\"#ff0000\"/></svg>");
  // This valid picture exists at the place that "../outside" points to, so getting no sprite there
  // means a refusal and not a missing file.
  Write(base_ / "outside.svg", Svg(40, 20, "#ff0000"));

  struct Case {
    const char* path;
    std::optional<Vec2> size;  // nullopt: no sprite
    std::uint32_t rgb = 0;
  };
  const Case cases[] = {
      {"Sprites/Test/star", Vec2{40, 20}, 0xFF0000},
      {"Sprites/Test/star.svg", Vec2{40, 20}, 0xFF0000},
      {"Sprites/Test/both", Vec2{8, 8}, 0x0000FF},  // the PNG comes first
      {"Sprites/Test/both.svg", Vec2{40, 20}, 0xFF0000},
      {"Sprites/Test/viewbox", Vec2{12, 6}, 0xFF0000},
      {"Sprites/Test/broken", std::nullopt},
      {"Sprites/Test/sizeless", std::nullopt},
      {"Sprites/Test/empty", std::nullopt},
      {"Sprites/Test/missing", std::nullopt},
      {"../outside", std::nullopt},
      {"Sprites/../../outside.svg", std::nullopt},
  };
  for (const Case& c : cases) {
    // Adds the path to any failure message, since all the cases share the same checks.
    SCOPED_TRACE(c.path);
    const auto sprite = LoadSprite(c.path);
    if (!c.size) {
      EXPECT_FALSE(sprite);
      // The checks below read the sprite, so a case that expects none must end here.
      continue;
    }
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->Size(), *c.size);
    const Bitmap& b = *sprite->bitmap;
    // For a 40 by 20 picture this is row 10, column 20.
    const std::uint32_t centre = b.Pixels()[(b.Height() / 2) * b.PitchPixels() + b.Width() / 2];
    // Pixels hold alpha in the top byte. The colour is compared without it, and the next check
    // requires full opacity.
    EXPECT_EQ(centre & 0xFFFFFFu, c.rgb);
    EXPECT_EQ(centre >> 24, 0xFFu);
  }
}

TEST_F(SpriteFiles, ASpriteIsCachedByTheFileItCameFrom) {
  Write(root_ / "Sprites" / "Test" / "icon.svg", Svg(40, 20, "#ff0000"));
  const auto first = LoadSprite("Sprites/Test/icon");
  ASSERT_TRUE(first);
  // The second load must give back the same result as the first.
  EXPECT_EQ(LoadSprite("Sprites/Test/icon"), first);
  // Another root with the same path gives its own picture, not the cached one.
  fs::create_directories(base_ / "other" / "Sprites" / "Test");
  // The size and colour differ from the first icon, so the size alone tells which file was loaded:
  // 10 by 30 here against 40 by 20.
  Write(base_ / "other" / "Sprites" / "Test" / "icon.svg", Svg(10, 30, "#00ff00"));
  // The first sprite is still held when the root changes, so a cache keyed only by the resource
  // path would return it again.
  Resources::SetRoot(base_ / "other");
  const auto second = LoadSprite("Sprites/Test/icon");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Size(), (Vec2{10, 30}));
}

}  // namespace
}  // namespace ui
