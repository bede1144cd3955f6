// Test helpers: a plain object implementing every tween target role, and a fixture that gives
// each test a fresh clock and an engine with nothing playing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"

namespace tween::testing {

class Probe final : public TransformTarget,
                    public AlphaTarget,
                    public FillTarget,
                    public ColorTarget,
                    public TextTarget {
 public:
  Liveness TweenLiveness() const override { return anchor_.Token(); }
  Vec3 GetPosition() const override { return position; }
  void SetPosition(const Vec3& v) override { position = v; }
  Vec3 GetLocalPosition() const override { return local; }
  void SetLocalPosition(const Vec3& v) override { local = v; }
  Vec3 GetLocalScale() const override { return scale; }
  void SetLocalScale(const Vec3& v) override { scale = v; }
  Vec3 GetLocalEulerAngles() const override { return euler; }
  void SetLocalEulerAngles(const Vec3& v) override { euler = v; }
  float GetAlpha() const override { return alpha; }
  void SetAlpha(float v) override { alpha = v; }
  float GetFillAmount() const override { return fill; }
  void SetFillAmount(float v) override { fill = v; }
  Color GetColor() const override { return color; }
  void SetColor(const Color& c) override { color = c; }
  void SetText(const std::string& t) override {
    text = t;
    texts.push_back(t);
  }

  Vec3 position{};
  Vec3 local{};
  Vec3 scale{1, 1, 1};
  Vec3 euler{};
  float alpha = 1;
  float fill = 0;
  Color color{};
  std::string text;
  std::vector<std::string> texts;

 private:
  LivenessAnchor anchor_;
};

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rx::MainLoop::Current().Reset();
    Engine::Default().KillAll();
    Engine::Default().Update(0);  // lets the kills above settle
  }
  void TearDown() override { Engine::Default().KillAll(); }
  // Steps the engine n times by dt.
  static void Step(double dt, int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Default().Update(dt);
  }
};

}  // namespace tween::testing
