# Initialisation files: the settings files and, later, projects.
fb_fuzz(fuzz_ini SOURCES ini_fuzz.cpp
  DEPS fb_base
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/ini)
