# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack once the package's files are staged: the manual pages gzipped, as Debian ships them.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
list(FILTER pages INCLUDE REGEX "/man/man1/[^/]+\\.1$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${page}: ${result}")
  endif()
endforeach()
