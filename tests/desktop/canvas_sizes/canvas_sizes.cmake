# The canvas sizes drawing, gestures and screens, on fake controllers and pictures;
# screenshots go to the build tree.
dazz_add_test_suite(canvas_pages GUI
    SOURCES
        canvas_sizes/canvas_closeup_page_test.cpp
        canvas_sizes/canvas_gestures_test.cpp
        canvas_sizes/canvas_screenshots_test.cpp
        canvas_sizes/desktop_canvas_sizes_test.cpp
        canvas_sizes/drill_drawing_test.cpp
        canvas_sizes/kit_drills_view_test.cpp
        canvas_sizes/sparkling_drills_test.cpp
    LIBS dazz_ui)
dazz_build_paths(canvas_pages_tests DAZZ_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
