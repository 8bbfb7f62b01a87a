# Precompiled headers. Almost every test includes GoogleTest, and every window file Qt Widgets;
# parsing them again in each file was most of the build. One donor target per kind of target
# compiles the header once; the targets of that kind reuse it (same flags, same definitions).
option(FUSEBAY_PCH "Precompile the headers that every test and window file includes" ON)
if(FUSEBAY_FUZZ)
  set(FUSEBAY_PCH OFF)
endif()

set(_fb_std_headers <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory>
    <optional> <string> <string_view> <vector>)

# QtTest as the tests use it, without the definitions that name each target's own folders (only
# QFINDTESTDATA reads them, which no test uses): with them, no two targets could share a header.
if(FUSEBAY_UI)
  add_library(fb_qt_test INTERFACE)
  target_link_libraries(fb_qt_test INTERFACE $<LINK_ONLY:Qt6::Test> Qt6::Widgets)
  target_include_directories(fb_qt_test SYSTEM INTERFACE
    $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(fb_qt_test INTERFACE QT_TESTLIB_LIB)
endif()

function(_fb_pch_donor name)
  cmake_parse_arguments(A "PIC" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/donor.cpp)
  target_compile_options(${name} PRIVATE ${FB_WARNINGS} ${A_OPTIONS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  if(A_PIC)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
endfunction()

if(FUSEBAY_PCH)
  _fb_pch_donor(fb_pch_core_test
    HEADERS <gtest/gtest.h> <gmock/gmock.h> ${_fb_std_headers}
    LIBS GTest::gtest GTest::gmock OPTIONS ${FB_TEST_OPT})
  if(FUSEBAY_UI)
    _fb_pch_donor(fb_pch_ui PIC
      HEADERS <QtWidgets/QtWidgets> ${_fb_std_headers}
      LIBS Qt6::Widgets)
    _fb_pch_donor(fb_pch_widget_test
      HEADERS <QtWidgets/QtWidgets> <QtTest/QtTest> <gtest/gtest.h> ${_fb_std_headers}
      LIBS fb_qt_test GTest::gtest OPTIONS ${FB_TEST_OPT})
  endif()
endif()

# fb_use_pch(target donor): the target reuses the donor's precompiled header when it is on.
function(fb_use_pch target donor)
  if(FUSEBAY_PCH AND TARGET ${donor})
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endif()
endfunction()
