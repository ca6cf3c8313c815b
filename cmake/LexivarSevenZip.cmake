# The 7z decoder that reads the skin: the public-domain C decoder of the 7zip
# source package, compiled from the tree scripts/bootstrap unpacks, with the
# compiler of whichever preset builds, so every system reads the same archive
# with the same code. Only what reading a 7z archive takes: the archive's
# headers, the LZMA and LZMA2 decoders, BCJ2 (which the folder decoder always
# knows) and CRC-32. The skin is stored without compression or filters, so the
# other branch filters are left out (Z7_NO_METHODS_FILTERS), and so is PPMd.
set(LEXIVAR_SEVENZIP_SOURCE ${PROJECT_SOURCE_DIR}/build/deps/source/7zip)
if(NOT EXISTS ${LEXIVAR_SEVENZIP_SOURCE}/.source-version)
  message(FATAL_ERROR "The skin's 7z decoder is compiled from the 7zip source package, "
                      "which is not in ${LEXIVAR_SEVENZIP_SOURCE}: run scripts/bootstrap")
endif()
set(sevenzip_c ${LEXIVAR_SEVENZIP_SOURCE}/C)
add_library(lexivar_7z STATIC
  ${sevenzip_c}/7zArcIn.c
  ${sevenzip_c}/7zBuf.c
  ${sevenzip_c}/7zCrc.c
  ${sevenzip_c}/7zCrcOpt.c
  ${sevenzip_c}/7zDec.c
  ${sevenzip_c}/7zStream.c
  ${sevenzip_c}/Bcj2.c
  ${sevenzip_c}/CpuArch.c
  ${sevenzip_c}/LzmaDec.c
  ${sevenzip_c}/Lzma2Dec.c)
target_include_directories(lexivar_7z SYSTEM PUBLIC ${sevenzip_c})
target_compile_definitions(lexivar_7z PRIVATE Z7_NO_METHODS_FILTERS)
# Third-party code: built as its authors build it, without our warning set.
# On x86 it reads little-endian numbers with unaligned loads by design, which
# the sanitizer presets' alignment check would stop at in every archive.
target_compile_options(lexivar_7z PRIVATE -w -fno-sanitize=alignment)
