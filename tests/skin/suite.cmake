# The skin engine. Its tests run the host-side skin packer and ImageMagick
# (convert, compare) as black boxes, through the shell of the build machine.
add_library(skin_test_support OBJECT ${CMAKE_CURRENT_LIST_DIR}/support/skin_test_support.cpp)
target_link_libraries(skin_test_support PUBLIC test_main skin)
target_compile_options(skin_test_support PRIVATE ${PROJECT_WARNINGS})
add_test_paths(skin_test_support SKIN_PACKER "${SKIN_PACKER}"
  SKIN_FIXTURES "${CMAKE_CURRENT_LIST_DIR}/fixtures"
  SKIN_TEST_WORK "${CMAKE_BINARY_DIR}/tests/skin_work")

add_test_suite(skin_data_tests DIR skin/data DEPS skin pbaseex)
target_link_libraries(skin_data_tests PRIVATE skin_test_support)
add_dependencies(skin_data_tests skin_host_tools)

add_test_suite(skin_draw_tests DIR skin/draw DEPS skin pbaseex LABELS display)
target_link_libraries(skin_draw_tests PRIVATE skin_test_support comctl32)
add_test_paths(skin_draw_tests SKIN_GALLERY "${CMAKE_BINARY_DIR}/tests/skin_gallery")

# Windows skinned from the window test skin, which the suite carries as its
# built-in skin resource (type "SKINCRAFT", name "SKIN"), packed from the
# fixture by the skin packer and compiled in by the resource compiler.
set(skin_windows_dir ${CMAKE_BINARY_DIR}/tests/skin_windows)
set(skin_windows_smf ${skin_windows_dir}/windows.smf)
set(skin_windows_rc ${skin_windows_dir}/windows.rc)
set(skin_windows_res ${skin_windows_dir}/windows_res.o)
file(GLOB skin_windows_fixture CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixtures/windows/*)
file(MAKE_DIRECTORY ${skin_windows_dir})
# The animation tests' resource clip ("AVI" 1), written by a tool of the
# build machine from the same clip writer the tests use.
set(skin_windows_clip ${skin_windows_dir}/clip.avi)
find_program(SKIN_HOST_CXX NAMES c++ g++ REQUIRED)
add_custom_command(OUTPUT ${skin_windows_clip}
  COMMAND ${SKIN_HOST_CXX} -O1 -I${CMAKE_CURRENT_LIST_DIR}/support -o ${skin_windows_dir}/make_avi_clip
          ${CMAKE_CURRENT_LIST_DIR}/tools/make_avi_clip.cpp
  COMMAND ${skin_windows_dir}/make_avi_clip ${skin_windows_clip}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tools/make_avi_clip.cpp ${CMAKE_CURRENT_LIST_DIR}/support/avi_clip.h VERBATIM)
file(WRITE ${skin_windows_rc} "SKIN SKINCRAFT \"${skin_windows_smf}\"\n1 AVI \"${skin_windows_clip}\"\n"
  "STRINGTABLE\nBEGIN\n  101 \"Plain\\nPlain button\"\n  40001 \"Open\\nOpen a file\\nthird\"\nEND\n")
add_custom_command(OUTPUT ${skin_windows_smf}
  COMMAND ${SKIN_PACKER} pack ${CMAKE_CURRENT_LIST_DIR}/fixtures/windows ${skin_windows_smf}
  DEPENDS ${skin_windows_fixture} skin_host_tools)
add_custom_command(OUTPUT ${skin_windows_res}
  COMMAND ${CMAKE_RC_COMPILER} -i ${skin_windows_rc} -o ${skin_windows_res}
  DEPENDS ${skin_windows_smf} ${skin_windows_clip} ${skin_windows_rc})

add_test_suite(skin_window_tests DIR skin/windows DEPS skin pbaseex LABELS display)
target_sources(skin_window_tests PRIVATE ${skin_windows_res})
target_link_libraries(skin_window_tests PRIVATE skin_test_support comctl32)
add_test_paths(skin_window_tests SKIN_WINDOWS_SMF "${skin_windows_smf}"
  SKIN_SCREENSHOTS "${CMAKE_BINARY_DIR}/tests/skin_screenshots")

# The interception of USER32 is 32-bit code whose mechanism follows the
# system's version: it runs in a child program, which Wine shows the version
# a test asks for.
add_executable(skin_interception_child ${CMAKE_CURRENT_LIST_DIR}/programs/interception_child.cpp)
target_compile_options(skin_interception_child PRIVATE ${PROJECT_WARNINGS})
target_include_directories(skin_interception_child PRIVATE ${PROJECT_SOURCE_DIR}/src)
link_source_libraries(skin_interception_child skin pbaseex)
add_dependencies(skin_window_tests skin_interception_child)
add_test_paths(skin_window_tests SKIN_INTERCEPTION_CHILD "$<TARGET_FILE:skin_interception_child>")
