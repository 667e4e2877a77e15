# The browser build: one module (reader.js, the WebAssembly inside it so that
# the page also opens from the disk) holding the reader and the programs
# linked into it.  The issue comes from the page (issue.js).  Emscripten
# links reader-glue.js and reader-glue.wasm; embed.mjs puts the two into
# reader.js, the WebAssembly first (reader-wasm.js), so that it compiles
# while the rest of the file runs.
set(WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
# Debian's emcc finds its acorn module only through NODE_PATH.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
add_library(builtin_issue INTERFACE)  # the page gives the issue
# Linked for size too (compiled so from the top): see CMakeLists.txt.

# The browser back end, and the chooser that takes it.
add_library(platform_web STATIC
  ${WEB_DIR}/backend.cpp
  ${WEB_DIR}/canvas.cpp
  ${WEB_DIR}/childconsole.cpp
  ${WEB_DIR}/display.cpp
  ${WEB_DIR}/exports.cpp
  ${WEB_DIR}/files.cpp
  ${WEB_DIR}/hostcalls.cpp
  ${WEB_DIR}/input.cpp
  ${WEB_DIR}/keys.cpp
  ${WEB_DIR}/programs.cpp
  ${WEB_DIR}/vprinter.cpp
  ${CMAKE_SOURCE_DIR}/src/vprinter/interpreter.cpp
  ${CMAKE_SOURCE_DIR}/src/vprinter/interpreter_epson.cpp
  ${CMAKE_SOURCE_DIR}/src/vprinter/interpreter_hp.cpp
  ${CMAKE_SOURCE_DIR}/src/vprinter/page.cpp)
target_include_directories(platform_web PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(platform_web PUBLIC platform)
add_library(platform_backends STATIC ${CMAKE_SOURCE_DIR}/src/platform/backends.cpp)
target_link_libraries(platform_backends PUBLIC platform_web)

target_link_options(platform INTERFACE
  -Os
  -sENVIRONMENT=web
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1
  -sEXPORTED_FUNCTIONS=_main,_WebScreen,_WebScreenRows,_WebScreenText,_WebAsking,_WebCanvasMismatches,_WebPixels
  -sEXPORTED_RUNTIME_METHODS=FS,ENV,UTF8ToString
  --pre-js ${WEB_DIR}/reader-pre.js)

find_program(NODE_PROGRAM NAMES node nodejs REQUIRED)

function(web_link_programs)
  set_target_properties(reader PROPERTIES SUFFIX .js OUTPUT_NAME reader-glue
    LINK_DEPENDS ${WEB_DIR}/reader-pre.js)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/reader.js
    COMMAND ${NODE_PROGRAM} ${WEB_DIR}/embed.mjs $<TARGET_FILE_DIR:reader>/reader-glue.wasm
            ${WEB_DIR}/reader-wasm.js $<TARGET_FILE:reader> ${CMAKE_BINARY_DIR}/bin/reader.js
    DEPENDS reader ${WEB_DIR}/embed.mjs ${WEB_DIR}/reader-wasm.js
    VERBATIM)
  add_custom_target(reader_module ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/reader.js)
  target_sources(reader PRIVATE ${CMAKE_SOURCE_DIR}/src/linedemo/linked.cpp)
  target_link_libraries(reader PRIVATE linedemocore)
  set_target_properties(linedemo PROPERTIES EXCLUDE_FROM_ALL TRUE)
  # The page that mkissue fills in for an issue goes beside the module.
  configure_file(${WEB_DIR}/page.html ${CMAKE_BINARY_DIR}/bin/page.html COPYONLY)
endfunction()
