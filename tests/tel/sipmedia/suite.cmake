add_test_suite(tel_sip_media_tests DIR tel/sipmedia DEPS tel_sip)
# The raw UDP peer and message helpers of the endpoint tests.
target_sources(tel_sip_media_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/tel/sipendpoint/endpoint_support.cpp)
add_test_paths(tel_sip_media_tests TEL_SIP_ENDPOINT_SCENARIOS "${PROJECT_SOURCE_DIR}/tests/tel/sipendpoint/scenarios")
