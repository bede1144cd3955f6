# Benchmarks of the backend server (run by tools/bench-server).
if(TARGET orvane_server_core)
  orvane_bench(bench_server SOURCES server_bench.cpp DEPS orvane_server_core)
endif()

# The side-by-side harness against redis-server (run by tools/bench-vs-redis; not a Google benchmark).
if(TARGET orvane_server_core AND TARGET orvane_server_game)
  add_executable(bench_server_vs_redis server_vs_redis.cpp)
  target_link_libraries(bench_server_vs_redis PRIVATE orvane_options orvane_server_core orvane_server_game)
  orvane_use_boost_pch(bench_server_vs_redis)
endif()
