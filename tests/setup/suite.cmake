# The setup sheet and its pages, the link control, the action strings and
# the external-program seams: real windows under the virtual display, the
# engine replaced by a recorder (and the real one where a test says so).
add_test_suite(setup_tests DIR setup DEPS gui pbaseex LABELS display)
target_sources(setup_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/winframe/window_test_support.cpp
                                   ${PROJECT_SOURCE_DIR}/tests/gui/gui_test_support.cpp
                                   ${PROJECT_SOURCE_DIR}/tests/winframe/dialog_template.cpp
                                   ${GUI_RESOURCES_OBJECT})
add_dependencies(setup_tests gui_test_skins gui_resources)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests/setup_work ${CMAKE_BINARY_DIR}/tests/gui_screenshots)
add_test_paths(setup_tests GUI_TEST_SKIN "${CMAKE_BINARY_DIR}/tests/gui_work/gui.smf"
  GUI_SCREENSHOTS "${CMAKE_BINARY_DIR}/tests/gui_screenshots"
  SETUP_WORK "${CMAKE_BINARY_DIR}/tests/setup_work")
# Its settings live in the registry store that phone_settings_tests empties.
set_property(TEST setup_tests APPEND PROPERTY RESOURCE_LOCK settings_registry)
