// Images, sprites, rounded rectangles, cut-outs and fading groups.
#include "platform/ui/image.hpp"

#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/ui/resources.hpp"
#include "platform/ui/stage.hpp"

namespace ui {
// A piece of an image: a rectangle of the node's space, the bitmap region it shows (0..1), the
// bitmap (null: a plain fill) and its colour.
struct Patch {
  Rect local;
  Rect uv;
  const Bitmap* bitmap = nullptr;
  Color color;
};

namespace {

// Cuts a patch to the x range [x0, x1], keeping the uv proportional.
bool CropX(Patch& p, float x0, float x1) {
  const float a = std::max(p.local.x, x0), b = std::min(p.local.XMax(), x1);
  if (b <= a) return false;
  const float u0 = p.uv.x + p.uv.w * (a - p.local.x) / p.local.w;
  const float u1 = p.uv.x + p.uv.w * (b - p.local.x) / p.local.w;
  p.local.x = a;
  p.local.w = b - a;
  p.uv.x = u0;
  p.uv.w = u1 - u0;
  return true;
}

// Cuts a patch to a sub-rectangle of its own local rectangle.
Patch Sub(const Patch& p, const Rect& r) {
  Patch out = p;
  out.local = r;
  const float fx = p.local.w > 0 ? p.uv.w / p.local.w : 0, fy = p.local.h > 0 ? p.uv.h / p.local.h : 0;
  // uv y grows downwards while local y grows upwards.
  out.uv.x = p.uv.x + (r.x - p.local.x) * fx;
  out.uv.w = r.w * fx;
  out.uv.y = p.uv.y + (p.local.YMax() - r.YMax()) * fy;
  out.uv.h = r.h * fy;
  return out;
}

// The parts of a patch outside a hole (up to four).
void Subtract(const Patch& p, const Rect& hole, std::vector<Patch>& out) {
  const Rect h = p.local.Intersect(hole);
  if (h.Empty()) {
    out.push_back(p);
    return;
  }
  const Rect& r = p.local;
  if (h.YMax() < r.YMax()) out.push_back(Sub(p, {r.x, h.YMax(), r.w, r.YMax() - h.YMax()}));  // above
  if (h.y > r.y) out.push_back(Sub(p, {r.x, r.y, r.w, h.y - r.y}));                           // below
  if (h.x > r.x) out.push_back(Sub(p, {r.x, h.y, h.x - r.x, h.h}));                           // left
  if (h.XMax() < r.XMax()) out.push_back(Sub(p, {h.XMax(), h.y, r.XMax() - h.XMax(), h.h}));  // right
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
  auto& cache = SpriteCache();
  if (auto it = cache.find(path); it != cache.end()) {
    if (auto s = it->second.lock()) return s;
  }
  auto file = Resources::Resolve(path, {".png", ".jpg", ".jpeg", ".bmp"});
  if (!file) {
    spdlog::warn("ui: no sprite '{}' under '{}'", path, Resources::Root().string());
    return nullptr;
  }
  SDL_Surface* surface = IMG_Load(file->c_str());
  if (!surface) {
    spdlog::error("ui: can't read sprite '{}': {}", file->string(), IMG_GetError());
    return nullptr;
  }
  auto sprite = MakeSprite(std::make_shared<Bitmap>(surface), path);
  cache[path] = sprite;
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
          patches.push_back({{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                             {us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]},
                             bitmap,
                             color});
        }
      }
    } else {
      patches.push_back({local, uv, bitmap, color});
    }
  } else if (radii_.Any() || outlineWidth_ > 0) {
    AddRoundedPatches(ctx, local, color, patches);
  } else {
    patches.push_back({local, {0, 0, 1, 1}, nullptr, color});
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
    ctx.Corners(GetNode(), p.local, c);
    ctx.renderer.DrawQuad(p.bitmap, c, p.uv, p.color);
  }
}

