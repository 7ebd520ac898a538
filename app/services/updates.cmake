# The update policy's client, the host's updater channel and the host's later links (named by
# the host, runner/).
target_sources(dazz_core PRIVATE
    desktop_update_policy_client.cpp
)
if(TARGET dazz_engine)
    target_sources(dazz_core PRIVATE desktop_updater.cpp host_deep_links.cpp)
    target_link_libraries(dazz_core PUBLIC dazz_engine PRIVATE dazz_host_channels)
endif()
