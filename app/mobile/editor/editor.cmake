# The phone layout's kit editor page and its controls.
target_sources(dazz_mobile PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/mobile_editor_controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mobile_editor_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_editor_page.cpp
)
