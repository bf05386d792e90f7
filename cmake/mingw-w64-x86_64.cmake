# Cross-compiles for 64-bit Windows with the mingw-w64 tool chain of a Linux machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CORVELLA_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${CORVELLA_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${CORVELLA_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${CORVELLA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVELLA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Self-contained executables: without -static they need libstdc++-6.dll beside them and exit
# silently where it is missing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
