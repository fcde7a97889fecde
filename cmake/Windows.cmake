# The Windows programs, cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake).
