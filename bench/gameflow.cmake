# One answer through the game flow's three phases on a story 200 answers in.
qlm_bench(game_flow_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game/GameFlowBench.cpp
  DEPS quillmere_ui_app)
