# Frame time of the UI toolkit in the software renderer (headless).
orvane_bench(ui_bench SOURCES ui_frame.cpp DEPS orvane_ui orvane_tween)
