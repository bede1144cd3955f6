// Font discovery, per-size font handles, glyph fallback, measurement and run coverage.
#include "platform/ui/fonts.hpp"

#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/renderer.hpp"
#include "platform/ui/resources.hpp"
#include "platform/unicode/utf8.hpp"

namespace ui {
namespace {

// Faces in fallback order: the file names looked for (first found wins) and their bold files.
struct FaceWanted {
  // Alternatives for one face, best first. Each entry of WantedFaces yields at most one face.
  std::vector<std::string> regular;
  // May be empty; Open then thickens the regular file instead.
  std::vector<std::string> bold;
};

// The order decides the fallback: FaceFor takes the earliest face that has the glyph. A face with
// no file is left out, so later ones move up and an index here need not equal an index in faces_.
const std::vector<FaceWanted>& WantedFaces() {
  static const std::vector<FaceWanted> faces = {
      {{"DejaVuSans.ttf"}, {"DejaVuSans-Bold.ttf"}},
      {{"ipagp.ttf", "ipag.ttf", "IPAGothic.ttf", "ipagp.otf"}, {}},
  };
  return faces;
}

// Open clamps to this, so larger requests share one handle per face and style.
constexpr int kMaxSize = 512;
// Passing this count empties the whole width cache, which keeps changing texts from growing it
// without end.
constexpr std::size_t kWidthCacheLimit = 20000;

}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length; a stray continuation byte (80 to BF) gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The length test keeps the loop below from reading past the end. A cut-off E3 81 gives two
    // U+FFFD, one for each byte.
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte; each further byte adds six. E3 81 82 goes 3, then
    // 0xC1, then 0x3042.
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a good character right after a broken lead byte survives: E3
      // 41 42 gives U+FFFD, "A", "B".
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string EncodeUtf8(char32_t cp) {
  std::string out;
  unicode::AppendUtf8(out, cp);
  return out;
}

Fonts& Fonts::Get() {
  static Fonts fonts;
  return fonts;
}

// Handles must be closed before TTF_Quit. faces_ and faceOf_ hold just paths and indexes, so they
// stay valid and Open can start SDL_ttf again later.
void Fonts::Shutdown() {
  for (auto& [key, font] : open_) TTF_CloseFont(font);
  open_.clear();
  widths_.clear();
  if (TTF_WasInit()) TTF_Quit();
}

void Fonts::Discover() {
  if (discovered_) return;
  // Set before searching, so the folders are walked once even when nothing is found. Fonts
  // installed later are not noticed.
  discovered_ = true;
  std::vector<std::filesystem::path> dirs;
  if (const char* env = std::getenv("ORVANE_FONT_DIRS"); env && *env) {
    std::string list = env;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) dirs.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  dirs.push_back(Resources::Root() / "Fonts");
  dirs.emplace_back("/usr/share/fonts");
  dirs.emplace_back("/usr/local/share/fonts");
  std::map<std::string, std::filesystem::path> found;  // first file of each name
  for (const auto& dir : dirs) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      // emplace keeps the existing entry, so for equal file names the folder listed earlier wins,
      // and ORVANE_FONT_DIRS can replace a system font.
      found.emplace(it->path().filename().string(), it->path());
    }
  }
  auto first = [&](const std::vector<std::string>& names) -> std::filesystem::path {
    // The order of names decides here, not the order of folders: "ipagp.ttf" from the last folder
    // beats "ipag.ttf" from the first.
    for (const auto& n : names) {
      if (auto it = found.find(n); it != found.end()) return it->second;
    }
    return {};
  };
  for (const auto& wanted : WantedFaces()) {
    auto regular = first(wanted.regular);
    if (regular.empty()) {
      spdlog::warn("ui: no font file among {} found", fmt::join(wanted.regular, ", "));
      continue;
    }
    faces_.emplace_back(regular, first(wanted.bold));
  }
  if (faces_.empty()) spdlog::error("ui: no usable font found; texts will not be drawn");
}

int Fonts::FaceCount() const {
  // The search is lazy, so even this const query may have to fill faces_ first.
  const_cast<Fonts*>(this)->Discover();
  return static_cast<int>(faces_.size());
}

std::vector<std::filesystem::path> Fonts::FaceFiles(FontStyle style) {
  Discover();
  std::vector<std::filesystem::path> out;
  for (const auto& [regular, bold] : faces_)
    out.push_back(style == FontStyle::Bold && !bold.empty() ? bold : regular);
  return out;
}

