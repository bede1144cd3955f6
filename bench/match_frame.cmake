# Frame time of the whole match screen at its busiest (a cut-in, a replicate and a draw queued
# together, both hands full) in the software renderer (headless).
if(EXISTS "${PROJECT_SOURCE_DIR}/match/scene/match_scene.cpp")
  orvane_bench(match_frame_bench SOURCES match_frame_bench.cpp DEPS orvane_match_scene orvane_rules orvane_game_assets)
  orvane_use_json_pch(match_frame_bench)
endif()

# The benchmark starts against a session message bus that never answers (it used to wait on it).
if(TARGET match_frame_bench)
  add_test(NAME match_frame_bench_silent_bus
           COMMAND orvane_silent_bus $<TARGET_FILE:match_frame_bench> --benchmark_filter=BM_MatchFrame/540
                   --benchmark_min_time=0.001)
  set_tests_properties(match_frame_bench_silent_bus PROPERTIES TIMEOUT 120)
endif()
