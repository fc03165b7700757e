# The passage markup parser against arbitrary text:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQLM_FUZZ=ON
#   cmake --build build-fuzz --target passage_markup_fuzzer
#   build-fuzz/fuzz/passage_markup_fuzzer -max_len=4096 fuzz/corpus/passage_markup
qlm_fuzzer(passage_markup_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PassageMarkupFuzzer.cpp
  DEPS quillmere_story_engine)
