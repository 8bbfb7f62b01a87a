# The simulated programmer's unit state files, which programs share through a state folder.
fb_fuzz(fuzz_sim_state SOURCES sim_state_fuzz.cpp
  DEPS fb_sim
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/sim_state)
# A state folder: a unit's state file with the block file it names.
fb_fuzz(fuzz_sim_state_folder SOURCES sim_state_folder_fuzz.cpp
  DEPS fb_sim
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/sim_state_folder)
