# Starting a sound effect on the sound device (the dummy driver, so no
# speaker is needed), and how soon speech of a long message starts.
qlm_bench(audio_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/AudioBench.cpp
  DEPS quillmere_audio quillmere_platform_media_backends)
add_dependencies(audio_bench quillmere_sounds)
target_compile_definitions(audio_bench PRIVATE QLM_BUILT_SOUNDS_DIR="${CMAKE_BINARY_DIR}/resources/sounds")
