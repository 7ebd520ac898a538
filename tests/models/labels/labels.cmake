# The kit lists' texts and labels.
target_sources(utils_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/list_labels_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_labels_test.cpp
)
