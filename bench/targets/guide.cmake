fb_bench(bench_guide SOURCES guide_bench.cpp DEPS fb_operations fb_link fb_sim_chip fb_common_testing)
if(TARGET bench_guide)
  # The catalogue, algorithm and pin-test files of the build.
  target_compile_definitions(bench_guide PRIVATE FB_PROGRAM_DIR="${FB_PROGRAM_DIR}")
  add_dependencies(bench_guide fb_catalog fb_firmware_files)
endif()
