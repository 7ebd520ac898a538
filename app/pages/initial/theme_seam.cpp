/*
 * Sets the application's palette from a small table of colours for the dark or the light theme,
 * and tells whether the platform itself was dark. The two are tied by order: systemPrefersDark
 * judges by the application's palette, so it has to look before applyAppTheme puts its own there,
 * and its first answer is kept for the whole run.
 */
#include "pages/initial/theme_seam.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

// A minimal palette from the two themes' main colour roles, until the app's full theme with
// its style sheet takes this place.

namespace dazz {
namespace {

// Filled by position in rolesFor, so the order of the fields must match both lists there; all are
// QColor, and a swap would still compile.
struct Roles
{
    QColor primary;
    QColor onPrimary;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor outline;
    QColor disabledText;
};

Roles rolesFor(bool dark)
{
    if (dark)
        return Roles{QColor(0xF5, 0x4B, 0xC7),
                     QColor(0xFF, 0xFF, 0xFF),
                     QColor(0x1E, 0x1E, 0x1E),
                     QColor(0xFF, 0xFF, 0xFF),
                     QColor(0x12, 0x12, 0x12),
                     QColor(0x61, 0x61, 0x61),
                     QColor(0x75, 0x75, 0x75)};
    return Roles{QColor(0xEC, 0x00, 0xBE),
                 QColor(0xFF, 0xFF, 0xFF),
                 QColor(0xFF, 0xFF, 0xFF),
                 QColor(0x00, 0x00, 0x00),
                 QColor(0xFF, 0xFF, 0xFF),
                 QColor(0xBD, 0xBD, 0xBD),
                 QColor(0xE0, 0xE0, 0xE0)};
}

} // namespace

void applyAppTheme(QApplication &application, bool dark)
{
    static_cast<void>(systemPrefersDark()); // remembers the platform's colours first
    const Roles roles = rolesFor(dark);
    QPalette palette;
    palette.setColor(QPalette::Window, roles.background);
    palette.setColor(QPalette::WindowText, roles.onSurface);
    palette.setColor(QPalette::Base, roles.surface);
    palette.setColor(QPalette::AlternateBase, roles.background);
    palette.setColor(QPalette::Text, roles.onSurface);
    palette.setColor(QPalette::Button, roles.primary);
    palette.setColor(QPalette::ButtonText, roles.onPrimary);
    palette.setColor(QPalette::Highlight, roles.primary);
    palette.setColor(QPalette::HighlightedText, roles.onPrimary);
    palette.setColor(QPalette::PlaceholderText, roles.outline);
    palette.setColor(QPalette::Mid, roles.outline);
    // Setting a role without a group sets it for all groups, so the disabled colours have to come
    // after the general ones.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, roles.disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, roles.disabledText);
    application.setPalette(palette);
}

// Lightness runs from 0 to 255: a window of #121212 gives 18 and counts as dark, white gives 255.
// A later change of the platform's theme is not seen.
bool systemPrefersDark()
{
    // read once, before our own palette replaces the platform's
    static const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    return dark;
}

} // namespace dazz
