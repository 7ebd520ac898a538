/*
 * Lays out the recap picture once and paints it as often as needed. The constructor measures each
 * text, picks one of two arrangements (with or without covers) and stores the results as text
 * blocks and rectangles; paint only replays them. The content is measured from its own origin at
 * full size, then shrunk as a whole if it is taller than the space between header and footer.
 * renderRecapImage paints a card into an image, and renderOffscreenPng hands that image to a
 * worker for encoding.
 */
#include "desktop/stats/recap_card.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "desktop/canvas_sizes/drill_grid_painter.h"
#include "desktop/stats/recap_paragraph.h"
#include "desktop/stats/recap_style.h"
#include "desktop/stats/recap_year_header.h"
#include "l10n/app_localizations.h"
#include "services/statistics/stats_format.h"
#include "utils/background_task.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {

// The widths depend on each other: 64 + 952 = 1016, which is also kFooterRight, and with covers
// 512 + 48 + 3 * 124 + 2 * 10 = 952. Changing one means adjusting the others, or the right edges
// no longer line up.
constexpr double kPadding = 64;
constexpr double kRecapColumnWidth = 952;
constexpr double kFooterRight = 1080 - kPadding;
constexpr double kFooterBottom = 1350 - kPadding;
constexpr double kGemSize = 34;
constexpr double kFavouriteMaxWidth = 440;
constexpr double kTextColumnWidth = 512;
constexpr double kCoversGap = 48;
constexpr double kCoverSide = 124;
constexpr double kCoverGap = 10;
constexpr int kMaxCovers = 9;
// Too large for a 32-bit int, so the hours arithmetic has to stay in 64 bits until after the
// division.
constexpr std::int64_t kMicrosPerHour = 3'600'000'000;

QString brandFamily()
{
    return QString::fromUtf16(kRecapFontFamily);
}

// A run with the default length is the last of its paragraph in every use here; only a run
// followed by another gives its length.
RecapRun run(const QFont &font, QRgb colour, double lineHeight, qsizetype length = -1)
{
    return {length, font, colour, lineHeight};
}

} // namespace

QString RecapRenderError::typeName() const
{
    return u"RecapRenderError"_s;
}

// An empty family selects the system font. Sizes and letter spacing are in pixels, not points, so
// the screen's resolution has no say in the layout.
QFont recapFont(const QString &family, int pixelSize, int weight, double letterSpacing)
{
    QFont font =
        family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setKerning(true);
    // Without hinting, glyph widths are not snapped to the pixel grid, so text measured at full
    // size still fits when the painter is scaled.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Subpixel antialiasing would leave coloured fringes in the picture, tied to one screen's
    // pixel order.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias
                                               | QFont::PreferMatch));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QPaintDevice *recapMeasureDevice()
{
    // an image, not the screen: its metrics do not change with the display's ratio
    static QImage device = [] {
        // One pixel is enough, as the image only supplies font metrics and nothing is drawn on it.
        // The static owns it, so callers must not delete the returned pointer.
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(1);
        return image;
    }();
    return &device;
}

