# A kit's colours over the real local database.
target_sources(blocs_sqlite_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/colors_picker_bloc_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_colors_controller_test.cpp
)
# The colours tab's state and one colour's details, over the real local database.
target_sources(blocs_sqlite_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/color_details_cubit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colors_tab_bloc_test.cpp
)
