# The single-buffer hex editor: its text decoding, and its readers by family.
foreach(target decode hex srecord side hexadd)
  fb_fuzz(fuzz_single_hex_${target} SOURCES single_hex_${target}_fuzz.cpp DEPS fb_single_hex
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/single_hex_${target})
endforeach()
