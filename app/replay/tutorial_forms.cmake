# orvane-replay's tutorial line forms, with the tutorial generator behind them; included from
# this folder's CMakeLists.txt after the orvane-replay executable is declared.
orvane_library(orvane_replay_tutorial SOURCES tutorial_forms.cpp DEPS orvane_replay_lib orvane_tutorial_generator)
orvane_use_json_pch(orvane_replay_tutorial)
target_link_libraries(orvane-replay PRIVATE orvane_replay_tutorial)
