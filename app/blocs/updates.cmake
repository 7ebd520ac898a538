# The update of the running program and the backend's update policy.
target_sources(dazz_core PRIVATE
    desktop_update_cubit.cpp
    desktop_update_policy_cubit.cpp
)
