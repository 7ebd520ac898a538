/*
 * Draws a bar chart with a label under each bar and, for some bars, a figure above it. setBars()
 * prepares what depends on the data, as shapes, figures and labels that share one index.
 * paintEvent() adds what depends on the widget's current width, so resizing needs no new data.
 */
#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "desktop/stats/stats_blocks.h"
#include "services/statistics/stats_format.h"

namespace dazz {

StatsBarsChart::StatsBarsChart(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(int(kStatsChartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatsBarsChart::setBars(const StatsLook &look,
                             const QList<StatsBucket> &buckets,
                             const StatsFormat &format,
                             const ValueText &valueText,
                             const QString &title,
                             const LocalDateTime &now)
{
    m_look = look;
    // The shapes come first because the loop below asks them which bars show a value. There must
    // be one for each bucket.
    m_shapes = statsBarShapes(buckets, format.highlightOf(buckets, now), now);
    m_figures.clear();
    m_labels.clear();
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        // A bar without a figure still gets an empty string, which keeps the lists aligned;
        // painting skips it.
        m_figures.append(m_shapes[i].showsValue ? valueText(buckets[i].value) : QString());
        m_labels.append(format.bucketLabel(buckets[i]));
    }
    setAccessibleName(title);
    update();
}

void StatsBarsChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> barSlots = statsBarSlots(m_shapes.size(), width());
    constexpr double kTextBox = 14;
    // Leaves room under the bars for the label box and a gap of 4, so bars stand 18 above the
    // widget's bottom edge.
    const double baseline = kStatsChartHeight - kTextBox - 4;
    const QFont labelFont = statsFont(font(), 11, 400);
    const QFont figureFont = statsFont(font(), 11, 500);
    for (qsizetype i = 0; i < m_shapes.size(); ++i) {
        const StatsBarShape &shape = m_shapes[i];
        const QRectF bar = statsBarRect(barSlots[i], shape.height, baseline);
        // The soft colour serves every tone other than Track and Strong.
        QColor color = m_look.chartSoft;
        if (shape.tone == StatsBarTone::Track)
            color = m_look.track;
        else if (shape.tone == StatsBarTone::Strong)
            color = m_look.chartStrong;
        // rounder at the top than at the foot
        QPainterPath path;
        // Each radius is at most half the bar's height, so the top and foot curves cannot cross on
        // a low bar. Height 6 gives 3 and 2, height 3 gives 1.5 for both, and height 0 gives 0.
        const double top = std::min(4.0, bar.height() / 2);
        const double foot = std::min(2.0, bar.height() / 2);
        path.moveTo(bar.left(), bar.bottom() - foot);
        path.lineTo(bar.left(), bar.top() + top);
        // The corner itself is the control point, so the curve leaves along one edge and arrives
        // along the other.
        path.quadTo(bar.topLeft(), QPointF(bar.left() + top, bar.top()));
        path.lineTo(bar.right() - top, bar.top());
        path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + top));
        path.lineTo(bar.right(), bar.bottom() - foot);
        path.quadTo(bar.bottomRight(), QPointF(bar.right() - foot, bar.bottom()));
        path.lineTo(bar.left() + foot, bar.bottom());
        path.quadTo(bar.bottomLeft(), QPointF(bar.left(), bar.bottom() - foot));
        painter.fillPath(path, color);
        // Texts are centred on the slot in a box of fixed width, so they do not depend on how wide
        // the bar is.
        const double centre = barSlots[i].center().x();
        painter.setPen(m_look.mutedText);
        painter.setFont(labelFont);
        painter.drawText(QRectF(centre - kStatsBarFigureWidth / 2,
                                kStatsChartHeight - kTextBox,
                                kStatsBarFigureWidth,
                                kTextBox),
                         Qt::AlignCenter | Qt::TextSingleLine,
                         m_labels[i]);
        if (!m_figures[i].isEmpty()) {
            painter.setPen(m_look.text);
            painter.setFont(figureFont);
            // The box ends 4 above the bar: with the bar's top at 50 it spans 32 to 46.
            painter.drawText(QRectF(centre - kStatsBarFigureWidth / 2,
                                    bar.top() - 4 - kTextBox,
                                    kStatsBarFigureWidth,
                                    kTextBox),
                             Qt::AlignCenter | Qt::TextSingleLine,
                             m_figures[i]);
        }
    }
}

} // namespace dazz
