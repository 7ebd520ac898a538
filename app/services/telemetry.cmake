# Telemetry: the event collector and the crash reporter.
target_sources(dazz_core PRIVATE
    crash_envelope_client.cpp
    event_collector.cpp
)

# The crash reporter talks to the host over the engine's channels; their names come from the
# host (runner/), which defines dazz_host_channels.
if(TARGET dazz_engine)
    target_sources(dazz_core PRIVATE app_crash_reporter.cpp)
    target_link_libraries(dazz_core PUBLIC dazz_engine PRIVATE dazz_host_channels)
endif()
