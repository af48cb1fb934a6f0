# The crash reporter. A real crash is tested in a child program ("Example"),
# which starts the stand-in of the reporter's program beside it.
set(crash_programs ${CMAKE_CURRENT_LIST_DIR}/../crash-programs)
add_executable(crash_example ${crash_programs}/example.cpp
               ${PROJECT_SOURCE_DIR}/src/phone/CrashReporter.cpp
               ${PROJECT_SOURCE_DIR}/src/phone/CrashReportWriter.cpp
               ${PROJECT_SOURCE_DIR}/src/phone/ModuleVersionInfo.cpp)
target_include_directories(crash_example PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(crash_example PRIVATE ${PROJECT_WARNINGS})
target_link_libraries(crash_example PRIVATE version shell32 user32)
set_target_properties(crash_example PROPERTIES OUTPUT_NAME Example)
add_executable(crash_report_stub ${crash_programs}/crash_report_stub.cpp)
target_compile_options(crash_report_stub PRIVATE ${PROJECT_WARNINGS})
set_target_properties(crash_report_stub PROPERTIES OUTPUT_NAME CrashReport)

add_test_suite(phone_crash_tests DIR phone/crash DEPS phone)
add_dependencies(phone_crash_tests crash_example crash_report_stub)
add_test_paths(phone_crash_tests CRASH_EXAMPLE_EXE "$<TARGET_FILE:crash_example>"
  CRASH_REPORT_STUB_EXE "$<TARGET_FILE:crash_report_stub>")
# Crashing children of this suite and of gui_tests write their reports into
# the same application-data folder of the prefix.
set_tests_properties(phone_crash_tests PROPERTIES RESOURCE_LOCK "crash_reports;settings_registry")
