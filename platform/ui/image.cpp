// Images, sprites, rounded rectangles, cut-outs and fading groups.
#include "platform/ui/image.hpp"

#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "platform/ui/resources.hpp"
#include "platform/ui/stage.hpp"

namespace ui {
// A piece of an image: a rectangle of the node's space given by its edges, the bitmap region it
// shows (0..1), the bitmap (null: a plain fill) and its colour. Edges rather than a size, so that
// neighbouring pieces share their edge values exactly and meet on screen without a seam.
struct Patch {
  float left = 0, bottom = 0, right = 0, top = 0;
  Rect uv;
  const Bitmap* bitmap = nullptr;
  Color color;
};

namespace {

// Cuts a patch to the x range [x0, x1], keeping the uv proportional.
bool CropX(Patch& p, float x0, float x1) {
  const float a = std::max(p.left, x0), b = std::min(p.right, x1);
  if (b <= a) return false;
  const float w = p.right - p.left;
  const float u0 = p.uv.x + p.uv.w * (a - p.left) / w;
  const float u1 = p.uv.x + p.uv.w * (b - p.left) / w;
  p.left = a;
  p.right = b;
  p.uv.x = u0;
  p.uv.w = u1 - u0;
  return true;
}

// Cuts a patch to a part of itself given by its edges.
Patch Sub(const Patch& p, float left, float bottom, float right, float top) {
  Patch out = p;
  out.left = left;
  out.bottom = bottom;
  out.right = right;
  out.top = top;
  const float w = p.right - p.left, h = p.top - p.bottom;
  const float fx = w > 0 ? p.uv.w / w : 0, fy = h > 0 ? p.uv.h / h : 0;
  // uv y grows downwards while local y grows upwards.
  out.uv.x = p.uv.x + (left - p.left) * fx;
  out.uv.w = (right - left) * fx;
  out.uv.y = p.uv.y + (p.top - top) * fy;
  out.uv.h = (top - bottom) * fy;
  return out;
}

// The parts of a patch outside a hole (up to four).
void Subtract(const Patch& p, const Rect& hole, std::vector<Patch>& out) {
  const float hl = std::max(p.left, hole.x), hr = std::min(p.right, hole.XMax());
  const float hb = std::max(p.bottom, hole.y), ht = std::min(p.top, hole.YMax());
  if (hr <= hl || ht <= hb) {
    out.push_back(p);
    return;
  }
  if (ht < p.top) out.push_back(Sub(p, p.left, ht, p.right, p.top));           // above
  if (hb > p.bottom) out.push_back(Sub(p, p.left, p.bottom, p.right, hb));     // below
  if (hl > p.left) out.push_back(Sub(p, p.left, hb, hl, ht));                  // left
  if (hr < p.right) out.push_back(Sub(p, hr, hb, p.right, ht));                // right
}

// Whether the <svg> element states its size (width and height, or a view box). SDL_image
// refuses a picture without one but leaks its parse of it, so such files are refused first.
bool SvgStatesItsSize(std::string_view text) {
  const std::size_t open = text.find("<svg");
  if (open == std::string_view::npos) return false;
  const std::size_t close = text.find('>', open);
  if (close == std::string_view::npos) return false;
  const std::string_view tag = text.substr(open + 4, close - open - 4);
  auto has = [&](std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
      if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
      std::size_t after = at + name.size();
      while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) ++after;
      if (after < tag.size() && tag[after] == '=') return true;
    }
    return false;
  };
  return (has("width") && has("height")) || has("viewBox");
}

constexpr std::uintmax_t kMaxSvgBytes = 16u << 20;

// An SVG file drawn at the size it states; null (and a log line) when it can't be read.
SDL_Surface* LoadSvg(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
  if (ec || bytes > kMaxSvgBytes) {
    spdlog::error("ui: can't read sprite '{}': {}", file.string(), ec ? ec.message() : "larger than 16 MiB");
    return nullptr;
  }
  std::string text(static_cast<std::size_t>(bytes), '\0');
  std::ifstream in(file, std::ios::binary);
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    spdlog::error("ui: can't read sprite '{}'", file.string());
    return nullptr;
  }
  if (!SvgStatesItsSize(text)) {
    spdlog::error("ui: can't read sprite '{}': not an SVG picture with a width and height or a viewBox",
                  file.string());
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
  SDL_Surface* surface = rw ? IMG_LoadSVG_RW(rw) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!surface) spdlog::error("ui: can't read sprite '{}': {}", file.string(), IMG_GetError());
  return surface;
}

