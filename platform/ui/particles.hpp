// Simple particle effects drawn by the toolkit: emitters with bursts and a steady rate, a few
// emission shapes, speed, gravity, size and colour over each particle's life. Presets give
// the game's looks (burst, sparkles, flames, portal). Simulation runs on the frame's dt with a
// seeded random generator, so a run is the same every time.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/ui/graphic.hpp"
#include "platform/ui/image.hpp"

namespace ui {

struct ParticleSettings {
  enum class Shape { Point, Circle, Ring, Box, Cone };
  float duration = 1;  // seconds of one emission cycle
  bool loop = false;   // repeat the cycle until stopped
  float rate = 0;      // particles per second during the cycle
  struct Burst {
    float time = 0;
    int count = 10;
  };
  std::vector<Burst> bursts;
  float lifetimeMin = 0.5f, lifetimeMax = 1;
  float speedMin = 100, speedMax = 200;  // design units per second
  float sizeMin = 10, sizeMax = 20;      // design units
  float endSize = 0.2f;                  // size factor at the end of life
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  Vec2 gravity{0, 0};  // design units per second squared
  float drag = 0;      // fraction of speed lost per second
  Shape shape = Shape::Point;
  float radius = 50;               // circle, ring and cone shapes
  Vec2 boxSize{100, 100};          // box shape
  float coneAngle = 25;            // degrees either side of up
  float tangential = 0;            // ring: sideways speed (swirl), design units per second
  float spinMin = 0, spinMax = 0;  // degrees per second
  int maxParticles = 500;
  bool additive = true;
  bool playOnAwake = false;
  std::uint32_t seed = 1;

  static ParticleSettings Burst(int count = 40);
  static ParticleSettings Sparkles();
  static ParticleSettings Flames();
  static ParticleSettings Portal();
};

class ParticleSystem : public Graphic {
 public:
  ParticleSystem();
  explicit ParticleSystem(ParticleSettings settings);
  ParticleSystem(const ParticleSystem& other);

  ParticleSettings& Settings() { return settings_; }
  // A sprite for each particle (default: a soft round dot).
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  // Starts a new cycle (also when playing: restarts the emission).
  void Play();
  // Stops emitting; particles alive finish their life unless clear is true.
  void Stop(bool clear = false);
  void Clear();
  bool IsPlaying() const { return playing_; }
  // Playing, or particles still alive.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  std::size_t ParticleCount() const { return particles_.size(); }
  // Advances the simulation (the frame loop calls it through Update).
  void Simulate(float dt);

  void Draw(DrawContext& ctx) override;
  bool Raycast(Vec2) const override { return false; }
  bool IsAnimating() const override { return IsAlive(); }

 protected:
  void Awake() override {
    if (settings_.playOnAwake) Play();
  }
  void Update(double dt) override { Simulate(static_cast<float>(dt)); }

 private:
  struct Particle {
    Vec2 position;  // node space
    Vec2 velocity;
    float age = 0;
    float life = 1;
    float size = 10;
    float rotation = 0;
    float spin = 0;
  };
  void Emit(int count);
  float Random(float a, float b);

  ParticleSettings settings_;
  std::shared_ptr<Sprite> sprite_;
  std::vector<Particle> particles_;
  std::mt19937 rng_;
  bool playing_ = false;
  float time_ = 0;
  float emitDebt_ = 0;
  std::size_t nextBurst_ = 0;
};

}  // namespace ui
