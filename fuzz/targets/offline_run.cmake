# The simulated programmer's offline runs: images laid on sound tables (re-signed), and raw tables.
fb_fuzz(fuzz_offline_run SOURCES offline_run_fuzz.cpp
  DEPS fb_sim_offline fb_sim_chip fb_vault_core fb_vault_core_testing
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/offline_run)
