# Telemetry: the event collector and crash-report envelopes.
target_sources(dazz_backend_lib PRIVATE
    crash_routes.cpp
    events_routes.cpp
)
