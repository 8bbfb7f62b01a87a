# Hexloader's readers, one target each; every one also writes what it loaded and reads it back.
foreach(format hex srecord jedec pof)
  fb_fuzz(fuzz_hexloader_${format} SOURCES hexloader_${format}_fuzz.cpp DEPS hexloader
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/hexloader_${format})
endforeach()
