# Photos: the photo store's routes.
target_sources(backend_accounts_tests PRIVATE
    photo_routes_test.cpp
)
