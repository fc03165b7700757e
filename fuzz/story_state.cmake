# The Twine export reader and the restore of a saved story, on any input.
# Seeds: each story of the content exports, cut to a few passages.
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQLM_FUZZ=ON \
#     -DQLM_TESTS=OFF -DQLM_BENCH=OFF
#   cmake --build build-fuzz --target story_export_fuzzer
#   build-fuzz/fuzz/story_export_fuzzer -dict=fuzz/story_export.dict -max_len=16384 fuzz/corpus/story_export
qlm_fuzzer(story_export_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/story_state/ExportReaderFuzzer.cpp
  DEPS quillmere_story_state)
# Seeds: the saved stories of a played game's settings (a property list is
# taken as the story's dictionary; other bytes make one up).
#   cmake --build build-fuzz --target story_dictionary_fuzzer
#   build-fuzz/fuzz/story_dictionary_fuzzer -dict=fuzz/story_dictionary.dict fuzz/corpus/story_dictionary
qlm_fuzzer(story_dictionary_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/story_state/DictionaryRestoreFuzzer.cpp
  DEPS quillmere_story_state)
