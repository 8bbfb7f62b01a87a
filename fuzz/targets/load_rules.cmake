# The load rules' parsers of option texts: zone offsets and protect-byte lists.
fb_fuzz(fuzz_load_rule_texts SOURCES load_rule_texts_fuzz.cpp
  DEPS fb_mainwindow
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/load_rule_texts)
