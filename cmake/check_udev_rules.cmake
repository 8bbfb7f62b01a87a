# The udev rules from the IDs a build is given, as the README writes them and as lsusb does.
#   cmake -P check_udev_rules.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/udev_rules.cmake)
set(problems "")
set(rule "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"04b4\", ATTRS{idProduct}==\"@\", TAG+=\"uaccess\"\n")
string(REPLACE "@" "1234" r1234 "${rule}")
string(REPLACE "@" "5678" r5678 "${rule}")
string(REPLACE "@" "abcd" rabcd "${rule}")
# vendor | products ("#" for a semicolon) | the rules expected, or "error"
foreach(row
    "0x04B4|1234,5678|${r1234}${r5678}"
    "04b4|0x1234#5678|${r1234}${r5678}"
    "04B4| 0XABCD |${rabcd}"
    "4b4|1234|error"
    "0x04B4|12345|error"
    "0x04B4|12g4|error"
    "0x04B4|1234,,5678|error"
    "0x04B4||error"
    "|1234|error")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 vendor)
  list(GET fields 1 products)
  list(GET fields 2 expected)
  string(REPLACE "#" ";" products "${products}")
  fb_udev_rules(VENDOR "${vendor}" PRODUCTS "${products}" HEADER header RULES rules ERROR error)
  if(expected STREQUAL "error")
    if(NOT error OR rules)
      string(APPEND problems "${vendor} / ${products}: taken, as '${rules}'\n")
    endif()
  elseif(error OR NOT rules STREQUAL expected)
    string(APPEND problems "${vendor} / ${products}: '${rules}' ${error}\n")
  elseif(header MATCHES "Fill in" OR NOT header MATCHES "/etc/udev/rules.d/")
    string(APPEND problems "${vendor} / ${products}: the comment says '${header}'\n")
  endif()
endforeach()
fb_udev_rules(VENDOR "" PRODUCTS "" HEADER header RULES rules ERROR error)
if(error OR NOT rules MATCHES "^#SUBSYSTEM" OR NOT header MATCHES "Fill in")
  string(APPEND problems "without IDs: '${header}' '${rules}' ${error}\n")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
