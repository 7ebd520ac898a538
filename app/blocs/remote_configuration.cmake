# Remote configuration.
target_sources(dazz_core PRIVATE
    remote_configuration_cubit.cpp
)
