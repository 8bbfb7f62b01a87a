# The install rule. The program folder goes to <prefix>/lib/fusebay laid out as the build lays out
# build/bin (the programs find everything relative to their own folder), the launchers to
# <prefix>/bin and the desktop entries and icons to <prefix>/share. The program folder's tests/
# (test doubles) and vaultdesk-seed (run.sh's demonstration projects) stay in the build.
set(FB_INSTALL_PROGRAM_DIR lib/fusebay)

# fb_install_in_program_folder(target ...): each target goes to the place below the installed
# program folder that it has below build/bin, and finds our shared libraries through $ORIGIN
# there as it does in the build. Targets of the Qt parts are skipped when those are not built.
# The build already gives them the install's run path (the layout is the same): a run path that
# the install rewrites is padded with empty elements in the build, and the loader reads those as
# the current folder.
function(fb_install_in_program_folder)
  foreach(t IN LISTS ARGN)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(dir ${t} RUNTIME_OUTPUT_DIRECTORY)
    else()
      get_target_property(dir ${t} LIBRARY_OUTPUT_DIRECTORY)
    endif()
    file(RELATIVE_PATH below ${FB_PROGRAM_DIR} ${dir})
    if(below MATCHES "^\\.\\.(/|$)")
      message(FATAL_ERROR "${t} is built outside the program folder (${dir}) and cannot be installed with it")
    endif()
    file(RELATIVE_PATH up ${dir} ${FB_PROGRAM_DIR})
    string(REGEX REPLACE "/$" "" up "${up}")
    set(origin "$ORIGIN")
    if(up)
      set(origin "$ORIGIN/${up}")
    endif()
    set_target_properties(${t} PROPERTIES INSTALL_RPATH "${origin}" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${t} RUNTIME DESTINATION ${FB_INSTALL_PROGRAM_DIR}/${below}
                         LIBRARY DESTINATION ${FB_INSTALL_PROGRAM_DIR}/${below})
  endforeach()
endfunction()

fb_install_in_program_folder(
  fusebay vaultdesk fusebay-sim
  pld hexloader
  fb_sealgen fb_partsheet fb_ravelin fb_corvane fb_tarnwick
  fb_sample_ascii_serial fb_sample_zone_pattern)

# The installation tree the build compiles or copies into the program folder.
install(DIRECTORY ${FB_PROGRAM_DIR}/Bin ${FB_PROGRAM_DIR}/Cfg ${FB_PROGRAM_DIR}/Data ${FB_PROGRAM_DIR}/Lang
                  ${FB_PROGRAM_DIR}/Lib ${FB_PROGRAM_DIR}/PldFile ${FB_PROGRAM_DIR}/udev
        DESTINATION ${FB_INSTALL_PROGRAM_DIR})
install(FILES ${FB_PROGRAM_DIR}/B3K_UPDATE ${FB_PROGRAM_DIR}/Contact.ini ${FB_PROGRAM_DIR}/Vaultdesk.xml
              ${FB_PROGRAM_DIR}/Language.DLL
        DESTINATION ${FB_INSTALL_PROGRAM_DIR})

# Launchers: relative symbolic links, so that the tree can be staged (DESTDIR) or moved whole.
# The programs take their folder from /proc/self/exe, which names the file the link points to.
# Desktop entries name the launcher by its absolute path in the prefix given at install time.
set(_fb_launchers fusebay-sim)
if(FUSEBAY_UI)
  list(PREPEND _fb_launchers fusebay vaultdesk)
  set(_fb_desktop_entries fusebay vaultdesk)
endif()
install(CODE "
  set(FB_LAUNCHERS [==[${_fb_launchers}]==])
  set(FB_DESKTOP_ENTRIES [==[${_fb_desktop_entries}]==])
  set(FB_PROGRAM_SUBDIR [==[${FB_INSTALL_PROGRAM_DIR}]==])
  set(FB_DESKTOP_SOURCE [==[${CMAKE_SOURCE_DIR}/data/desktop]==])
  include([==[${CMAKE_SOURCE_DIR}/cmake/install_launchers.cmake]==])
")
if(FUSEBAY_UI)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/fusebay.svg ${CMAKE_SOURCE_DIR}/data/desktop/vaultdesk.svg
          DESTINATION share/icons/hicolor/scalable/apps)
endif()
