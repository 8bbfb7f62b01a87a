fb_bench(bench_load_plan SOURCES load_plan_bench.cpp DEPS fb_mainwindow fb_datafiles)
