# One static library per folder of src/, in a fixed order from the bottom up:
#
#   os -> platform -> objects -> project -> engine -> startup -> scene -> x11 -> saver -> config
#   (on Windows: ... -> scene -> winaudio -> winsaver -> winconfig)
#
# velmora_library(<folder> [USES <folder>...] [LIBRARIES <target>...]) builds
# src/<folder>/*.cpp into velmora_<folder>. A folder may use only folders made
# before it, and sees only the headers of the folders it uses (directly or
# through them): each library publishes its folder through its own include
# root, so an #include "<folder>/..." of a folder it does not use fails to
# compile.
set_property(GLOBAL PROPERTY VELMORA_LIBRARY_FOLDERS "")

function(velmora_library folder)
  cmake_parse_arguments(ARG "" "" "USES;LIBRARIES" ${ARGN})
  get_property(made GLOBAL PROPERTY VELMORA_LIBRARY_FOLDERS)
  foreach(used IN LISTS ARG_USES)
    if(NOT used IN_LIST made)
      message(FATAL_ERROR "src/${folder} may not use src/${used}: only the folders below it (${made})")
    endif()
  endforeach()

  set(target velmora_${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})

  # The include root holds one link: <root>/<folder> -> src/<folder>.
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})

  foreach(used IN LISTS ARG_USES)
    target_link_libraries(${target} PUBLIC velmora_${used})
  endforeach()
  target_link_libraries(${target} PUBLIC ${ARG_LIBRARIES})
  set_property(GLOBAL APPEND PROPERTY VELMORA_LIBRARY_FOLDERS ${folder})
endfunction()