RecapCard::RecapCard(StatsRecap recap,
                     const AppLocalizations &l10n,
                     QList<QImage> covers,
                     bool showCovers,
                     bool showHours,
                     QString footerAddress)
    : m_recap(std::move(recap))
    , m_covers(std::move(covers))
{
    // the bundled family has no Cyrillic; Ukrainian words take the platform's font
    m_wordsFamily = l10n.localeName().startsWith(u"uk"_s) ? QString() : brandFamily();
    RecapCardLayout &l = m_layout;
    // Reads the member, not the parameter, which has already been moved from. Asking for covers
    // while none are loaded gives the arrangement without covers.
    l.withCovers = showCovers && !m_covers.isEmpty();
    // Anything under a full hour drops the figure, so the truncating division below yields at
    // least 1.
    l.withHours = showHours && m_recap.hours.count() >= kMicrosPerHour;
    l.footerAddress = std::move(footerAddress);
    l.title = l10n.statsRecapTitle();
    l.titlePixelSize = l.withCovers ? 64 : 72;

    const QLocale locale(l10n.localeName());
    l.figures.append({locale.toString(qint64(m_recap.kits)), l10n.statsKitsFinished(m_recap.kits)});
    if (m_recap.drills > 0) {
        // The rounded number only goes to the label, which needs an int; the value is formatted
        // from the unrounded one. For 1234.5 the label is asked for with 1235.
        const int rounded = int(std::round(m_recap.drills));
        l.figures.append(
            {drillsText(l10n, false, m_recap.drills), l10n.statsDrillsPlaced(rounded)});
    }
    if (l.withHours) {
        // Whole hours only, rounded down: 1 h 59 min is 7,140,000,000 microseconds and shows as 1.
        const int hours = int(m_recap.hours.count() / kMicrosPerHour);
        l.figures.append({locale.toString(hours), l10n.statsRecapHours(hours)});
    }
    if (m_recap.shop)
        l.favourites.append({l10n.statsRecapFavouriteShop(), *m_recap.shop});
    if (m_recap.artist)
        l.favourites.append({l10n.statsRecapFavouriteArtist(), *m_recap.artist});

    l.header = QRectF(kPadding, kPadding, RecapYearGrid::kBoxWidth, RecapYearGrid::kBoxHeight);
    l.headerGap = l.withCovers ? 52 : 56;

    const QFont productFont = recapFont(brandFamily(), 32, 700, -0.5);
    const QFont addressFont = recapFont(brandFamily(), 24, 400);
    // The tallest of the gem and the two texts, so at least 34. The footer's bottom is fixed at
    // 1286, which means a taller footer grows upwards and takes its height from the content area.
    const double footerHeight = std::max({kGemSize,
                                          recapNaturalSize(productFont, u"DazzLoom"_s).height(),
                                          recapNaturalSize(addressFont, l.footerAddress).height()});
    l.footer = QRectF(kPadding, kFooterBottom - footerHeight, kRecapColumnWidth, footerHeight);
    // The content gets what header and footer leave, so both must be placed before this.
    const double areaTop = l.header.bottom() + l.headerGap;
    l.contentArea = QRectF(kPadding, areaTop, kRecapColumnWidth, l.footer.top() - areaTop);

    m_blocks.clear();
    const QFont titleFont = recapFont(m_wordsFamily, l.titlePixelSize, 800, -1.5);
    const double textWidth = l.withCovers ? kTextColumnWidth : kRecapColumnWidth;
    // The title fixes where the rest begins: y runs down from its height and, at the end, is the
    // bottom of the text.
    RecapParagraph title{l.title, {run(titleFont, kRecapInk, 1.0)}, textWidth, 0};
    const RecapLaidOut titleOut = layoutRecapParagraph(title);
    l.titleRect = QRectF(0, 0, textWidth, titleOut.height);
    m_blocks.append({title, QPointF(0, 0), 1});
    double y = titleOut.height;

    // Sets the favourites left to right from `top`, starts a new row when the next one does not
    // fit, and returns the bottom of the last row. Without covers two always share a row: 440 + 64
    // + 440 = 944 of 952. With covers, widths of 300 and 200 do not, since 300 + 32 + 200 = 532
    // exceeds 512.
    const auto addFavourites = [&](double top,
                                   int labelSize,
                                   int nameSize,
                                   double spacing,
                                   double runSpacing) {
        const QFont labelFont = recapFont(m_wordsFamily, labelSize, 400);
        const QFont nameFont = recapFont(brandFamily(), nameSize, 700);
        double x = 0;
        double rowTop = top;
        double rowHeight = 0;
        for (const RecapFavourite &favourite : std::as_const(l.favourites)) {
            const double natural = std::max(recapNaturalSize(labelFont, favourite.label).width(),
                                            recapNaturalSize(nameFont, favourite.name).width());
            // Rounded up so that a text given just its natural width does not wrap over a fraction
            // of a pixel. Longer names are held to 440 and wrap.
            const double width = std::min(kFavouriteMaxWidth, std::ceil(natural));
            RecapParagraph label{favourite.label, {run(labelFont, kRecapMutedInk, 1.15)}, width, 0};
            RecapParagraph name{favourite.name, {run(nameFont, kRecapInk, 1.15)}, width, 2};
            const RecapLaidOut labelOut = layoutRecapParagraph(label);
            const RecapLaidOut nameOut = layoutRecapParagraph(name);
            const double height = labelOut.height + 4 + nameOut.height;
            // The x > 0 test lets the first favourite of a row stay whatever its width, so no row
            // is left empty.
            if (x > 0 && x + width > textWidth) {
                x = 0;
                rowTop += rowHeight + runSpacing;
                rowHeight = 0;
            }
            m_blocks.append({label, QPointF(x, rowTop), 1});
            // Stores the name as the layout shows it, because the cap of two lines may have cut
            // it; the lines recorded next come from the same layout.
            m_blocks.append({nameOut.shown(name), QPointF(x, rowTop + labelOut.height + 4), 1});
            l.favouriteNameLines.append(nameOut.lines);
            l.favouriteRects.append(QRectF(x, rowTop, width, height));
            rowHeight = std::max(rowHeight, height);
            x += width + spacing;
        }
        return rowTop + rowHeight;
    };

    if (!l.withCovers) {
        y += 44;
        // Three columns with two gaps of 24: (952 - 48) / 3, about 301.3. That is room for the
        // kits, drills and hours figures, so this row never wraps.
        const double column = (kRecapColumnWidth - 2 * 24) / 3;
        const QFont valueFont = recapFont(brandFamily(), 80, 700);
        const QFont labelFont = recapFont(m_wordsFamily, 30, 500);
        double rowHeight = 0;
        for (qsizetype k = 0; k < l.figures.size(); ++k) {
            const double x = double(k) * (column + 24);
            const RecapFigure &figure = l.figures[k];
            const double advance = recapNaturalSize(valueFont, figure.value).width();
            // A value too wide for its column is shrunk instead of wrapped or cut. An advance of
            // 400 gives about 0.75; narrower values keep 1 and are never enlarged.
            const double scale = advance > column ? column / advance : 1.0;
            RecapParagraph value{figure.value, {run(valueFont, kRecapAccent, 1.0)}, 0, 1};
            const RecapLaidOut valueOut = layoutRecapParagraph(value);
            m_blocks.append({value, QPointF(x, y), scale});
            // Uses the value's scaled height, so the label moves up under a shrunken value.
            const double labelTop = y + valueOut.height * scale + 8;
            RecapParagraph label{figure.label, {run(labelFont, kRecapInk, 1.15)}, column, 0};
            const RecapLaidOut labelOut = layoutRecapParagraph(label);
            m_blocks.append({label, QPointF(x, labelTop), 1});
            const double height = labelTop + labelOut.height - y;
            l.figureColumns.append(QRectF(x, y, column, height));
            l.valueScales.append(scale);
            rowHeight = std::max(rowHeight, height);
        }
        y += rowHeight;
        if (!l.favourites.isEmpty())
            y = addFavourites(y + 48, 24, 32, 64, 20);
        l.contentSize = QSizeF(kRecapColumnWidth, y);
    } else {
        y += 34;
        const QFont valueFont = recapFont(brandFamily(), 64, 700);
        const QFont labelFont = recapFont(m_wordsFamily, 28, 500);
        for (qsizetype k = 0; k < l.figures.size(); ++k) {
            if (k > 0)
                y += 18;
            const RecapFigure &figure = l.figures[k];
            // only the break between the value and its label is allowed
            QString label = figure.label;
            // Done on a copy: the label in l.figures keeps its ordinary spaces.
            label.replace(u' ', QChar(0x00A0));
            // The two ordinary spaces are where the line may break. They follow the first run,
            // whose length is just the value's, so they are set in the smaller label font.
            const QString text = figure.value + u"  "_s + label;
            RecapParagraph paragraph{text,
                                     {run(valueFont, kRecapAccent, 1.0, figure.value.size()),
                                      run(labelFont, kRecapInk, 1.15)},
                                     kTextColumnWidth,
                                     0};
            const RecapLaidOut out = layoutRecapParagraph(paragraph);
            m_blocks.append({paragraph, QPointF(0, y), 1});
            y += out.height;
        }
        if (!l.favourites.isEmpty())
            y = addFavourites(y + 34, 22, 28, 32, 16);
        // Covers past the ninth are not shown. The grid starts level with the title, to the right
        // of the text column.
        const int count = int(std::min<qsizetype>(kMaxCovers, m_covers.size()));
        double gridHeight = 0;
        for (int i = 0; i < count; ++i) {
            // Filled row by row. Index 4 is column 1, row 1, at x = 560 + 134 = 694 and y = 134;
            // the third column ends at 694 + 134 + 124 = 952.
            const QRectF rect(kTextColumnWidth + kCoversGap + (i % 3) * (kCoverSide + kCoverGap),
                              (i / 3) * (kCoverSide + kCoverGap),
                              kCoverSide,
                              kCoverSide);
            // Rectangle i belongs to m_covers[i]; paintContent relies on the two lists sharing
            // their index.
            l.coverRects.append(rect);
            gridHeight = std::max(gridHeight, rect.bottom());
        }
        // The taller of text and grid counts; three full rows of covers are 392 high.
        l.contentSize = QSizeF(kRecapColumnWidth, std::max(y, gridHeight));
    }
    const double areaHeight = l.contentArea.height();
    // Only ever shrinks: 1200 high in an area of 960 gives 0.8. Width shrinks with it, so the
    // content then ends short of the right edge.
    l.contentScale = l.contentSize.height() > areaHeight && l.contentSize.height() > 0
                         ? areaHeight / l.contentSize.height()
                         : 1.0;
}

