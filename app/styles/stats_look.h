#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QPointF>

#include "styles/app_theme.h"

namespace dazz {

struct StatsShadow
{
    QColor color;
    QPointF offset;
    double blur = 0;
    double spread = 0;
    bool operator==(const StatsShadow &) const = default;
};

// The colours and card shape of every statistics screen and of the kit estimate block.
// Plain value.
struct StatsLook
{
    bool forComputer = false;
    QColor background;
    QColor surface;
    QColor text;
    QColor mutedText;
    QColor line;
    std::optional<QColor> outline; // none: cards have no border
    double cardRadius = 12;
    QList<StatsShadow> cardShadows;
    QColor accent;
    QColor onAccent;
    QColor link;
    QColor track;
    QColor chartStrong;
    QColor chartSoft;
    QColor chartDeep;
    QColor chartGrey;
    QColor estimateBackground;
    QColor estimateText;
    QColor estimateNote;
    bool operator==(const StatsLook &) const = default;

    // The fixed phone table of the brightness.
    static StatsLook phone(Brightness brightness);
    // The desktop look: the fixed chart and estimate colours, the rest from `theme`.
    static StatsLook computer(const AppTheme &theme);
    // computer() of the theme applied to the app.
    static StatsLook computer();
};

} // namespace dazz
