# Benchmarks of the tweening engine's frame update.
orvane_bench(tween_bench SOURCES tween_engine.cpp DEPS orvane_tween)
