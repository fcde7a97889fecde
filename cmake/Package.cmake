# The Debian package (`make package`: build/velmora_<version>_amd64.deb) by
# CPack's DEB generator, from what `make install` installs under /usr. The
# version is the project's; Depends comes from dpkg-shlibdeps on the programs.
# Debian wants the manual pages and the changelog compressed (gzip -n: no
# time stamp, the same bytes every build), a copyright file, and stripped
# programs (the engine is installed stripped already).
set(VELMORA_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(VELMORA_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)

configure_file(${VELMORA_PACKAGING}/changelog.in ${VELMORA_PACKAGE_FILES}/changelog @ONLY)
set(VELMORA_GZIPPED)
foreach(source docs/man/velmora-play.1 docs/man/velmora-tool.1 ${VELMORA_PACKAGE_FILES}/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(source ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  add_custom_command(OUTPUT ${VELMORA_PACKAGE_FILES}/${name}.gz
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" gzip ${source} ${VELMORA_PACKAGE_FILES}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND VELMORA_GZIPPED ${VELMORA_PACKAGE_FILES}/${name}.gz)
endforeach()
add_custom_target(velmora-package-files DEPENDS ${VELMORA_GZIPPED})
add_dependencies(velmora-installed velmora-package-files)

install(FILES ${VELMORA_PACKAGE_FILES}/velmora-play.1.gz ${VELMORA_PACKAGE_FILES}/velmora-tool.1.gz
  DESTINATION share/man/man1)
install(FILES ${VELMORA_PACKAGE_FILES}/changelog.gz ${VELMORA_PACKAGING}/copyright DESTINATION share/doc/velmora)
# Double-click: the saver type, the player that opens it, its thumbnailer.
install(FILES ${VELMORA_PACKAGING}/velmora-play.desktop DESTINATION share/applications)
install(FILES ${VELMORA_PACKAGING}/velmora.xml DESTINATION share/mime/packages)
install(FILES ${VELMORA_PACKAGING}/velmora.thumbnailer DESTINATION share/thumbnailers)

# cpack installs what is built (velmora-installed), without building the
# tests and benchmarks first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen-saver player for scene savers (.scr)")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Plays saver files (a picture with waves, weather, animated objects, sounds
and music) in a window, full screen, or as an XScreenSaver hack. velmora-tool
installs a saver into XScreenSaver, renders and inspects savers, and makes
new ones from a scene description. A saver opens with a double-click and file
managers show its picture.")
include(CPack)
