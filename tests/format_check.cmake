# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ source follows the tree's .clang-format.  cmake -DTOP=... -DCLANG_FORMAT=... -P format_check.cmake
set(sources)
foreach(folder bench core device_choice files fuzz midi output render sequencer tests tools ui)
  file(GLOB_RECURSE found "${TOP}/${folder}/*.cpp" "${TOP}/${folder}/*.h")
  list(APPEND sources ${found})
endforeach()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
                WORKING_DIRECTORY "${TOP}" RESULT_VARIABLE result ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  string(SUBSTRING "${out}" 0 4000 shown)
  message(FATAL_ERROR "sources that do not follow .clang-format (run clang-format -i on them):\n${shown}")
endif()
