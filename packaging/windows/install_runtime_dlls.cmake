# Run at install time (cmake_install.cmake includes it): copies Qt's plugins into their folders
# beside the programs (platforms/, styles/, ...: the name of the folder each is in) and every
# DLL the programs and the plugins load, found by following the import tables ("DLL Name"
# lines of objdump -p) through Qt's and MinGW's folders, and strips the copies' debug
# information (libstdc++ alone carries over 20 MB of it). CMake's own
# file(GET_RUNTIME_DEPENDENCIES) lower-cases the names it looks for, so on Linux's
# case-sensitive folders it never finds Qt6Core.dll: the walk here compares names without
# case, as Windows does.
#
# Set by the caller: TARVOLIN_RUNTIME_PROGRAMS (as built), TARVOLIN_RUNTIME_PLUGINS (in Qt's
# prefix), TARVOLIN_RUNTIME_DIRS (where the DLLs may be), TARVOLIN_RUNTIME_DESTINATION
# (relative to the install prefix), TARVOLIN_OBJDUMP, TARVOLIN_STRIP and
# TARVOLIN_SOURCE_DATE_EPOCH.

# The install script runs with CMake's oldest policies; include() keeps this one to this file.
cmake_policy(VERSION 3.25)

# Every DLL of the search folders by its lower-case name; the first folder wins.
set(known_names)
foreach(dir IN LISTS TARVOLIN_RUNTIME_DIRS)
  file(GLOB dlls LIST_DIRECTORIES false "${dir}/*.dll")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" key)
    if(NOT key IN_LIST known_names)
      list(APPEND known_names "${key}")
      set("known_${key}" "${dll}")
    endif()
  endforeach()
endforeach()

set(queue ${TARVOLIN_RUNTIME_PROGRAMS} ${TARVOLIN_RUNTIME_PLUGINS})
set(seen)
set(found)
set(system)
while(queue)
  list(POP_FRONT queue file)
  execute_process(COMMAND "${TARVOLIN_OBJDUMP}" -p "${file}"
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    if(key IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${key}")
    if(key IN_LIST known_names)
      list(APPEND found "${known_${key}}")
      list(APPEND queue "${known_${key}}")
    elseif(key MATCHES "^(qt6|lib)")
      # Qt's and MinGW's DLLs are named so and Windows' own never are: one missing here would
      # be missing on the user's machine too.
      message(FATAL_ERROR "${file} needs ${name}, which is in none of: ${TARVOLIN_RUNTIME_DIRS}")
    else()
      list(APPEND system "${name}")
    endif()
  endforeach()
endwhile()

list(SORT found)
list(SORT system CASE INSENSITIVE)
list(JOIN system " " system)
message(STATUS "Windows' own DLLs, not packed: ${system}")
set(destination "${CMAKE_INSTALL_PREFIX}/${TARVOLIN_RUNTIME_DESTINATION}")
set(copies)
foreach(dll IN LISTS found)
  file(INSTALL "${dll}" DESTINATION "${destination}")
  get_filename_component(name "${dll}" NAME)
  list(APPEND copies "${name}")
endforeach()
foreach(plugin IN LISTS TARVOLIN_RUNTIME_PLUGINS)
  get_filename_component(type "${plugin}" DIRECTORY)
  get_filename_component(type "${type}" NAME)
  file(INSTALL "${plugin}" DESTINATION "${destination}/${type}")
  get_filename_component(name "${plugin}" NAME)
  list(APPEND copies "${type}/${name}")
endforeach()
# Strip stamps the time into each DLL's header: the commit's time, so that every install of
# one build, the installer's and the zip's alike, gives the same files.
foreach(copy IN LISTS copies)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${TARVOLIN_SOURCE_DATE_EPOCH}"
    "${TARVOLIN_STRIP}" --strip-debug "$ENV{DESTDIR}${destination}/${copy}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
