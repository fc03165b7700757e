# The watch link's frame reader on any bytes a peer could send.
# Seeds: the frames of a played watch session (the first byte says where
# the reader's input is split), and a few made by hand.
#   cmake --build build-fuzz --target watch_frame_fuzzer
#   build-fuzz/fuzz/watch_frame_fuzzer -dict=fuzz/watch_frame.dict fuzz/corpus/watch_frame
qlm_fuzzer(watch_frame_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/WatchFrameFuzzer.cpp
  DEPS quillmere_platform_watch)
