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
  # Nothing deprecated up to the Qt the project builds on (Qt 6.5 calls this
  # QT_DISABLE_DEPRECATED_UP_TO).
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

if(VANDREL_SANITIZE)
  target_compile_options(vandrel_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vandrel_options INTERFACE -fsanitize=address,undefined)
endif()
if(VANDREL_TSAN)
  if(VANDREL_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  target_compile_options(vandrel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vandrel_options INTERFACE -fsanitize=thread)
endif()
