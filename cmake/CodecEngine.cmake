# The codec engine keeps each primitive in copies for several processor
# levels. A source file names its level in its file name and is built with
# that level's instruction set; nothing else needs editing when a file is
# added (see src/codec-engine/README.md):
#
#   name.generic.c   slot 0: C11 on the x87 unit, free of SSE and MMX (on
#                    x86_64, where floating point is SSE, the same C on SSE)
#   name.sse2.cpp    SSE2 level (slot 1)
#   name.sse3.cpp    SSE3 level (slot 2)
#   name.ssse3.cpp   SSSE3 level (slot 3)
#   name.sse41.cpp   SSE4.1 level (slots 4 and 5: the AVX slot runs SSE4.1
#                    code, so the engine is never built with -mavx)
#   name.cpp         the target's default level: entries, detection, memory
#
# Every level is an object library of its own, <name>_<level>, whose code
# lives in the C++ namespace engine::<level> (ENGINE_LEVEL), so that inline
# functions and templates built for different processors never merge.
include_guard(GLOBAL)

set(ENGINE_SIMD_LEVELS sse2 sse3 ssse3 sse41)
set(ENGINE_LEVEL_FLAGS_sse2 -msse2)
set(ENGINE_LEVEL_FLAGS_sse3 -msse3)
set(ENGINE_LEVEL_FLAGS_ssse3 -mssse3)
set(ENGINE_LEVEL_FLAGS_sse41 -msse4.1)
# Single-precision results as the processor rounds them, no fused or
# reassociated arithmetic, and a stack fit for 16-byte spills whatever the
# caller left.
set(ENGINE_SIMD_FLAGS -mfpmath=sse -ffp-contract=off -mstackrealign)
if(PBASE_TARGET_ARCH STREQUAL "i686")
  set(ENGINE_LEVEL_FLAGS_generic -mfpmath=387 -mno-sse -mno-mmx)
endif()
# Signed overflow wraps (kernels saturate through helpers; this is the
# backstop), and loops stay loops instead of becoming C library calls.
set(ENGINE_COMMON_FLAGS -fwrapv -fno-tree-loop-distribute-patterns)

# MinGW's start-up object that sets the x87 unit to 53-bit precision (control
# word 0x027F) on the main thread, as Windows does on every other thread: the
# generic copies compute on the x87 unit and must round alike everywhere.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=CRT_fp8.o
                OUTPUT_VARIABLE ENGINE_CRT_FP8 OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${ENGINE_CRT_FP8}" OR NOT EXISTS "${ENGINE_CRT_FP8}")
  message(FATAL_ERROR "The toolchain has no CRT_fp8.o")
endif()

function(_engine_level_of source out)
  if(source MATCHES "\\.generic\\.c$")
    set(${out} generic PARENT_SCOPE)
  elseif(source MATCHES "\\.(sse2|sse3|ssse3|sse41)\\.cpp$")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(source MATCHES "\\.(generic|sse2|sse3|ssse3|sse41|avx)\\.(c|cpp)$"
         OR source MATCHES "\\.c$")
    message(FATAL_ERROR "${source}: engine C sources are generic-level "
            "(name.generic.c) and SIMD sources C++ (name.sse2.cpp ... name.sse41.cpp)")
  else()
    set(${out} base PARENT_SCOPE)
  endif()
endfunction()

function(_engine_object_library target level sources)
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PRIVATE ENGINE_LEVEL=${level})
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS} ${ENGINE_COMMON_FLAGS}
                         ${ENGINE_LEVEL_FLAGS_${level}})
  if(level IN_LIST ENGINE_SIMD_LEVELS)
    target_compile_options(${target} PRIVATE ${ENGINE_SIMD_FLAGS})
  endif()
  if(level STREQUAL "generic")
    set_target_properties(${target} PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
                          C_EXTENSIONS OFF)
  endif()
  set_property(GLOBAL APPEND PROPERTY PBASE_SOURCE_LIBRARIES ${target})
endfunction()

# add_engine_library(<name> DIRS <dir>... [DEPS <target>...])
# The engine library of every source below the directories (relative to src/),
# one object library per level found. Programs that link <name> through
# link_source_libraries get every level's objects and CRT_fp8.o. On i686 the
# build also audits the objects (scripts/engine-audit.sh): no instruction above
# a file's level, no SSE in generic and default-level code, no VEX anywhere,
# and no symbol defined at two levels.
function(add_engine_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  glob_sources(all_sources ${ARG_DIRS})

  foreach(level IN ITEMS base generic ${ENGINE_SIMD_LEVELS})
    set(sources_${level})
  endforeach()
  foreach(source IN LISTS all_sources)
    _engine_level_of(${source} level)
    list(APPEND sources_${level} ${source})
  endforeach()

  set(level_libraries)
  set(audit_arguments)
  set(audit_objects)
  foreach(level IN ITEMS generic ${ENGINE_SIMD_LEVELS})
    if(sources_${level})
      _engine_object_library(${name}_${level} ${level} "${sources_${level}}")
      target_link_libraries(${name}_${level} PUBLIC ${ARG_DEPS})
      set_property(GLOBAL PROPERTY PBASE_LIBRARY_DEPS_${name}_${level} ${ARG_DEPS})
      list(APPEND level_libraries ${name}_${level})
      list(APPEND audit_arguments ${level} $<TARGET_OBJECTS:${name}_${level}>)
      list(APPEND audit_objects $<TARGET_OBJECTS:${name}_${level}>)
    endif()
  endforeach()

  if(sources_base)
    _engine_object_library(${name} base "${sources_base}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} INTERFACE ${ENGINE_CRT_FP8})
    list(APPEND audit_arguments base $<TARGET_OBJECTS:${name}>)
    list(APPEND audit_objects $<TARGET_OBJECTS:${name}>)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ENGINE_CRT_FP8})
    set_property(GLOBAL APPEND PROPERTY PBASE_SOURCE_LIBRARIES ${name})
  endif()
  set_property(GLOBAL PROPERTY PBASE_LIBRARY_DEPS_${name} ${ARG_DEPS} ${level_libraries})

  if(PBASE_TARGET_ARCH STREQUAL "i686" AND audit_arguments)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_audit.stamp)
    set(script ${PROJECT_SOURCE_DIR}/scripts/engine-audit.sh)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND bash ${script} ${CMAKE_OBJDUMP} ${CMAKE_NM} ${audit_arguments}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${script} ${audit_objects}
      COMMAND_EXPAND_LISTS VERBATIM
      COMMENT "Auditing the instruction levels of ${name}")
    add_custom_target(${name}_audit ALL DEPENDS ${stamp})
    add_dependencies(${name}_audit ${level_libraries})
    if(sources_base)
      add_dependencies(${name}_audit ${name})
    endif()
  endif()
endfunction()
