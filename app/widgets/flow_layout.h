#pragma once

#include <QLayout>
#include <QList>

namespace dazz {

// Lays its items out left to right and wraps them onto new lines as the width runs out;
// its height follows the width. Each line aligns its items vertically by `lineAlignment`
// (top, centre or bottom); `spread` pushes the items of a line apart to both ends.
class FlowLayout final : public QLayout
{
public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void setLineAlignment(Qt::Alignment alignment) { m_lineAlignment = alignment; }

    void setSpread(bool spread) { m_spread = spread; }

    void addItem(QLayoutItem *item) override;

    int count() const override { return int(m_items.size()); }

    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
    Qt::Alignment m_lineAlignment = Qt::AlignTop;
    bool m_spread = false;
};

} // namespace dazz
