// Measures the rules library: how many games it resolves per second on one core, and how often each
// solo difficulty wins against a player who draws below 17 and stays otherwise.
//
//   build-*/bench/rules_bench                      (all)
//   build-*/bench/rules_bench --benchmark_filter=WinRate
#include <benchmark/benchmark.h>

#include "server/rules/ai.hpp"
#include "server/rules/content.hpp"

namespace {

const rules::Content& TheContent() {
  static const rules::Content c = rules::Content::Load(rules::DefaultContentDir());
  return c;
}

// Two draw-below-17 players play whole matches; every game counts.
void BM_GamesResolved(benchmark::State& state) {
  const rules::Content& c = TheContent();
  const rules::SpellSet set = c.Characters[0].Spells;
  uint64_t seed = 1;
  int64_t games = 0;
  rules::MatchState s = rules::NewMatch(c.Match, {set, set}, seed);
  for (auto _ : state) {
    // One game per iteration: play it out, then deal the next (or a new match).
    while (s.Stage == rules::Phase::Running) {
      const int p = s.Turn;
      rules::Apply(s, p, rules::ThresholdDecision(s, p), 0);
    }
    ++games;
    if (s.Stage == rules::Phase::MatchOver)
      s = rules::NewMatch(c.Match, {set, set}, ++seed);
    else
      rules::StartNextGame(s, 0);
    benchmark::DoNotOptimize(s.Players[0].Health);
  }
  state.counters["games_per_s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GamesResolved);

// One difficulty (player 0, with its character) against the draw-below-17 player (player 1) over
// 1,000 games in whole matches. Reports the share of games won, lost and drawn, and of matches won.
void BM_WinRate(benchmark::State& state) {
  const rules::Content& c = TheContent();
  const rules::Difficulty& d = c.Difficulties[static_cast<size_t>(state.range(0))];
  const rules::SpellSet set = c.FindCharacter(d.CharacterId)->Spells;
  int games = 0, wins = 0, losses = 0, matches = 0, matchWins = 0, decisions = 0;
  for (auto _ : state) {
    rules::Rng rng(2024);
    games = wins = losses = matches = matchWins = decisions = 0;
    while (games < 1000) {
      rules::MatchState s = rules::NewMatch(c.Match, {set, c.Characters[0].Spells}, rng.Next());
      while (s.Stage != rules::Phase::MatchOver && games < 1000) {
        if (s.Stage == rules::Phase::GameOver) {
          rules::StartNextGame(s, 0);
          continue;
        }
        const int p = s.Turn;
        decisions += p == 0;
        const rules::Decision dec =
            p == 0 ? rules::Decide(s, 0, d.Play, rng) : rules::ThresholdDecision(s, 1);
        if (!rules::Apply(s, p, dec, 0).ok()) rules::Stay(s, p, 0);
        if (s.GameSet) {
          ++games;
          wins += s.GameWinner == 0;
          losses += s.GameWinner == 1;
        }
      }
      if (s.Stage == rules::Phase::MatchOver) {
        ++matches;
        matchWins += s.MatchWinner == 0;
      }
    }
  }
  state.SetLabel(d.Id);
  state.counters["games"] = games;
  state.counters["decisions"] = decisions;
  state.counters["win_rate"] = wins / static_cast<double>(games);
  state.counters["loss_rate"] = losses / static_cast<double>(games);
  state.counters["draw_rate"] = (games - wins - losses) / static_cast<double>(games);
  state.counters["match_win_rate"] = matches ? matchWins / static_cast<double>(matches) : 0.0;
}
BENCHMARK(BM_WinRate)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
