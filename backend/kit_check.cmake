# Kit check: cover matching with OpenCV's ORB features and homographies. Only the modules used
# are found: Debian's libopencv-dev would pull every module in.
find_path(OPENCV_INCLUDE_DIR opencv2/features2d.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgproc features2d calib3d)
    find_library(OPENCV_${module}_LIBRARY NAMES opencv_${module} REQUIRED)
    list(APPEND OPENCV_KIT_CHECK_LIBRARIES ${OPENCV_${module}_LIBRARY})
endforeach()
target_sources(dazz_backend_lib PRIVATE
    kit_check_routes.cpp
    kit_cover_store.cpp
    kit_matcher.cpp
)
# system headers: OpenCV's own headers do not build under our warnings
target_include_directories(dazz_backend_lib SYSTEM PRIVATE ${OPENCV_INCLUDE_DIR})
target_link_libraries(dazz_backend_lib PRIVATE ${OPENCV_KIT_CHECK_LIBRARIES})
