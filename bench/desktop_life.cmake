# The main loop's work for the desktop's life events and hand-overs: a
# minimise and restore of the playing game, a quillmere: link handed to the
# running copy, and a later start's whole hand-over over the socket.
qlm_bench(desktop_life_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/desktop_life/DesktopLifeBench.cpp
  DEPS qlm_render_scenes qlm_test_environment)
