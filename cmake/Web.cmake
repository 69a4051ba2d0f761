# The browser build: `emcmake cmake -B build-web` (see make web). Every
# library comes from scripts/web-deps (static WebAssembly libraries built from
# the distribution's source packages); nlohmann-json is the system's headers.
set(BRUNTHE_WEB_DEPS "$ENV{HOME}/.cache/brunthe-web/sysroot" CACHE PATH "scripts/web-deps' sysroot")
set(BRUNTHE_WEB_FONT "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc" CACHE FILEPATH "The font packed into the page")
if(NOT EXISTS ${BRUNTHE_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "no web libraries in ${BRUNTHE_WEB_DEPS}: run scripts/web-deps first")
endif()
list(APPEND CMAKE_PREFIX_PATH ${BRUNTHE_WEB_DEPS})
list(APPEND CMAKE_FIND_ROOT_PATH ${BRUNTHE_WEB_DEPS})

# The game catches its own errors (bad JSON among them): C++ exceptions are on.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Headers the web compiler's C++ library lacks (web/include).
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/web/include)
# ...which is why the compiler reminds us of the older coroutine names.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Not the compiler's own SDL2 package file (the port, which would download).
find_package(SDL2 REQUIRED CONFIG PATHS ${BRUNTHE_WEB_DEPS}/lib/cmake/SDL2 NO_DEFAULT_PATH)
find_package(SDL2_ttf REQUIRED CONFIG)
# SDL2_image decodes PNG and JPEG with its own stb_image: its package file
# still asks for libpng and libjpeg, which are not linked.
foreach(t PNG::PNG JPEG::JPEG)
  if(NOT TARGET ${t})
    add_library(${t} INTERFACE IMPORTED)
  endif()
endforeach()
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
foreach(lib SDL2_ttf SDL2_image SDL2_mixer)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    target_link_libraries(${lib}::${lib} INTERFACE ${lib}::${lib}-static)
  endif()
endforeach()

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${BRUNTHE_WEB_DEPS}/lib/libsqlite3.a
                      INTERFACE_INCLUDE_DIRECTORIES ${BRUNTHE_WEB_DEPS}/include)

# Header-only: a copy of the system's headers, so no host include folder is
# on the web compiler's path.
find_path(BRUNTHE_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${BRUNTHE_JSON_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/web-include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/web-include)

# No libcurl in a page: src/platform/core/Http.web.cpp answers instead.
add_library(CURL::libcurl INTERFACE IMPORTED)

# The frame hand-back is a plain call all the way to the browser: no
# exception landing pad may wrap it (one would hide it behind a JavaScript
# wrapper, which the page cannot suspend).
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/core/BrowserPage.web.cpp PROPERTIES
                            COMPILE_OPTIONS -fno-exceptions)

# The page: brunthe.js, brunthe.wasm, brunthe.data (content/ and the font)
# and index.html beside them.
function(brunthe_web_page target)
  set(web ${PROJECT_SOURCE_DIR}/web)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" LINK_DEPENDS "${web}/pre.js")
  set_property(TARGET ${target} PROPERTY SOURCES ${web}/main.cpp)
  target_link_options(${target} PRIVATE
    # Only the loop's own call chain (main, runMain, the hand-back) can be
    # suspended: SDL's waits are told not to (brunthe_page_start) and SQLite
    # makes no fsync calls, so nothing else needs the instrumentation.
    -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_IMPORTS=['brunthe_wait_frame']" -sASYNCIFY_STACK_SIZE=262144
    # What SDL's web code calls in the compiler's JavaScript library.
    # (a file: the names start with a dollar sign, which make would eat)
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/sdl-library-funcs.json
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=8388608
    -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -lidbfs.js -sENVIRONMENT=web
    # The page's WebSocket for the online rooms (src/platform/core/WebSocket.web.cpp).
    -lwebsocket.js
    --pre-js ${web}/pre.js
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${BRUNTHE_WEB_FONT}@${BRUNTHE_WEB_FONT}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/index.html ${CMAKE_BINARY_DIR}/index.html VERBATIM)
endfunction()
