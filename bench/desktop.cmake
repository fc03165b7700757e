# The window's speed: start to first frame, frame time of a busy animating
# chat screen, and idle CPU with a window open. The window figures need a
# display: run under `xvfb-run -a`.
qlm_bench(desktop_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DesktopBench.cpp
  DEPS qlm_render_scenes)
target_compile_definitions(desktop_bench PRIVATE QLM_RENDER_TOOL="$<TARGET_FILE:qlm_render>")
add_dependencies(desktop_bench qlm_render)
