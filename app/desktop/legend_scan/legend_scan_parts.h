#pragma once

#include <optional>

#include <QList>
#include <QRectF>
#include <QWidget>

#include "blocs/legend_scan_cubit.h"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace dazz {

enum class PictureFit
{
    Contain,
    Cover,
    Fill,
};

// Part of the legend picture (fractions of its size), fitted into the widget, with an
// optional band (fractions of the part's height) that marks one row, and outlined boxes
// (fractions of the painted area) over it. Shares the picture's pixels. UI thread.
class LegendPicturePart final : public QWidget
{
    Q_OBJECT
public:
    LegendPicturePart(LegendPicture picture,
                      QRectF rect,
                      PictureFit fit,
                      Qt::Alignment alignment,
                      QWidget *parent = nullptr);

    void setBand(std::optional<std::pair<double, double>> band);
    void setMarks(QList<QRectF> boxes, QColor color);
    // Keeps the shown part's proportions (for a layout that fixes the height).
    void setHeightLimit(int maximum);

    // The picture's pixels that `rect` covers, at least one pixel, inside the picture.
    static QRect sourceRect(QSize picture, const QRectF &rect);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    const QList<QRectF> &marks() const { return m_marks; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LegendPicture m_picture;
    QRectF m_rect;
    PictureFit m_fit;
    Qt::Alignment m_alignment;
    std::optional<std::pair<double, double>> m_band;
    QList<QRectF> m_marks;
    QColor m_markColor;
    int m_heightLimit = 0;
};

// `text` with the first `part` in bold of `color`, as rich text (HTML-escaped).
QString legendBoldPart(const QString &text, const QString &part, const QColor &color);

// A full-width bar with a top hairline: `leading` at the start (may be null), the actions at
// the end; wraps on narrow widths.
QWidget *legendStepBar(QWidget *leading, const QList<QWidget *> &actions, QWidget *parent);

// Small bold upper-case heading in `color` (muted when invalid).
QLabel *legendHeading(const QString &text, const QColor &color, QWidget *parent);

// A flat text button in the legend accent colour.
QPushButton *legendAccentButton(const QString &text, QWidget *parent);

} // namespace dazz
