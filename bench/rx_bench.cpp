// Benchmarks of the reactive layer: publication, operator chains, subscription churn and timers.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/rx/rx.hpp"

namespace {

// Times the reactive types by pushing a steady stream of values or clock steps through
// subscriptions built before the timed loop, except in the churn case, where subscribing is itself
// what is timed. Handlers add into locals that DoNotOptimize keeps alive. The subject, property
// and loop are driven directly by the benchmark thread.
void BM_SubjectPublish(benchmark::State& state) {
  rx::Subject<int> s;
  long sum = 0;
  rx::CompositeDisposable bag;
  for (int i = 0; i < state.range(0); ++i) s.Subscribe([&](int v) { sum += v; }).AddTo(bag);
  for (auto _ : state) s.OnNext(1);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SubjectPublish)->Arg(1)->Arg(10)->Arg(100);

void BM_OperatorChain(benchmark::State& state) {
  rx::Subject<int> s;
  long sum = 0;
  // Each published 1 becomes 2, so TakeWhile's bound of 1000 is not reached and the chain keeps
  // running; Skip drops just the first value.
  auto sub = s.AsObservable()
                 .Filter([](int v) { return v >= 0; })
                 .Map([](int v) { return v * 2; })
                 .Skip(1)
                 .TakeWhile([](int v) { return v < 1000; })
                 .Subscribe([&](int v) { sum += v; });
  for (auto _ : state) s.OnNext(1);
  benchmark::DoNotOptimize(sum);
  sub.Dispose();
}
BENCHMARK(BM_OperatorChain);

void BM_ReactivePropertySet(benchmark::State& state) {
  rx::ReactiveProperty<int> p(0, rx::Notify::OnChange);
  long sum = 0;
  auto sub = p.Subscribe([&](int v) { sum += v; });
  int v = 0;
  // The value grows on each pass, so no set repeats the one before it.
  for (auto _ : state) p.SetValue(++v);
  benchmark::DoNotOptimize(sum);
  sub.Dispose();
}
BENCHMARK(BM_ReactivePropertySet);

void BM_SubscribeAndDispose(benchmark::State& state) {
  rx::Subject<int> s;
  rx::CompositeDisposable bag;
  // Ten standing subscribers keep the subject populated while the timed one comes and goes.
  for (int i = 0; i < 10; ++i) s.Subscribe([](int) {}).AddTo(bag);
  for (auto _ : state) s.AsObservable().Map([](int v) { return v; }).Subscribe([](int) {}).Dispose();
}
BENCHMARK(BM_SubscribeAndDispose);

// One 60 Hz frame with n running intervals of 1 s.
void BM_AdvanceFrameWithTimers(benchmark::State& state) {
  auto& loop = rx::MainLoop::Current();
  loop.Reset();
  long ticks = 0;
  rx::CompositeDisposable bag;
  // Periods run from 1.000 s up to 1.099 s for 100 timers, which spreads their ticks over several
  // frames.
  for (int i = 0; i < state.range(0); ++i) rx::Interval(1.0 + i * 0.001).Subscribe([&](long) { ++ticks; }).AddTo(bag);
  for (auto _ : state) loop.Advance(1.0 / 60);
  benchmark::DoNotOptimize(ticks);
  bag.Dispose();
  loop.Reset();
}
BENCHMARK(BM_AdvanceFrameWithTimers)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
