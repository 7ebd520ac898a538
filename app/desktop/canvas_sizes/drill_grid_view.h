#pragma once

#include <QWidget>

#include "desktop/canvas_sizes/drill_source.h"

namespace dazz {

class FrameClock;

// A drill grid drawn flat with the drill tiles, a spinner while it is built or a broken
// picture when its build failed. Fills its space; the owner calls update() on changes.
class DrillGridView final : public QWidget
{
    Q_OBJECT

public:
    explicit DrillGridView(DrillSource source, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followSpinner();

    DrillSource m_source;
    FrameClock *m_spinner;
    int m_spinnerMs = 0;
};

} // namespace dazz
