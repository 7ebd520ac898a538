/*
 * Turns icon names into pixmaps and QIcons by drawing glyphs of the bundled icon font. icon()
 * resolves a tone to a colour of the applied theme and calls iconPixmap(), which looks in the
 * application-wide QPixmapCache and on a miss has the glyph looked up and painted.
 * loadBundledFonts() has to run before icons can show glyphs, and it empties the cache so that
 * earlier blanks are not served again. A QIcon already handed out keeps its picture, so after a
 * theme change it has to be requested anew.
 */
#include "styles/icons.h"

#include <utility>

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSet>

#include "styles/theme_applier.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Our names for the icons the screens use, then the font's own names, with their code points (a
// plain array, so its size follows the entries).
constexpr std::pair<QStringView, char32_t> kCodePoints[] = {
    {u"picture", 0xe3f4},
    {u"palette", 0xe40a},
    {u"heart_outline", 0xe87e},
    {u"bar_chart", 0xe26b},
    {u"gear", 0xe8b8},
    {u"person", 0xe7fd},
    {u"close", 0xe5cd},
    {u"add", 0xe145},
    {u"search", 0xe8b6},
    {u"edit", 0xe3c9},
    {u"check", 0xe5ca},
    {u"undo", 0xe166},
    {u"timer", 0xe425},
    {u"refresh", 0xe5d5},
    {u"restart", 0xf053},
    {u"system_update", 0xe62a},
    {u"logout", 0xe9ba},
    {u"image", 0xe3f4},
    {u"favorite_border", 0xe87e},
    {u"settings", 0xe8b8},
    {u"photo", 0xe410},
    {u"person_outline", 0xe7ff},
    {u"restart_alt", 0xf053},
    {u"content_paste", 0xe14f},
    {u"link", 0xe157},
    {u"photo_camera", 0xe412},
    {u"delete", 0xe872},
    {u"broken_image", 0xe3ad},
    {u"error", 0xe000},
    {u"open_in_full", 0xf1ce},
    {u"zoom_in", 0xe148},
    {u"zoom_out", 0xe15d},
    {u"mouse", 0xe323},
    {u"screen_rotation", 0xe1c1},
    {u"photo_size_select_large", 0xe433},
    {u"crop", 0xe3be},
    {u"info", 0xe88e},
    {u"add_a_photo", 0xe439},
    {u"rotate_right", 0xe41a},
    {u"blur_on", 0xe3a5},
    {u"arrow_back", 0xe5c4},
    {u"brightness_auto", 0xe1ab},
    {u"light_mode", 0xe518},
    {u"dark_mode", 0xe51c},
    {u"language", 0xe894},
    {u"payments", 0xef63},
    {u"download", 0xf090},
    {u"table_chart", 0xe265},
    {u"delete_forever", 0xe92b},
    {u"mail", 0xe158},
    {u"open_in_new", 0xe89e},
    {u"chevron_right", 0xe5cc},
    {u"arrow_drop_down", 0xe5c5},
    {u"radio_button_checked", 0xe837},
    {u"radio_button_unchecked", 0xe836},
    {u"play", 0xe037},
    {u"pause", 0xe034},
    {u"stop", 0xe047},
    {u"calendar_today", 0xe935},
    {u"drag_indicator", 0xe945},
    {u"chevron_left", 0xe5cb},
    {u"visibility", 0xe8f4},
    {u"visibility_off", 0xe8f5},
    {u"grid_view", 0xe9b0},
    {u"view_list", 0xe8ef},
    // the kit colour screens
    {u"more_horiz", 0xe5d3},
    {u"remove", 0xe15b},
    {u"expand_more", 0xe5cf},
    {u"expand_less", 0xe5ce},
    {u"colorize", 0xe3b8},
    {u"wifi_off", 0xe648},
    {u"hourglass_empty", 0xe88b},
    {u"cloud_off", 0xe2c1},
    {u"check_circle", 0xe86c},
    {u"help", 0xe887},
    {u"search_off", 0xea76},
    // the legend scan's photo and failure steps
    {u"upload", 0xf09b},
    {u"error_outline", 0xe001},
    // the phone layout
    {u"menu", 0xe5d2},
    {u"sort", 0xe164},
    {u"filter_list", 0xe152},
    {u"cancel", 0xe5c9},
    {u"image_search", 0xe43f},
    {u"flag", 0xe153},
    {u"local_offer", 0xe54e},
    {u"store", 0xe8d1},
    {u"brush", 0xe3ae},
    {u"straighten", 0xe41c},
    {u"grain", 0xe3ea},
    {u"diamond", 0xead5},
    {u"grid_on", 0xe3ec},
    {u"star", 0xe838},
    {u"photo_size_select_actual", 0xe432},
    // the tags popover's key hints and edit card
    {u"arrow_upward", 0xe5d8},
    {u"arrow_downward", 0xe5db},
    {u"keyboard_return", 0xe31b},
    {u"delete_outline", 0xe92e},
    // the phone editor's section and menu glyphs
    {u"info_outline", 0xe88f},
    {u"shopping_cart", 0xe8cc},
    {u"assignment", 0xe85d},
    {u"note", 0xe06f},
    {u"more_vert", 0xe5d4},
    {u"photo_library", 0xe413},
};

} // namespace

