# Kit autofill: plans the shop page the client fetches and reads it with Gumbo.
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
target_sources(dazz_backend_lib PRIVATE
    kit_autofill_routes.cpp
    kit_page_reader.cpp
)
target_link_libraries(dazz_backend_lib PRIVATE PkgConfig::GUMBO dazz_shop_link)
