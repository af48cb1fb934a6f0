# The phone's main window built in-process: its skin forms, status texts,
# call controls, recent calls and shut-down, and calls through the loopback
# registrar with baresip. The engine's local leg is the call tests' sound
# driver. Screenshots for the eye are kept in tests/app_screenshots of the
# build tree. The program itself runs from installation folders of its own.
set(app_work ${CMAKE_BINARY_DIR}/tests/app_work)
set(app_plain_skin ${app_work}/plain.smf)
file(GLOB app_plain_fixture CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixtures/plain/*)
file(MAKE_DIRECTORY ${app_work} ${CMAKE_BINARY_DIR}/tests/app_screenshots)
add_custom_command(OUTPUT ${app_plain_skin}
  COMMAND ${SKIN_PACKER} pack ${CMAKE_CURRENT_LIST_DIR}/fixtures/plain ${app_plain_skin}
  DEPENDS ${app_plain_fixture} skin_host_tools)
add_custom_target(app_test_skins DEPENDS ${app_plain_skin})

add_test_suite(app_tests DIR app DEPS app codec_engine LABELS display PEERS)
target_sources(app_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/winframe/window_test_support.cpp
                                 ${PROJECT_SOURCE_DIR}/tests/gui/gui_test_support.cpp
                                 ${PROJECT_SOURCE_DIR}/tests/tel/call/call_doubles.cpp
                                 ${PROJECT_SOURCE_DIR}/tests/tel/sipcall/baresip_client.cpp
                                 ${PROJECT_SOURCE_DIR}/tests/tel/sipendpoint/endpoint_support.cpp
                                 ${PROJECT_SOURCE_DIR}/src/tools/demo-driver/ProcessWindow.cpp
                                 ${GUI_RESOURCES_OBJECT})
add_dependencies(app_tests app_test_skins gui_resources gui_logo Varnel)
# One screen and the registrar's location table are shared with other suites.
set_tests_properties(app_tests PROPERTIES RESOURCE_LOCK "display;sip_registrar")
add_test_paths(app_tests APP_PLAIN_SKIN "${app_plain_skin}"
  APP_SCREENSHOTS "${CMAKE_BINARY_DIR}/tests/app_screenshots"
  GUI_TEST_SKIN "${app_plain_skin}"
  GUI_SCREENSHOTS "${CMAKE_BINARY_DIR}/tests/app_screenshots"
  APP_LOGO_FILE "${CMAKE_BINARY_DIR}/logo.bmp"
  APP_PROGRAM_DIR "${CMAKE_BINARY_DIR}"
  APP_WORK_DIR "${app_work}"
  TEL_SIP_ENDPOINT_SCENARIOS "${PROJECT_SOURCE_DIR}/tests/tel/sipendpoint/scenarios")
