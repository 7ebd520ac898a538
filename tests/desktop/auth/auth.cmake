dazz_add_test_suite(auth_pages GUI
    SOURCES
        auth/account_pages_test.cpp
        auth/app_actions_test.cpp
        auth/auth_screenshots_test.cpp
        auth/desktop_access_page_test.cpp
        auth/desktop_sign_in_page_test.cpp
    LIBS dazz_ui)
target_include_directories(auth_pages_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/repos)
dazz_build_paths(auth_pages_tests DAZZ_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
# The same screenshots of the sign-in page at 150 %: Qt's scale factor is fixed per process.
add_test(NAME AuthScreenshotsTest.SignInAt150Percent
    COMMAND auth_pages_tests --gtest_filter=AuthScreenshotsTest.WritesTheSignInError*)
set_tests_properties(AuthScreenshotsTest.SignInAt150Percent PROPERTIES
    LABELS auth_pages
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1.5")
