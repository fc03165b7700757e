# The view layer: measuring a very long label, a layout pass over a screen of
# constrained views, and scrolling a long table.
qlm_bench(platform_ui_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_ui/ViewLayerBench.cpp
  DEPS quillmere_platform_ui)
