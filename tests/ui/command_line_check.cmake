# SPDX-License-Identifier: GPL-3.0-or-later
# The window program's command line, run as a user runs it, with a home folder
# of its own that must stay empty.
#   cmake -DPROGRAM=... -DWORK=... -DVERSION=... -DLOCPATH=... -P command_line_check.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")

# run(NAME [ENV VAR=VALUE... --unset=VAR...] -- ARGS...): sets NAME_status, NAME_out, NAME_err.
function(run name)
  cmake_parse_arguments(PARSE_ARGV 1 run "" "" "ENV;ARGS")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK}/home XDG_CONFIG_HOME=${WORK}/home/.config
                          --unset=LANGUAGE LC_ALL=C.UTF-8 ${run_ENV} "${PROGRAM}" ${run_ARGS}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  set(${name}_status "${status}" PARENT_SCOPE)
  set(${name}_out "${out}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

# expect(WHAT CONDITION): CONDITION as if() reads it, in the caller's variables.
macro(expect what condition)
  cmake_language(EVAL CODE "if(NOT (${condition}))\n message(SEND_ERROR [==[${what}]==])\nendif()")
endmacro()

run(help ARGS --help)
expect("--help: ${help_status} ${help_err}" "help_status EQUAL 0 AND help_err STREQUAL \"\"")
string(FIND "${help_out}" "--version" at)
expect("--help lacks --version: ${help_out}" "NOT at EQUAL -1")

run(version ARGS --version)
string(FIND "${version_out}" "pulsimo (Pulsimo) ${VERSION}\n" at)
expect("--version: ${version_status} ${version_out}" "version_status EQUAL 0 AND at EQUAL 0")

run(bad ARGS --bogus)
string(FIND "${bad_err}" "'bogus'" at)
expect("--bogus: ${bad_status} ${bad_err}" "bad_status EQUAL 2 AND NOT at EQUAL -1 AND bad_out STREQUAL \"\"")

# No display: one line, status 1, whether none is named or the one named is not there.
foreach(display none unreachable)
  if(display STREQUAL "none")
    run(nodisplay ENV --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
  else()
    run(nodisplay ENV DISPLAY=:8765 --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
  endif()
  string(REGEX MATCHALL "\n" lines "${nodisplay_err}")
  list(LENGTH lines count)
  expect("${display} display: ${nodisplay_status} '${nodisplay_err}'"
         "nodisplay_status EQUAL 1 AND count EQUAL 1 AND nodisplay_err MATCHES \"^pulsimo: \"")
endforeach()

# In Japanese, the program's words and Qt's.
run(japanese ENV LC_ALL= LANG=ja_JP.UTF-8 LOCPATH=${LOCPATH} ARGS --help)
string(FIND "${japanese_out}" "起動時に開くパターンファイル" own)
string(FIND "${japanese_out}" "このヘルプを表示します" qt)
expect("Japanese --help: ${japanese_out}" "NOT own EQUAL -1 AND NOT qt EQUAL -1")

file(GLOB_RECURSE written "${WORK}/home/*")
expect("written into the home folder: ${written}" "written STREQUAL \"\"")
file(REMOVE_RECURSE "${WORK}")
