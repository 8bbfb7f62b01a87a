fb_bench(bench_vault SOURCES vault_bench.cpp DEPS fb_vault_core_testing fb_wirebus)
