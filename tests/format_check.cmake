# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ source follows the tree's .clang-format.  cmake -DTOP=... -DCLANG_FORMAT=... -P format_check.cmake
include("${CMAKE_CURRENT_LIST_DIR}/source_folders.cmake")
pulsimo_source_folders(folders "${TOP}")
set(sources)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found "${TOP}/${folder}/*.cpp" "${TOP}/${folder}/*.h")
  list(APPEND sources ${found})
endforeach()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
                WORKING_DIRECTORY "${TOP}" RESULT_VARIABLE result ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  string(SUBSTRING "${out}" 0 4000 shown)
  message(FATAL_ERROR "sources that do not follow .clang-format (run clang-format -i on them):\n${shown}")
endif()
