# The passage markup parser, the evaluator and the stored and source forms
# against arbitrary text. Instrument the libraries too, so that the fuzzer
# sees their coverage:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQLM_FUZZ=ON -DQLM_TESTS=OFF -DQLM_BENCH=OFF \
#     "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined"
#   cmake --build build-fuzz --target passage_markup_fuzzer
#   build-fuzz/fuzz/passage_markup_fuzzer -dict=fuzz/passage_markup.dict -max_len=65536 -timeout=10 \
#     fuzz/corpus/passage_markup
qlm_fuzzer(passage_markup_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PassageMarkupFuzzer.cpp
  DEPS quillmere_story_engine)
