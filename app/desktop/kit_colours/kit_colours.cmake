# A kit's colours on the desktop: the inspector's colours pane, the colour dialog with its
# sheet, the colours picker and the custom colour dialog.
target_sources(dazz_ui PRIVATE
    ${PROJECT_SOURCE_DIR}/app/styles/project_colors_palette.cpp
)
