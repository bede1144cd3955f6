// SDL drawing: bitmaps and their textures, quads (fast copies when axis-aligned, triangles
// otherwise), clipping and reading the output back.
#include "platform/ui/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

#include "platform/rx/main_loop.hpp"

namespace ui {
namespace {

// Draws quads and triangles given in output pixels: they are culled against a clip stack, then
// sent as fills, texture copies or geometry batches. SetOutput fixes the scale and letterbox
// offset that BeginFrame needs; BeginFrame then restarts the clip stack at the design area, and
// PushClip and PopClip nest inside it. A bitmap keeps its pixels on the CPU and caches one
// texture, tagged with the id of the renderer that made it and the pixel version it holds. The
// process-wide set of live renderer ids tells a bitmap whether that texture still has to be
// destroyed.
std::set<int>& LiveRenderers() {
  static std::set<int> live;
  return live;
}

// Ids start at 1, so a bitmap's rendererId_ of 0 means no renderer. They count upwards and are not
// handed out again, so a new renderer at an old address can't be mistaken for the one that made a
// texture.
int NextRendererId() {
  static int next = 1;
  return next++;
}

SDL_Color ToSdl(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

SDL_BlendMode ToSdl(BlendMode b) { return b == BlendMode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

// A hundredth of a pixel of tolerance keeps rounding noise in computed corners from pushing an
// upright quad onto the slower triangle path.
bool Near(float a, float b) { return std::fabs(a - b) < 0.01f; }

// The whole pixels of [x0, x1) x [y0, y1): each edge rounded to the nearest pixel boundary on its own.
SDL_Rect SnapToPixels(float x0, float y0, float x1, float y1) {
  // The size is the difference of the rounded edges, not a rounded size: 10.4 to 20.6 gives left
  // 10 and width 11, and a neighbour starting at 20.6 begins at pixel 21. A span such as 10.6 to
  // 11.4 comes out with width 0.
  const int left = static_cast<int>(std::lround(x0)), top = static_cast<int>(std::lround(y0));
  return {left, top, static_cast<int>(std::lround(x1)) - left, static_cast<int>(std::lround(y1)) - top};
}

}  // namespace

void AssertMainThread(const char* what) {
  if (!rx::MainLoop::Current().IsMainThread()) {
    throw std::logic_error(std::string(what) + " called off the main thread (SDL is main-thread only)");
  }
}

// --- Bitmap -----------------------------------------------------------------------------------------

Bitmap::Bitmap(int width, int height) {
  // Sizes below 1 are raised to 1, so an empty or negative request still gets a surface with one
  // pixel.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                            SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) throw std::runtime_error(std::string("can't make a bitmap: ") + SDL_GetError());
  SDL_FillRect(surface_, nullptr, 0);
}

Bitmap::Bitmap(SDL_Surface* surface) {
  if (!surface) throw std::invalid_argument("Bitmap: null surface");
  if (surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
    surface_ = surface;
  } else {
    // Conversion makes a new surface. The original is freed before the result is checked, so
    // ownership is settled even when the constructor throws.
    surface_ = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!surface_) throw std::runtime_error(std::string("can't convert a bitmap: ") + SDL_GetError());
  }
}

Bitmap::~Bitmap() {
  DropTexture();
  SDL_FreeSurface(surface_);
}

void Bitmap::DropTexture() const {
  // SDL destroys a renderer's textures along with the renderer. Once the id has left the live set
  // the pointer is just forgotten, because destroying it again would touch freed memory.
  if (texture_ && LiveRenderers().count(rendererId_)) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  textureVersion_ = 0;
  rendererId_ = 0;
}

int Bitmap::Width() const { return surface_->w; }
int Bitmap::Height() const { return surface_->h; }
std::uint32_t* Bitmap::Pixels() { return static_cast<std::uint32_t*>(surface_->pixels); }
const std::uint32_t* Bitmap::Pixels() const { return static_cast<const std::uint32_t*>(surface_->pixels); }
// SDL's pitch is in bytes and a pixel takes four. Rows may be padded, so step from row to row by
// this value and not by Width().
int Bitmap::PitchPixels() const { return surface_->pitch / 4; }

void Bitmap::Resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  // With an unchanged size the surface and texture are kept; the raised version makes the next
  // draw upload the cleared pixels into the same texture.
  if (width == surface_->w && height == surface_->h) {
    SDL_FillRect(surface_, nullptr, 0);
    Changed();
    return;
  }
  DropTexture();
  // The new surface is made before the old one is freed, so if this throws the bitmap still has
  // its old size and pixels, and its texture is made again on the next draw.
  SDL_Surface* next = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!next) throw std::runtime_error(std::string("can't resize a bitmap: ") + SDL_GetError());
  SDL_FillRect(next, nullptr, 0);
  SDL_FreeSurface(surface_);
  surface_ = next;
  Changed();
}

