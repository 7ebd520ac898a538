# dazz_host_http: the HTTP requests of the host's Qt-free code (the native crash reporter's
# envelopes, the update framework's feed on Windows): cpp-httplib on Linux, WinHTTP on Windows.
add_library(dazz_host_http STATIC)
if(WIN32)
    target_sources(dazz_host_http PRIVATE ${CMAKE_CURRENT_LIST_DIR}/win_http_win.cpp)
    # windows_command_line.h, the UTF-8 to UTF-16 conversion
    target_include_directories(dazz_host_http PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../updater)
    target_link_libraries(dazz_host_http PRIVATE winhttp)
else()
    target_sources(dazz_host_http PRIVATE ${CMAKE_CURRENT_LIST_DIR}/http_post_linux.cpp)
    target_link_libraries(dazz_host_http PRIVATE PkgConfig::HTTPLIB Threads::Threads)
endif()
target_include_directories(dazz_host_http PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(dazz_host_http PUBLIC dazz_build_options)
set_target_properties(dazz_host_http PROPERTIES AUTOMOC OFF)
