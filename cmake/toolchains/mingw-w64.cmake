# Windows with Debian's mingw-w64 cross compilers; the file of each processor
# names its triple and includes this one. The posix thread model is the one
# whose C++ runtime has std::thread and std::mutex. Programs are linked
# statically, so they need no runtime DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${LEXIVAR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LEXIVAR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LEXIVAR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LEXIVAR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Windows 7 is the oldest system whose functions the code calls. windows.h
# stays lean: its full form brings in the COM download service's names (a
# macro URLDownloadToFile among them), which the downloaders' own layer of the
# same shape uses; a Win32 file includes the headers it needs by name.
add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN)
