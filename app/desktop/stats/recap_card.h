#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include "desktop/stats/recap_paragraph.h"
#include "services/statistics/stats_recap.h"
#include "utils/error.h"

class QPainter;

namespace dazz {

class AppLocalizations;

// One big figure of the picture: "12" over "kits finished".
struct RecapFigure
{
    QString value;
    QString label;

    bool operator==(const RecapFigure &) const = default;
};

// The favourite shop or artist.
struct RecapFavourite
{
    QString label;
    QString name;

    bool operator==(const RecapFavourite &) const = default;
};

// Where the picture puts its parts, in picture pixels; the content block's parts are in the
// block's own coordinates (before its scale).
struct RecapCardLayout
{
    bool withCovers = false;
    bool withHours = false;
    QString title;
    int titlePixelSize = 72;
    QList<RecapFigure> figures;
    QList<RecapFavourite> favourites;
    QRectF header;
    double headerGap = 56;
    QRectF contentArea;
    QSizeF contentSize; // as measured, before the scale
    double contentScale = 1;
    QRectF footer;
    QString footerAddress;
    QRectF titleRect;
    // Without covers: each figure's column and the scale its value is drawn at.
    QList<QRectF> figureColumns;
    QList<double> valueScales;
    // The lines each favourite's name shows (at most two, the second elided).
    QList<QStringList> favouriteNameLines;
    QList<QRectF> favouriteRects;
    QList<QRectF> coverRects;
};

// The shareable picture of a recap, 1080 x 1350, with a fixed look: it never follows the
// theme, the window or the screen's pixel ratio, and never shows money. A value: layout()
// is computed once when it is made; paint() draws it at picture size into any painter (the
// preview scales the painter). UI thread.
class RecapCard
{
public:
    static constexpr QSize kSize{1080, 1350};

    // `covers`: decoded pictures in the recap's order; `footerAddress`: the web address the
    // footer shows (the product site's host).
    RecapCard(StatsRecap recap,
              const AppLocalizations &l10n,
              QList<QImage> covers,
              bool showCovers,
              bool showHours,
              QString footerAddress);

    const RecapCardLayout &layout() const { return m_layout; }

    const StatsRecap &recap() const { return m_recap; }

    void paint(QPainter &painter) const;

private:
    // A text of the content block at its place, drawn at `scale`.
    struct Block
    {
        RecapParagraph paragraph;
        QPointF at;
        double scale = 1;
    };

    void paintContent(QPainter &painter) const;
    void paintFooter(QPainter &painter) const;

    StatsRecap m_recap;
    QList<QImage> m_covers;
    QString m_wordsFamily;
    RecapCardLayout m_layout;
    QList<Block> m_blocks;
};

// The picture could not be drawn or encoded.
class RecapRenderError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// The card painted once into a 1080 x 1350 image at ratio 1 and encoded as PNG on a worker.
// Throws RecapRenderError.
QCoro::Task<QByteArray> renderOffscreenPng(RecapCard card);

// The card painted into a 1080 x 1350 image at ratio 1; throws RecapRenderError.
QImage renderRecapImage(const RecapCard &card);

} // namespace dazz
