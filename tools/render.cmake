# The render tool: named scenes of the program drawn to PNG offscreen (or
# shown in a window). The scenes are a library of their own, so the
# rendering tests and the benchmarks draw the same ones.
add_library(qlm_render_scenes STATIC
  ${CMAKE_CURRENT_LIST_DIR}/render/PlatformScenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render/ControlScenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render/ChatScenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render/MenuArchiveCodeScenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render/SecondarySheetScenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render/AppScenes.cpp)
target_include_directories(qlm_render_scenes PUBLIC ${CMAKE_CURRENT_LIST_DIR}/render)
target_link_libraries(qlm_render_scenes PUBLIC quillmere_platform_desktop quillmere_ui quillmere_ui_app)
qlm_target_options(qlm_render_scenes)

add_executable(qlm_render ${CMAKE_CURRENT_LIST_DIR}/render/main.cpp)
target_link_libraries(qlm_render PRIVATE qlm_render_scenes)
qlm_target_options(qlm_render)
add_dependencies(qlm_render qlm_images)

# Drawing a chat scene draws it and leaves no folder behind in the temporary
# folder (a tool that fails to start leaves nothing either, so the picture
# must be there).
add_test(NAME RenderTool.ChatScenesLeaveNoTemporaryFolder
         COMMAND sh -c "tmp=$(mktemp -d) && TMPDIR=$tmp \"$1\" chat/passage --out $tmp/scene.png && [ -s $tmp/scene.png ]; drawn=$?; rm -f $tmp/scene.png; left=$(ls -A $tmp); rm -rf $tmp; [ $drawn -eq 0 ] && [ -z \"$left\" ]"
                 sh $<TARGET_FILE:qlm_render>)
