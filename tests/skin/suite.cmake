# The skin engine. Its tests run the host-side skin packer and ImageMagick
# (convert, compare) as black boxes, through the shell of the build machine.
add_library(skin_test_support OBJECT ${CMAKE_CURRENT_LIST_DIR}/support/skin_test_support.cpp)
target_link_libraries(skin_test_support PUBLIC test_main skin)
target_compile_options(skin_test_support PRIVATE ${PROJECT_WARNINGS})
target_compile_definitions(skin_test_support PUBLIC
  SKIN_PACKER="${SKIN_PACKER}"
  SKIN_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  SKIN_TEST_WORK="${CMAKE_BINARY_DIR}/tests/skin_work")

add_test_suite(skin_data_tests DIR skin/data DEPS skin pbaseex)
target_link_libraries(skin_data_tests PRIVATE skin_test_support)
add_dependencies(skin_data_tests skin_host_tools)

add_test_suite(skin_draw_tests DIR skin/draw DEPS skin pbaseex LABELS display)
target_link_libraries(skin_draw_tests PRIVATE skin_test_support comctl32)
