# The chip tests' list readers: the EPROM detection's EP1/EP2 and the logic-chip vector library.
fb_fuzz(fuzz_eprom_lists SOURCES chip_tests_fuzz_eprom.cpp
  DEPS fb_chiptools
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/eprom_lists)
fb_fuzz(fuzz_ttl_library SOURCES chip_tests_fuzz_ttl.cpp
  DEPS fb_chiptools fb_common_testing
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/ttl_library)
