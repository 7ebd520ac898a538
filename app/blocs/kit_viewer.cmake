# The kit viewer's controller, shared by the desktop inspector.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/project_viewer_controller.cpp
)
