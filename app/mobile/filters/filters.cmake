# The phone layout's filters page.
target_sources(dazz_mobile PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/chip_rows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter_name_sheets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter_page_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/projects_filters_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/projects_filters_render.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tags_sheet.cpp
)
