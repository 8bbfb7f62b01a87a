# Shared target helpers: warnings, sanitizers, and the test/bench/fuzz registration.

set(FB_WARNINGS -Wall -Wextra)
# Warnings fail our own builds, but need not fail someone else's compiler or optimisation level.
if(FUSEBAY_WERROR)
  list(APPEND FB_WARNINGS -Werror)
endif()
# GCC 12 reports out-of-bounds copies inside its own std::string moves where none exist, and which
# inlines it sees depends on header order; those two checks cannot be made fatal there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND FB_WARNINGS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
endif()

# Test code is compiled at -O1 in optimised builds: the code under test keeps the build's own level,
# and the tests' large expanded assertion bodies cost half the build time at -O2 for nothing.
# (-O0 would not do: a precompiled header is only taken at a matching optimisation setting.)
set(FB_TEST_OPT "")
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(FB_TEST_OPT -O1)
endif()

# A test program is compiled as one unit per few files: the tests' template instantiations
# (assertions, matchers, fixtures) are then made once a unit instead of once a file.
option(FUSEBAY_UNITY_TESTS "Compile each test program as few units" ON)
# The libraries too: their own headers and the standard library's are then parsed once a batch
# instead of once a file, which is most of a library's compile time. File-local names must
# therefore be unique within a library (the compiler says so when they are not). A file whose
# header declares a Qt object includes its moc output at its end, so that it is compiled in the
# same batch instead of parsing the headers again in a separate unit.
option(FUSEBAY_UNITY "Compile each library as few units" ON)
set(FB_UNITY_BATCH 16)

