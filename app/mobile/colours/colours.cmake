# The phone layout's kit colours page.
target_sources(dazz_mobile PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_colours_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_colors_page.cpp
)
