# `make install` (cmake --install): the commands into bin/, the engine
# (without its debug information) into lib/velmora/ (where velmora-play looks
# for it, relative to itself), README and the scene description it links
# into share/doc/velmora/; the manual pages, the desktop files and the
# Debian package in cmake/Package.cmake. The layout is
# fixed: the programs find each other by it.
install(TARGETS velmora-tool velmora-play RUNTIME DESTINATION bin)
if(TARGET StandAloneScr)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/StandAloneScr.stripped DESTINATION lib/velmora RENAME StandAloneScr.exe)
endif()
install(FILES README.md DESTINATION share/doc/velmora)
install(FILES docs/scene-ini.md DESTINATION share/doc/velmora/docs)

# Only what is installed, for `make install` (no tests, benchmarks or fuzz replay).
add_custom_target(velmora-installed)
add_dependencies(velmora-installed velmora-tool velmora-play)
if(TARGET StandAloneScr)
  add_dependencies(velmora-installed StandAloneScr-stripped)
endif()

include(cmake/Package.cmake)
