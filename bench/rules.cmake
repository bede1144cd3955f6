# Benchmarks of the game rules: games resolved per second and the computer opponents' win rates.
if(TARGET orvane_rules)
  orvane_bench(rules_bench SOURCES rules_bench.cpp DEPS orvane_rules)
endif()
