# Telemetry: the event collector and the crash reporter.
target_sources(dazz_core PRIVATE
    crash_envelope_client.cpp
    event_collector.cpp
)

# The crash reporter talks to the host over the engine's channels. The channel prefix is a
# build setting the host shares.
set(DAZZ_CHANNEL_PREFIX "app.dazzloom.desktop" CACHE STRING "Prefix of the host's channels")
if(TARGET dazz_engine)
    target_sources(dazz_core PRIVATE app_crash_reporter.cpp)
    target_link_libraries(dazz_core PUBLIC dazz_engine)
    set_source_files_properties(app_crash_reporter.cpp TARGET_DIRECTORY dazz_core
        PROPERTIES COMPILE_DEFINITIONS "DAZZ_CHANNEL_PREFIX=\"${DAZZ_CHANNEL_PREFIX}\"")
endif()
