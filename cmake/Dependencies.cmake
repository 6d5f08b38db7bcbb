# Third-party libraries, all from Debian packages (scripts/setup installs them).
# Each becomes an imported target named orv::<name>; modules link only what they use.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

function(orv_pkg name)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET ${ARGN})
  add_library(orv::${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(orv::${name} INTERFACE PkgConfig::${name})
endfunction()

orv_pkg(sqlite sqlite3)
orv_pkg(zlib zlib)
orv_pkg(icu icu-uc icu-i18n)
orv_pkg(cairo cairo)
orv_pkg(freetype freetype2)
orv_pkg(harfbuzz harfbuzz)
orv_pkg(fontconfig fontconfig)
orv_pkg(pango pangocairo pangoft2)
orv_pkg(png libpng)
orv_pkg(jpeg libjpeg)
orv_pkg(exif libexif)
orv_pkg(curl libcurl)
orv_pkg(openssl openssl)
orv_pkg(minizip minizip)
orv_pkg(proj proj)
# SDL2: the desktop window and its events.
orv_pkg(sdl2 sdl2)
target_compile_definitions(orv::sdl2 INTERFACE SDL_MAIN_HANDLED)
# Xlib: the desktop program test finds, photographs and closes the window.
orv_pkg(x11 x11)

# bzip2: the generator of the search engine's character tables reads the
# compressed Unihan variant data.
find_package(BZip2 REQUIRED)
add_library(orv::bzip2 INTERFACE IMPORTED GLOBAL)
target_link_libraries(orv::bzip2 INTERFACE BZip2::BZip2)

# libosmium and protozero (header-only): OpenStreetMap files for citygen. PBF
# blocks need zlib, OSM XML needs expat; the reader runs worker threads.
find_path(OSMIUM_INCLUDE_DIR osmium/osm.hpp REQUIRED)
find_path(PROTOZERO_INCLUDE_DIR protozero/pbf_reader.hpp REQUIRED)
orv_pkg(expat expat)
add_library(orv::osmium INTERFACE IMPORTED GLOBAL)
target_include_directories(orv::osmium SYSTEM INTERFACE ${OSMIUM_INCLUDE_DIR} ${PROTOZERO_INCLUDE_DIR})
target_link_libraries(orv::osmium INTERFACE orv::zlib orv::expat Threads::Threads)

# CLD2, the compact language detector: the language of a rating's text. Its
# tables are compiled into the library, so nothing is read at run time. Debian
# ships no pkg-config file for it.
find_path(CLD2_INCLUDE_DIR cld2/public/compact_lang_det.h REQUIRED)
find_library(CLD2_LIBRARY cld2 REQUIRED)
add_library(orv::cld2 INTERFACE IMPORTED GLOBAL)
target_include_directories(orv::cld2 SYSTEM INTERFACE ${CLD2_INCLUDE_DIR})
target_link_libraries(orv::cld2 INTERFACE ${CLD2_LIBRARY})

# litehtml: HTML and CSS layout of the web view, drawn through gfx. Debian
# ships the shared library (gumbo parses the HTML inside it) without a
# pkg-config file.
find_path(LITEHTML_INCLUDE_DIR litehtml/litehtml.h REQUIRED)
find_library(LITEHTML_LIBRARY litehtml REQUIRED)
add_library(orv::litehtml INTERFACE IMPORTED GLOBAL)
target_include_directories(orv::litehtml SYSTEM INTERFACE ${LITEHTML_INCLUDE_DIR})
target_link_libraries(orv::litehtml INTERFACE ${LITEHTML_LIBRARY})

add_library(orv::json INTERFACE IMPORTED GLOBAL)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(orv::json INTERFACE nlohmann_json::nlohmann_json)

add_library(orv::boost INTERFACE IMPORTED GLOBAL)
find_package(Boost 1.74 REQUIRED)
target_link_libraries(orv::boost INTERFACE Boost::headers)

# cpp-httplib (test servers only) is a compiled library in Debian; its
# pkg-config file carries the defines that must match that build.
orv_pkg(httplib cpp-httplib)
target_link_libraries(orv::httplib INTERFACE Threads::Threads)


# tcmalloc: the allocator of every program built without the sanitizers (which
# bring their own). A page's layout and a tile's drawing make and free
# millions of small blocks, which its per-thread caches serve in a fraction
# of the C library's time (a 1 MB article is laid out in a sixth less
# processor time). Without it the programs use the C library's allocator.
if(NOT (ORV_ASAN OR ORV_TSAN))
  pkg_check_modules(tcmalloc IMPORTED_TARGET libtcmalloc_minimal)
  if(tcmalloc_FOUND)
    link_libraries(PkgConfig::tcmalloc)
    add_compile_definitions(ORV_TCMALLOC=1)
  else()
    message(WARNING "tcmalloc (Debian: libgoogle-perftools-dev) not found: the programs use "
                    "the C library's allocator, slower on pages and map tiles")
  endif()
endif()

if(ORV_BENCH)
  find_package(benchmark REQUIRED)
endif()
