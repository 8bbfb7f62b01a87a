# The configuration-form files and the configuration text the main window parses.
fb_fuzz(fuzz_cfg_form SOURCES cfg_form_fuzz.cpp
  DEPS fb_mainwindow fb_setform
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/cfg_form)
fb_fuzz(fuzz_config_text SOURCES config_text_fuzz.cpp
  DEPS fb_mainwindow fb_operations fb_setform
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/config_text)
