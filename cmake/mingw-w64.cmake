# Cross-building for 64-bit Windows with Debian's MinGW-w64 GCC, posix thread model (the win32
# model lacks std::thread and std::mutex). Everything is linked statically: the executables need
# no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(LQ_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LQ_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LQ_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LQ_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${LQ_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${LQ_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_ASM_NASM_COMPILER nasm)

set(CMAKE_FIND_ROOT_PATH /usr/${LQ_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
