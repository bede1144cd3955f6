// Particle effects: bursts, looping emission, stopping and dying out, and repeatable runs.
#include "platform/ui/particles.hpp"

#include <gtest/gtest.h>

#include "platform/ui/stage.hpp"

namespace ui {
namespace {

// A particle system is added to a fresh node, started with Play and then advanced by hand in small
// fixed steps, so no case depends on real time. Counts and the alive state are read between steps.
ParticleSystem& Add(Stage& stage, ParticleSettings s) {
  return stage.GetScreenRoot().AddChild("Fx").AddComponent<ParticleSystem>(s);
}

void Simulate(ParticleSystem& p, double seconds, double dt = 1.0 / 60) {
  // The small slack keeps accumulated rounding from adding a step: 0.3 seconds at 1/60 is 18
  // steps, not 19.
  for (double t = 0; t < seconds - 1e-9; t += dt) p.Simulate(static_cast<float>(dt));
}

TEST(Particles, ABurstEmitsItsCountOnceAndDiesOut) {
  Stage stage;
  auto& fx = Add(stage, ParticleSettings::Burst(25));
  EXPECT_FALSE(fx.IsAlive());
  fx.Play();
  Simulate(fx, 1.0 / 60);
  EXPECT_EQ(fx.ParticleCount(), 25u);
  Simulate(fx, 0.3);
  EXPECT_LE(fx.ParticleCount(), 25u);
  Simulate(fx, 2);
  EXPECT_FALSE(fx.IsAlive());
}

TEST(Particles, LoopingEffectsEmitUntilStoppedThenFinishTheirParticles) {
  for (auto settings :
       {ParticleSettings::Sparkles(), ParticleSettings::Flames(), ParticleSettings::Portal()}) {
    Stage stage;
    auto& fx = Add(stage, settings);
    fx.Play();
    Simulate(fx, 3);
    EXPECT_TRUE(fx.IsPlaying());
    EXPECT_GT(fx.ParticleCount(), 5u);
    fx.Stop();
    // A plain Stop ends emission but lets existing particles live out their time, whereas
    // Stop(true) below removes them at once.
    EXPECT_TRUE(fx.IsAlive());
    Simulate(fx, 2);
    EXPECT_FALSE(fx.IsAlive());
    fx.Play();
    Simulate(fx, 0.5);
    fx.Stop(true);
    EXPECT_EQ(fx.ParticleCount(), 0u);
  }
}

TEST(Particles, TheSameSettingsGiveTheSameRun) {
  Stage stage;
  auto& a = Add(stage, ParticleSettings::Flames());
  auto& b = Add(stage, ParticleSettings::Flames());
  a.Play();
  b.Play();
  for (int i = 0; i < 50; ++i) {
    a.Simulate(1.0f / 60);
    b.Simulate(1.0f / 60);
    ASSERT_EQ(a.ParticleCount(), b.ParticleCount());
  }
}

}  // namespace
}  // namespace ui
