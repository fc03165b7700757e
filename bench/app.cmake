# The game's own speed: start to the first drawn start screen with the
# main screen and all its sheets, and the main loop's work for one answer.
qlm_bench(app_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/AppBench.cpp
  DEPS qlm_render_scenes)
target_compile_definitions(app_bench PRIVATE QLM_RENDER_TOOL="$<TARGET_FILE:qlm_render>"
  QLM_PROGRAM="$<TARGET_FILE:quillmere>")
add_dependencies(app_bench qlm_render quillmere)
# The keyboard on the program's screens and the screen reader's voice.
qlm_bench(keyboard_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/KeyboardBench.cpp
  DEPS qlm_render_scenes quillmere_platform_media_backends)
