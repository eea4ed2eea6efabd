# The browser build (Emscripten): the same engine, game and app, on the web backend in
# src/platform/web. Included from the top-level CMakeLists.txt when the toolchain is Emscripten;
# the page, the loader, the wasm and the data package end up together in <build>/web/.

# nlohmann-json and stb_image_write are header-only: the host's headers serve the browser build
# too, through a folder holding only them (the host's /usr/include as a whole would shadow the Emscripten sysroot).
find_path(WM_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
  REQUIRED)
set(WM_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${WM_HOST_INCLUDE})
find_path(WM_STB_INCLUDE stb/stb_image_write.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
  REQUIRED)
foreach(dir ${WM_NLOHMANN_INCLUDE}/nlohmann ${WM_STB_INCLUDE}/stb)
  get_filename_component(name ${dir} NAME)
  if(NOT EXISTS ${WM_HOST_INCLUDE}/${name})
    file(CREATE_LINK ${dir} ${WM_HOST_INCLUDE}/${name} SYMBOLIC)
  endif()
endforeach()
add_library(wm_json INTERFACE)
target_include_directories(wm_json SYSTEM INTERFACE ${WM_HOST_INCLUDE})

# Clang (under Emscripten) has no -Wshadow=local; the native GCC build keeps that check.
list(REMOVE_ITEM WM_WARNINGS -Wshadow=local)
# Clang 14 finds coroutines through <experimental/coroutine> (engine/core/Coroutine.h) and says
# so on every coroutine.
list(APPEND WM_WARNINGS -Wno-deprecated-experimental-coroutine)

# The game relies on exceptions (JSON parsing errors are caught).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

file(GLOB_RECURSE WM_ENGINE_SOURCES CONFIGURE_DEPENDS src/engine/*.cpp)
add_library(engine STATIC ${WM_ENGINE_SOURCES})
set_source_files_properties(src/engine/services/Application.cpp PROPERTIES
  COMPILE_DEFINITIONS WOBBLEMART_VERSION="${PROJECT_VERSION}")
target_include_directories(engine PUBLIC src)
target_compile_options(engine PRIVATE ${WM_WARNINGS})
target_link_libraries(engine PUBLIC wm_json)
target_compile_definitions(engine PRIVATE WOBBLEMART_SOURCE_DIR="")

# The web backend, the header reader that gives clips their exact lengths, the desktop's folder
# and file rules (the browser's file system is POSIX too; its opener is compiled out), and the
# plug-in's dialogs drawn by the engine (recorded for the dump in scripted runs).
file(GLOB WM_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
add_library(platform STATIC ${WM_PLATFORM_SOURCES} src/platform/shared/AudioLength.cpp
  src/platform/shared/RecordingMixer.cpp src/platform/shared/RecordingPlugin.cpp
  src/platform/shared/DesktopSystem.cpp src/platform/shared/NativeDialogs.cpp)
target_compile_options(platform PRIVATE ${WM_WARNINGS})
target_link_libraries(platform PUBLIC engine)
# Third-party code compiled here is not held to our warnings.
set_source_files_properties(src/platform/web/StbImageWrite.cpp PROPERTIES COMPILE_OPTIONS -w)

file(GLOB_RECURSE WM_GAME_SOURCES CONFIGURE_DEPENDS src/game/*.cpp)
add_library(game STATIC ${WM_GAME_SOURCES})
target_compile_options(game PRIVATE ${WM_WARNINGS})
target_link_libraries(game PUBLIC engine)

file(GLOB_RECURSE WM_APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(FILTER WM_APP_SOURCES EXCLUDE REGEX ".*/(main|Backends)\\.cpp$")
add_library(app STATIC ${WM_APP_SOURCES})
target_compile_options(app PRIVATE ${WM_WARNINGS})
target_link_libraries(app PUBLIC game platform)
target_compile_definitions(app PUBLIC WOBBLEMART_SOURCE_DIR="")

# The font the desktop finds through fontconfig, packed into the data at build time from the
# system's font package (no font file is committed).
find_program(WM_FC_MATCH fc-match REQUIRED)
foreach(style regular bold)
  set(pattern sans-serif)
  if(style STREQUAL "bold")
    set(pattern sans-serif:bold)
  endif()
  execute_process(COMMAND ${WM_FC_MATCH} -f "%{file}" ${pattern} OUTPUT_VARIABLE file
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${file}")
    message(FATAL_ERROR "web: fontconfig finds no ${pattern} font (install fonts-dejavu-core)")
  endif()
  set(WM_FONT_${style} ${file})
endforeach()

set(WM_WEB_OUT ${CMAKE_BINARY_DIR}/web)
file(MAKE_DIRECTORY ${WM_WEB_OUT})
file(GLOB_RECURSE WM_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set(WM_WEB_JS ${CMAKE_SOURCE_DIR}/src/platform/web/wobblemart_web.js)

# CMake knows no whole-archive linking for this toolchain; wasm-ld takes the GNU flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>"
  "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
add_executable(wobblemart src/app/main.cpp)
target_compile_options(wobblemart PRIVATE ${WM_WARNINGS})
target_link_libraries(wobblemart PRIVATE app)
foreach(lib engine platform game app)
  set_property(TARGET wobblemart PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
endforeach()
set_target_properties(wobblemart PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WM_WEB_OUT} SUFFIX ".js"
  LINK_DEPENDS "${WM_WEB_JS};${WM_DATA_FILES}")
target_link_options(wobblemart PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','IDBFS']"
  -sMODULARIZE=0 -sENVIRONMENT=web
  "SHELL:--js-library ${WM_WEB_JS}"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${WM_FONT_regular}@/fonts/sans.ttf"
  "SHELL:--preload-file ${WM_FONT_bold}@/fonts/sans-bold.ttf")

# Emscripten's JS optimiser needs Debian's node modules (acorn), which a node from outside
# Debian does not look for.
set_property(TARGET wobblemart PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs")

# The page beside the game, copied on every build so edits show up.
set(WM_PAGE_FILES index.html loader.js manifest.webmanifest icon.svg)
set(WM_PAGE_OUT)
foreach(f ${WM_PAGE_FILES})
  add_custom_command(OUTPUT ${WM_WEB_OUT}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${f} ${WM_WEB_OUT}/${f}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${f})
  list(APPEND WM_PAGE_OUT ${WM_WEB_OUT}/${f})
endforeach()
add_custom_target(web_page ALL DEPENDS ${WM_PAGE_OUT})

