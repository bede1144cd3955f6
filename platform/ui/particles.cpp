// Particle emission, simulation and drawing, and the preset looks.
#include "platform/ui/particles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/stage.hpp"

namespace ui {
namespace {

// Particles live in the node's own space from birth to death. Play rewinds the emission cycle;
// each Simulate call first ages, moves and removes live particles, then emits what the bursts and
// the steady rate owe, and Draw turns the survivors into one batch of coloured quads through the
// node's world matrix. Presets only fill in settings. Random values come from a single seeded
// generator, so adding, removing or reordering a draw changes every particle after it.
constexpr float kRad = std::numbers::pi_v<float> / 180.0f;

// A soft round dot, white with alpha falling off to the edge.
std::shared_ptr<Sprite> SoftDot() {
  // The weak pointer lets systems share one dot while any of them holds it; after the last one
  // lets go, the next call builds it again.
  static std::weak_ptr<Sprite> cached;
  if (auto s = cached.lock()) return s;
  constexpr int kSize = 32;
  auto bmp = std::make_shared<Bitmap>(kSize, kSize);
  std::uint32_t* px = bmp->Pixels();
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(1 - d, 0.0f, 1.0f);
      // Alpha follows a to the power 1.5, so it fades faster than linearly: at a = 0.5 it is 0.707
      // * 0.5 * 255, stored as 90.
      px[y * bmp->PitchPixels() + x] = (static_cast<std::uint32_t>(std::sqrt(a) * a * 255) << 24) | 0xFFFFFFu;
    }
  }
  bmp->Changed();
  auto s = MakeSprite(bmp, "soft-dot");
  cached = s;
  return s;
}

Color Mix(const Color& a, const Color& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

}  // namespace

ParticleSettings ParticleSettings::Burst(int count) {
  ParticleSettings s;
  s.duration = 0.5f;
  s.bursts = {{0, count}};
  s.lifetimeMin = 0.4f;
  s.lifetimeMax = 0.8f;
  s.speedMin = 300;
  s.speedMax = 700;
  s.sizeMin = 24;
  s.sizeMax = 48;
  s.drag = 2.5f;
  s.startColor = Rgba(0xFFE08AFF);
  s.endColor = Rgba(0xFF602000);
  s.shape = Shape::Circle;
  s.radius = 10;
  return s;
}

ParticleSettings ParticleSettings::Sparkles() {
  ParticleSettings s;
  s.duration = 1;
  s.loop = true;
  s.rate = 30;
  s.lifetimeMin = 0.4f;
  s.lifetimeMax = 0.9f;
  s.speedMin = 10;
  s.speedMax = 40;
  s.sizeMin = 14;
  s.sizeMax = 28;
  s.endSize = 0;
  s.startColor = Rgba(0xFFFFFFFF);
  s.endColor = Rgba(0xFFF3A000);
  s.shape = Shape::Box;
  s.boxSize = {200, 200};
  s.spinMin = -180;
  s.spinMax = 180;
  return s;
}

ParticleSettings ParticleSettings::Flames() {
  ParticleSettings s;
  s.duration = 1;
  s.loop = true;
  s.rate = 60;
  s.lifetimeMin = 0.4f;
  s.lifetimeMax = 0.7f;
  s.speedMin = 120;
  s.speedMax = 220;
  s.sizeMin = 30;
  s.sizeMax = 50;
  s.endSize = 0.3f;
  s.startColor = Rgba(0xFFC030E0);
  s.endColor = Rgba(0xC0200000);
  s.gravity = {0, 120};
  s.shape = Shape::Cone;
  s.radius = 30;
  s.coneAngle = 15;
  return s;
}

ParticleSettings ParticleSettings::Portal() {
  ParticleSettings s;
  s.duration = 1;
  s.loop = true;
  s.rate = 140;
  s.lifetimeMin = 0.6f;
  s.lifetimeMax = 1.0f;
  s.speedMin = -60;
  s.speedMax = -30;  // inwards
  s.sizeMin = 16;
  s.sizeMax = 30;
  s.endSize = 0.1f;
  s.startColor = Rgba(0xB070FFFF);
  s.endColor = Rgba(0x4020C000);
  s.shape = Shape::Ring;
  s.radius = 120;
  s.tangential = 220;
  return s;
}

ParticleSystem::ParticleSystem() : ParticleSystem(ParticleSettings{}) {}

// The generator must read settings_.seed, not the parameter, which has already been moved from.
// This relies on settings_ being declared before rng_.
ParticleSystem::ParticleSystem(ParticleSettings settings)
    : settings_(std::move(settings)), rng_(settings_.seed) {
  SetRaycastTarget(false);
}

// A copy starts stopped and without particles, with a generator fresh from the seed. A seed
// changed through Settings() therefore affects later copies but not the system itself.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Graphic(other), settings_(other.settings_), sprite_(other.sprite_), rng_(other.settings_.seed) {}

// Bounds may come in either order. The upper bound is widened by one float step so that b itself
// can be drawn and equal bounds still form a range.
float ParticleSystem::Random(float a, float b) {
  if (b < a) std::swap(a, b);
  return std::uniform_real_distribution<float>(a, std::nextafter(b, b + 1))(rng_);
}

