# Finds every library the project uses. All of them come from Debian's packages, installed by
# scripts/setup.sh; a missing one stops the configure step with the name of its package.

find_package(PkgConfig QUIET)

macro(kvlma_require found package)
  if(NOT ${found})
    message(FATAL_ERROR "Missing dependency: install the Debian package '${package}' (scripts/setup.sh does).")
  endif()
endmacro()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

kvlma_require(PkgConfig_FOUND pkg-config)

find_package(Boost 1.74 QUIET)
kvlma_require(Boost_FOUND libboost-dev)

find_package(CURL QUIET)
kvlma_require(CURL_FOUND libcurl4-openssl-dev)

find_package(OpenSSL QUIET)
kvlma_require(OPENSSL_FOUND libssl-dev)

find_package(SQLite3 QUIET)
kvlma_require(SQLite3_FOUND libsqlite3-dev)

find_package(RapidJSON QUIET CONFIG)
kvlma_require(RapidJSON_FOUND rapidjson-dev)
if(NOT TARGET kvlma::rapidjson)
  add_library(kvlma::rapidjson INTERFACE IMPORTED)
  target_include_directories(kvlma::rapidjson INTERFACE ${RapidJSON_INCLUDE_DIRS})
endif()

find_path(PICOJSON_INCLUDE_DIR picojson.h)
kvlma_require(PICOJSON_INCLUDE_DIR picojson-dev)
add_library(kvlma::picojson INTERFACE IMPORTED)
target_include_directories(kvlma::picojson INTERFACE ${PICOJSON_INCLUDE_DIR})

# Debian's libzip CMake package also expects the zip tools; pkg-config needs only the library.
pkg_check_modules(LIBZIP QUIET IMPORTED_TARGET libzip)
kvlma_require(LIBZIP_FOUND libzip-dev)
add_library(kvlma::zip ALIAS PkgConfig::LIBZIP)

find_package(tinyxml2 QUIET CONFIG)
kvlma_require(tinyxml2_FOUND libtinyxml2-dev)

find_package(PNG QUIET)
kvlma_require(PNG_FOUND libpng-dev)

find_package(Freetype QUIET)
kvlma_require(FREETYPE_FOUND libfreetype-dev)

# The fonts the build lays out under the game's font names, and the renderer's Latin fallback.
find_file(KVLMA_CJK_FONTS NotoSansCJK-Regular.ttc PATHS /usr/share/fonts/opentype/noto NO_DEFAULT_PATH)
kvlma_require(KVLMA_CJK_FONTS fonts-noto-cjk)
find_file(KVLMA_LATIN_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)
kvlma_require(KVLMA_LATIN_FONT fonts-dejavu-core)

pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
kvlma_require(HTTPLIB_FOUND libcpp-httplib-dev)

if(KVLMA_BUILD_TESTS)
  find_package(GTest QUIET)
  kvlma_require(GTest_FOUND "libgtest-dev and libgmock-dev")
  include(GoogleTest)
endif()
if(KVLMA_BUILD_BENCH)
  find_package(benchmark QUIET)
  kvlma_require(benchmark_FOUND libbenchmark-dev)
endif()
