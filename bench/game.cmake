# One append to the message archive when it already holds N passages, and
# reading the archive files back.
qlm_bench(game_archive_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game/ArchiveBench.cpp
  DEPS quillmere_game)
# The disk's share of one whole game of the built-in story, in each
# language: bytes written and syncs (needs the play-through player of the
# tests).
if(TARGET qlm_story_player)
  qlm_bench(game_saving_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game/WholeGameSavingBench.cpp
    DEPS qlm_story_player)
endif()
# Resident memory after one whole game of the built-in story, in each
# language, the chat's hyphenation included (needs the play-through player
# of the tests and the prepared dictionaries).
if(TARGET qlm_story_player)
  qlm_bench(game_memory_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game/WholeGameMemoryBench.cpp
    DEPS qlm_story_player)
  add_dependencies(game_memory_bench quillmere_hyphenation)
endif()
