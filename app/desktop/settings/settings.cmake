# The settings tab: its rows and controls, the currency picker and the older-kits question,
# with the social page's brand glyph.
target_sources(dazz_ui PRIVATE
    settings/change_default_currency.cpp
    settings/currency_choices.cpp
    settings/currency_picker.cpp
    settings/desktop_settings_page.cpp
    settings/export_opener.cpp
    settings/export_page.cpp
    settings/older_kits_dialog.cpp
    settings/segmented_control.cpp
    settings/settings_controls.cpp
    settings/settings_options.cpp
)
# Qt's SVG module is not built for Windows: there the glyph comes from a PNG drawing of it.
if(WIN32)
    target_sources(dazz_ui PRIVATE settings/brand_glyph_win.cpp)
    set(dazz_brand_glyph ${PROJECT_SOURCE_DIR}/assets/images/facebook_brand.png)
else()
    target_sources(dazz_ui PRIVATE settings/brand_glyph_linux.cpp)
    set(dazz_brand_glyph ${PROJECT_SOURCE_DIR}/assets/images/facebook_brand.svg)
endif()
qt_add_resources(dazz_ui dazz_settings_images
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}
    FILES ${dazz_brand_glyph})
