# Frame time of the whole match screen at its busiest (a cut-in, a replicate and a draw queued
# together, both hands full) in the software renderer (headless).
if(EXISTS "${PROJECT_SOURCE_DIR}/match/scene/match_scene.cpp")
  orvane_bench(match_frame_bench SOURCES match_frame_bench.cpp DEPS orvane_match_scene orvane_rules orvane_game_assets)
  orvane_use_json_pch(match_frame_bench)
endif()
