fb_bench(bench_sim_state SOURCES sim_state_bench.cpp
  DEPS fb_link fb_sim_chip fb_sim_offline fb_offline_project fb_vault_core fb_vault_core_testing fb_wirebus
       fb_common_testing)
if(TARGET bench_sim_state)
  # The catalogue and algorithm files of the build.
  target_compile_definitions(bench_sim_state PRIVATE FB_PROGRAM_DIR="${FB_PROGRAM_DIR}")
  add_dependencies(bench_sim_state fb_catalog fb_firmware_files)
endif()
