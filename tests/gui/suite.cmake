# The GUI's own parts: real windows under the virtual display, drawn from a
# test skin that the skin packer makes from the fixture at build time. The
# window helpers of the class layer's tests serve these too.
set(gui_work ${CMAKE_BINARY_DIR}/tests/gui_work)
set(gui_test_skin ${gui_work}/gui.smf)
file(GLOB gui_skin_fixture CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixtures/skin/*)
file(MAKE_DIRECTORY ${gui_work})
add_custom_command(OUTPUT ${gui_test_skin}
  COMMAND ${SKIN_PACKER} pack ${CMAKE_CURRENT_LIST_DIR}/fixtures/skin ${gui_test_skin}
  DEPENDS ${gui_skin_fixture} skin_host_tools)
add_custom_target(gui_test_skins DEPENDS ${gui_test_skin})

add_test_suite(gui_tests DIR gui DEPS gui pbaseex LABELS display)
target_sources(gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/winframe/window_test_support.cpp
                                 ${GUI_RESOURCES_OBJECT})
set_source_files_properties(${GUI_RESOURCES_OBJECT} PROPERTIES GENERATED TRUE EXTERNAL_OBJECT TRUE)
add_dependencies(gui_tests gui_test_skins gui_resources)
target_compile_definitions(gui_tests PRIVATE GUI_TEST_SKIN="${gui_test_skin}")
