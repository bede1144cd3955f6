# Round trips of the backend client against an in-process server (needs the tests' server support).
if(TARGET orvane_net_test_support)
  orvane_bench(net_bench SOURCES net_bench.cpp DEPS orvane_net_test_support)
endif()
