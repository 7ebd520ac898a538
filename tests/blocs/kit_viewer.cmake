# The kit viewer's controller runs over the time-tracking fakes.
target_sources(time_tracking_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/project_viewer_controller_test.cpp
)
