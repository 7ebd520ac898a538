# The desktop kit editor: header, three columns, footer and the controls bound to the
# editor's controller.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_editor_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_project_editor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_columns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_header.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_image_slot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_slots.cpp
)
# The kit editor's text boxes bound to its controller.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/project_editor_text_bindings.cpp
)
