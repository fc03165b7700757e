# The read-through transcript: plays the built-in stories headless along one
# route and prints what the player sees. It plays with the test suites'
# headless player, so it is built with them.
if(QLM_TESTS)
  add_executable(qlm_story_transcript ${CMAKE_CURRENT_LIST_DIR}/story_transcript/main.cpp)
  target_link_libraries(qlm_story_transcript PRIVATE qlm_story_player)
  qlm_target_options(qlm_story_transcript)
endif()
