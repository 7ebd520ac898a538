# dazz_update_framework: our installer and update framework (feed check, verified download,
# pending test, install after exit through a helper). Free of Qt: the host's worker threads
# call it.
add_library(dazz_update_framework STATIC
    ${CMAKE_CURRENT_LIST_DIR}/update_manager_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_start_hook_linux.cpp)
target_include_directories(dazz_update_framework PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(dazz_update_framework
    PUBLIC dazz_build_options
    PRIVATE PkgConfig::HTTPLIB OpenSSL::Crypto nlohmann_json::nlohmann_json Threads::Threads)
set_target_properties(dazz_update_framework PROPERTIES AUTOMOC OFF)
