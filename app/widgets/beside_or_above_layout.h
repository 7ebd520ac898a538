#pragma once

#include <QBoxLayout>

namespace dazz {

// A row whose parts stand side by side where the width has room for all of them at their least
// width, and one above the other where it has not (long labels in some languages, the smallest
// window). It asks only for the width of its widest part. When stacked, the stretch factors
// given for the row are set aside; the spacing serves both ways. UI thread.
class BesideOrAboveLayout final : public QBoxLayout
{
public:
    explicit BesideOrAboveLayout(QWidget *parent = nullptr);

    // Whether the parts stand side by side now.
    bool isBeside() const { return direction() == LeftToRight; }

    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int besideWidth() const;
    void arrange(bool beside);

    QList<int> m_stretches;
};

} // namespace dazz
