# The property-list reader (settings and archive files) on any bytes.
#   build-fuzz/fuzz/property_list_fuzzer fuzz/corpus/property_list -dict=fuzz/property_list.dict
qlm_fuzzer(property_list_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/PropertyListFuzzer.cpp
  DEPS quillmere_story_engine)
