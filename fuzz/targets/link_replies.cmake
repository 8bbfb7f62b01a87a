# What the device link reads from a programmer: status packets, frame replies, data phases.
fb_fuzz(fuzz_link_replies SOURCES link_replies_fuzz.cpp
  DEPS fb_lpc900 fb_link fb_common_testing
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/link_replies)
