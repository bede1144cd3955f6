// Fonts found at run time (DejaVu Sans for Latin text, IPA Gothic for Japanese), opened per
// size with SDL_ttf, with per-glyph fallback from one face to the next, run measurement and
// coverage rendering. Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace ui {

enum class FontStyle { Regular, Bold };

// Coverage of a rendered run: 8-bit alpha, top-left at the run's pen start and the line's top
// for the face (baseline minus the face's ascent).
struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> alpha;
};

class Fonts {
 public:
  static Fonts& Get();
  // Font folders searched, in order: $ORVANE_FONT_DIRS (':'-separated), the resource root's
  // "Fonts", /usr/share/fonts, /usr/local/share/fonts.
  // Closes every font (the app calls it when it shuts SDL down); fonts reopen on demand.
  void Shutdown();

  // Number of faces found for a style (0 when none is installed).
  int FaceCount() const;
  // The first face, in fallback order, that has a glyph for cp (face 0 when none has it).
  int FaceFor(char32_t cp, FontStyle style);
  // Line metrics at a size, in pixels of that size.
  float Ascent(int face, FontStyle style, int size);
  float Descent(int face, FontStyle style, int size);  // negative
  float LineSkip(int face, FontStyle style, int size);
  // Width of a UTF-8 run drawn with one face.
  float Measure(int face, FontStyle style, int size, std::string_view utf8);
  // Coverage of a run (empty when the run has no ink or no font is available).
  Coverage Render(int face, FontStyle style, int size, std::string_view utf8);
  // Font files in use (tests, logs).
  std::vector<std::filesystem::path> FaceFiles(FontStyle style);

 private:
  Fonts() = default;
  void Discover();
  TTF_Font* Open(int face, FontStyle style, int size);

  bool discovered_ = false;
  // Per face: the regular file and the bold file (empty when the face has no bold file; the
  // regular file is then opened with a synthetic bold style).
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> faces_;
  std::map<std::tuple<int, int, int>, TTF_Font*> open_;
  std::map<std::tuple<int, int, std::string>, float> widths_;
  std::map<std::tuple<int, int, char32_t>, int> faceOf_;
};

// Decodes UTF-8 (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(char32_t cp);

}  // namespace ui
