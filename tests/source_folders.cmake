# SPDX-License-Identifier: GPL-3.0-or-later
# The tree's folders that hold its sources: every top folder but the hidden
# ones and the build trees, so that a new folder is checked without being named.
function(pulsimo_source_folders out top)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${top}" "${top}/*")
  set(folders)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${top}/${entry}" AND NOT entry MATCHES "^(\\.|build)")
      list(APPEND folders "${entry}")
    endif()
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()
