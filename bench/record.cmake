# Benchmarks of the record layer: reading and writing a mid-game match snapshot.
orvane_bench(record_bench SOURCES record_snapshot.cpp DEPS orvane_match_entities)
