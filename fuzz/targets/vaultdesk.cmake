# Vaultdesk's readers of outside input: file system tables, project heads and images, containers
# and sealed ".qve" files.
foreach(_vault_fuzz tables head project container)
  fb_fuzz(fuzz_vault_${_vault_fuzz} SOURCES vault_${_vault_fuzz}_fuzz.cpp
    DEPS fb_vault_core fb_sealgen_qve
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/vault_${_vault_fuzz})
endforeach()
# The file system commands (open, collate, delete) on a simulated unit with tables from the input.
fb_fuzz(fuzz_vault_media SOURCES vault_media_fuzz.cpp
  DEPS fb_vault_core_testing
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/vault_media)
