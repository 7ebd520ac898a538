dazz_add_test_suite(canvas_sizes
    SOURCES
        canvas_sizes/canvas_picture_test.cpp
        canvas_sizes/canvas_size_test.cpp
        canvas_sizes/canvas_sizes_controller_test.cpp
        canvas_sizes/canvas_view_test.cpp
        canvas_sizes/dmc_color_set_test.cpp
        canvas_sizes/drill_grid_fixtures_test.cpp
        canvas_sizes/drill_grid_test.cpp
    LIBS dazz_core)
