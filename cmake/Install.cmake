# `make install` (cmake --install): the commands into bin/, the engine into
# lib/velmora/ (where velmora-play looks for it, relative to itself), README
# into share/doc/velmora/. The layout is fixed: the programs find each other by it.
install(TARGETS velmora-tool velmora-play RUNTIME DESTINATION bin)
if(TARGET StandAloneScr)
  install(TARGETS StandAloneScr RUNTIME DESTINATION lib/velmora)
endif()
install(FILES README.md DESTINATION share/doc/velmora)
