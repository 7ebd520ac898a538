# The phone layout's progress photos page and its camera.
target_sources(dazz_mobile PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/mobile_camera.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mobile_capture_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/progress_photos_page.cpp
)
