#pragma once

#include <QWidget>

namespace dazz {

// A small square of 6 x 6 drills in the recap's pinks, a fixed picture; `size` is its side.
class RecapMiniMosaic final : public QWidget
{
    Q_OBJECT
public:
    explicit RecapMiniMosaic(int size, QWidget *parent = nullptr);

    // The side of one cell at `size`: ((size - 2) x 0.8 - 10) / 6.
    static double cellSide(int size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

} // namespace dazz
