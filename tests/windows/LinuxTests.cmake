# From the Linux build: the Windows build's core tests under Wine and the frame
# comparison of the two velmora-tools. Both are skipped (with the reason in
# their output) when the Windows build (make windows) or Wine is missing.
set(VELMORA_WINDOWS_BUILD ${PROJECT_SOURCE_DIR}/build-windows CACHE PATH "The Windows build the Wine tests use")
add_test(NAME WindowsCoreTests COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-core-tests.sh ${VELMORA_WINDOWS_BUILD})
add_test(NAME WindowsRenderMatchesLinux
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/compare-render.sh ${CMAKE_BINARY_DIR} ${VELMORA_WINDOWS_BUILD})
set_tests_properties(WindowsCoreTests WindowsRenderMatchesLinux PROPERTIES
  SKIP_RETURN_CODE 77 LABELS "windows" TIMEOUT 1800 RUN_SERIAL TRUE)

# The Wine session of an end-to-end test of a Windows program (TWineSession).
add_library(velmora_wine_session STATIC ${CMAKE_CURRENT_LIST_DIR}/TWineSession.cpp)
target_include_directories(velmora_wine_session PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmora_wine_session PUBLIC velmora_test_support GTest::gtest)

# The Windows dialog, "/P" and "/A" under Wine and Xvfb (WinConfigTest.cpp),
# each test in a Wine prefix of its own; skipped without the Windows build.
add_executable(test_winconfig ${CMAKE_CURRENT_LIST_DIR}/WinConfigTest.cpp)
velmora_test_program(test_winconfig)
target_link_libraries(test_winconfig PRIVATE velmora_scene velmora_wine_session GTest::gtest GTest::gtest_main)
target_compile_definitions(test_winconfig PRIVATE VELMORA_WINDOWS_BUILD="${VELMORA_WINDOWS_BUILD}"
  WINCONFIG_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}")
gtest_discover_tests(test_winconfig DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS windows TIMEOUT 900 RUN_SERIAL TRUE)

# The Windows player under Wine: savers packed with it, looked at by
# screenshots and driven by xdotool (skipped without it or without Wine).
# The cursor over the saver is read through XFixes.
pkg_check_modules(WINDOWS_TEST_XFIXES REQUIRED IMPORTED_TARGET x11 xfixes)
add_executable(test_windows_saver ${CMAKE_CURRENT_LIST_DIR}/SaverUnderWineTest.cpp)
velmora_test_program(test_windows_saver)
target_link_libraries(test_windows_saver PRIVATE velmora_wine_session GTest::gtest GTest::gtest_main
  PkgConfig::WINDOWS_TEST_XFIXES)
target_compile_definitions(test_windows_saver PRIVATE VELMORA_WINDOWS_BUILD="${VELMORA_WINDOWS_BUILD}")
add_dependencies(test_windows_saver velmora-tool)
velmora_discover_tests(test_windows_saver "windows")

# The Windows engine's sound under Wine, recorded through a PulseAudio server
# (run-audio-tests.sh gives the Wine prefix; skipped without the Windows build,
# Wine or PulseAudio).
add_executable(test_windows_audio ${CMAKE_CURRENT_LIST_DIR}/WindowsAudioTest.cpp)
velmora_test_program(test_windows_audio)
target_link_libraries(test_windows_audio PRIVATE velmora_test_support GTest::gtest GTest::gtest_main)
add_test(NAME WindowsSound
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-audio-tests.sh ${VELMORA_WINDOWS_BUILD} $<TARGET_FILE:test_windows_audio>)
set_tests_properties(WindowsSound PROPERTIES SKIP_RETURN_CODE 77 LABELS "windows;audio" TIMEOUT 900 RUN_SERIAL TRUE)

# A saver with JPEG content under Wine, against velmora-tool's frame.
add_executable(test_windows_jpeg_saver ${CMAKE_CURRENT_LIST_DIR}/JpegSaverUnderWineTest.cpp)
velmora_test_program(test_windows_jpeg_saver)
target_link_libraries(test_windows_jpeg_saver PRIVATE velmora_wine_session GTest::gtest GTest::gtest_main)
target_compile_definitions(test_windows_jpeg_saver PRIVATE VELMORA_WINDOWS_BUILD="${VELMORA_WINDOWS_BUILD}")
add_dependencies(test_windows_jpeg_saver velmora-tool)
velmora_discover_tests(test_windows_jpeg_saver "windows")
