# Reading a Twine export (made up, and the two built-in ones), saving and restoring a story, and a built-in
# lookup that misses every story.
qlm_bench(story_state_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/story_state/StoryStateBench.cpp
  DEPS quillmere_story_state)
target_compile_definitions(story_state_bench PRIVATE QLM_CONTENT_DIR="${QLM_ROOT}/content")