// Neither clears live particles nor reseeds, so a restart continues the random sequence. Resetting
// nextBurst_ is what lets the bursts fire again.
void ParticleSystem::Play() {
  playing_ = true;
  time_ = 0;
  emitDebt_ = 0;
  nextBurst_ = 0;
  if (IsAttached()) GetStage().MarkVisualChanged();
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() {
  particles_.clear();
  if (IsAttached()) GetStage().MarkVisualChanged();
}

// Particles over the cap are dropped, not postponed: with 480 alive and a cap of 500, a burst of
// 40 adds 20.
void ParticleSystem::Emit(int count) {
  const ParticleSettings& s = settings_;
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < s.maxParticles; ++i) {
    Particle p;
    const float angle = Random(0, 360) * kRad;
    const Vec2 dir{std::cos(angle), std::sin(angle)};
    const float speed = Random(s.speedMin, s.speedMax);
    switch (s.shape) {
      case ParticleSettings::Shape::Point:
        p.velocity = dir * speed;
        break;
      case ParticleSettings::Shape::Circle:
        // The distance is uniform along the radius, not over the area, so particles crowd towards
        // the centre.
        p.position = dir * Random(0, s.radius);
        p.velocity = dir * speed;
        break;
      case ParticleSettings::Shape::Ring: {
        p.position = dir * s.radius;
        // The direction turned a quarter turn anticlockwise: (1, 0) gives (0, 1).
        const Vec2 side{-dir.y, dir.x};
        p.velocity = dir * speed + side * s.tangential;
        break;
      }
      case ParticleSettings::Shape::Box:
        p.position = {Random(-s.boxSize.x / 2, s.boxSize.x / 2), Random(-s.boxSize.y / 2, s.boxSize.y / 2)};
        p.velocity = dir * speed;
        break;
      case ParticleSettings::Shape::Cone: {
        // 90 degrees is straight up, so a cone angle of 15 gives directions from 75 to 105
        // degrees.
        const float a = (90 + Random(-s.coneAngle, s.coneAngle)) * kRad;
        p.position = {Random(-s.radius, s.radius), 0};
        p.velocity = Vec2{std::cos(a), std::sin(a)} * speed;
        break;
      }
    }
    // The floor keeps the division by life in Draw away from zero.
    p.life = std::max(0.01f, Random(s.lifetimeMin, s.lifetimeMax));
    p.size = Random(s.sizeMin, s.sizeMax);
    p.spin = Random(s.spinMin, s.spinMax);
    p.rotation = s.spinMin != s.spinMax ? Random(0, 360) : 0;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  const ParticleSettings& s = settings_;
  const bool had = !particles_.empty();
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = p.velocity + s.gravity * dt;
    if (s.drag > 0) p.velocity = p.velocity * std::max(0.0f, 1 - s.drag * dt);
    p.position = p.position + p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  // Expired particles go before emission, which frees room under the cap for new ones.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  if (playing_) {
    time_ += dt;
    // Bursts must be listed in ascending time, because the loop stops at the first one not yet
    // due.
    while (nextBurst_ < s.bursts.size() && s.bursts[nextBurst_].time <= time_) {
      Emit(s.bursts[nextBurst_].count);
      ++nextBurst_;
    }
    // The fraction carries over between frames: a rate of 30 at dt 0.016 adds 0.48, so the third
    // frame reaches 1.44, emits one and keeps 0.44.
    emitDebt_ += s.rate * dt;
    const int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    Emit(n);
    if (time_ >= s.duration) {
      // The duration test keeps fmod from dividing by zero; a looping system with zero duration
      // stops instead.
      if (s.loop && s.duration > 0) {
        time_ = std::fmod(time_, s.duration);
        nextBurst_ = 0;
      } else {
        playing_ = false;
      }
    }
  }
  // Checking had as well covers the frame in which the last particle dies, which must still be
  // redrawn to erase it.
  if ((had || !particles_.empty()) && IsAttached()) GetStage().MarkVisualChanged();
}

void ParticleSystem::Draw(DrawContext& ctx) {
  if (particles_.empty()) return;
  if (!sprite_) sprite_ = SoftDot();
  const Color base = EffectiveColor(ctx.alpha);
  const Affine& m = GetNode().GetWorldMatrix();
  const Bitmap* bmp = sprite_->bitmap.get();
  const float bw = static_cast<float>(bmp->Width()), bh = static_cast<float>(bmp->Height());
  const Rect uv{sprite_->region.x / bw, sprite_->region.y / bh, sprite_->region.w / bw,
                sprite_->region.h / bh};
  std::vector<Vertex> vertices;
  std::vector<int> indices;
  vertices.reserve(particles_.size() * 4);
  indices.reserve(particles_.size() * 6);
  for (const Particle& p : particles_) {
    const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    const float half = p.size * Lerp(1, settings_.endSize, t) * 0.5f;
    if (half <= 0.01f) continue;
    Color c = Multiply(Mix(settings_.startColor, settings_.endColor, t), base);
    if (c.a <= 0) continue;
    // Cosine and sine already include the half size, so the corners below are the rotated square,
    // from bottom-left clockwise.
    const float cs = std::cos(p.rotation * kRad) * half, sn = std::sin(p.rotation * kRad) * half;
    const Vec2 corners[4] = {
        {-cs + sn, -sn - cs}, {-cs - sn, -sn + cs}, {cs - sn, sn + cs}, {cs + sn, sn - cs}};
    const Vec2 uvs[4] = {{uv.x, uv.YMax()}, {uv.x, uv.y}, {uv.XMax(), uv.y}, {uv.XMax(), uv.YMax()}};
    // Taken from the vertex count, not the particle index, since particles that are too small or
    // transparent are skipped.
    const int base_index = static_cast<int>(vertices.size());
    for (int k = 0; k < 4; ++k) {
      const Vec3 w = m.Apply({p.position.x + corners[k].x, p.position.y + corners[k].y, 0});
      vertices.push_back({ctx.renderer.ToPixel(w), c, uvs[k]});
    }
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base_index + k);
  }
  ctx.renderer.DrawTriangles(bmp, vertices, indices, settings_.additive ? BlendMode::Add : BlendMode::Blend);
}

}  // namespace ui
