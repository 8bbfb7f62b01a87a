# The firmware update file's readers.
fb_fuzz(fuzz_firmware_file SOURCES firmware_file_fuzz.cpp
  DEPS fb_link
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/firmware_file)
