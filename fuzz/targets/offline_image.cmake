# Offline-project images: the strict reader shared by Fusebay and Vaultdesk.
fb_fuzz(fuzz_offline_image SOURCES offline_image_fuzz.cpp
  DEPS fb_offline_image
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/offline_image)
