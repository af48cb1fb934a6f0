# use_compiler_cache(<root>)
# Compiles through ccache so that every checkout of the tree shares one cache
# (CI builds a fresh clone in another folder): paths below <root> are hashed
# relative to it, the working directory is not hashed, and the compile lines
# name sources by their place in the tree (debug information, __FILE__).
function(use_compiler_cache root)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${root} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
  endif()
  add_compile_options(-ffile-prefix-map=${root}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/)
endfunction()
