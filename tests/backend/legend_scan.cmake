# Legend scan and kit check: the reader of OCR words, and the routes on legends and covers
# drawn by the tests (the drawing needs a GUI application for its fonts).
dazz_add_test_suite(backend_legend GUI
    SOURCES
        legend_reader_test.cpp
        legend_symbols_test.cpp
        legend_scan_routes_test.cpp
        kit_check_routes_test.cpp
    LIBS dazz_backend_lib Qt6::Gui)
