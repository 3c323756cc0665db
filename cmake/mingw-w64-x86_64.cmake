# Cross build of the compiler and the linker tool for 64-bit Windows with the MinGW-w64 tool chain
# (the "posix" thread model of the distribution's packages). The C and C++ runtimes are linked in
# statically, so the executables need no DLL beside them.
#   cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIVA32_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ZIVA32_MINGW_PREFIX}-gcc-posix ${ZIVA32_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZIVA32_MINGW_PREFIX}-g++-posix ${ZIVA32_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZIVA32_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZIVA32_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# printf and friends from the MinGW runtime, not the system msvcrt: %zu and %lld work. A format
# that does not fit its argument on this host (LLP64: long is 32 bits) stops the build.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -Werror=format")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -Werror=format")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The unit tests need a host GoogleTest; the Windows executables are tested by running them.
set(ZIVA32_BUILD_TESTS OFF CACHE BOOL "" FORCE)
