fb_bench(bench_memory SOURCES memory_bench.cpp DEPS fb_operations fb_buffer fb_link fb_sim_chip fb_common_testing)
if(TARGET bench_memory)
  # The catalogue and algorithm files of the build.
  target_compile_definitions(bench_memory PRIVATE FB_PROGRAM_DIR="${FB_PROGRAM_DIR}")
  add_dependencies(bench_memory fb_catalog fb_firmware_files)
endif()
