# Cross-building for arm64 with Debian's cross compiler and the arm64
# libraries installed through multiarch (scripts/build-arm64, scripts/setup).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(ARM64_PKG_CONFIG_DIRS /usr/lib/aarch64-linux-gnu/pkgconfig /usr/share/pkgconfig)
string(JOIN ":" ARM64_PKG_CONFIG_LIBDIR ${ARM64_PKG_CONFIG_DIRS})
set(ENV{PKG_CONFIG_LIBDIR} ${ARM64_PKG_CONFIG_LIBDIR})
# The build's own tools (fontconv, mkissue for the shipped issue) come from
# the native build named by MAG_HOST_TOOLS; nothing built here runs here.
set(CMAKE_CROSSCOMPILING_EMULATOR "")
