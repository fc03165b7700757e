# The property-list reader (settings and archive files) on any bytes.
# Seeds: a played game's settings and archive files.
#   cmake --build build-fuzz --target property_list_fuzzer
#   build-fuzz/fuzz/property_list_fuzzer -dict=fuzz/property_list.dict fuzz/corpus/property_list
qlm_fuzzer(property_list_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/PropertyListFuzzer.cpp
  DEPS quillmere_story_engine)

# The settings journal's replay on any file and journal. Seeds: the settings
# file and journal of a played game ("<file>\n--journal--\n<records>").
#   cmake --build build-fuzz --target settings_journal_fuzzer
#   build-fuzz/fuzz/settings_journal_fuzzer -dict=fuzz/property_list.dict fuzz/corpus/settings_journal
qlm_fuzzer(settings_journal_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/SettingsJournalFuzzer.cpp
  DEPS quillmere_platform)

# The hand-over socket's requests on any bytes another start could send.
# Seeds: requests with a link, a notification's action, none, and a few bad
# ones.
#   cmake --build build-fuzz --target hand_over_fuzzer
#   build-fuzz/fuzz/hand_over_fuzzer fuzz/corpus/hand_over
qlm_fuzzer(hand_over_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/HandOverFuzzer.cpp
  DEPS quillmere_platform_desktop)
