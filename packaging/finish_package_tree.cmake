# Run by CPack on its copy of the installed files (one folder per package) before it packs
# them: Debian ships man pages and changelogs compressed (gzip -9n: no name or time stamp, so
# rebuilds are equal).
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
foreach(file IN LISTS files)
  if(file MATCHES "/share/man/man[1-9]/[^/]+\\.[1-9]$" OR file MATCHES "/share/doc/[^/]+/changelog$")
    execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
# The compiler's version notes are of no use in an installed program (Debian's own packaging
# drops them when it strips). CPack strips the rest once it has taken out the debug
# information.
foreach(file IN LISTS files)
  if(file MATCHES "/usr/bin/[^/]+$")
    execute_process(COMMAND objcopy --remove-section=.comment "${file}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
