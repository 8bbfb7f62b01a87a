# The fuse-map editor's JEDEC reader, with a write and read-back of what it loaded.
fb_fuzz(fuzz_fuse_map_jedec SOURCES fuse_map_jedec_fuzz.cpp DEPS fb_fuse_map
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuse_map_jedec)
