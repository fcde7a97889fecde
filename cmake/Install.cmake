# `make install` (cmake --install): the commands into bin/, the engine
# (without its debug information) into lib/velmora/ (where velmora-play looks
# for it, relative to itself), the manual pages into share/man/man1/, README
# and the scene description it links into share/doc/velmora/. The layout is
# fixed: the programs find each other by it.
install(TARGETS velmora-tool velmora-play RUNTIME DESTINATION bin)
if(TARGET StandAloneScr)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/StandAloneScr.stripped DESTINATION lib/velmora RENAME StandAloneScr.exe)
endif()
install(FILES docs/man/velmora-play.1 docs/man/velmora-tool.1 DESTINATION share/man/man1)
install(FILES README.md DESTINATION share/doc/velmora)
install(FILES docs/scene-ini.md DESTINATION share/doc/velmora/docs)

# Only what is installed, for `make install` (no tests, benchmarks or fuzz replay).
add_custom_target(velmora-installed)
add_dependencies(velmora-installed velmora-tool velmora-play)
if(TARGET StandAloneScr)
  add_dependencies(velmora-installed StandAloneScr-stripped)
endif()