// open_ owns the returned handle, which lives until Shutdown; callers must not close it or keep it
// beyond that. Null means no such face, or a failure that was logged. Failures are not cached, so
// the next call tries again.
TTF_Font* Fonts::Open(int face, FontStyle style, int size) {
  Discover();
  if (face < 0 || face >= static_cast<int>(faces_.size())) return nullptr;
  // Clamped before the key is built, so sizes 600 and 512 find the same handle.
  size = std::clamp(size, 1, kMaxSize);
  const auto key = std::make_tuple(face, static_cast<int>(style), size);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    spdlog::error("ui: can't start SDL_ttf: {}", TTF_GetError());
    return nullptr;
  }
  const auto& [regular, bold] = faces_[static_cast<std::size_t>(face)];
  const bool synthetic = style == FontStyle::Bold && bold.empty();
  const auto& file = style == FontStyle::Bold && !bold.empty() ? bold : regular;
  TTF_Font* font = TTF_OpenFont(file.c_str(), size);
  if (!font) {
    spdlog::error("ui: can't open font '{}': {}", file.string(), TTF_GetError());
    return nullptr;
  }
  // The style belongs to the handle. Regular and bold have different keys, so thickening this one
  // leaves the regular text unchanged even though both read the same file.
  if (synthetic) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  open_[key] = font;
  return font;
}

int Fonts::FaceFor(char32_t cp, FontStyle style) {
  const auto key = std::make_tuple(static_cast<int>(style), 0, cp);
  if (auto it = faceOf_.find(key); it != faceOf_.end()) return it->second;
  int chosen = 0;
  for (int f = 0; f < FaceCount(); ++f) {
    // Which glyphs a file has does not depend on size, so one small size answers for all of them.
    TTF_Font* font = Open(f, style, 16);
    if (font && TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp))) {
      chosen = f;
      break;
    }
  }
  // Characters that no face has are remembered as face 0 too, which saves repeating the search.
  faceOf_[key] = chosen;
  return chosen;
}

float Fonts::Ascent(int face, FontStyle style, int size) {
  TTF_Font* f = Open(face, style, size);
  // Without a font the three metrics fall back to shares of the size, so layout still works: at 20
  // they are 16, -4 and 24.
  return f ? static_cast<float>(TTF_FontAscent(f)) : size * 0.8f;
}

float Fonts::Descent(int face, FontStyle style, int size) {
  TTF_Font* f = Open(face, style, size);
  return f ? static_cast<float>(TTF_FontDescent(f)) : -size * 0.2f;
}

float Fonts::LineSkip(int face, FontStyle style, int size) {
  TTF_Font* f = Open(face, style, size);
  return f ? static_cast<float>(TTF_FontLineSkip(f)) : size * 1.2f;
}

float Fonts::Measure(int face, FontStyle style, int size, std::string_view utf8) {
  if (utf8.empty()) return 0;
  // Style and size share one number: Regular at 32 gives 32 and Bold at 32 gives 10032. The two
  // stay apart as long as sizes are below 10000.
  const auto key = std::make_tuple(face, static_cast<int>(style) * 10000 + size, std::string(utf8));
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  TTF_Font* f = Open(face, style, size);
  int w = 0, h = 0;
  float width = 0;
  // Uses the copy inside the key because SDL_ttf needs a terminating zero, which a string_view
  // does not promise.
  if (f && TTF_SizeUTF8(f, std::get<2>(key).c_str(), &w, &h) == 0) {
    width = static_cast<float>(w);
  } else {
    // Estimates half the size for each character, not each byte: two kana at size 20 count as 20
    // wide, although they take six bytes.
    width = static_cast<float>(DecodeUtf8(utf8).size()) * size * 0.5f;
  }
  if (widths_.size() > kWidthCacheLimit) widths_.clear();
  widths_[key] = width;
  return width;
}

Coverage Fonts::Render(int face, FontStyle style, int size, std::string_view utf8) {
  Coverage out;
  TTF_Font* f = Open(face, style, size);
  if (!f || utf8.empty()) return out;
  const std::string text(utf8);
  // Drawn in white because only the alpha is kept; the colour is not part of the coverage.
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return out;
  SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? s
                          : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb) {
    out.width = argb->w;
    out.height = argb->h;
    out.alpha.resize(static_cast<std::size_t>(out.width * out.height));
    SDL_LockSurface(argb);
    for (int y = 0; y < out.height; ++y) {
      // Rows are stepped by pitch, in bytes, since a surface may pad its rows beyond width times
      // four.
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(argb->pixels) + y * argb->pitch);
      // In ARGB8888 the alpha is the top byte of the pixel: 0x80FFFFFF >> 24 is 0x80.
      for (int x = 0; x < out.width; ++x)
        out.alpha[static_cast<std::size_t>(y * out.width + x)] = row[x] >> 24;
    }
    SDL_UnlockSurface(argb);
    // When no conversion was needed argb is s itself, and freeing it here as well would release it
    // twice.
    if (argb != s) SDL_FreeSurface(argb);
  }
  SDL_FreeSurface(s);
  return out;
}

}  // namespace ui
