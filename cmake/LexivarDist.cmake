# The distributed installer: one file that runs on a desktop which has only
# glibc, the GTK 3 stack (cairo, Pango, GLib, fontconfig, X11), OpenSSL,
# D-Bus and zlib. Every other library the installer uses is linked in from a
# static archive here; the desktop's own libraries stay shared.
#
# libcurl comes from LEXIVAR_DIST_CURL, a static build made by scripts/bootstrap:
# the distribution's archive also needs LDAP with SASL, which a desktop lacks.

if(NOT LEXIVAR_DIST_CURL OR NOT EXISTS ${LEXIVAR_DIST_CURL}/lib/libcurl.a)
  message(FATAL_ERROR "LEXIVAR_DIST needs LEXIVAR_DIST_CURL naming a static libcurl (scripts/bootstrap builds one)")
endif()

# lexivar_static_archive(TARGET ARCHIVE...): the imported target links these
# archives instead of the shared libraries pkg-config named.
function(lexivar_static_archive target)
  set(paths)
  foreach(name IN LISTS ARGN)
    find_library(LEXIVAR_STATIC_${name} NAMES ${name} REQUIRED NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
    list(APPEND paths ${LEXIVAR_STATIC_${name}})
  endforeach()
  set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${paths})
endfunction()

lexivar_static_archive(PkgConfig::PUGIXML libpugixml.a)
# libarchive is the demo package's (the installer reads its skin with the 7z
# decoder compiled from source): 7z with the LZMA and bzip2 decoders and zlib
# (the desktop's own).
lexivar_static_archive(PkgConfig::LIBARCHIVE libarchive.a liblzma.a libbz2.a)
set_property(TARGET PkgConfig::LIBARCHIVE APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

# Only what is used is kept, and no library is recorded as needed unless a
# symbol comes from it.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections -Wl,--as-needed -Wl,-O1)
