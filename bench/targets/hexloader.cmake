fb_bench(bench_hexloader SOURCES hexloader_bench.cpp DEPS hexloader fb_datafiles)
