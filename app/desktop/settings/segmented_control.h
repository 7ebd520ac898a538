#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace dazz {

// A three-or-more-way segmented control; exactly one segment is selected.
class SegmentedControl final : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget *parent = nullptr);

    // One segment per label, with its icon name.
    void setSegments(const QList<QPair<QString, QString>> &iconsAndLabels);
    void setSelected(int index);
    int selected() const;
    QAbstractButton *segment(int index) const;

Q_SIGNALS:
    void segmentClicked(int index);

private:
    QList<QAbstractButton *> m_segments;
};

} // namespace dazz
