# Kit autofill: the desktop bar, the marks, the link offer and the price note, and their texts.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_kit_autofill_bar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_marks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_texts.cpp
)
