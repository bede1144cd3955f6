# Benchmarks of the reactive layer.
orvane_bench(rx_bench SOURCES rx_bench.cpp DEPS orvane_rx)