std::map<std::string, std::weak_ptr<Sprite>>& SpriteCache() {
  static std::map<std::string, std::weak_ptr<Sprite>> cache;
  return cache;
}

// Signed distance from a point to a rounded rectangle of half size (hw, hh) centred at 0.
float RoundedDistance(float px, float py, float hw, float hh, const CornerRadii& r) {
  // y grows downwards in the bitmap: top corners have py < 0.
  float radius = px < 0 ? (py < 0 ? r.topLeft : r.bottomLeft) : (py < 0 ? r.topRight : r.bottomRight);
  const float qx = std::fabs(px) - hw + radius, qy = std::fabs(py) - hh + radius;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::min(std::max(qx, qy), 0.0f) + std::sqrt(ox * ox + oy * oy) - radius;
}

using RoundedKey = std::tuple<int, int, int, int, int, int, int>;

struct RoundedCache {
  std::list<RoundedKey> order;  // most recent first
  std::map<RoundedKey, std::pair<std::shared_ptr<Bitmap>, std::list<RoundedKey>::iterator>> entries;
};

RoundedCache& Rounded() {
  static RoundedCache cache;
  return cache;
}

constexpr std::size_t kRoundedCacheSize = 128;

}  // namespace

// --- sprites ----------------------------------------------------------------------------------------------

std::shared_ptr<Sprite> LoadSprite(const std::string& path) {
  // The extensions tried, in order, for a path without one. Resolve refuses paths that would
  // leave the resource root.
  auto file = Resources::Resolve(path, {".png", ".svg", ".jpg", ".jpeg", ".bmp"});
  if (!file) {
    spdlog::warn("ui: no sprite '{}' under '{}'", path, Resources::Root().string());
    return nullptr;
  }
  // Cached by the file found, so that a change of root or a new file is not hidden by an old entry.
  auto& cache = SpriteCache();
  const std::string key = file->string();
  if (auto it = cache.find(key); it != cache.end()) {
    if (auto s = it->second.lock()) return s;
  }
  std::string ext = file->extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  SDL_Surface* surface = nullptr;
  if (ext == ".svg") {
    surface = LoadSvg(*file);
    if (!surface) return nullptr;
  } else {
    surface = IMG_Load(file->c_str());
    if (!surface) {
      spdlog::error("ui: can't read sprite '{}': {}", file->string(), IMG_GetError());
      return nullptr;
    }
  }
  auto sprite = MakeSprite(std::make_shared<Bitmap>(surface), path);
  cache[key] = sprite;
  return sprite;
}

std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<Bitmap> bitmap, std::string name) {
  auto s = std::make_shared<Sprite>();
  s->region = {0, 0, static_cast<float>(bitmap->Width()), static_cast<float>(bitmap->Height())};
  s->bitmap = std::move(bitmap);
  s->path = std::move(name);
  return s;
}

std::shared_ptr<Bitmap> RoundedRectBitmap(int width, int height, const CornerRadii& radiiPixels,
                                          float outlinePixels) {
  width = std::clamp(width, 1, 4096);
  height = std::clamp(height, 1, 4096);
  const float maxR = std::min(width, height) * 0.5f;
  CornerRadii r{std::min(radiiPixels.topLeft, maxR), std::min(radiiPixels.topRight, maxR),
                std::min(radiiPixels.bottomRight, maxR), std::min(radiiPixels.bottomLeft, maxR)};
  auto q = [](float v) { return static_cast<int>(std::lround(v * 4)); };
  const RoundedKey key{width,           height,          q(r.topLeft), q(r.topRight), q(r.bottomRight),
                       q(r.bottomLeft), q(outlinePixels)};
  RoundedCache& cache = Rounded();
  if (auto it = cache.entries.find(key); it != cache.entries.end()) {
    cache.order.splice(cache.order.begin(), cache.order, it->second.second);
    return it->second.first;
  }
  auto bmp = std::make_shared<Bitmap>(width, height);
  std::uint32_t* px = bmp->Pixels();
  const int pitch = bmp->PitchPixels();
  const float hw = width * 0.5f, hh = height * 0.5f;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float d = RoundedDistance(x + 0.5f - hw, y + 0.5f - hh, hw, hh, r);
      float cov = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (outlinePixels > 0) cov *= std::clamp(0.5f + d + outlinePixels, 0.0f, 1.0f);
      const auto a = static_cast<std::uint32_t>(std::lround(cov * 255));
      px[y * pitch + x] = (a << 24) | 0xFFFFFFu;
    }
  }
  bmp->Changed();
  cache.order.push_front(key);
  cache.entries[key] = {bmp, cache.order.begin()};
  while (cache.entries.size() > kRoundedCacheSize) {
    cache.entries.erase(cache.order.back());
    cache.order.pop_back();
  }
  return bmp;
}

