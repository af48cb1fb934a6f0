# The third-party libraries, cross-built from Debian's source packages by
# scripts/setup.sh into PBASE_DEPS_PREFIX.
function(add_prefix_library name archive include_dir)
  set(path ${PBASE_DEPS_PREFIX}/lib/${archive})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: run scripts/setup.sh first")
  endif()
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION ${path}
    INTERFACE_INCLUDE_DIRECTORIES ${include_dir})
endfunction()

add_prefix_library(deps::tre  libtre.a  ${PBASE_DEPS_PREFIX}/include/tre)
add_prefix_library(deps::lzo2 liblzo2.a ${PBASE_DEPS_PREFIX}/include)
add_prefix_library(deps::gsm  libgsm.a  ${PBASE_DEPS_PREFIX}/include)
