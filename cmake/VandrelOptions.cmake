# Everything every target shares: language level, warnings, Qt's safety defines.
add_library(vandrel_options INTERFACE)
target_compile_features(vandrel_options INTERFACE cxx_std_20)
target_compile_options(vandrel_options INTERFACE
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(VANDREL_WERROR)
  target_compile_options(vandrel_options INTERFACE -Werror)
endif()
target_compile_definitions(vandrel_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_CONTEXTLESS_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_NO_FOREACH
  QT_NO_KEYWORDS
  # A connection whose argument would be narrowed (a qint64 into an int) does not compile.
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  # Nothing deprecated up to and including the Qt the project builds on. Qt 6.5 and later read
  # QT_DISABLE_DEPRECATED_UP_TO; Debian 12's Qt 6.4 knows only the older name, which there
  # means the same (an API deprecated in 6.4 is gone with 0x060400).
  QT_DISABLE_DEPRECATED_UP_TO=0x060400
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# Fails the configuration when the setting above stops taking deprecated APIs away (a Qt that
# reads neither name, or a value that leaves them in): QString::count() was deprecated in 6.4.
# The same source without the setting must compile, so that the check cannot pass by failing
# for another reason.
include(CheckCXXSourceCompiles)
set(_vandrel_deprecated_source [[
#include <QString>
int main() { return static_cast<int>(QString().count()); }
]])
set(CMAKE_REQUIRED_LIBRARIES Qt6::Core)
set(CMAKE_REQUIRED_FLAGS "-std=c++20 -fPIC -Wno-deprecated-declarations")
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("${_vandrel_deprecated_source}" VANDREL_QT_DEPRECATED_CHECK_WORKS)
get_target_property(_vandrel_defines vandrel_options INTERFACE_COMPILE_DEFINITIONS)
foreach(_define IN LISTS _vandrel_defines)
  list(APPEND CMAKE_REQUIRED_DEFINITIONS -D${_define})
endforeach()
check_cxx_source_compiles("${_vandrel_deprecated_source}" VANDREL_QT_KEEPS_DEPRECATED)
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_REQUIRED_LIBRARIES)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_QUIET)
if(NOT VANDREL_QT_DEPRECATED_CHECK_WORKS OR VANDREL_QT_KEEPS_DEPRECATED)
  message(FATAL_ERROR "QT_DISABLE_DEPRECATED_UP_TO/BEFORE did not take Qt's deprecated APIs "
    "away (or the check of it could not compile)")
endif()
