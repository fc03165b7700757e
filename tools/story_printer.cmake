# The story source printer's command line. It links the story state with an
# empty content table (the built-in stories are what it prints), so the
# content library can be made from its output.
add_library(qlm_story_content_empty STATIC ${CMAKE_CURRENT_LIST_DIR}/story_printer/EmptyContent.cpp)
target_link_libraries(qlm_story_content_empty PUBLIC quillmere_story_engine)
target_include_directories(qlm_story_content_empty PRIVATE
  $<TARGET_PROPERTY:quillmere_story_state_core,INTERFACE_INCLUDE_DIRECTORIES>)
qlm_target_options(qlm_story_content_empty)

add_executable(qlm_story_printer ${CMAKE_CURRENT_LIST_DIR}/story_printer/main.cpp)
target_link_libraries(qlm_story_printer PRIVATE quillmere_story_state_core qlm_story_content_empty)
qlm_target_options(qlm_story_printer)
