# The phone layout's projects and wishlist tabs, their kit list and sheets.
target_sources(dazz_mobile PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/hint_bubble.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mobile_kit_delegate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mobile_kit_sections_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mobile_tab_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/projects_sort_sheet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tab_projects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tab_search_field.cpp
)
