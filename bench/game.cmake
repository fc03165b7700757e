# One append to the message archive when it already holds N passages, and
# reading the archive files back.
qlm_bench(game_archive_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game/ArchiveBench.cpp
  DEPS quillmere_game)
