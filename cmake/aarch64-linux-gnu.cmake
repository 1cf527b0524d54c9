# Linux on 64-bit ARM with Debian's cross compiler. The `ombrel` host links
# Debian's arm64 libsndfile and FFTW, installed beside the native ones
# (multiarch: `apt-get install libsndfile1-dev:arm64 libfftw3-dev:arm64`).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The cross C library lives under /usr/aarch64-linux-gnu, the multiarch
# libraries under /usr/lib/aarch64-linux-gnu of the machine's own root.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under qemu-user on the arm64 C library those packages bring,
# with its own loader in /lib. Not with `-L /usr/aarch64-linux-gnu`: that
# loader would still find the multiarch libc before its own, and a loader
# and libc of two builds hang in their first thread.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
