# The photos tab of the kit inspector, its gallery and the kit cover crop.
target_sources(desktop_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/photos_pane_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_photo_crop_test.cpp
)
