# Parsing and evaluating passages of typical size, and 10 and 100 times that.
qlm_bench(story_engine_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StoryEngineBench.cpp
  DEPS quillmere_story_engine)
