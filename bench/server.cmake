# Benchmarks of the backend server (run by tools/bench-server).
if(TARGET orvane_server_core)
  orvane_bench(bench_server SOURCES server_bench.cpp DEPS orvane_server_core)
endif()
