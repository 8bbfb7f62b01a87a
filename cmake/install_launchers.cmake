# Runs inside `cmake --install`: the launchers in <prefix>/bin and the desktop entries in
# <prefix>/share/applications. CMAKE_INSTALL_PREFIX is where the files will be used from;
# DESTDIR, when set, stages them below another folder. Set by the caller: FB_LAUNCHERS,
# FB_DESKTOP_ENTRIES, FB_PROGRAM_SUBDIR, FB_DESKTOP_SOURCE.
set(_fb_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${_fb_root}/bin")
foreach(_fb_name IN LISTS FB_LAUNCHERS)
  set(_fb_link "${_fb_root}/bin/${_fb_name}")
  file(RELATIVE_PATH _fb_target "${CMAKE_INSTALL_PREFIX}/bin" "${CMAKE_INSTALL_PREFIX}/${FB_PROGRAM_SUBDIR}/${_fb_name}")
  message(STATUS "Installing: ${_fb_link} -> ${_fb_target}")
  file(REMOVE "${_fb_link}")
  file(CREATE_LINK "${_fb_target}" "${_fb_link}" SYMBOLIC)
  # The manifest names files where they will be used, as CMake's own entries do, not where DESTDIR
  # stages them.
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/bin/${_fb_name}")
endforeach()

# An Exec key's program as one argument: quoted, with the characters that the desktop entry's
# quoting and string escapes reserve escaped, so that any prefix names the launcher itself.
function(_fb_desktop_exec_argument path out)
  if(path MATCHES "[\n\r\t]")
    message(FATAL_ERROR "a desktop entry cannot name a program in ${path}")
  endif()
  string(REPLACE "\\" "\\\\\\\\" path "${path}")
  string(REPLACE "\"" "\\\\\"" path "${path}")
  string(REPLACE "`" "\\\\`" path "${path}")
  string(REPLACE "$" "\\\\$" path "${path}")
  string(REPLACE "%" "%%" path "${path}")
  set(${out} "\"${path}\"" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${_fb_root}/share/applications")
foreach(_fb_name IN LISTS FB_DESKTOP_ENTRIES)
  _fb_desktop_exec_argument("${CMAKE_INSTALL_PREFIX}/bin/${_fb_name}" FB_EXEC)
  set(_fb_entry "${_fb_root}/share/applications/${_fb_name}.desktop")
  message(STATUS "Installing: ${_fb_entry}")
  configure_file("${FB_DESKTOP_SOURCE}/${_fb_name}.desktop.in" "${_fb_entry}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/${_fb_name}.desktop")
endforeach()
