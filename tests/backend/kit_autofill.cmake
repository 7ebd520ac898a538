# Kit autofill: the shop-page reader stand-in over HTTP, on pages written by the tests.
target_sources(backend_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_routes_test.cpp
)
