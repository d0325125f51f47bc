# SPDX-License-Identifier: GPL-3.0-or-later
# Finds every text the program shows and holds the translations against them.
#   cmake -DMODE=update -P translations/extract.cmake
#     writes pulsimo.pot, merges it into each <language>.po, and brings each
#     pulsimo_<language>.ts up to date: run after changing texts, then translate.
#   cmake -DMODE=check -DWORK=<folder> -P translations/extract.cmake
#     fails when a text has no finished translation in some language, or when
#     a Japanese text is written in the sources instead of a translation.
cmake_minimum_required(VERSION 3.25)
get_filename_component(top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(here "${CMAKE_CURRENT_LIST_DIR}")
include("${here}/languages.cmake")
set(folders core midi output input device_choice render sequencer files session_manager app tools ui)

set(sources)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found RELATIVE "${top}" "${top}/${folder}/*.cpp" "${top}/${folder}/*.h")
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
set(window_sources ${sources})
list(FILTER window_sources INCLUDE REGEX "^ui/")

find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGMERGE msgmerge REQUIRED)
find_program(MSGATTRIB msgattrib REQUIRED)
find_program(LUPDATE lupdate HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec REQUIRED)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${top}" RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "update")
  set(pot "${here}/pulsimo.pot")
elseif(MODE STREQUAL "check")
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  set(pot "${WORK}/pulsimo.pot")
else()
  message(FATAL_ERROR "MODE=update or MODE=check")
endif()

# The texts outside Qt: _(), in every source file.
run(${XGETTEXT} --from-code=UTF-8 --language=C++ -k -k_ --add-comments=Translators: --package-name=Pulsimo
    --msgid-bugs-address=https://github.com/pulsimo/pulsimo/issues --omit-header -o "${pot}" ${sources})

set(problems "")
foreach(language IN LISTS languages)
  if(MODE STREQUAL "update")
    run(${MSGMERGE} --quiet --update --backup=none --no-fuzzy-matching "${here}/${language}.po" "${pot}")
    run(${LUPDATE} -silent -no-obsolete -locations none -I "${top}" ${window_sources} -ts "${here}/pulsimo_${language}.ts")
    continue()
  endif()
  run(${MSGMERGE} --quiet --no-fuzzy-matching -o "${WORK}/${language}.po" "${here}/${language}.po" "${pot}")
  run(${MSGATTRIB} --untranslated --no-obsolete "${WORK}/${language}.po")
  string(REGEX MATCHALL "\nmsgid \"[^\n]*" missing "\n${output}")
  list(FILTER missing EXCLUDE REGEX "^\nmsgid \"\"$")
  run(${MSGATTRIB} --only-fuzzy --no-obsolete "${WORK}/${language}.po")
  string(REGEX MATCHALL "\nmsgid \"[^\n]*" fuzzy "\n${output}")
  list(FILTER fuzzy EXCLUDE REGEX "^\nmsgid \"\"$")
  if(missing OR fuzzy)
    string(APPEND problems "${language}.po lacks:${missing}${fuzzy}\n")
  endif()

  configure_file("${here}/pulsimo_${language}.ts" "${WORK}/pulsimo_${language}.ts" COPYONLY)
  run(${LUPDATE} -silent -no-obsolete -locations none -I "${top}" ${window_sources} -ts "${WORK}/pulsimo_${language}.ts")
  file(READ "${WORK}/pulsimo_${language}.ts" ts)
  string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\"" unfinished "${ts}")
  if(unfinished)
    string(APPEND problems "pulsimo_${language}.ts lacks: ${unfinished}\n")
  endif()
endforeach()

if(MODE STREQUAL "check")
  # Texts in the sources are English, in ASCII; any other language belongs in
  # the catalogues, or it would show untranslated. Comments may say anything.
  execute_process(COMMAND grep -nP "^(?!\\s*//).*\"[^\"]*[^\\x00-\\x7F][^\"]*\"" ${sources}
                  WORKING_DIRECTORY "${top}" OUTPUT_VARIABLE literals)
  if(literals)
    string(APPEND problems "texts in the sources that are not English:\n${literals}")
  endif()
  if(problems)
    message(FATAL_ERROR "${problems}")
  endif()
endif()
