# Cross-compiles Windows programs with MinGW-w64 (posix thread model) and runs
# them under Wine.
#
# The product is a 32-bit (i686) program. Some hosts cannot execute 32-bit code
# at all (IA-32 emulation switched off in the kernel), so 32-bit Wine cannot
# start there; on such a host the tree is built for x86_64 so that its tests can
# run under 64-bit Wine. PBASE_TARGET_ARCH (i686 or x86_64) overrides the
# choice; scripts/build.sh also builds the i686 tree on such hosts.
set(CMAKE_SYSTEM_NAME Windows)

if(NOT PBASE_TARGET_ARCH)
  set(PBASE_TARGET_ARCH "$ENV{PBASE_TARGET_ARCH}")
endif()
if(NOT PBASE_TARGET_ARCH)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/host-runs-i386.sh
                  RESULT_VARIABLE runs_i386 OUTPUT_QUIET ERROR_QUIET)
  if(runs_i386 EQUAL 0)
    set(PBASE_TARGET_ARCH i686)
  else()
    set(PBASE_TARGET_ARCH x86_64)
  endif()
endif()
set(ENV{PBASE_TARGET_ARCH} ${PBASE_TARGET_ARCH})  # seen by try_compile runs

if(PBASE_TARGET_ARCH STREQUAL "i686")
  set(CMAKE_SYSTEM_PROCESSOR x86)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
endif()
set(MINGW_TRIPLET ${PBASE_TARGET_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER   ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable carries its own C and C++ runtime.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
