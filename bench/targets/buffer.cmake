fb_bench(bench_buffer SOURCES buffer_bench.cpp DEPS fb_buffer)
