# The GUI's own parts: real windows under the virtual display, drawn from a
# test skin that the skin packer makes from the fixture at build time. The
# window helpers of the class layer's tests serve these too. Screenshots for
# the eye are kept in tests/gui_screenshots of the build tree.
set(gui_work ${CMAKE_BINARY_DIR}/tests/gui_work)
set(gui_test_skin ${gui_work}/gui.smf)
file(GLOB gui_skin_fixture CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixtures/skin/*)
file(MAKE_DIRECTORY ${gui_work})
add_custom_command(OUTPUT ${gui_test_skin}
  COMMAND ${SKIN_PACKER} pack ${CMAKE_CURRENT_LIST_DIR}/fixtures/skin ${gui_test_skin}
  DEPENDS ${gui_skin_fixture} skin_host_tools)
add_custom_target(gui_test_skins DEPENDS ${gui_test_skin})

add_test_suite(gui_tests DIR gui DEPS gui pbaseex LABELS display PEERS)
target_sources(gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/winframe/window_test_support.cpp
                                 ${GUI_RESOURCES_OBJECT})
set_source_files_properties(${GUI_RESOURCES_OBJECT} PROPERTIES GENERATED TRUE EXTERNAL_OBJECT TRUE)
add_dependencies(gui_tests gui_test_skins gui_resources)
add_test_paths(gui_tests GUI_TEST_SKIN "${gui_test_skin}"
  GUI_SCREENSHOTS "${CMAKE_BINARY_DIR}/tests/gui_screenshots"
  GUI_LOGO_FILE "${CMAKE_BINARY_DIR}/logo.bmp")
add_dependencies(gui_tests gui_logo)

# The start routine's crash frame, tested in a child program beside the
# crash reporter tests' stand-in of the reporter's program.
add_executable(gui_entry_crash ${CMAKE_CURRENT_LIST_DIR}/../gui-programs/entry_crash.cpp)
target_compile_options(gui_entry_crash PRIVATE ${PROJECT_WARNINGS})
link_source_libraries(gui_entry_crash gui)
add_dependencies(gui_tests gui_entry_crash crash_report_stub)
add_test_paths(gui_tests GUI_ENTRY_CRASH_EXE "$<TARGET_FILE:gui_entry_crash>"
  CRASH_REPORT_STUB_EXE "$<TARGET_FILE:crash_report_stub>")
set_tests_properties(gui_tests PROPERTIES RESOURCE_LOCK "display;crash_reports;settings_registry")
