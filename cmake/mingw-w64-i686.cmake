# Cross-compiling for 32-bit Windows with Debian's mingw-w64. The -posix
# compilers have std::thread, which Qt needs. TAMVIRON_QT_PREFIX names the
# static Qt 5 that tools/qt5-windows32 built: it is searched as the
# compiler's own folder is, and nothing of the host's Qt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TOOLCHAIN_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_AR ${TOOLCHAIN_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TOOLCHAIN_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")

# Doubles computed as doubles, in SSE2, as on 64 bits: the x87's wider
# registers put 36 / 40.0 just below 0.9. Every processor Windows 8 runs on
# has SSE2, and any of a lab's Windows 7 computers (Pentium 4 and later).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
if(TAMVIRON_QT_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${TAMVIRON_QT_PREFIX})
    list(APPEND CMAKE_PREFIX_PATH /)
    list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAMVIRON_QT_PREFIX)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
