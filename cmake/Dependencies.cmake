# System libraries, all from Debian packages that scripts/setup installs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(SDL2 REQUIRED)

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(GST REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0)
pkg_check_modules(GOBJECT REQUIRED IMPORTED_TARGET gobject-2.0)
# ATK, the toolkit side of AT-SPI; its bridge to the accessibility bus is loaded when a session
# has that bus (orvo/ui/access/atk_bridge.cpp), so programs do not link it.
pkg_check_modules(ATK REQUIRED IMPORTED_TARGET atk)
# GStreamer's headers alone: the media engine loads the libraries when the first stream
# starts (orvo/media/gst_library.cpp), so programs do not link them.
add_library(gst_headers INTERFACE)
target_include_directories(gst_headers SYSTEM INTERFACE ${GST_INCLUDE_DIRS})
target_compile_options(gst_headers INTERFACE ${GST_CFLAGS_OTHER})
target_link_libraries(gst_headers INTERFACE PkgConfig::GOBJECT ${CMAKE_DL_LIBS})
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
# libsecret's headers alone: the portal loads the library when the Secret Service is first
# asked (orvo/portal/secret_library.cpp), so programs do not link it.
add_library(secret_headers INTERFACE)
target_include_directories(secret_headers SYSTEM INTERFACE ${LIBSECRET_INCLUDE_DIRS})
target_compile_options(secret_headers INTERFACE ${LIBSECRET_CFLAGS_OTHER})
target_link_libraries(secret_headers INTERFACE PkgConfig::GIO ${CMAKE_DL_LIBS})

# Header-only libraries, included as system headers so their warnings stay theirs.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio_headers INTERFACE)
target_include_directories(asio_headers SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
# Asio decides whether its coroutine frames come from aligned_alloc by a libstdc++ macro
# that is only defined once some standard header has been read, so a source that
# includes Asio first would free with operator delete what another allocated with
# aligned_alloc (the linker keeps one copy of each inline helper). Decided here for all.
target_compile_definitions(asio_headers INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_HAS_STD_ALIGNED_ALLOC=1)

find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
add_library(httplib_headers INTERFACE)
target_include_directories(httplib_headers SYSTEM INTERFACE ${HTTPLIB_INCLUDE_DIR})
# Debian ships cpp-httplib split into a compiled library, built with TLS, zlib and
# brotli support: link it, and compile with the same definitions so that the
# classes have the layout the library was built with.
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
if(HTTPLIB_FOUND)
  target_link_libraries(httplib_headers INTERFACE PkgConfig::HTTPLIB)
endif()

if(LUME_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(LUME_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
