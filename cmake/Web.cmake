# The browser build: the same sources compiled by emscripten for WebAssembly and WebGL2.
# Configured by `make web` (emcmake cmake); SDL2, Bullet and SQLite come from build-web/deps
# (scripts/build-web-deps), OpenAL is emscripten's own (Web Audio), and the header-only
# libraries (GLM, nlohmann json, stb) are copied from the system into this build folder.
set(BR_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps" CACHE PATH "SDL2, Bullet and SQLite built for the browser")
if(NOT EXISTS "${BR_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "no browser libraries in ${BR_WEB_DEPS}: run scripts/build-web-deps first")
endif()

set(BR_WEB_INCLUDE "${CMAKE_BINARY_DIR}/include")
file(COPY /usr/include/glm /usr/include/nlohmann DESTINATION "${BR_WEB_INCLUDE}")
file(COPY /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h /usr/include/stb/stb_truetype.h
     DESTINATION "${BR_WEB_INCLUDE}/stb")

add_library(br_web_libs INTERFACE)
# SDL2's headers with -I: searched before emscripten's own SDL 1 headers in its system folders.
target_include_directories(br_web_libs INTERFACE "${BR_WEB_DEPS}/include/SDL2")
target_include_directories(br_web_libs SYSTEM INTERFACE
  "${CMAKE_SOURCE_DIR}/engine/platform/web/include"   # what emscripten's libc++ lacks
  "${BR_WEB_INCLUDE}" "${BR_WEB_INCLUDE}/stb" "${BR_WEB_DEPS}/include" "${BR_WEB_DEPS}/include/bullet")
# Its clang takes C++20 coroutines from std::experimental (the shim above) and says so.
target_compile_options(br_web_libs INTERFACE -Wno-deprecated-experimental-coroutine)
target_link_libraries(br_web_libs INTERFACE
  "${BR_WEB_DEPS}/lib/libSDL2.a" "${BR_WEB_DEPS}/lib/libBulletDynamics.a" "${BR_WEB_DEPS}/lib/libBulletCollision.a"
  "${BR_WEB_DEPS}/lib/libLinearMath.a" "${BR_WEB_DEPS}/lib/libsqlite3.a")
target_link_options(br_web_libs INTERFACE -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -lopenal
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)
set(BR_ENGINE_LIBS br_web_libs)
set(BR_ENGINE_INCLUDES "")
set(BR_WEB_FONT /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
# The browser reads the assets preloaded at /assets; the node runner is given --assets.
set(BR_ASSET_DIR "/assets")

# The outputs, once the game's targets exist: the page's game (blockroll.js, .wasm, .data with the
# assets), index.html beside it, and blockroll-node.js (the real file system, for the bot's runs)
# with a `blockroll-node` script that runs it like the desktop game.
function(br_web_outputs)
  set_target_properties(blockroll PROPERTIES SUFFIX ".js")
  target_link_options(blockroll PRIVATE
    -sENVIRONMENT=web -lidbfs.js
    "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
    # The UI's font, from the fonts-comfortaa package, where the desktop finds it.
    "--preload-file=${BR_WEB_FONT}@${BR_WEB_FONT}"
    "-sEXPORTED_RUNTIME_METHODS=['addRunDependency','removeRunDependency','FS']")
  set_property(TARGET blockroll APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/engine/platform/web/index.html")
  add_executable(blockroll-node app/main.cpp)
  target_compile_options(blockroll-node PRIVATE ${BR_WARNINGS})
  target_link_libraries(blockroll-node PRIVATE ${BR_CORE_LIBS} app)
  set_target_properties(blockroll-node PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  target_link_options(blockroll-node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
  configure_file("${CMAKE_SOURCE_DIR}/engine/platform/web/index.html" "${CMAKE_BINARY_DIR}/index.html" COPYONLY)
  file(WRITE "${CMAKE_BINARY_DIR}/blockroll-node"
       "#!/bin/sh\n# The browser build's game under node, run as the desktop game is.\n"
       "exec node --no-experimental-fetch --stack-size=4000 \"$(dirname \"$0\")/blockroll-node.js\" \"$@\"\n")
  file(CHMOD "${CMAKE_BINARY_DIR}/blockroll-node" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
