// How long one frame update of the tweening engine takes with many running tweens.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/tween/tween.hpp"

namespace {

// A plain scene-node stand-in: a transform and an alpha behind the target interfaces.
class Node final : public tween::TransformTarget, public tween::AlphaTarget {
 public:
  // The token comes from this node's own anchor member, so it is tied to the lifetime of the node
  // that a tween writes to.
  tween::Liveness TweenLiveness() const override { return anchor_.Token(); }
  // World and local position share pos_, since a node here has no parent; DOMove and DOLocalMoveX
  // therefore end up in the same field.
  tween::Vec3 GetPosition() const override { return pos_; }
  void SetPosition(const tween::Vec3& v) override { pos_ = v; }
  tween::Vec3 GetLocalPosition() const override { return pos_; }
  void SetLocalPosition(const tween::Vec3& v) override { pos_ = v; }
  tween::Vec3 GetLocalScale() const override { return scale_; }
  void SetLocalScale(const tween::Vec3& v) override { scale_ = v; }
  tween::Vec3 GetLocalEulerAngles() const override { return euler_; }
  void SetLocalEulerAngles(const tween::Vec3& v) override { euler_ = v; }
  float GetAlpha() const override { return alpha_; }
  void SetAlpha(float a) override { alpha_ = a; }

 private:
  tween::Vec3 pos_{}, scale_{1, 1, 1}, euler_{};
  float alpha_ = 1;
  tween::LivenessAnchor anchor_;
};

constexpr double kFrame = 1.0 / 60.0;

// Single tweens: moves, scales, rotations and fades in turn, each looping without end.
void BM_UpdateSingleTweens(benchmark::State& state) {
  auto& engine = tween::Engine::Default();
  // The default engine is shared by the benchmarks in this program, so each one clears it before
  // adding its own tweens.
  engine.KillAll();
  const auto count = static_cast<std::size_t>(state.range(0));
  // Sized once and never grown: the tweens are started on references to these elements, and a
  // reallocation would leave them dangling.
  std::vector<Node> nodes(count);
  for (std::size_t i = 0; i < count; ++i) {
    Node& n = nodes[i];
    // Durations run from 0.5 s (i % 7 == 0) to 2.0 s (i % 7 == 6) in steps of 0.25, so the loops
    // don't all restart on the same frame. As 7 and 4 share no factor, each kind of tween gets
    // every duration.
    const double d = 0.5 + static_cast<double>(i % 7) * 0.25;
    switch (i % 4) {
      case 0:
        tween::DOMove(n, {100, 50, 0}, d).SetLoops(-1);
        break;
      case 1:
        tween::DOScale(n, 2.0f, d).SetEase(tween::Ease::OutBack).SetLoops(-1);
        break;
      case 2:
        tween::DORotate(n, {0, 360, 0}, d, tween::RotateMode::FastBeyond360).SetLoops(-1);
        break;
      default:
        tween::DOFade(n, 0, d).SetEase(tween::Ease::InOutSine).SetLoops(-1);
        break;
    }
  }
  // One update before the timed loop keeps the work of the tweens' first step out of the
  // measurement.
  engine.Update(kFrame);
  for (auto _ : state) engine.Update(kFrame);
  state.counters["tweens"] = static_cast<double>(count);
  engine.KillAll();
  // Runs while nodes is still in scope, giving the engine a pass after the kill before the targets
  // are destroyed.
  engine.Update(0);
}
BENCHMARK(BM_UpdateSingleTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same number of tweens inside looping sequences of 10 (append, join and insert mixed).
void BM_UpdateTweensInSequences(benchmark::State& state) {
  auto& engine = tween::Engine::Default();
  engine.KillAll();
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<Node> nodes(count);
  std::vector<tween::Sequence> sequences;
  for (std::size_t i = 0; i < count; i += 10) {
    tween::Sequence s;
    // The second bound covers a count that isn't a multiple of 10: 25 would give groups of 10, 10
    // and 5.
    for (std::size_t k = 0; k < 10 && i + k < count; ++k) {
      Node& n = nodes[i + k];
      if (k % 3 == 0) {
        s.Append(tween::DOLocalMoveX(n, 10, 0.3));
      } else if (k % 3 == 1) {
        s.Join(tween::DOFade(n, 0, 0.5));
      } else {
        // Reached for k = 2, 5 and 8, so the inserts go in at 0.2, 0.5 and 0.8 s.
        s.Insert(0.1 * static_cast<double>(k), tween::DOScale(n, 1.5f, 0.4));
      }
    }
    s.AppendCallback([] {}).SetLoops(-1).Play();
    sequences.push_back(s);
  }
  engine.Update(kFrame);
  for (auto _ : state) engine.Update(kFrame);
  // Counts the inner tweens only; 10000 of them also means 1000 enclosing sequences.
  state.counters["tweens"] = static_cast<double>(count);
  engine.KillAll();
  engine.Update(0);
}
BENCHMARK(BM_UpdateTweensInSequences)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Value tweens through a getter and a setter.
void BM_UpdateValueTweens(benchmark::State& state) {
  auto& engine = tween::Engine::Default();
  engine.KillAll();
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<float> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The lambdas copy this pointer, as the local itself ends with each pass; it stays valid
    // because values never changes size.
    float* v = &values[i];
    tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0).SetLoops(-1);
  }
  engine.Update(kFrame);
  for (auto _ : state) engine.Update(kFrame);
  benchmark::DoNotOptimize(values.data());
  state.counters["tweens"] = static_cast<double>(count);
  engine.KillAll();
  engine.Update(0);
}
BENCHMARK(BM_UpdateValueTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
