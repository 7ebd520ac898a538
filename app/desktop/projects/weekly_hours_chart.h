#pragma once

#include <QWidget>

#include "models/work_log_sections.h"

namespace dazz {

// The last seven days as bars of hours under a "Last 7 Days" title and the week's total.
// Today's bar is drawn in the accent colour, the others fainter; hovering a bar shows that
// day's total. Paints what it is given; UI thread.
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

    WeeklyChartData m_data;
};

} // namespace dazz
