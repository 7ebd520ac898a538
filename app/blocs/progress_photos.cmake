# Progress photos of one kit, over the user's photo outbox.
target_sources(dazz_core PRIVATE
    progress_photos_bloc.cpp
)
