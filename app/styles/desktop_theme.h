#pragma once

#include <QColor>

#include "styles/app_theme.h"

namespace dazz {

// The fixed surfaces, texts and borders of the desktop screens, one set per brightness.
struct DesktopPalette
{
    QColor background;
    QColor sidebar;
    QColor panel;
    QColor raised;
    QColor selected;
    QColor divider;
    QColor border;
    QColor text;
    QColor secondaryText;
    QColor mutedText;
    bool operator==(const DesktopPalette &) const = default;
};

const DesktopPalette &desktopPalette(Brightness brightness);

// The theme of every desktop screen: the base's brightness, primary, error and other roles,
// with the surfaces, texts, borders, inputs, popup menus and segmented buttons of the
// desktop palette. Pure; applying it to its own result changes nothing.
AppTheme desktopThemeFrom(const AppTheme &base);

// The drop shadow under a popover card: stronger on dark surfaces, where a faint one vanishes.
QColor popoverShadowColor(Brightness brightness);

// The pill of the kit-check match badge: the same in both brightnesses.
QColor kitMatchBadgeColor();
QColor kitMatchBadgeTextColor();

// The bars of the time log's weekly chart.
QColor weeklyChartAccent(Brightness brightness);

// The dimming behind page sheets and page dialogs.
QColor modalBarrierColor(Brightness brightness);

} // namespace dazz
