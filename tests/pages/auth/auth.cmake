dazz_add_test_suite(auth_pages GUI
    SOURCES
        auth/account_pages_test.cpp
        auth/app_actions_test.cpp
        auth/auth_screenshots_test.cpp
        auth/desktop_access_page_test.cpp
        auth/desktop_sign_in_page_test.cpp
    LIBS dazz_ui)
target_include_directories(auth_pages_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/repos)
target_compile_definitions(auth_pages_tests PRIVATE
    DAZZ_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
