# The POF layer's reads: the zone layout, the user flash from an offset.
fb_fuzz(fuzz_pof_file SOURCES pof_file_fuzz.cpp
  DEPS fb_pof
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/pof_file)
