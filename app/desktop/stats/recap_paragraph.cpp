/*
 * Wraps, measures, cuts and paints styled text with QTextLayout. Measuring and painting both go
 * through build() on the same device, so lines break at the same places in each. Painting stops
 * after the allowed lines but adds no ellipsis: for a cut text, lay the paragraph out first, then
 * paint the result of shown().
 */
#include "desktop/stats/recap_paragraph.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "desktop/stats/recap_style.h"

namespace dazz {

namespace {

constexpr double kUnbounded = 1e6;

// Turns consecutive run lengths into absolute ranges. With 10 characters, runs of 4 and -1 become
// (0, 4) and (4, 6). Lengths count UTF-16 units, as QString does.
QList<QTextLayout::FormatRange> formatsOf(const RecapParagraph &paragraph)
{
    QList<QTextLayout::FormatRange> formats;
    qsizetype start = 0;
    for (const RecapRun &run : paragraph.runs) {
        const qsizetype length = run.length < 0 ? paragraph.text.size() - start : run.length;
        QTextCharFormat format;
        format.setFont(run.font);
        format.setForeground(QColor::fromRgba(run.colour));
        formats.append({int(start), int(length), format});
        start += length;
    }
    return formats;
}

// The line's advance: the tallest of the runs it holds.
double advanceOf(const RecapParagraph &paragraph, const QTextLine &line)
{
    double advance = 0;
    qsizetype start = 0;
    const qsizetype lineStart = line.textStart();
    const qsizetype lineEnd = lineStart + line.textLength();
    for (const RecapRun &run : paragraph.runs) {
        const qsizetype end = run.length < 0 ? paragraph.text.size() : start + run.length;
        // Both ranges are half-open, so a run that ends exactly where the line starts does not
        // count. A factor of 1.2 at 20 pixels gives 24; the factor needs a font sized in pixels.
        if (end > lineStart && start < lineEnd) {
            advance = std::max(advance,
                               run.lineHeight > 0 ? run.lineHeight * run.font.pixelSize()
                                                  : line.height());
        }
        start = end;
    }
    // No run overlaps the single line of an empty text, so the font's own height stands in.
    return advance > 0 ? advance : line.height();
}

// Lays `text` out in `layout`, lines stacked by their advance; returns the height.
double build(QTextLayout &layout, const RecapParagraph &paragraph, const QString &text)
{
    RecapParagraph styled = paragraph;
    styled.text = text;
    // Run lengths belong to the original text. Once the length differs they no longer fit, so the
    // first run's style covers everything.
    if (text.size() != paragraph.text.size() && !styled.runs.isEmpty())
        styled.runs = {RecapRun{-1,
                                paragraph.runs.first().font,
                                paragraph.runs.first().colour,
                                paragraph.runs.first().lineHeight}};
    layout.setText(text);
    layout.setFont(styled.runs.isEmpty() ? QFont() : styled.runs.first().font);
    layout.setFormats(formatsOf(styled));
    QTextOption option;
    // A fixed direction keeps Qt from deriving one from the text's first strong character.
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(paragraph.width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                           : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width comes first: only this call fills the line, and advanceOf() needs its text
        // range and height.
        line.setLineWidth(paragraph.width > 0 ? paragraph.width : kUnbounded);
        const double advance = advanceOf(styled, line);
        line.setPosition(QPointF(0, y + (advance - line.height()) / 2));
        y += advance;
    }
    layout.endLayout();
    return y;
}

} // namespace

RecapParagraph RecapLaidOut::shown(const RecapParagraph &paragraph) const
{
    RecapParagraph result = paragraph;
    if (shownText != paragraph.text) {
        result.text = shownText;
        if (!result.runs.isEmpty()) {
            const RecapRun first = result.runs.first();
            result.runs = {RecapRun{-1, first.font, first.colour, first.lineHeight}};
        }
    }
    return result;
}

RecapLaidOut layoutRecapParagraph(const RecapParagraph &paragraph)
{
    QTextLayout layout(paragraph.text, QFont(), recapMeasureDevice());
    RecapLaidOut out;
    out.shownText = paragraph.text;
    out.height = build(layout, paragraph, paragraph.text);
    // Cutting needs a font to measure the ellipsis with, so a paragraph without runs is left
    // uncut.
    if (paragraph.maxLines > 0 && layout.lineCount() > paragraph.maxLines
        && !paragraph.runs.isEmpty()) {
        // the last line that may show takes the rest, cut with an ellipsis
        const QTextLine last = layout.lineAt(paragraph.maxLines - 1);
        // With maxLines 2, the first line stays as it was and everything from the start of the
        // second is elided to the width.
        const QString rest = paragraph.text.mid(last.textStart()).trimmed();
        const QFontMetricsF metrics(paragraph.runs.first().font, recapMeasureDevice());
        out.shownText = paragraph.text.left(last.textStart())
                        + metrics.elidedText(rest, Qt::ElideRight, paragraph.width);
        QTextLayout cut(out.shownText, QFont(), recapMeasureDevice());
        build(cut, paragraph, out.shownText);
        // The cut text is wrapped anew and may break differently, so the count is capped again
        // rather than assumed to be maxLines.
        const int count = std::min(cut.lineCount(), paragraph.maxLines);
        out.height = 0;
        for (int i = 0; i < count; ++i)
            out.height += advanceOf(paragraph, cut.lineAt(i));
        for (int i = 0; i < count; ++i) {
            const QTextLine line = cut.lineAt(i);
            out.lines.append(out.shownText.mid(line.textStart(), line.textLength()).trimmed());
            out.width = std::max(out.width, line.naturalTextWidth());
        }
        return out;
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        out.lines.append(paragraph.text.mid(line.textStart(), line.textLength()).trimmed());
        out.width = std::max(out.width, line.naturalTextWidth());
    }
    return out;
}

QSizeF recapNaturalSize(const QFont &font, const QString &text)
{
    // Width 0 turns wrapping off and line height 0 takes the font's own, so the size is that of
    // the bare text.
    const RecapLaidOut out = layoutRecapParagraph({text, {RecapRun{-1, font, 0xFF000000, 0}}});
    return {out.width, out.height};
}

void paintRecapParagraph(QPainter &painter, const RecapParagraph &paragraph)
{
    QTextLayout layout(paragraph.text, QFont(), recapMeasureDevice());
    build(layout, paragraph, paragraph.text);
    const int count = paragraph.maxLines > 0 ? std::min(layout.lineCount(), paragraph.maxLines)
                                             : layout.lineCount();
    // build() has already positioned each line, so all are drawn from the same origin.
    for (int i = 0; i < count; ++i)
        layout.lineAt(i).draw(&painter, QPointF(0, 0));
}

} // namespace dazz
