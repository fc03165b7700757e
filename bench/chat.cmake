# The chat sheet's cost on the main loop: one paced step with a long passage
# in the chat, and the replay of a passage already seen.
qlm_bench(chat_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat/ChatBench.cpp ${QLM_ROOT}/tests/support/TemporaryDirectory.cpp
  DEPS quillmere_ui_app)
