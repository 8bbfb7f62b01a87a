if(FUSEBAY_UI)
  fb_bench(bench_hex_view SOURCES hex_view_bench.cpp DEPS fb_buffer_ui)
endif()
