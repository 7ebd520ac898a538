# A kit's colours: the controller joining catalogues, custom colours and stock, its
# operations, and the labels every kit colour screen shares.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/project_colors_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_colors_state.cpp
    ${PROJECT_SOURCE_DIR}/app/models/labels/project_colour_labels.cpp
)
target_sources(dazz_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/colors_picker_bloc.cpp)
# The desktop colours page: every colour with its stock, and one colour's details.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/color_details_cubit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colors_tab_bloc.cpp
)
