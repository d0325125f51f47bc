# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file carries the project's licence line.  cmake -DTOP=... -P licence_check.cmake
include("${CMAKE_CURRENT_LIST_DIR}/source_folders.cmake")
pulsimo_source_folders(folders "${TOP}")
set(missing)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found "${TOP}/${folder}/*.cpp" "${TOP}/${folder}/*.h" "${TOP}/${folder}/*.h.in" "${TOP}/${folder}/*.1.in"
       "${TOP}/${folder}/CMakeLists.txt" "${TOP}/${folder}/*.cmake")
  foreach(file IN LISTS found)
    file(STRINGS "${file}" tag LIMIT_COUNT 3 REGEX "SPDX-License-Identifier: GPL-3.0-or-later")
    if(NOT tag)
      list(APPEND missing "${file}")
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing "\n  " shown)
  message(FATAL_ERROR "no SPDX-License-Identifier line at the top of:\n  ${shown}")
endif()
