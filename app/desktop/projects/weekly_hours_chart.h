#pragma once

#include <QList>
#include <QWidget>

#include "models/work_log_sections.h"

class QVariantAnimation;

namespace dazz {

// The last seven days as bars of hours under a "Last 7 Days" title and the week's total.
// Today's bar is drawn in the accent colour, the others fainter; hovering a bar shows that
// day's total. Paints what it is given, the bars moving to new heights over 150 ms; UI thread.
class WeeklyHoursChart final : public QWidget
{
    Q_OBJECT
public:
    explicit WeeklyHoursChart(QWidget *parent = nullptr);

    void setData(const WeeklyChartData &data);

    const WeeklyChartData &data() const { return m_data; }

    // The bar of day `index` (0 to 6), background included, in widget coordinates.
    QRect barArea(int index) const;
    // The left labels from the bottom up ("1h", "2h", …); zero has none.
    QStringList scaleLabels() const;
    QString toolTipAt(const QPoint &point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect plotRect() const;
    // Each day's bar as a share of the plot's height, as the data has it.
    QList<double> targetShares() const;
    // The shares painted: on their way from the last ones while the bars move.
    QList<double> shownShares() const;

    WeeklyChartData m_data;
    QList<double> m_fromShares;
    QVariantAnimation *m_motion;
};

} // namespace dazz
