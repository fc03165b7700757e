# The watch link's frame reader on any bytes a peer could send.
#   build-fuzz/fuzz/watch_frame_fuzzer fuzz/corpus/watch_frame -dict=fuzz/property_list.dict
qlm_fuzzer(watch_frame_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/WatchFrameFuzzer.cpp
  DEPS quillmere_platform_watch)
