# dazz_native_crash: the host's native crash reporter (crash records at a fatal signal, sent
# as envelopes at the next start). Free of Qt.
add_library(dazz_native_crash STATIC
    ${CMAKE_CURRENT_LIST_DIR}/crash_handler_${dazz_platform}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native_crash_reporter.cpp)
target_include_directories(dazz_native_crash PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(dazz_native_crash
    PUBLIC dazz_build_options
    PRIVATE dazz_json PkgConfig::HTTPLIB nlohmann_json::nlohmann_json Threads::Threads)
set_target_properties(dazz_native_crash PROPERTIES AUTOMOC OFF)
