#pragma once

#include <QFont>
#include <QList>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QTextLayout;

namespace dazz {

// A stretch of a paragraph in one style; `length` -1 runs to the end. `lineHeight` is a
// factor of the pixel size; 0 is the font's own line height.
struct RecapRun
{
    qsizetype length = -1;
    QFont font;
    QRgb colour = 0xFF000000;
    double lineHeight = 0;
};

// A text of the recap picture: wrapped at `width` (0: one line), at most `maxLines` lines
// (0: any), the last shown line elided when more would be needed.
struct RecapParagraph
{
    QString text;
    QList<RecapRun> runs;
    double width = 0;
    int maxLines = 0;
};

struct RecapLaidOut
{
    double height = 0;
    double width = 0; // of the widest line
    QStringList lines;
    QString shownText; // the text as drawn, with an ellipsis when it was cut

    // `paragraph` with the text as drawn, in its first run's style.
    RecapParagraph shown(const RecapParagraph &paragraph) const;
};

// Lays the paragraph out on the picture's measuring device (never the screen).
RecapLaidOut layoutRecapParagraph(const RecapParagraph &paragraph);
// One line's width and height.
QSizeF recapNaturalSize(const QFont &font, const QString &text);
// Draws the paragraph with its top-left corner at the painter's origin.
void paintRecapParagraph(QPainter &painter, const RecapParagraph &paragraph);

} // namespace dazz
