# Project files as an open reads them.
fb_fuzz(fuzz_project_open SOURCES project_open_fuzz.cpp
  DEPS fb_projects
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/project_open)
