# The property-list reader (settings and archive files) on any bytes.
# Seeds: a played game's settings and archive files.
#   cmake --build build-fuzz --target property_list_fuzzer
#   build-fuzz/fuzz/property_list_fuzzer -dict=fuzz/property_list.dict fuzz/corpus/property_list
qlm_fuzzer(property_list_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/PropertyListFuzzer.cpp
  DEPS quillmere_story_engine)