// Changes nothing in the card and restores the painter. All offsets are added to the painter's
// current transform, so a caller can scale or move the picture beforehand.
void RecapCard::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    // Keeps the picture's layout the same in an application that runs right to left.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(kSize)), QColor::fromRgba(kRecapBackground));

    painter.save();
    painter.translate(m_layout.header.topLeft());
    RecapYearGrid(m_recap.year).paintBox(painter);
    painter.restore();

    painter.save();
    // Moving before scaling keeps the area's top left corner fixed; the other way round the offset
    // would shrink too.
    painter.translate(m_layout.contentArea.topLeft());
    painter.scale(m_layout.contentScale, m_layout.contentScale);
    paintContent(painter);
    painter.restore();

    paintFooter(painter);
    painter.restore();
}

void RecapCard::paintContent(QPainter &painter) const
{
    for (const Block &block : m_blocks) {
        painter.save();
        // The same order as for the content area: `at` is in content coordinates and must not be
        // multiplied by the block's own scale.
        painter.translate(block.at);
        if (block.scale != 1)
            painter.scale(block.scale, block.scale);
        paintRecapParagraph(painter, block.paragraph);
        painter.restore();
    }
    // Runs over the rectangles, not the pictures: there are none without covers and at most nine
    // with them, while m_covers may hold more.
    for (qsizetype i = 0; i < m_layout.coverRects.size(); ++i) {
        const QRectF rect = m_layout.coverRects[i];
        const QImage &image = m_covers[i];
        // An empty picture leaves its square blank, and the divisions below never see a zero size.
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            continue;
        // scaled to cover the square, the overflow cut off around the centre
        const double scale = std::max(rect.width() / image.width(), rect.height() / image.height());
        // The part of the picture that fills the square, in the picture's own pixels. For 400 x
        // 256 the scale is 124 / 256, the part is 256 x 256 and it starts at x = 72.
        const QSizeF shown(rect.width() / scale, rect.height() / scale);
        const QRectF source(
            QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2),
            shown);
        QPainterPath rounded;
        rounded.addRoundedRect(rect, 10, 10);
        painter.save();
        painter.setClipPath(rounded);
        painter.drawImage(rect, image, source);
        painter.restore();
    }
}

