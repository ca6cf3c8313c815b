# 64-bit Windows: the same sources, so that the Windows tests run under the
# 64-bit Wine on machines that execute no 32-bit program.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LEXIVAR_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
