# Benchmarks of the match manager: reading a mid-game snapshot and handling one progress step.
orvane_bench(manager_bench SOURCES manager_progress_step.cpp DEPS orvane_replay_lib)