# The LLVM linker links the many test programs in a fraction of the default linker's time.
find_program(FB_LLD ld.lld)
if(FB_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(FUSEBAY_SANITIZE)
  string(REPLACE "," ";" _fb_san_list "${FUSEBAY_SANITIZE}")
  set(FB_SAN_FLAGS -fsanitize=${FUSEBAY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(${FB_SAN_FLAGS})
  add_link_options(${FB_SAN_FLAGS})
endif()

if(FUSEBAY_FUZZ)
  # Everything a fuzz target links is instrumented for coverage, or the fuzzer sees only its driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# fb_add_module_folders([folder ...]): adds each named sub-folder of the current folder that has a
# CMakeLists, in the order given; without names, every such sub-folder in name order.
function(fb_add_module_folders)
  set(_folders ${ARGN})
  if(NOT _folders)
    file(GLOB _folders LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _folders)
  endif()
  foreach(folder IN LISTS _folders)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

# fb_core_library(name SOURCES ... [DEPS ...]): standard C++ only. Qt is never linked, and a Qt
# include fails to compile because no Qt include path is set.
function(fb_core_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${FB_WARNINGS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON
    UNITY_BUILD ${FUSEBAY_UNITY} UNITY_BUILD_BATCH_SIZE ${FB_UNITY_BATCH})
  get_target_property(_links ${name} LINK_LIBRARIES)
  foreach(l IN LISTS _links)
    if(l MATCHES "^Qt6?::")
      message(FATAL_ERROR "core target ${name} must not link ${l}")
    endif()
  endforeach()
endfunction()

# fb_ui_library(name SOURCES ... [DEPS ...]): Qt 6 Widgets code from a ui/ folder.
function(fb_ui_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${FB_WARNINGS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${A_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
    UNITY_BUILD ${FUSEBAY_UNITY} UNITY_BUILD_BATCH_SIZE ${FB_UNITY_BATCH})
  fb_use_pch(${name} fb_pch_ui)
endfunction()

# fb_test(name SOURCES ... [DEPS ...] [WIDGETS] [SHARDS filter ...]): one GoogleTest executable,
# one CTest entry. WIDGETS tests run with the offscreen platform through fb_widget_test_main.
# Each SHARDS filter (a GoogleTest filter of long tests) is an entry of its own, name_partN, and
# the main entry runs the rest, so that the long ones run beside the others.
function(fb_test name)
  cmake_parse_arguments(A "WIDGETS" "" "SOURCES;DEPS;LABELS;SHARDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${FB_WARNINGS} ${FB_TEST_OPT})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FB_TEST_BIN_DIR}
    UNITY_BUILD ${FUSEBAY_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8)
  if(A_WIDGETS)
    target_link_libraries(${name} PRIVATE ${A_DEPS} fb_widget_test_main GTest::gtest fb_qt_test)
    fb_use_pch(${name} fb_pch_widget_test)
    set(_labels widgets ${A_LABELS})
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} fb_test_main GTest::gtest GTest::gmock)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    fb_use_pch(${name} fb_pch_core_test)
    set(_labels core ${A_LABELS})
  endif()
  set(_entries ${name})
  if(A_SHARDS)
    list(JOIN A_SHARDS ":" _rest)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${_rest})
    set(_part 0)
    foreach(filter IN LISTS A_SHARDS)
      math(EXPR _part "${_part} + 1")
      add_test(NAME ${name}_part${_part} COMMAND ${name} --gtest_filter=${filter})
      # Started first: a long test begun last would run alone at the end.
      set_tests_properties(${name}_part${_part} PROPERTIES COST 1000)
      list(APPEND _entries ${name}_part${_part})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  fb_test_environment(_environment)
  # The bound only catches a hang: a long table under the sanitizers on a loaded machine takes minutes.
  set_tests_properties(${_entries} PROPERTIES LABELS "${_labels}" TIMEOUT 900 ENVIRONMENT "${_environment}")
endfunction()

# What every test program runs with: the installation tree, the offscreen platform, the sources
# and the folder for its output.
function(fb_test_environment out)
  set(${out} "FUSEBAY_HOME=${FB_PROGRAM_DIR};QT_QPA_PLATFORM=offscreen;FB_SOURCE_DIR=${CMAKE_SOURCE_DIR};FB_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output" PARENT_SCOPE)
endfunction()

# fb_test_on_screen(name WIDTHxHEIGHT filter): one more CTest entry of the widget test program
# name, name_WIDTHxHEIGHT, that runs the tests filter names on an offscreen screen of that size.
function(fb_test_on_screen name screen filter)
  fb_test_environment(_environment)
  add_test(NAME ${name}_${screen} COMMAND ${name} --gtest_filter=${filter})
  set_tests_properties(${name}_${screen} PROPERTIES LABELS widgets TIMEOUT 900
    ENVIRONMENT "${_environment};FB_TEST_SCREEN=${screen}")
endfunction()

# fb_bench(name SOURCES ... [DEPS ...]): a Google Benchmark program under bench/.
function(fb_bench name)
  if(NOT FUSEBAY_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${FB_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# fb_fuzz(name SOURCES ... [DEPS ...]): a libFuzzer target. Without FUSEBAY_FUZZ it is built
# against a small driver that replays the seed corpus, and that replay is a test.
function(fb_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;CORPUS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${FB_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz AUTOMOC OFF)
  if(FUSEBAY_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE fb_fuzz_replay)
    if(A_CORPUS)
      add_test(NAME ${name}_replay COMMAND ${name} ${A_CORPUS})
      set_tests_properties(${name}_replay PROPERTIES LABELS "core;fuzz" TIMEOUT 300
        ENVIRONMENT "FUSEBAY_HOME=${FB_PROGRAM_DIR}")
    endif()
  endif()
endfunction()

# fb_plugin(name OUTPUT file FOLDER folder SOURCES ... [DEPS ...]): a chip plug-in, a shared
# library with C exports that a host loads with dlopen from FOLDER below the program folder, named
# OUTPUT.so. Only the symbols its sources mark for export are seen; the libraries it links stay
# inside it (its own copy of each, apart from Qt, which it shares with the host). PLAIN: a
# library without Qt (serial-number plug-ins, data sources, their test doubles).
function(fb_plugin name)
  cmake_parse_arguments(A "PLAIN" "OUTPUT;FOLDER" "SOURCES;DEPS;DEFINES" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${FB_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${A_DEFINES})
  if(A_PLAIN)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  else()
    target_link_libraries(${name} PRIVATE Qt6::Widgets ${A_DEPS})
  endif()
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${A_OUTPUT}
    LIBRARY_OUTPUT_DIRECTORY ${FB_PROGRAM_DIR}/${A_FOLDER}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    UNITY_BUILD ${FUSEBAY_UNITY} UNITY_BUILD_BATCH_SIZE ${FB_UNITY_BATCH})
endfunction()
