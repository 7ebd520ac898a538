#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace dazz {

// The figures at the foot of a sidebar panel: a line across the top, then one row per pair,
// the label at the left in the outline colour and the value at the right. UI thread.
class DesktopSidebarStats final : public QWidget
{
    Q_OBJECT
public:
    using Stat = std::pair<QString, QString>; // label, value

    explicit DesktopSidebarStats(QWidget *parent = nullptr);

    void setStats(const QList<Stat> &stats);

    QList<Stat> stats() const { return m_stats; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Stat> m_stats;
    QGridLayout *m_grid;
    QList<std::pair<QLabel *, QLabel *>> m_rows;
};

} // namespace dazz
