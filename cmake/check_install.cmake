# `cmake --install` of a built tree into a fresh prefix gives programs that start from there.
#   cmake -DBUILD=<build tree> -DPREFIX=<fresh prefix> [-DREADELF=<readelf>]
#         [-DVALIDATE=<desktop-file-validate>] -P check_install.cmake
# The prefix's name should hold a space: every path of the launchers and entries must be quoted.
cmake_minimum_required(VERSION 3.25)
set(problems "")
macro(problem text)
  string(APPEND problems "${text}\n")
endmacro()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(folder "${PREFIX}/lib/fusebay")
foreach(f fusebay vaultdesk fusebay-sim libpld.so libhexloader.so Sealgen.so Partsheet.so DLL/Ravelin.so
          Lib/B3K/index.dvx Lib/B3K/data.dvf Lang/ENU.lng Lang/fusebay_en.qm Vaultdesk.xml Language.DLL
          udev/70-fusebay-linkvane.rules Data/XE.bin)
  if(NOT EXISTS "${folder}/${f}")
    problem("not installed: lib/fusebay/${f}")
  endif()
endforeach()
if(EXISTS "${folder}/tests")
  problem("the build's test doubles were installed (lib/fusebay/tests)")
endif()

# Whatever the build puts in its program folder is installed, so a program or plug-in added
# later is not left behind: every folder, and every program and library.
file(GLOB top RELATIVE "${BUILD}/bin" LIST_DIRECTORIES true "${BUILD}/bin/*")
foreach(f IN LISTS top)
  if(IS_DIRECTORY "${BUILD}/bin/${f}" AND NOT f STREQUAL "tests" AND NOT IS_DIRECTORY "${folder}/${f}")
    problem("the program folder's ${f}/ is not installed")
  endif()
endforeach()
file(GLOB_RECURSE built RELATIVE "${BUILD}/bin" "${BUILD}/bin/*")
foreach(f IN LISTS built)
  if(f MATCHES "^tests/" OR f STREQUAL "vaultdesk-seed" OR IS_SYMLINK "${BUILD}/bin/${f}")
    continue()
  endif()
  file(READ "${BUILD}/bin/${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46" AND NOT EXISTS "${folder}/${f}")
    problem("the program folder's ${f} is not installed")
  endif()
endforeach()

# Installed, the programs still find our libraries beside themselves, never in the build or the
# current folder: every ELF file of the prefix.
if(READELF)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DFOLDER=${PREFIX}" "-DBUILD=${BUILD}" "-DREADELF=${READELF}"
                          -P ${CMAKE_CURRENT_LIST_DIR}/check_runpath.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    problem("${out}")
  endif()
endif()

# The launchers start the installed programs from anywhere, without the build's environment.
set(clean_env ${CMAKE_COMMAND} -E env --unset=FUSEBAY_HOME --unset=LD_LIBRARY_PATH --unset=DISPLAY
    --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
foreach(run "fusebay|--help|--sim-state" "vaultdesk|--help|--sim-state" "fusebay-sim|help|usage: fusebay-sim")
  string(REPLACE "|" ";" run "${run}")
  list(GET run 0 name)
  list(GET run 1 argument)
  list(GET run 2 expected)
  set(launcher "${PREFIX}/bin/${name}")
  if(NOT IS_SYMLINK "${launcher}")
    problem("no launcher bin/${name}")
    continue()
  endif()
  execute_process(COMMAND ${clean_env} "${launcher}" ${argument} WORKING_DIRECTORY "${PREFIX}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}" "${expected}" at)
  if(NOT rc EQUAL 0 OR at EQUAL -1)
    problem("bin/${name} ${argument} ended with ${rc}:\n${out}${err}")
  endif()
endforeach()

# Desktop entries that a desktop accepts, naming the launcher in the prefix, with their icons.
foreach(name fusebay vaultdesk)
  set(entry "${PREFIX}/share/applications/${name}.desktop")
  if(NOT EXISTS "${entry}")
    problem("no desktop entry share/applications/${name}.desktop")
    continue()
  endif()
  file(STRINGS "${entry}" exec REGEX "^Exec=")
  if(NOT exec STREQUAL "Exec=\"${PREFIX}/bin/${name}\"")
    problem("${name}.desktop starts '${exec}', not the launcher in ${PREFIX}/bin")
  endif()
  if(VALIDATE)
    execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      problem("${name}.desktop is not a valid desktop entry:\n${out}")
    endif()
  endif()
  if(NOT EXISTS "${PREFIX}/share/icons/hicolor/scalable/apps/${name}.svg")
    problem("no icon share/icons/hicolor/scalable/apps/${name}.svg")
  endif()
endforeach()

# Staged with DESTDIR (a package's build): the manifest names every file by its final path, the
# launchers and desktop entries as CMake's own entries.
set(stage "${PREFIX}-stage")
set(final "/opt/fusebay check")
file(REMOVE_RECURSE "${stage}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${stage}" ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${final}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  problem("cmake --install with DESTDIR failed (${rc}):\n${out}")
else()
  file(STRINGS "${BUILD}/install_manifest.txt" manifest)
  foreach(entry "${final}/bin/fusebay-sim" "${final}/lib/fusebay/fusebay-sim")
    if(NOT entry IN_LIST manifest)
      problem("the staged install's manifest does not name ${entry}")
    endif()
  endforeach()
  foreach(entry IN LISTS manifest)
    if(NOT entry MATCHES "^/opt/fusebay check/")
      problem("the staged install's manifest names ${entry}")
    endif()
  endforeach()
  if(NOT EXISTS "${stage}${final}/bin/fusebay-sim")
    problem("DESTDIR did not stage the launchers")
  endif()
endif()
file(REMOVE_RECURSE "${stage}")

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "installed into ${PREFIX}: the programs start from there")
