# The kit editor's state: fields, validation, save and the cover picture.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_editor_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_editor_cover.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_editor_fields.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_editor_save.cpp
)
