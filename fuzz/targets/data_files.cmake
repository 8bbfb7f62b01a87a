# The data-file readers, one target each (the Intel HEX one runs the pre-scan too).
foreach(reader hex srecord tek tekex binary otp)
  fb_fuzz(fuzz_data_file_${reader} SOURCES data_file_${reader}_fuzz.cpp DEPS fb_datafiles
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/data_file_${reader})
endforeach()
