# The core folders (and the scene runner above them) stay free of the operating system and of every window,
# audio or toolkit library: those live in src/os (behind its own interfaces)
# and in the hosts. This scan fails when a header or source of the core
# includes one of their headers.
#
# include(cmake/CoreIncludes.cmake) checks at configure time; the test
# "CoreIncludes" runs it again as a script (cmake -DVELMORA_SOURCE_DIR=... -P),
# so an edit made since is caught without configuring again.
set(VELMORA_CORE_FOLDERS platform objects project engine startup scene)
# A core folder's posix/ and win32/ subfolders hold the forms of a service
# that differ per system (the picture decoders): CMake picks one of them, and
# they may include the system's headers.
set(VELMORA_SYSTEM_SUBFOLDERS "/(posix|win32)/")
# Headers of POSIX, Win32, SDL, X11 and GTK (the C++ <c...> headers are fine).
set(VELMORA_SYSTEM_HEADERS
  "unistd\\.h|sys/|fcntl\\.h|dirent\\.h|pthread\\.h|poll\\.h|signal\\.h|time\\.h|sched\\.h|semaphore\\.h|dlfcn\\.h|spawn\\.h|termios\\.h|windows\\.h|winsock|io\\.h|direct\\.h|process\\.h|SDL|X11/|gtk|gdk|glib")

function(velmora_check_core_includes source_dir)
  set(found "")
  foreach(folder IN LISTS VELMORA_CORE_FOLDERS)
    file(GLOB_RECURSE files ${source_dir}/src/${folder}/*.h ${source_dir}/src/${folder}/*.cpp)
    list(FILTER files EXCLUDE REGEX "^${source_dir}/src/${folder}${VELMORA_SYSTEM_SUBFOLDERS}")
    foreach(file IN LISTS files)
      file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${VELMORA_SYSTEM_HEADERS})")
      foreach(line IN LISTS lines)
        file(RELATIVE_PATH name ${source_dir} ${file})
        string(STRIP "${line}" line)
        list(APPEND found "  ${name}: ${line}")
      endforeach()
    endforeach()
  endforeach()
  if(found)
    list(JOIN found "\n" text)
    message(FATAL_ERROR "The core includes system, window or toolkit headers (they belong in src/os or a host):\n${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  velmora_check_core_includes(${VELMORA_SOURCE_DIR})
else()
  velmora_check_core_includes(${CMAKE_SOURCE_DIR})
endif()
