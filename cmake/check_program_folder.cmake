# A program that cannot read its own /proc/self/exe stops with a message that names FUSEBAY_HOME,
# and never takes the current folder (anyone's files) for its own; given FUSEBAY_HOME it starts.
#   cmake -DRUNNER=<fb_without_exe_link> -DHOME=<program folder> -DSCRATCH=<empty folder>
#         -DPROGRAMS=<program>,<argument>|... -P check_program_folder.cmake
set(problems "")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
foreach(run IN LISTS PROGRAMS)
  string(REPLACE "," ";" run "${run}")
  list(GET run 0 program)
  list(GET run 1 argument)
  get_filename_component(name "${program}" NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=FUSEBAY_HOME "${RUNNER}" "${program}" ${argument}
    WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 77)
    message("SKIPPED: ${err}")
    return()
  endif()
  if(NOT rc EQUAL 1 OR NOT err MATCHES "${name}: cannot find the program folder: [^\n]*FUSEBAY_HOME")
    string(APPEND problems "${name} ${argument} without its folder ended with ${rc}:\n${out}${err}\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "FUSEBAY_HOME=${HOME}" "${RUNNER}" "${program}" ${argument}
    WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND problems "${name} ${argument} with FUSEBAY_HOME ended with ${rc}:\n${out}${err}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
