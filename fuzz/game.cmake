# Messages from the watch link against arbitrary property lists: a message
# is refused or read, and one that is read writes and reads back the same.
# Seeds: the messages and contexts of a played watch session.
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQLM_FUZZ=ON \
#     -DQLM_TESTS=OFF -DQLM_BENCH=OFF
#   cmake --build build-fuzz --target remote_action_fuzzer
#   build-fuzz/fuzz/remote_action_fuzzer -dict=fuzz/remote_action.dict -max_len=8192 fuzz/corpus/remote_action
qlm_fuzzer(remote_action_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game/RemoteActionFuzzer.cpp
  DEPS quillmere_game)
# A saved game's settings file on any bytes: launch, continue the saved
# story, and take a few steps in it (the first four bytes choose them).
# Seeds: a played game's settings files.
#   cmake --build build-fuzz --target saved_game_step_fuzzer
#   build-fuzz/fuzz/saved_game_step_fuzzer -dict=fuzz/property_list.dict fuzz/corpus/saved_game_step
qlm_fuzzer(saved_game_step_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game/SavedGameStepFuzzer.cpp
  DEPS quillmere_game)