// --- Renderer ---------------------------------------------------------------------------------------

Renderer::Renderer(SDL_Renderer* r, SDL_Surface* target)
    : renderer_(r),
      target_(target && target->format->format == SDL_PIXELFORMAT_ARGB8888 ? target : nullptr),
      id_(NextRendererId()) {
  AssertMainThread("ui::Renderer");
  LiveRenderers().insert(id_);
  SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_);
}

Renderer::~Renderer() { LiveRenderers().erase(id_); }

void Renderer::SetOutput(int pixelWidth, int pixelHeight, Vec2 designSize) {
  outputW_ = pixelWidth;
  outputH_ = pixelHeight;
  design_ = designSize;
  // The smaller ratio makes the whole design fit, and the offset centres it. A 1080 x 1920 design
  // on a 2160 x 1920 output has ratios 2 and 1, so the scale is 1 and the offset is (540, 0). Both
  // design dimensions must be non-zero, since they divide.
  scale_ =
      std::min(static_cast<float>(pixelWidth) / designSize.x, static_cast<float>(pixelHeight) / designSize.y);
  offset_ = {(static_cast<float>(pixelWidth) - designSize.x * scale_) * 0.5f,
             (static_cast<float>(pixelHeight) - designSize.y * scale_) * 0.5f};
}

Rect Renderer::ToPixelRect(const Rect& world) const {
  // World y grows upwards and pixel y downwards, so the world top-left corner becomes the pixel
  // origin. At scale 1 with no offset and a design height of 1920, a rectangle with y 100 and
  // height 50 has its top at 150 and lands at pixel y 1770.
  const Vec2 a = ToPixel({world.x, world.YMax(), 0});
  return {a.x, a.y, world.w * scale_, world.h * scale_};
}

void Renderer::BeginFrame(Color background, Color bars) {
  AssertMainThread("ui::Renderer::BeginFrame");
  drawCalls_ = 0;
  clips_.clear();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // The bars are cleared only when the design area leaves some (the fill covers the rest).
  const bool hasBars = offset_.x >= 0.5f || offset_.y >= 0.5f;
  if (hasBars) {
    SDL_Color b = ToSdl(bars);
    SDL_SetRenderDrawColor(renderer_, b.r, b.g, b.b, b.a);
    SDL_RenderClear(renderer_);
  }
  // The design area is the bottom entry of the stack, so later clips are cut down to it and
  // nothing is drawn over the bars.
  clips_.push_back({offset_.x, offset_.y, design_.x * scale_, design_.y * scale_});
  ApplyClip();
  // The alpha is forced to 1 because a translucent background would let the previous frame show
  // through.
  const Color opaque{background.r, background.g, background.b, 1};
  const Vec2 corners[4] = {{offset_.x, offset_.y + design_.y * scale_},
                           {offset_.x, offset_.y},
                           {offset_.x + design_.x * scale_, offset_.y},
                           {offset_.x + design_.x * scale_, offset_.y + design_.y * scale_}};
  DrawQuad(nullptr, corners, {0, 0, 1, 1}, opaque);
  // The background quad went through DrawQuad, which counted it; the statistics start after it.
  drawCalls_ = 0;
}

void Renderer::PushClip(const Rect& pixels) {
  const Rect current = clips_.empty() ? Rect{0, 0, float(outputW_), float(outputH_)} : clips_.back();
  // The stored entry is already intersected with the one below, so a nested clip can shrink the
  // area but not widen it, and PopClip has nothing to recompute.
  clips_.push_back(current.Intersect(pixels));
  ApplyClip();
}

void Renderer::PopClip() {
  // The bottom entry stays, so a surplus PopClip leaves drawing limited to the design area.
  if (clips_.size() > 1) clips_.pop_back();
  ApplyClip();
}

