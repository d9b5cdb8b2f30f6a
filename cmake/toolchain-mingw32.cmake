# Cross-builds the 32-bit Windows program with mingw-w64 and runs what it
# builds (test discovery, ctest) through wine:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake
# The posix thread variant: GoogleTest needs std::mutex, which the win32
# variant lacks. Static linking: otherwise the program needs the compiler's
# DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QUILLMAP_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "The mingw-w64 target triple")
set(CMAKE_C_COMPILER ${QUILLMAP_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLMAP_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLMAP_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLMAP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Double arithmetic in SSE2 registers, as on x86-64: the x87 unit's extended
# precision would round some pixel coordinates differently.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
