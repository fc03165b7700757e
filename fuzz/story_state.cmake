# The Twine export reader and the restore of a saved story, on any input.
qlm_fuzzer(story_export_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/story_state/ExportReaderFuzzer.cpp
  DEPS quillmere_story_state)
qlm_fuzzer(story_dictionary_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/story_state/DictionaryRestoreFuzzer.cpp
  DEPS quillmere_story_state)
