# Cross-builds gainscout.exe for 64-bit Windows with Debian's mingw-w64 (the posix thread model,
# which std::mutex needs) and runs the test programs under wine.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Everything is linked statically, the test programs too: a Windows machine, or a bare wine
# prefix, then needs no MinGW runtime DLL beside the program.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest and gtest_discover_tests start every test program through wine. Debian installs the
# 64-bit loader outside PATH; the wine wrapper on PATH wants the 32-bit half as well. The wine
# prefix in force when the build is configured is kept, so that ctest run later by hand uses the
# prefix that was prepared for it.
find_program(GAINSCOUT_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(GAINSCOUT_WINE NAMES wine64 wine)
if(GAINSCOUT_WINE)
  set(wine_environment WINEDEBUG=-all)
  if(DEFINED ENV{WINEPREFIX})
    list(APPEND wine_environment WINEPREFIX=$ENV{WINEPREFIX})
  endif()
  # Debian's wine64 has no preloader to keep its address space free: the loader sits just below
  # 2 GiB and a current kernel starts its heap at a random place up to 1 GiB above it. One start
  # in about a thousand the heap lands where wine must map the data that Windows shares with every
  # process (0x7ffe0000), and wine ends at once: "failed to map the shared user data". Without
  # address randomization the heap starts right after the loader, clear of that page, and the
  # programs that a test starts inherit that.
  find_program(GAINSCOUT_SETARCH setarch)
  set(GAINSCOUT_FIXED_ADDRESS_SPACE)
  if(GAINSCOUT_SETARCH)
    set(GAINSCOUT_FIXED_ADDRESS_SPACE ${GAINSCOUT_SETARCH} x86_64 --addr-no-randomize)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR
    ${GAINSCOUT_FIXED_ADDRESS_SPACE} env ${wine_environment} ${GAINSCOUT_WINE})
endif()