void Image::AddRoundedPatches(DrawContext& ctx, const Rect& local, const Color& color,
                              std::vector<Patch>& out) {
  // Nine slices: the corners come from a small bitmap of the corner arcs (cached by radii, not by
  // size), the straight parts are plain fills, so only the corners are blended per pixel.
  const float s = ctx.renderer.Scale();
  const float maxR = std::min(local.w, local.h) * 0.5f;
  const CornerRadii r{std::min(radii_.topLeft, maxR), std::min(radii_.topRight, maxR),
                      std::min(radii_.bottomRight, maxR), std::min(radii_.bottomLeft, maxR)};
  const float ow = std::min(outlineWidth_, maxR);
  // Border sizes in pixels (at least the outline, so the ring's corners hold its full width).
  const int L = static_cast<int>(std::ceil(std::max({r.topLeft, r.bottomLeft, ow}) * s));
  const int R = static_cast<int>(std::ceil(std::max({r.topRight, r.bottomRight, ow}) * s));
  const int T = static_cast<int>(std::ceil(std::max({r.topLeft, r.topRight, ow}) * s));
  const int B = static_cast<int>(std::ceil(std::max({r.bottomLeft, r.bottomRight, ow}) * s));
  const int bw = L + R + 2, bh = T + B + 2;
  const CornerRadii rp{r.topLeft * s, r.topRight * s, r.bottomRight * s, r.bottomLeft * s};
  const float l = L / s, rr = R / s, t = T / s, b = B / s;
  const float x0 = local.x, x1 = local.x + l, x2 = local.XMax() - rr, x3 = local.XMax();
  const float y0 = local.y, y1 = local.y + b, y2 = local.YMax() - t, y3 = local.YMax();
  // The uv of the bitmap's corners (v grows downwards: the top corners are at v = 0).
  const float uL = L / float(bw), uR = 1 - R / float(bw), vT = T / float(bh), vB = 1 - B / float(bh);
  auto corners = [&](const std::shared_ptr<Bitmap>& bmp, const Color& c) {
    generated_.push_back(bmp);
    const Bitmap* p = bmp.get();
    out.push_back({{x0, y2, x1 - x0, y3 - y2}, {0, 0, uL, vT}, p, c});
    out.push_back({{x2, y2, x3 - x2, y3 - y2}, {uR, 0, 1 - uR, vT}, p, c});
    out.push_back({{x0, y0, x1 - x0, y1 - y0}, {0, vB, uL, 1 - vB}, p, c});
    out.push_back({{x2, y0, x3 - x2, y1 - y0}, {uR, vB, 1 - uR, 1 - vB}, p, c});
  };
  generated_.clear();
  if (color.a > 0) {
    corners(RoundedRectBitmap(bw, bh, rp, 0), color);
    if (x2 > x1) out.push_back({{x1, y0, x2 - x1, y3 - y0}, {0, 0, 1, 1}, nullptr, color});
    if (y2 > y1) {
      out.push_back({{x0, y1, x1 - x0, y2 - y1}, {0, 0, 1, 1}, nullptr, color});
      out.push_back({{x2, y1, x3 - x2, y2 - y1}, {0, 0, 1, 1}, nullptr, color});
    }
  }
  if (ow > 0) {
    Color oc = Multiply(outlineColor_, GetTint());
    oc.a *= ctx.alpha;
    corners(RoundedRectBitmap(bw, bh, rp, std::max(1.0f, ow * s)), oc);
    if (x2 > x1) {
      out.push_back({{x1, y3 - ow, x2 - x1, ow}, {0, 0, 1, 1}, nullptr, oc});
      out.push_back({{x1, y0, x2 - x1, ow}, {0, 0, 1, 1}, nullptr, oc});
    }
    if (y2 > y1) {
      out.push_back({{x0, y1, ow, y2 - y1}, {0, 0, 1, 1}, nullptr, oc});
      out.push_back({{x3 - ow, y1, ow, y2 - y1}, {0, 0, 1, 1}, nullptr, oc});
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
