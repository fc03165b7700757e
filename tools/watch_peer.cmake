# The watch peer: a person plays the watch against the running program.
add_library(qlm_watch_peer STATIC ${CMAKE_CURRENT_LIST_DIR}/watch_peer/WatchPeer.cpp)
target_include_directories(qlm_watch_peer PUBLIC ${CMAKE_CURRENT_LIST_DIR}/watch_peer)
target_link_libraries(qlm_watch_peer PUBLIC quillmere_watch)
qlm_target_options(qlm_watch_peer)
add_executable(qlm_watch_peer_tool ${CMAKE_CURRENT_LIST_DIR}/watch_peer/main.cpp)
set_target_properties(qlm_watch_peer_tool PROPERTIES OUTPUT_NAME qlm_watch_peer)
target_link_libraries(qlm_watch_peer_tool PRIVATE qlm_watch_peer)
qlm_target_options(qlm_watch_peer_tool)
