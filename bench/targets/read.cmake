fb_bench(bench_read SOURCES read_bench.cpp DEPS fb_read_ops fb_buffer fb_link fb_sim_chip fb_common_testing)
if(TARGET bench_read)
  # The catalogue and algorithm files of the build.
  target_compile_definitions(bench_read PRIVATE FB_PROGRAM_DIR="${FB_PROGRAM_DIR}")
  add_dependencies(bench_read fb_catalog)
endif()