// --- Image ------------------------------------------------------------------------------------------------

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
  if (sprite == sprite_) return;
  sprite_ = std::move(sprite);
  MarkDirty();
}

bool Image::SetSpritePath(const std::string& path) {
  auto s = LoadSprite(path);
  SetSprite(s);
  return s != nullptr;
}

void Image::SetType(Type type) {
  type_ = type;
  MarkDirty();
}

void Image::SetPreserveAspect(bool on) {
  preserveAspect_ = on;
  MarkDirty();
}

void Image::SetFilled(bool on) {
  if (filled_ == on) return;
  filled_ = on;
  MarkDirty();
}

void Image::SetFillOrigin(FillOrigin origin) {
  fillOrigin_ = origin;
  MarkDirty();
}

void Image::SetFillAmount(float amount) {
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount == fillAmount_) return;
  fillAmount_ = amount;
  MarkDirty();
}

void Image::SetCornerRadii(const CornerRadii& radii) {
  if (radii == radii_) return;
  radii_ = radii;
  MarkDirty();
}

void Image::SetOutline(float width, Color color) {
  outlineWidth_ = std::max(0.0f, width);
  outlineColor_ = color;
  MarkDirty();
}

std::optional<Vec2> Image::GetPreferredSize() const {
  if (!sprite_) return std::nullopt;
  return sprite_->Size();
}

bool Image::Raycast(Vec2 world) const {
  if (!Graphic::Raycast(world)) return false;
  for (std::size_t i = 0; i < GetNode().GetChildCount(); ++i) {
    const Node& child = GetNode().GetChild(i);
    if (!child.IsActiveInHierarchy()) continue;
    if (auto* u = child.GetComponent<Unmask>(); u && u->IsEnabled() && u->GetHole().Contains(world))
      return false;
  }
  return true;
}

void Image::Draw(DrawContext& ctx) {
  const Color color = EffectiveColor(ctx.alpha);
  Rect local = GetNode().GetRect();
  if (local.Empty()) return;
  // Each patch is drawn with its own bitmap (null: a plain fill) and colour.
  std::vector<Patch> patches;
  if (sprite_ && sprite_->bitmap) {
    const Bitmap* bitmap = sprite_->bitmap.get();
    const float bw = static_cast<float>(bitmap->Width()), bh = static_cast<float>(bitmap->Height());
    const Rect& reg = sprite_->region;
    if (preserveAspect_ && reg.w > 0 && reg.h > 0) {
      const float s = std::min(local.w / reg.w, local.h / reg.h);
      const float w = reg.w * s, h = reg.h * s;
      local = {local.x + (local.w - w) * 0.5f, local.y + (local.h - h) * 0.5f, w, h};
    }
    const Rect uv{reg.x / bw, reg.y / bh, reg.w / bw, reg.h / bh};
    const auto& b = sprite_->border;  // left, bottom, right, top (pixels)
    if (type_ == Type::Sliced && (b[0] > 0 || b[1] > 0 || b[2] > 0 || b[3] > 0)) {
      const float xs[4] = {local.x, local.x + b[0], local.XMax() - b[2], local.XMax()};
      const float ys[4] = {local.y, local.y + b[1], local.YMax() - b[3], local.YMax()};
      const float us[4] = {uv.x, uv.x + b[0] / bw, uv.XMax() - b[2] / bw, uv.XMax()};
      const float vs[4] = {uv.YMax(), uv.YMax() - b[1] / bh, uv.y + b[3] / bh, uv.y};  // bottom to top
      for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
          if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
          patches.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1],
                             {us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]},
                             bitmap,
                             color});
        }
      }
    } else {
      patches.push_back({local.x, local.y, local.XMax(), local.YMax(), uv, bitmap, color});
    }
  } else if (radii_.Any() || outlineWidth_ > 0) {
    AddRoundedPatches(ctx, local, color, patches);
  } else {
    patches.push_back({local.x, local.y, local.XMax(), local.YMax(), {0, 0, 1, 1}, nullptr, color});
  }

  if (filled_) {
    const Rect full = GetNode().GetRect();
    const float x0 = fillOrigin_ == FillOrigin::Left ? full.x : full.XMax() - full.w * fillAmount_;
    const float x1 = x0 + full.w * fillAmount_;
    std::erase_if(patches, [&](Patch& p) { return !CropX(p, x0, x1); });
  }

  // Cut-outs: children with an enabled Unmask leave their rectangle undrawn.
  for (std::size_t i = 0; i < GetNode().GetChildCount(); ++i) {
    const Node& child = GetNode().GetChild(i);
    if (!child.IsActiveInHierarchy()) continue;
    auto* u = child.GetComponent<Unmask>();
    if (!u || !u->IsEnabled()) continue;
    const Rect hole = u->GetHole();
    const Vec2 a = GetNode().WorldToLocal({hole.x, hole.y}),
               b = GetNode().WorldToLocal({hole.XMax(), hole.YMax()});
    const Rect localHole{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    std::vector<Patch> next;
    for (const Patch& p : patches) Subtract(p, localHole, next);
    patches.swap(next);
  }

  for (const Patch& p : patches) {
    if (p.color.a <= 0) continue;
    Vec2 c[4];
    ctx.Corners(GetNode(), p.left, p.bottom, p.right, p.top, c);
    ctx.renderer.DrawQuad(p.bitmap, c, p.uv, p.color);
  }
}

