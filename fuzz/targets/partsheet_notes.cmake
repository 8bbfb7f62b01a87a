# The chip-note library's note-file reader.
fb_fuzz(fuzz_partsheet_notes SOURCES partsheet_notes_fuzz.cpp
  DEPS fb_partsheet_notes
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/partsheet_notes)
