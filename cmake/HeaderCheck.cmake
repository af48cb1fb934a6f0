# Every header of ours must compile on its own and after the system's
# <windows.h>: a header included second must still see its own names, not
# the character-set macros of Windows (GetClassName -> GetClassNameA).
# Two translation units per header are built into an object library that the
# normal build compiles; nothing links it.
function(add_header_check)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
       ${PROJECT_SOURCE_DIR}/src/*.h)
  set(dir ${CMAKE_BINARY_DIR}/header_check)
  set(sources)
  foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER ${header} id)
    set(alone ${dir}/${id}_alone.cpp)
    set(after ${dir}/${id}_after_windows.cpp)
    file(CONFIGURE OUTPUT ${alone} CONTENT "#include \"${header}\"\n")
    # A header that names one of the renamed functions must withdraw the
    # macro, or its members would silently take the renamed name.
    file(READ ${PROJECT_SOURCE_DIR}/src/${header} text)
    set(guard "")
    if(text MATCHES "GetClassName|GetMessage|GetUserName|Yield")
      set(guard
"#if defined(GetClassName) || defined(GetMessage) || defined(GetUserName) || defined(Yield)
#error \"${header} leaves Windows name macros that rename its members\"
#endif
")
    endif()
    file(CONFIGURE OUTPUT ${after} CONTENT
"#include <winsock2.h>
#include <windows.h>
#include \"${header}\"
${guard}")
    list(APPEND sources ${alone} ${after})
  endforeach()
  add_library(header_check OBJECT ${sources})
  target_include_directories(header_check PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(header_check PRIVATE ${PROJECT_WARNINGS})
  # For the include paths of the libraries the headers stand on; an object
  # library has no link step, so nothing is linked.
  get_property(ours GLOBAL PROPERTY PBASE_SOURCE_LIBRARIES)
  target_link_libraries(header_check PRIVATE ${ours})
endfunction()
