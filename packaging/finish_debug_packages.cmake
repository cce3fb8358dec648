# Run by CPack after it has packed. CMake 3.25 writes the md5sums of the -dbgsym packages
# with the paths of its own scratch folder instead of paths inside the package, which dpkg
# cannot use and which differ from one build folder to the next: each .ddeb is packed again
# with the paths cut back to the package's own and the debug files not executable (file times clamped to SOURCE_DATE_EPOCH by
# dpkg-deb, which cpack's project configuration sets).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/md5sums" sums)
  string(REGEX REPLACE "  /[^\n]*-dbgsym/" "  " sums "${sums}")
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
  # Debug files are data, not programs.
  file(GLOB_RECURSE debug_files "${tree}/usr/lib/debug/*.debug")
  foreach(file IN LISTS debug_files)
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 -b "${tree}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
