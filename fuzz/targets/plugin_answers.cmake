# Serial-number plug-in and data-source answers through in-process fake libraries.
fb_fuzz(fuzz_plugin_answers SOURCES plugin_answers_fuzz.cpp DEPS fb_plugin_host
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/plugin_answers)
