# The Windows programs, cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake):
# so far the core's unit tests, run under Wine by tests/windows/run-core-tests.sh.
add_subdirectory(tests/windows)