bool Renderer::IsClippedOut(const Rect& pixels) const {
  if (clips_.empty()) return false;
  return clips_.back().Intersect(pixels).Empty();
}

void Renderer::ApplyClip() {
  if (clips_.empty()) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const Rect& c = clips_.back();
  // Edges are rounded outwards so that partly covered border pixels can still be drawn: a clip
  // from 10.5 to 20.2 allows pixels 10 up to, but not including, 21.
  const int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
  const int x1 = static_cast<int>(std::ceil(c.XMax())), y1 = static_cast<int>(std::ceil(c.YMax()));
  SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (r.w == 0 || r.h == 0) r = {-10, -10, 1, 1};  // an empty clip: nothing may draw
  SDL_RenderSetClipRect(renderer_, &r);
}

SDL_Texture* Renderer::TextureOf(const Bitmap& b) {
  // There are three cases: a current texture from this renderer is reused, an outdated one of the
  // right size gets the pixels uploaded in place, and anything else is dropped and made anew.
  if (b.texture_ && b.rendererId_ == id_ && b.textureVersion_ == b.version_) return b.texture_;
  if (b.texture_ && b.rendererId_ == id_) {
    int w = 0, h = 0;
    SDL_QueryTexture(b.texture_, nullptr, nullptr, &w, &h);
    if (w == b.Width() && h == b.Height()) {
      SDL_UpdateTexture(b.texture_, nullptr, b.surface_->pixels, b.surface_->pitch);
      b.textureVersion_ = b.version_;
      return b.texture_;
    }
  }
  b.DropTexture();
  b.texture_ = SDL_CreateTextureFromSurface(renderer_, b.surface_);
  if (!b.texture_) {
    // texture_ is null at this point, so callers skip the draw and the next one tries again.
    spdlog::error("ui: can't make a texture: {}", SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(b.texture_, SDL_BLENDMODE_BLEND);
  b.rendererId_ = id_;
  b.textureVersion_ = b.version_;
  return b.texture_;
}

void Renderer::DrawQuad(const Bitmap* bitmap, const Vec2 corners[4], const Rect& uv, const Color& color,
                        BlendMode blend) {
  const Color colors[4] = {color, color, color, color};
  DrawQuad(bitmap, corners, uv, colors, blend);
}

void Renderer::DrawQuad(const Bitmap* bitmap, const Vec2 corners[4], const Rect& uv, const Color colors[4],
                        BlendMode blend) {
  AssertMainThread("ui::Renderer::DrawQuad");
  const Vec2 &bl = corners[0], &tl = corners[1], &tr = corners[2], &br = corners[3];
  float minX = std::min({bl.x, tl.x, tr.x, br.x}), maxX = std::max({bl.x, tl.x, tr.x, br.x});
  float minY = std::min({bl.y, tl.y, tr.y, br.y}), maxY = std::max({bl.y, tl.y, tr.y, br.y});
  if (maxX - minX < 0.01f || maxY - minY < 0.01f) return;  // edge-on or empty
  if (IsClippedOut({minX, minY, maxX - minX, maxY - minY})) return;
  // Equal corner colours allow a plain fill or copy with one tint; differing ones need per-vertex
  // colours and so the triangle path.
  const bool uniform = colors[0] == colors[1] && colors[0] == colors[2] && colors[0] == colors[3];
  // A source with zero alpha adds nothing in either blend mode. With differing colours one
  // transparent corner is not enough to skip, as the others may still show.
  if (colors[0].a <= 0 && uniform) return;
  // Mirrored quads pass this test, since the destination is built from the minimum and maximum. A
  // quad turned by 90 degrees does not, because its left edge runs horizontally, and it goes to
  // the triangles.
  const bool axisAligned = Near(bl.x, tl.x) && Near(br.x, tr.x) && Near(bl.y, br.y) && Near(tl.y, tr.y);
  ++drawCalls_;
  if (uniform && axisAligned) {
    const SDL_Color c = ToSdl(colors[0]);
    // Fills and copies cover the pixels whose centres lie inside: each edge is rounded to the
    // nearest pixel boundary, so pieces that share an edge (nine slices, rounded corners) meet
    // without a gap or an overlap. (SDL's software renderer would truncate the position and
    // the size separately, which leaves one-pixel seams.)
    const SDL_Rect dst = SnapToPixels(minX, minY, maxX, maxY);
    if (dst.w <= 0 || dst.h <= 0) return;
    // target_ is null unless the surface given to the constructor is ARGB8888, the layout
    // FillDirect packs; without it, fills go through SDL.
    if (!bitmap && target_) {
      FillDirect(dst, colors[0], blend);
      return;
    }
    if (!bitmap) {
      // An opaque fill needs no blending (the software renderer then fills rows directly).
      const bool opaque = blend == BlendMode::Blend && c.a == 255;
      SDL_SetRenderDrawBlendMode(renderer_, opaque ? SDL_BLENDMODE_NONE : ToSdl(blend));
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      SDL_RenderFillRect(renderer_, &dst);
      return;
    }
    SDL_Texture* tex = TextureOf(*bitmap);
    if (!tex) return;
    const float bw = static_cast<float>(bitmap->Width()), bh = static_cast<float>(bitmap->Height());
    // The uv region becomes whole source pixels: on a 64-pixel-wide bitmap, x 0.25 and w 0.5 give
    // column 16 and width 32.
    SDL_Rect src{static_cast<int>(std::lround(uv.x * bw)), static_cast<int>(std::lround(uv.y * bh)),
                 static_cast<int>(std::lround(uv.w * bw)), static_cast<int>(std::lround(uv.h * bh))};
    if (src.w <= 0 || src.h <= 0) return;
    int flip = SDL_FLIP_NONE;
    // The destination rectangle has lost the corner order, so mirroring is passed as flags. In
    // pixel space the bottom normally has the larger y, so bl.y below tl.y in value means upside
    // down.
    if (bl.x > br.x) flip |= SDL_FLIP_HORIZONTAL;
    if (bl.y < tl.y) flip |= SDL_FLIP_VERTICAL;
    // Tint, alpha and blend mode are stored on the texture, which later draws of the same bitmap
    // share, so they are set before each copy.
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_SetTextureBlendMode(tex, ToSdl(blend));
    SDL_RenderCopyEx(renderer_, tex, &src, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    return;
  }
  // DrawTriangles counts its own batch, so the count made above is taken back.
  --drawCalls_;
  std::vector<Vertex> v = {{bl, colors[0], {uv.x, uv.YMax()}},
                           {tl, colors[1], {uv.x, uv.y}},
                           {tr, colors[2], {uv.XMax(), uv.y}},
                           {br, colors[3], {uv.XMax(), uv.YMax()}}};
  // Two triangles share the diagonal from bottom-left to top-right; the indices follow the corner
  // order of v.
  static const std::vector<int> kQuad = {0, 1, 2, 0, 2, 3};
  DrawTriangles(bitmap, v, kQuad, blend);
}

void Renderer::DrawTriangles(const Bitmap* bitmap, const std::vector<Vertex>& vertices,
                             const std::vector<int>& indices, BlendMode blend) {
  AssertMainThread("ui::Renderer::DrawTriangles");
  if (vertices.empty() || indices.empty()) return;
  SDL_Texture* tex = bitmap ? TextureOf(*bitmap) : nullptr;
  if (bitmap && !tex) return;
  std::vector<SDL_Vertex> sv;
  sv.reserve(vertices.size());
  for (const Vertex& v : vertices)
    sv.push_back({{v.position.x, v.position.y}, ToSdl(v.color), {v.uv.x, v.uv.y}});
  if (tex) {
    // DrawQuad may have left a tint on this texture. It is reset to neutral because the vertex
    // colours carry the tint here and SDL would multiply the two.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_SetTextureBlendMode(tex, ToSdl(blend));
  } else {
    // Without a texture, SDL_RenderGeometry takes its blend mode from the renderer's draw state.
    SDL_SetRenderDrawBlendMode(renderer_, ToSdl(blend));
  }
  ++drawCalls_;
  SDL_RenderGeometry(renderer_, tex, sv.data(), static_cast<int>(sv.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

void Renderer::FillDirect(const SDL_Rect& pixels, const Color& color, BlendMode blend) {
  // Earlier commands must reach the surface first.
  SDL_RenderFlush(renderer_);
  Rect clip = clips_.empty() ? Rect{0, 0, float(outputW_), float(outputH_)} : clips_.back();
  // Raw writes have no bounds check, so the clip is also cut to the surface. The rounding below
  // matches ApplyClip, so direct fills cover the same pixels that SDL's clip would allow.
  clip = clip.Intersect({0, 0, static_cast<float>(target_->w), static_cast<float>(target_->h)});
  const int x0 = std::max(pixels.x, static_cast<int>(std::floor(clip.x)));
  const int x1 = std::min(pixels.x + pixels.w, static_cast<int>(std::ceil(clip.XMax())));
  const int y0 = std::max(pixels.y, static_cast<int>(std::floor(clip.y)));
  const int y1 = std::min(pixels.y + pixels.h, static_cast<int>(std::ceil(clip.YMax())));
  if (x1 <= x0 || y1 <= y0) return;
  const SDL_Color c = ToSdl(color);
  const std::uint32_t pixel = (0xFFu << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  const int pitch = target_->pitch / 4;
  auto* px = static_cast<std::uint32_t*>(target_->pixels);
  if (blend == BlendMode::Blend && c.a == 255) {
    // SDL's own filler writes wide stores; the surface's clip (left by the last flushed command)
    // is lifted for it, since the rectangle has been clipped above.
    SDL_Rect clipBefore;
    SDL_GetClipRect(target_, &clipBefore);
    SDL_SetClipRect(target_, nullptr);
    const SDL_Rect rows{x0, y0, x1 - x0, y1 - y0};
    SDL_FillRect(target_, &rows, pixel);
    SDL_SetClipRect(target_, &clipBefore);
    return;
  }
  // Blended like SDL: dst = src * a + dst * (1 - a) (additive: dst + src * a), alpha kept opaque.
  // Each channel's result depends only on that channel's old value, so the 256 results of each
  // channel are worked out once, already shifted into place, and a pixel is three look-ups.
  const std::uint32_t a = c.a, inv = 255 - a;
  // With colour 200, alpha 128 and an old value of 100, blending gives (25600 + 100 * 127) / 255 =
  // 150, and adding gives 100 + 25600 / 255 = 200. The blended sum can't exceed 255 * 255, so it
  // needs no clamp, while the additive one does.
  const std::uint32_t sr = c.r * a, sg = c.g * a, sb = c.b * a;
  const bool add = blend == BlendMode::Add;
  std::array<std::uint32_t, 256> red{}, green{}, blue{};
  for (std::uint32_t v = 0; v < 256; ++v) {
    if (add) {
      red[v] = std::min(255u, v + sr / 255) << 16;
      green[v] = std::min(255u, v + sg / 255) << 8;
      blue[v] = std::min(255u, v + sb / 255);
    } else {
      red[v] = ((sr + v * inv) / 255) << 16;
      green[v] = ((sg + v * inv) / 255) << 8;
      blue[v] = (sb + v * inv) / 255;
    }
  }
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = px + y * pitch;
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t d = row[x];
      // The tables are indexed by the old channel values, and the destination's own alpha byte is
      // carried over unchanged.
      row[x] = (d & 0xFF000000u) | red[(d >> 16) & 0xFF] | green[(d >> 8) & 0xFF] | blue[d & 0xFF];
    }
  }
}

std::unique_ptr<Bitmap> Renderer::ReadPixels() const {
  AssertMainThread("ui::Renderer::ReadPixels");
  auto out = std::make_unique<Bitmap>(outputW_, outputH_);
  // The clip is lifted for the read and restored from the stack afterwards. ApplyClip changes
  // SDL's state but no member, which is why the const_cast below works in a const method.
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->Pixels(),
                           out->PitchPixels() * 4) != 0) {
    // The bitmap is returned after a failed read too, so the result is not null and the log is the
    // only sign.
    spdlog::error("ui: can't read the frame: {}", SDL_GetError());
  }
  const_cast<Renderer*>(this)->ApplyClip();
  return out;
}

bool SavePng(const Bitmap& bitmap, const std::string& path) {
  if (IMG_SavePNG(bitmap.Surface(), path.c_str()) != 0) {
    spdlog::error("ui: can't save '{}': {}", path, IMG_GetError());
    return false;
  }
  return true;
}

std::unique_ptr<Bitmap> LoadBitmapFile(const std::string& path) {
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return nullptr;
  // The bitmap takes over the surface, so it must not be freed here.
  return std::make_unique<Bitmap>(s);
}

}  // namespace ui
