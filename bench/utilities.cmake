# Loading a hyphenation dictionary: the prepared form the build writes and,
# to compare, the pattern file it comes from.
qlm_bench(hyphenation_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/utilities/HyphenationBench.cpp
  DEPS quillmere_utilities)
add_dependencies(hyphenation_bench quillmere_hyphenation)
target_compile_definitions(hyphenation_bench PRIVATE
  QLM_PREPARED_HYPHENATION_DIR="${CMAKE_BINARY_DIR}/resources/hyphenation"
  QLM_HYPHEN_PATTERN_DIR="${HYPHEN_PATTERN_DIR}")
