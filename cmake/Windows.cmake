# The Windows programs, cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake):
# so far the core's unit tests, run under Wine by tests/windows/run-core-tests.sh.
add_subdirectory(tests/windows)

# velmora-tool with the commands that need only the core and the scene runner
# (render, bench); the others need Linux libraries and say so.
add_executable(velmora-tool tools/main.cpp tools/RenderCommand.cpp tools/BenchCommand.cpp
  tools/ToolScene.cpp tools/TArgCursor.cpp tools/JsonValue.cpp tools/windows/LinuxOnlyCommands.cpp)
target_include_directories(velmora-tool PRIVATE tools)
target_link_libraries(velmora-tool PRIVATE velmora_core velmora_scene)
target_compile_definitions(velmora-tool PRIVATE VELMORA_VERSION="${PROJECT_VERSION}")
set_target_properties(velmora-tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The player: a GUI program (no console) with a wide entry point.
add_executable(StandAloneScr WIN32 src/StandAloneScrWindows.cpp)
target_link_libraries(StandAloneScr PRIVATE velmora_winsaver velmora_winconfig shell32)
# Stripped as it is linked: savers carry a copy of it (1.6 MB, not 16).
target_link_options(StandAloneScr PRIVATE -municode -s)
set_target_properties(StandAloneScr PROPERTIES OUTPUT_NAME StandAloneScr RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
