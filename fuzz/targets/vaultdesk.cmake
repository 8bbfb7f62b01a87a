# Vaultdesk's readers of outside input: file system tables, project heads and images, containers
# and sealed ".qve" files.
foreach(_vault_fuzz tables head project container)
  fb_fuzz(fuzz_vault_${_vault_fuzz} SOURCES vault_${_vault_fuzz}_fuzz.cpp
    DEPS fb_vault_core fb_sealgen_qve
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/vault_${_vault_fuzz})
endforeach()