void RecapCard::paintFooter(QPainter &painter) const
{
    const QRectF footer = m_layout.footer;
    painter.save();
    painter.translate(footer.left(), footer.top() + (footer.height() - kGemSize) / 2);
    paintGemMark(painter, kGemSize);
    painter.restore();

    // Both fonts must match those the constructor measured for the footer's height, or the texts
    // may no longer fit in it.
    const QFont productFont = recapFont(brandFamily(), 32, 700, -0.5);
    const QFont addressFont = recapFont(brandFamily(), 24, 400);
    const QSizeF product = recapNaturalSize(productFont, u"DazzLoom"_s);
    const QSizeF address = recapNaturalSize(addressFont, m_layout.footerAddress);
    painter.save();
    painter.translate(footer.left() + kGemSize + 12,
                      footer.top() + (footer.height() - product.height()) / 2);
    paintRecapParagraph(painter, {u"DazzLoom"_s, {run(productFont, kRecapInk, 0)}, 0, 1});
    painter.restore();
    painter.save();
    // Set from the right: the address ends at 1016 whatever its length.
    painter.translate(kFooterRight - address.width(),
                      footer.top() + (footer.height() - address.height()) / 2);
    paintRecapParagraph(painter,
                        {m_layout.footerAddress, {run(addressFont, kRecapMutedInk, 0)}, 0, 1});
    painter.restore();
}

QImage renderRecapImage(const RecapCard &card)
{
    // QImage reports a failed allocation as a null image, not by throwing.
    QImage image(RecapCard::kSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw RecapRenderError(u"the picture's image could not be made"_s);
    // At ratio 1 a painter unit is a pixel, so the card's coordinates fill the image exactly.
    image.setDevicePixelRatio(1);
    image.fill(QColor::fromRgba(kRecapBackground));
    QPainter painter;
    if (!painter.begin(&image))
        throw RecapRenderError(u"the picture could not be painted"_s);
    card.paint(painter);
    painter.end();
    return image;
}

// Painting happens on the calling thread, before anything is handed over; only the encoding runs
// on the worker. The card is taken by value so that it lives in the coroutine and not with the
// caller.
QCoro::Task<QByteArray> renderOffscreenPng(RecapCard card)
{
    QImage image = renderRecapImage(card);
    // named first: g++ 12 double-frees a capturing lambda in a co_await's expression
    auto encode = [image = std::move(image)]() mutable {
        // The lambda owns the only image it needs and touches nothing of the card, so the worker
        // shares no state with the UI thread.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        const bool written = writer.write(image);
        image = QImage(); // released as soon as it is encoded, also on failure
        if (!written)
            throw RecapRenderError(u"PNG encoding failed: "_s + writer.errorString());
        return bytes;
    };
    co_return co_await runInBackground<QByteArray>(std::move(encode));
}

} // namespace dazz
