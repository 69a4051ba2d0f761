# Writes Version.cpp with the game's version: the project's version and the
# commit the build is made from ("+dirty" with uncommitted changes). Run at
# every build; the file is rewritten only when the text changes, so nothing
# rebuilds without cause.
#   cmake -DSOURCE=<tree> -DOUT=<file> -DBASE=<version> -P Version.cmake
execute_process(COMMAND git -C "${SOURCE}" describe --always --dirty=+dirty --abbrev=12
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR commit STREQUAL "")
  set(commit "unknown")
endif()
set(text "// Made by cmake/Version.cmake at build time.\n#include \"Version.h\"\n\nconst char* brunthe::gameVersion() { return \"${BASE} (${commit})\"; }\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
