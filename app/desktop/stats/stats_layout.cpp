/*
 * Works out sizes, positions and forms for the statistics blocks without painting anything. The
 * functions keep no state: results depend only on the arguments and on shared constants, so the
 * same input gives the same geometry.
 */
#include "desktop/stats/stats_layout.h"

#include <algorithm>

namespace dazz {

namespace {
// Used for both the column positions and the minimum width, which must agree.
constexpr double kInfoGap = 12;
} // namespace

// A bucket without a month stands for a whole year, and the current year is not future. In May,
// June of the same year is future and May is not.
bool isFutureBucket(const StatsBucket &bucket, const LocalDateTime &now)
{
    if (bucket.year != now.year())
        return bucket.year > now.year();
    return bucket.month && now.month() < *bucket.month;
}

QList<StatsBarShape>
statsBarShapes(const QList<StatsBucket> &buckets, qsizetype highlight, const LocalDateTime &now)
{
    double max = 0;
    for (const StatsBucket &bucket : buckets)
        max = std::max(max, bucket.value);
    QList<StatsBarShape> shapes;
    shapes.reserve(buckets.size());
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        const StatsBucket &bucket = buckets[i];
        StatsBarShape shape;
        if (isFutureBucket(bucket, now)) {
            shape.tone = StatsBarTone::Track;
        } else {
            shape.tone = i == highlight ? StatsBarTone::Strong : StatsBarTone::Soft;
            // With no value above zero the heights keep their default. Otherwise the largest value
            // gets the chart height less 40, and small or zero values are raised to the minimum.
            if (max > 0)
                shape.height =
                    std::max(kStatsBarMinHeight, bucket.value / max * (kStatsChartHeight - 40));
            shape.showsValue = bucket.value > 0;
        }
        shapes.append(shape);
    }
    return shapes;
}

QList<QRectF> statsBarSlots(qsizetype count, double width)
{
    QList<QRectF> slots;
    if (count <= 0)
        return slots;
    // Gaps lie only between slots, so there is one fewer than slots. A width too small for the
    // gaps gives slots of width 0.
    const double slot = std::max(0.0, (width - kStatsBarGap * double(count - 1)) / double(count));
    for (qsizetype i = 0; i < count; ++i)
        slots.append(QRectF(double(i) * (slot + kStatsBarGap), 0, slot, kStatsChartHeight));
    return slots;
}

QRectF statsBarRect(const QRectF &slot, double height, double baseline)
{
    const double width = std::min(kStatsBarMaxWidth, slot.width());
    return {slot.center().x() - width / 2, baseline - height, width, height};
}

// Returns one segment per count, so indexes match. Counts 3, 0, 1 in width 104 with gap 4 leave
// 100 to share: 75 wide at 0, 0 wide at 79, 25 wide at 79. An empty count adds no gap.
QList<StatsSegment> statsSegments(const QList<int> &counts, double width, double gap)
{
    int total = 0;
    qsizetype shown = 0;
    for (const int count : counts) {
        if (count > 0) {
            total += count;
            ++shown;
        }
    }
    QList<StatsSegment> segments;
    const double available = std::max(0.0, width - gap * double(std::max<qsizetype>(0, shown - 1)));
    double x = 0;
    for (const int count : counts) {
        if (count <= 0 || total == 0) {
            segments.append({x, 0});
            continue;
        }
        const double w = available * count / total;
        segments.append({x, w});
        x += w + gap;
    }
    return segments;
}

double statsMeterFill(double fraction, double width)
{
    return std::clamp(fraction, 0.0, 1.0) * width;
}

// Columns may outnumber entries: one entry with three columns in width 324 gets 100, not the full
// width. The height stays 0.
QList<QRectF> statsInfoColumns(qsizetype entries, double width, qsizetype minColumns)
{
    const qsizetype columns = std::max({entries, minColumns, qsizetype(1)});
    const double column = (width - kInfoGap * double(columns - 1)) / double(columns);
    QList<QRectF> rects;
    for (qsizetype i = 0; i < entries; ++i)
        rects.append(QRectF(double(i) * (column + kInfoGap), 0, column, 0));
    return rects;
}

// The reverse of statsInfoColumns: three columns of 100 need 324.
double statsInfoMinimumWidth(qsizetype entries, double columnWidth, qsizetype minColumns)
{
    const qsizetype columns = std::max({entries, minColumns, qsizetype(1)});
    return columnWidth * double(columns) + kInfoGap * double(columns - 1);
}

StatsOverviewForm statsOverviewForm(int width, bool hasRecap)
{
    // The widest form is tested first; without a recap, a wide section goes on to the next test.
    if (width >= kStatsOverviewRecapWidth && hasRecap)
        return StatsOverviewForm::RowWithRecap;
    if (width >= kStatsOverviewRowWidth)
        return StatsOverviewForm::Row;
    return StatsOverviewForm::Column;
}

int statsSectionColumns(int width)
{
    return width >= kStatsSectionsGridWidth ? 2 : 1;
}

} // namespace dazz
