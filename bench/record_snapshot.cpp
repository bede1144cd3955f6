// Benchmarks of the record layer on a typical mid-game match snapshot (about 2 KB of JSON).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "match/entities/match_entities.hpp"

namespace {

using namespace Orvane::Scripts::Match::Entities;

// The snapshot fixture as compact text, as the database hands it over.
std::string SnapshotText() {
  std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/tests/match/entities/mid_game_snapshot.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str()).dump();
}

// JSON text straight into the records: the way snapshots come in.
void BM_ParseSnapshotTextIntoRecords(benchmark::State& state) {
  const std::string text = SnapshotText();
  for (auto _ : state) benchmark::DoNotOptimize(ReadMatch(std::string_view(text)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSnapshotTextIntoRecords);

// An already parsed JSON tree into the records.
void BM_ReadSnapshotTreeIntoRecords(benchmark::State& state) {
  const nlohmann::json tree = nlohmann::json::parse(SnapshotText());
  for (auto _ : state) benchmark::DoNotOptimize(ReadMatch(tree));
}
BENCHMARK(BM_ReadSnapshotTreeIntoRecords);

// For comparison: building the JSON tree alone.
void BM_ParseSnapshotTextIntoTree(benchmark::State& state) {
  const std::string text = SnapshotText();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_ParseSnapshotTextIntoTree);

// Records back to compact text.
void BM_DumpSnapshot(benchmark::State& state) {
  const auto match = ReadMatch(std::string_view(SnapshotText()));
  for (auto _ : state) benchmark::DoNotOptimize(rec::Dump(*match));
}
BENCHMARK(BM_DumpSnapshot);

}  // namespace

BENCHMARK_MAIN();
