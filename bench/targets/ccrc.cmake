fb_bench(bench_ccrc SOURCES ccrc_bench.cpp DEPS fb_link)