QString iconFontFamily()
{
    return u"Material Icons"_s;
}

// Walks the subfolders too. Qt returns -1 for a file it cannot load; such a file is left out of
// the count and the walk goes on.
int loadBundledFonts(const QString &folder)
{
    int added = 0;
    QDirIterator fonts(folder, {u"*.ttf"_s, u"*.otf"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (fonts.hasNext()) {
        if (QFontDatabase::addApplicationFont(fonts.next()) >= 0)
            ++added;
    }
    // icons drawn before the icon font was there are no glyphs
    if (added > 0)
        QPixmapCache::clear();
    return added;
}

// A linear search where the first match wins. Several names may share one glyph: "picture" and
// "image" both give 0xe3f4. No entry has code point 0, which leaves it free to mean "unknown".
char32_t iconCodePoint(const QString &name)
{
    for (const auto &[key, codePoint] : kCodePoints) {
        if (key == name)
            return codePoint;
    }
    return 0;
}

namespace {

QPixmap iconGlyphPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // The buffer is in device pixels, while everything painted below is in logical ones: size 20
    // at ratio 1.5 allocates 30 by 30 pixels, and the painter still sees a square of 20 by 20.
    // Setting the ratio before painting is what makes the two agree.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, so it must be cleared before the glyph is drawn or the
    // blank is returned.
    pixmap.fill(Qt::transparent);
    const char32_t codePoint = iconCodePoint(name);
    if (codePoint == 0) {
        // an empty square is easy to miss on screen; the log says which name the table lacks
        static QSet<QString> reported;
        // The set lasts as long as the process, so a name is logged once however many colours and
        // sizes it is asked for in.
        if (!reported.contains(name)) {
            reported.insert(name);
            logger().warning(u"icons: no glyph named "_s + name);
        }
        return pixmap;
    }
    QFont font(iconFontFamily());
    // Logical pixels again; the pixmap's ratio scales the glyph up, so multiplying here would
    // enlarge it twice.
    font.setPixelSize(size);
    font.setStyleStrategy(QFont::NoFontMerging); // a missing glyph stays empty, not a box
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
    return pixmap;
}

} // namespace

// The key holds every input that changes the picture, and a new drawing parameter must join it or
// icons would be mixed up. For "picture" in opaque 0xF2F2F4, size 20, ratio 1.5, it is
// "dazz-icon:picture:Material Icons:fff2f2f4:20:1.5". The hex colour includes alpha, so a faded
// icon gets its own entry.
QPixmap iconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // a screen asks for the same few icons many times over; drawing a glyph each time was a
    // noticeable part of building the first screens
    const QString key = u"dazz-icon:%1:%2:%3:%4:%5"_s.arg(name,
                                                          iconFontFamily(),
                                                          QString::number(color.rgba(), 16),
                                                          QString::number(size),
                                                          QString::number(devicePixelRatio));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QPixmap drawn = iconGlyphPixmap(name, color, size, devicePixelRatio);
    // The blank square of an unknown name is cached like any glyph. The cache may drop entries or
    // refuse one, which costs only a redraw, since the drawn pixmap is returned either way.
    QPixmapCache::insert(key, drawn);
    return drawn;
}

QColor toneColor(Tone tone)
{
    const AppTheme &theme = appliedTheme();
    // No default label, so compilers can warn when a new tone is not handled; a value outside the
    // enumerators falls through to the on-surface colour below.
    switch (tone) {
    case Tone::Default:
    case Tone::OnSurface:
        return theme.colors.onSurface;
    case Tone::Muted:
        return theme.colors.onSurfaceVariant;
    case Tone::Outline:
        return theme.colors.outline;
    case Tone::Primary:
        return theme.colors.primary;
    case Tone::Error:
        return theme.colors.error;
    case Tone::Success:
        return theme.success;
    case Tone::Warning:
        return warningText(theme);
    }
    return theme.colors.onSurface;
}

QIcon icon(const QString &name, Tone tone, int size)
{
    // Without an application object the ratio falls back to 1. Otherwise Qt gives the highest
    // ratio among the screens, so the icon is sharp on the densest one and scaled down on others.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QIcon(iconPixmap(name, toneColor(tone), size, ratio));
}

} // namespace dazz
