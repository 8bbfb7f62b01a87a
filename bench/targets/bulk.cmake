fb_bench(bench_bulk SOURCES bulk_bench.cpp DEPS fb_link fb_sim_chip fb_common_testing)
