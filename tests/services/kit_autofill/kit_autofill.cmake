# Kit autofill: the backend client, the shop page fetcher on a TLS shop of the test's own, and
# the address policy.
target_sources(services_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_api_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_fetcher_test.cpp
)
