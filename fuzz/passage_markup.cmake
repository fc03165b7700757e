# The passage markup parser, the evaluator and the stored and source forms
# against arbitrary text (-DQLM_FUZZ=ON instruments the libraries too, so
# that the fuzzer sees their coverage). Seeds: passages cut from the content
# exports, and a few made by hand.
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQLM_FUZZ=ON \
#     -DQLM_TESTS=OFF -DQLM_BENCH=OFF
#   cmake --build build-fuzz --target passage_markup_fuzzer
#   build-fuzz/fuzz/passage_markup_fuzzer -dict=fuzz/passage_markup.dict -max_len=65536 -timeout=10 \
#     fuzz/corpus/passage_markup
qlm_fuzzer(passage_markup_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PassageMarkupFuzzer.cpp
  DEPS quillmere_story_engine)
