# Every third-party library the project uses, found once for all subsystems.
find_package(Threads REQUIRED)
include(LexivarSevenZip)

# Windows: only what has a mingw-w64 build in Debian. GoogleTest is built from
# its sources, with the cross compiler (its own project names the GTest:: targets).
# The JSON library is headers only, which any compiler can use; they are reached
# through a folder of their own, since the folder of the build system's headers
# would put its C library in front of the cross compiler's.
if(WIN32)
  # The archive, not the import library: Windows has no zlib1.dll.
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  # libcurl, built for this word size by scripts/bootstrap from the
  # distribution's source (Schannel for TLS, zlib linked in).
  set(LEXIVAR_MINGW_CURL ${PROJECT_SOURCE_DIR}/build/deps/curl-${LEXIVAR_MINGW_TRIPLE})
  list(APPEND CMAKE_FIND_ROOT_PATH ${LEXIVAR_MINGW_CURL})
  find_package(CURL CONFIG)
  if(NOT CURL_FOUND)
    message(FATAL_ERROR "No libcurl for ${LEXIVAR_MINGW_TRIPLE} in ${LEXIVAR_MINGW_CURL}: scripts/bootstrap builds it")
  endif()
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  find_path(LEXIVAR_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(json_include ${PROJECT_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${json_include})
  file(CREATE_LINK ${LEXIVAR_NLOHMANN_JSON_DIR}/nlohmann ${json_include}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${json_include})

  # Libraries Debian has no mingw builds of, compiled here with the preset's
  # cross compiler from the source packages scripts/bootstrap unpacks.
  set(LEXIVAR_WINDOWS_SOURCES ${PROJECT_SOURCE_DIR}/build/deps/source)
  foreach(package libsodium pugixml)
    if(NOT EXISTS ${LEXIVAR_WINDOWS_SOURCES}/${package}/.source-version)
      message(FATAL_ERROR "The Windows build compiles ${package} from its source package, "
                          "which is not in ${LEXIVAR_WINDOWS_SOURCES}/${package}: run scripts/bootstrap")
    endif()
  endforeach()
  # pugixml under the name the Linux build finds it by; two files, built with
  # the library's default settings, as Debian builds it.
  set(pugixml_source ${LEXIVAR_WINDOWS_SOURCES}/pugixml/src)
  add_library(lexivar_pugixml STATIC ${pugixml_source}/pugixml.cpp)
  target_include_directories(lexivar_pugixml SYSTEM PUBLIC ${pugixml_source})
  add_library(PkgConfig::PUGIXML ALIAS lexivar_pugixml)
  return()
endif()

find_package(PkgConfig REQUIRED)
if(LEXIVAR_DIST)
  list(PREPEND CMAKE_PREFIX_PATH ${LEXIVAR_DIST_CURL})
endif()
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(GTest REQUIRED)

find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
# The demo package's payload and the tests' own archives; the skin is read
# with the 7z decoder above.
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

if(LEXIVAR_BENCH)
  # The release build scripts/bootstrap makes from the distribution's source
  # comes first; the distribution's own library runs with its checks on.
  set(release_benchmark ${PROJECT_SOURCE_DIR}/build/deps/benchmark/lib/cmake/benchmark)
  if(EXISTS ${release_benchmark}/benchmarkConfig.cmake)
    set(benchmark_DIR ${release_benchmark} CACHE PATH "Google Benchmark's CMake package" FORCE)
  endif()
  find_package(benchmark REQUIRED)
endif()

if(LEXIVAR_DIST)
  include(LexivarDist)
  get_target_property(curl_type CURL::libcurl TYPE)
  if(NOT curl_type STREQUAL "STATIC_LIBRARY")
    message(FATAL_ERROR "LEXIVAR_DIST found a shared libcurl; LEXIVAR_DIST_CURL must name a static build")
  endif()
endif()

# Debian ships cpp-httplib compiled: the header must see the same feature
# defines as the shared library, so take both from its pkg-config file.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(lexivar_httplib INTERFACE)
target_link_libraries(lexivar_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)
