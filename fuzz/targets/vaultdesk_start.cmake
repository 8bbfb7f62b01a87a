# Vaultdesk's language file and command line.
fb_fuzz(fuzz_vaultdesk_start SOURCES vaultdesk_start_fuzz.cpp
  DEPS fb_polyglotte fb_vault_start
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/vaultdesk_start)
