#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QSizeF>
#include <QString>

#include "services/canvas_sizes/canvas_size.h"
#include "styles/canvas_sizes_colors.h"

class QLineEdit;
class QLabel;

namespace dazz {

class AppLocalizations;
class CanvasPaneSurface;
class CanvasSizesController;
class ViewGlide;

// "30×40 cm": the short side first, then the localised unit word.
QString canvasSizeLabel(const AppLocalizations &texts, const CanvasSize &size);
// "About 12,000 drills" for a columns × rows grid, in the texts' number format.
QString canvasDrillCountText(const AppLocalizations &texts, long long cells);

// The accepted range of a typed size: cm 1 … 200, inch 0.5 … 80, bounds included.
std::pair<double, double> otherSizeRange(SizeMeasureUnit unit);
// A typed side: trimmed, ',' read as '.', within the range; none otherwise.
std::optional<double> readOtherSizeSide(const QString &text, SizeMeasureUnit unit);

// One row of the size choice under the pictures: a ring, the size (and "Your kit") and the
// drill count. Checked while its size is the picked one; a click picks it.
class CanvasSizeRadio final : public QAbstractButton
{
    Q_OBJECT

public:
    CanvasSizeRadio(CanvasSizesController &controller,
                    CanvasSize size,
                    CanvasSizesColors colors,
                    QWidget *parent = nullptr);

    void render(const AppLocalizations &texts);

    QString countText() const { return m_count; }

    // Where the texts start, right of the ring.
    static constexpr int kTextLeft = 32;

    QSize sizeHint() const override;

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    CanvasSizesController &m_controller;
    CanvasSize m_size;
    CanvasSizesColors m_colors;
    QString m_label;
    QString m_kitMark;
    QString m_count;
};

// A pill of the size list; checked shows it selected.
QPushButton *canvasSizeChip(const QString &label, bool selected, QWidget *parent);

// A segmented switch over a few values; a click on any segment runs the change action.
class CanvasSizesSegmented final : public QFrame
{
    Q_OBJECT

public:
    CanvasSizesSegmented(int count, std::function<void(int index)> changed, QWidget *parent);
    void render(const QStringList &labels, int selected);

    QPushButton *segment(int index) const { return m_segments.at(index); }

private:
    QList<QPushButton *> m_segments;
};

// The framed pane of one size: its drills with the pane's gestures inside a 2-pixel frame in
// the highlight colour while it is the picked size. It takes the focus from Tab, marked by a
// dashed frame; Enter or Space opens it as a click does.
class CanvasSizePicture final : public QFrame
{
    Q_OBJECT

public:
    CanvasSizePicture(CanvasSizesController &controller,
                      ViewGlide &glide,
                      CanvasSize size,
                      QColor highlight,
                      std::function<void()> open,
                      QWidget *parent = nullptr);

    void render(const AppLocalizations &texts);

    CanvasPaneSurface *surface() const { return m_surface; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CanvasSizesController &m_controller;
    CanvasSize m_size;
    QColor m_highlight;
    std::function<void()> m_open;
    CanvasPaneSurface *m_surface;
};

// "Use 40×50 cm": enabled unless the picked size already is the kit's.
QPushButton *canvasSizeUseButton(QWidget *parent);
void renderCanvasSizeUseButton(QPushButton &button,
                               const CanvasSizesController &controller,
                               const AppLocalizations &texts);

// The other-size form: width and height in the unit, errors only after the first Use.
// Emits chosen() with both sides once both are valid, cancelled() on Cancel.
class OtherCanvasSizeForm final : public QFrame
{
    Q_OBJECT

public:
    OtherCanvasSizeForm(SizeMeasureUnit unit,
                        const AppLocalizations &texts,
                        QWidget *parent = nullptr);

    void use();

    bool hasTried() const { return m_tried; }

Q_SIGNALS:
    void chosen(QSizeF size);
    void cancelled();

private:
    void showErrors();

    SizeMeasureUnit m_unit;
    const AppLocalizations &m_texts;
    QLineEdit *m_width;
    QLineEdit *m_height;
    QLabel *m_widthError;
    QLabel *m_heightError;
    bool m_tried = false;
};

// Shows the other-size form over `from`'s nearest overlay layer; a click outside or Cancel
// gives none.
QCoro::Task<std::optional<QSizeF>>
askOtherCanvasSize(QWidget *from, SizeMeasureUnit unit, const AppLocalizations &texts);

} // namespace dazz
