# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix and checks that the window program
# arrives where a Linux desktop looks for it: program, desktop entry, icon and
# metainfo (both valid), manual pages and translations, which the installed
# programs find.  cmake -DBUILD=... -DPREFIX=... -DVERSION=... -DLOCPATH=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(id io.github.pulsimo.Pulsimo)
foreach(path bin/pulsimo bin/pulsimo-render share/applications/${id}.desktop
        share/icons/hicolor/scalable/apps/${id}.svg share/metainfo/${id}.metainfo.xml
        share/man/man1/pulsimo.1 share/man/man1/pulsimo-render.1 share/locale/ja/LC_MESSAGES/pulsimo.mo
        share/pulsimo/translations/pulsimo_ja.qm)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(READ "${PREFIX}/share/applications/${id}.desktop" entry)
foreach(line "Exec=pulsimo %f" "Icon=${id}" "Categories=AudioVideo;Audio;Midi;" "Name[ja]=")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

execute_process(COMMAND desktop-file-validate "${PREFIX}/share/applications/${id}.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net "${PREFIX}/share/metainfo/${id}.metainfo.xml"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
file(READ "${PREFIX}/share/metainfo/${id}.metainfo.xml" metainfo)
foreach(part "<project_license>GPL-3.0-or-later</project_license>" "<url type=\"homepage\">" "<screenshots>"
        "<binary>pulsimo</binary>" "<binary>pulsimo-render</binary>" "<content_rating" "<release version=\"${VERSION}\"")
  string(FIND "${metainfo}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the metainfo lacks ${part}")
  endif()
endforeach()

# The installed programs find their translations where they were installed.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL= LANG=ja_JP.UTF-8 LOCPATH=${LOCPATH}
                        "${PREFIX}/bin/pulsimo-render" "${PREFIX}/missing.dat"
                ERROR_VARIABLE said OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT said STREQUAL "ファイルを開けません\n${PREFIX}/missing.dat: 指定されたパスが見つかりません\n")
  message(FATAL_ERROR "installed pulsimo-render under ja_JP: ${result} ${said}")
endif()
foreach(page pulsimo pulsimo-render)
  execute_process(COMMAND groff -man -Tutf8 -ww -z "${PREFIX}/share/man/man1/${page}.1" RESULT_VARIABLE result
                  ERROR_VARIABLE out)
  if(NOT result EQUAL 0 OR out)
    message(FATAL_ERROR "${page}.1: ${out}")
  endif()
  # No control character but the line's end: an escape written as its
  # character (a form feed for \f) renders as garbage.
  file(READ "${PREFIX}/share/man/man1/${page}.1" text HEX)
  string(REGEX MATCH "^(..)*(0[0-8]|0b|0c|0d|0e|0f|1[0-9a-f])" control "${text}")
  if(control)
    message(FATAL_ERROR "${page}.1 holds a control character")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")

# As a package installs it: under /usr, staged in a DESTDIR. The programs run
# from there find their translations and the system's SoundFonts.
set(stage "${PREFIX}-destdir")
file(REMOVE_RECURSE "${stage}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage} "${CMAKE_COMMAND}" --install "${BUILD}" --prefix /usr
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "DESTDIR=... cmake --install --prefix /usr failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL= LANG=ja_JP.UTF-8 LOCPATH=${LOCPATH}
                        "${stage}/usr/bin/pulsimo-render" --help
                OUTPUT_VARIABLE help RESULT_VARIABLE result)
string(FIND "${help}" "使い方: pulsimo-render" at)
if(NOT result EQUAL 0 OR NOT at EQUAL 0)
  message(FATAL_ERROR "the staged pulsimo-render --help under ja_JP: ${result} ${help}")
endif()
execute_process(COMMAND "${stage}/usr/bin/pulsimo-render" --format wav -o "${stage}/groove.wav"
                        "${stage}/usr/share/pulsimo/examples/groove.dat"
                RESULT_VARIABLE result ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR NOT EXISTS "${stage}/groove.wav")
  message(FATAL_ERROR "the staged pulsimo-render could not play an example through its synth: ${result} ${said}")
endif()
file(REMOVE_RECURSE "${stage}")
