#pragma once

#include <QList>
#include <QRectF>

#include "models/date_time.h"
#include "services/statistics/stats_snapshot.h"

namespace dazz {

// The measures of the statistics charts and grids, as pure functions the widgets paint from.

inline constexpr double kStatsChartHeight = 120;
inline constexpr double kStatsBarMaxHeight = 80;
inline constexpr double kStatsBarMinHeight = 4;
inline constexpr double kStatsBarMaxWidth = 26;
inline constexpr double kStatsBarGap = 8;
inline constexpr double kStatsBarFigureWidth = 80;

enum class StatsBarTone
{
    Track,  // a bucket still to come
    Soft,   // every other past bucket
    Strong, // the highlighted one
};

struct StatsBarShape
{
    double height = kStatsBarMinHeight;
    StatsBarTone tone = StatsBarTone::Soft;
    bool showsValue = false;
    bool operator==(const StatsBarShape &) const = default;
};

// A month of now's year after now's month, or a later year.
bool isFutureBucket(const StatsBucket &bucket, const LocalDateTime &now);
// One bar per bucket: value ÷ max × 80, never below 4 (4 also when nothing is positive or the
// bucket is still to come); `highlight` is the index of the strong bar.
QList<StatsBarShape>
statsBarShapes(const QList<StatsBucket> &buckets, qsizetype highlight, const LocalDateTime &now);
// The slots of `count` bars sharing `width`, 8 apart.
QList<QRectF> statsBarSlots(qsizetype count, double width);
// A bar's rectangle inside its slot, standing on `baseline`: centred, at most 26 wide.
QRectF statsBarRect(const QRectF &slot, double height, double baseline);

// Segments side by side, each as wide as its share of the counts, `gap` apart; a count of 0
// gets no segment (and no gap). Returns start and width per count, width 0 for the skipped.
struct StatsSegment
{
    double start = 0;
    double width = 0;
    bool operator==(const StatsSegment &) const = default;
};

QList<StatsSegment> statsSegments(const QList<int> &counts, double width, double gap);

// The filled width of a meter: the fraction clamped to 0..1.
double statsMeterFill(double fraction, double width);

// The columns of an info list: at least `minColumns`, equal, 12 apart; one per entry.
QList<QRectF> statsInfoColumns(qsizetype entries, double width, qsizetype minColumns = 3);
// The narrowest width at which statsInfoColumns gives each column at least `columnWidth`.
double statsInfoMinimumWidth(qsizetype entries, double columnWidth, qsizetype minColumns = 3);

// The overview row's form by the width given to it.
enum class StatsOverviewForm
{
    RowWithRecap, // finished, tiles, recap side by side
    Row,          // finished and tiles side by side, the recap below
    Column,       // one under the other, narrow tiles
};

inline constexpr int kStatsOverviewRecapWidth = 952;
inline constexpr int kStatsOverviewRowWidth = 696;
inline constexpr int kStatsSectionsGridWidth = 776;

StatsOverviewForm statsOverviewForm(int width, bool hasRecap);
// Sections stand two by two from 776 on, else in one column.
int statsSectionColumns(int width);

} // namespace dazz
