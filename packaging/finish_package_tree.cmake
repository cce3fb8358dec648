# Run by CPack on its copy of the installed files before it packs them: Debian ships man
# pages and changelogs compressed (gzip -9n: no name or time stamp, so rebuilds are equal)
# and enables a fontconfig snippet by a link in /etc/fonts/conf.d.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/*/share/man/man*/*.[1-9]" "${root}/*/share/doc/tarvolin/changelog")
foreach(file IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(GLOB snippets LIST_DIRECTORIES false "${root}/usr/share/fontconfig/conf.avail/*.conf")
foreach(file IN LISTS snippets)
  get_filename_component(name "${file}" NAME)
  file(MAKE_DIRECTORY "${root}/etc/fonts/conf.d")
  file(CREATE_LINK "/usr/share/fontconfig/conf.avail/${name}" "${root}/etc/fonts/conf.d/${name}" SYMBOLIC)
endforeach()
# The compiler's version notes are of no use in an installed program (Debian's own packaging
# drops them when it strips).
file(GLOB programs LIST_DIRECTORIES false "${root}/usr/bin/*")
foreach(file IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
