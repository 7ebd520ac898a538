# dazz_update_framework: our installer and update framework (feed check, verified download,
# pending test, install after exit through a helper). Free of Qt: the host's worker threads
# call it.
add_library(dazz_update_framework STATIC
    ${CMAKE_CURRENT_LIST_DIR}/file_sha256_${dazz_platform}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_helper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_manager_${dazz_platform}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_start_hook_${dazz_platform}.cpp)
if(WIN32)
    target_link_libraries(dazz_update_framework PRIVATE dazz_host_http bcrypt shell32)
else()
    target_link_libraries(dazz_update_framework PRIVATE PkgConfig::HTTPLIB OpenSSL::Crypto)
endif()
target_include_directories(dazz_update_framework PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(dazz_update_framework
    PUBLIC dazz_build_options
    PRIVATE dazz_json
    PRIVATE nlohmann_json::nlohmann_json Threads::Threads)
set_target_properties(dazz_update_framework PROPERTIES AUTOMOC OFF)

# The helper the manager starts to install after the program has exited; it sits next to
# dazz_loom.
if(WIN32)
    add_executable(dazz_update_helper WIN32 ${CMAKE_CURRENT_LIST_DIR}/update_helper_win.cpp)
    target_link_libraries(dazz_update_helper PRIVATE bcrypt shell32)
    # a copy runs from outside the installed folder (update_manager_win.cpp): the compiler's
    # runtime is linked in, libzip's DLL is copied beside it
    # wWinMain, with the command line in UTF-16
    target_link_options(dazz_update_helper PRIVATE -static -municode)
else()
    add_executable(dazz_update_helper ${CMAKE_CURRENT_LIST_DIR}/update_helper_linux.cpp)
endif()
target_sources(dazz_update_helper PRIVATE ${CMAKE_CURRENT_LIST_DIR}/update_install.cpp)
target_link_libraries(dazz_update_helper PRIVATE dazz_update_framework dazz_json PkgConfig::LIBZIP)
set_target_properties(dazz_update_helper PROPERTIES AUTOMOC OFF)