void Image::AddRoundedPatches(DrawContext& ctx, const Rect& local, const Color& color,
                              std::vector<Patch>& out) {
  const float s = ctx.renderer.Scale();
  const float maxR = std::min(local.w, local.h) * 0.5f;
  const CornerRadii r{std::min(radii_.topLeft, maxR), std::min(radii_.topRight, maxR),
                      std::min(radii_.bottomRight, maxR), std::min(radii_.bottomLeft, maxR)};
  const float ow = std::min(outlineWidth_, maxR);
  const CornerRadii rp{r.topLeft * s, r.topRight * s, r.bottomRight * s, r.bottomLeft * s};
  const float ringPixels = std::max(1.0f, ow * s);
  Color oc = Multiply(outlineColor_, GetTint());
  oc.a *= ctx.alpha;
  generated_.clear();

  // Turned or rotated on screen: one quad per layer from a bitmap of the whole shape. Pieces
  // would be drawn as separate triangles, and the software rasterizer can leave pixels between
  // neighbouring triangles uncovered.
  Vec2 c[4];
  ctx.Corners(GetNode(), local, c);
  const bool axisAligned = std::fabs(c[0].x - c[1].x) < 0.01f && std::fabs(c[3].x - c[2].x) < 0.01f &&
                           std::fabs(c[0].y - c[3].y) < 0.01f && std::fabs(c[1].y - c[2].y) < 0.01f;
  if (!axisAligned) {
    const int w = std::max(1, static_cast<int>(std::lround(local.w * s)));
    const int h = std::max(1, static_cast<int>(std::lround(local.h * s)));
    auto whole = [&](std::shared_ptr<Bitmap> bmp, const Color& col) {
      out.push_back({local.x, local.y, local.XMax(), local.YMax(), {0, 0, 1, 1}, bmp.get(), col});
      generated_.push_back(std::move(bmp));
    };
    if (color.a > 0) whole(RoundedRectBitmap(w, h, rp, 0), color);
    if (ow > 0) whole(RoundedRectBitmap(w, h, rp, ringPixels), oc);
    return;
  }

  // Nine slices: the corners come from a small bitmap of the corner arcs (cached by radii, not by
  // size), the straight parts are plain fills, so only the corners are blended per pixel. Each
  // piece meets its neighbours on shared edge values, and the renderer rounds every edge to a
  // pixel boundary the same way, so the pieces neither overlap nor leave gaps.
  // Border sizes in pixels (at least the outline, so the ring's corners hold its full width).
  const int L = static_cast<int>(std::ceil(std::max({r.topLeft, r.bottomLeft, ow}) * s));
  const int R = static_cast<int>(std::ceil(std::max({r.topRight, r.bottomRight, ow}) * s));
  const int T = static_cast<int>(std::ceil(std::max({r.topLeft, r.topRight, ow}) * s));
  const int B = static_cast<int>(std::ceil(std::max({r.bottomLeft, r.bottomRight, ow}) * s));
  const int bw = L + R + 2, bh = T + B + 2;
  // Where the borders of opposite corners would overlap (pills and circles, whose rounded-up
  // borders add up to more than the size), they meet at one line that clears both arcs.
  auto split = [](float lo, float hi, float a, float b, float arcA, float arcB, float& m0, float& m1) {
    m0 = lo + a;
    m1 = hi - b;
    if (m0 <= m1) return;
    const float mid = std::clamp((lo + a + hi - b) * 0.5f, lo + arcA, hi - arcB);
    m0 = m1 = mid;
  };
  const float x0 = local.x, x3 = local.XMax(), y0 = local.y, y3 = local.YMax();
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  split(x0, x3, L / s, R / s, std::max({r.topLeft, r.bottomLeft, ow}), std::max({r.topRight, r.bottomRight, ow}),
        x1, x2);
  split(y0, y3, B / s, T / s, std::max({r.bottomLeft, r.bottomRight, ow}), std::max({r.topLeft, r.topRight, ow}),
        y1, y2);
  // The uv of the bitmap's corners (v grows downwards: the top corners are at v = 0).
  const float uL = (x1 - x0) * s / bw, uR = 1 - (x3 - x2) * s / bw;
  const float vT = (y3 - y2) * s / bh, vB = 1 - (y1 - y0) * s / bh;
  auto corners = [&](std::shared_ptr<Bitmap> bmp, const Color& col) {
    const Bitmap* p = bmp.get();
    generated_.push_back(std::move(bmp));
    out.push_back({x0, y2, x1, y3, {0, 0, uL, vT}, p, col});
    out.push_back({x2, y2, x3, y3, {uR, 0, 1 - uR, vT}, p, col});
    out.push_back({x0, y0, x1, y1, {0, vB, uL, 1 - vB}, p, col});
    out.push_back({x2, y0, x3, y1, {uR, vB, 1 - uR, 1 - vB}, p, col});
  };
  if (color.a > 0) {
    corners(RoundedRectBitmap(bw, bh, rp, 0), color);
    if (x2 > x1) out.push_back({x1, y0, x2, y3, {0, 0, 1, 1}, nullptr, color});
    if (y2 > y1) {
      out.push_back({x0, y1, x1, y2, {0, 0, 1, 1}, nullptr, color});
      out.push_back({x2, y1, x3, y2, {0, 0, 1, 1}, nullptr, color});
    }
  }
  if (ow > 0) {
    corners(RoundedRectBitmap(bw, bh, rp, ringPixels), oc);
    if (x2 > x1) {
      out.push_back({x1, y3 - ow, x2, y3, {0, 0, 1, 1}, nullptr, oc});
      out.push_back({x1, y0, x2, y0 + ow, {0, 0, 1, 1}, nullptr, oc});
    }
    if (y2 > y1) {
      out.push_back({x0, y1, x0 + ow, y2, {0, 0, 1, 1}, nullptr, oc});
      out.push_back({x3 - ow, y1, x3, y2, {0, 0, 1, 1}, nullptr, oc});
    }
  }
}

