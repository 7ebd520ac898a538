# Kit autofill: the controller and its form rules over the editor's controller.
target_sources(blocs_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_controller_test.cpp
)
