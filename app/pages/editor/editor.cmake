# The kit editor's text boxes bound to its controller.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/project_editor_text_bindings.cpp
)