// --- Unmask
// -------------------------------------------------------------------------------------------------

void Unmask::SetTarget(Node* target) {
  target_ = target;
  if (target) FitTo(*target);
}

void Unmask::FitTo(const Node& target) {
  const Rect bounds = target.GetWorldBounds();
  Node& self = GetNode();
  Vec2 scale{1, 1};
  if (Node* parent = self.GetParent()) scale = parent->GetWorldScale();
  const Vec2 size{scale.x > 0 ? bounds.w / scale.x : bounds.w, scale.y > 0 ? bounds.h / scale.y : bounds.h};
  self.SetSize(size);
  const Vec2 pivot = self.GetPivot();
  self.SetPosition({bounds.x + bounds.w * pivot.x, bounds.y + bounds.h * pivot.y, self.GetPosition().z});
}

void Unmask::LateUpdate(double) {
  if (Node* t = target_.Get()) FitTo(*t);
}

// --- CanvasGroup
// ----------------------------------------------------------------------------------------------

void CanvasGroup::SetAlpha(float alpha) {
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  if (alpha == alpha_) return;
  alpha_ = alpha;
  if (IsAttached()) GetStage().MarkVisualChanged();
}

void CanvasGroup::SetInteractable(bool on) {
  interactable_ = on;
  if (IsAttached()) GetStage().MarkVisualChanged();
}

}  // namespace ui
