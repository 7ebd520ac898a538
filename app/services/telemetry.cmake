# Telemetry: the event collector.
target_sources(dazz_core PRIVATE
    event_collector.cpp
)
