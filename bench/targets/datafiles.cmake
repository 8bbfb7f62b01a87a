fb_bench(bench_datafiles SOURCES data_file_bench.cpp DEPS fb_datafiles hexloader)
