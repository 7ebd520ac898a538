#pragma once

#include <functional>

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "models/project.h"

class QAbstractButton;
class QLabel;

namespace dazz {

class PhotoImageCache;
struct KitCheckPalette;

// A kit's cover in a box with rounded corners: the full picture or its thumbnail from the
// shared image cache, filling the box; a picture icon on the subtle fill for a kit without a
// cover, while loading and when it cannot be loaded. UI thread.
class KitCover final : public QWidget
{
    Q_OBJECT
public:
    KitCover(PhotoImageCache *images,
             Project kit,
             int radius,
             bool fullResolution,
             QWidget *parent = nullptr);

    bool showsPlaceholder() const;

    void setOpacity(qreal opacity) { m_opacity = opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<PhotoImageCache> m_images;
    QString m_url;
    int m_radius;
    bool m_full;
    qreal m_opacity = 1;
};

// The checked picture file whole, scaled down into a bordered box; a picture icon when it
// cannot be decoded. Decoded once, at three times the box's width.
class CheckedPictureThumbnail final : public QWidget
{
    Q_OBJECT
public:
    CheckedPictureThumbnail(const QString &file, QSize size, QWidget *parent = nullptr);

    bool decoded() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

// A pill button of the bottom bars whose label wraps onto a second line where one line is too
// narrow (German), centred, and is cut after the second. At least 48 px high; its height follows
// its width. Filled in the accent colour, or outlined.
class WrappingPillButton final : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kMinHeight = 48;

    WrappingPillButton(const QString &text, bool filled, QWidget *parent = nullptr);

    // The label's lines at the button's current width.
    QStringList lines() const;
    QSize sizeHint() const override;
    // Narrower than its label: the label wraps.
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    bool m_filled;
};

// Small builders of the kit check screens, coloured from the palette of the applied theme.
namespace kitcheck {

// A label of `pixelSize` and `weight` in `color`, wrapping unless `elide`.
QLabel *label(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent);
// Gives a label of `label` another colour, as after a theme switch.
void setLabelColor(QLabel *label, const QColor &color);
// A text button in the accent colour, at least 44 px high, with an optional icon.
QPushButton *quietButton(const QString &text, const QString &iconName, QWidget *parent);
// A pill button at least `height` px high: filled in the accent colour, or outlined.
QPushButton *pillButton(const QString &text, bool filled, int height, QWidget *parent);
// The grey box with an information icon and a note.
QWidget *note(const QString &text, QWidget *parent);
// The icon `name` in `color`, `size` px square.
QLabel *iconLabel(const QString &name, const QColor &color, int size, QWidget *parent);
// A pill that says whether it is the chosen answer; checkable, reports its state.
QPushButton *answerChip(const QString &text, bool selected, QWidget *parent);
// A horizontal 1 px line in the border colour.
QWidget *divider(QWidget *parent);
// The bottom bar of the panel and the compare page: the two buttons side by side, equally wide
// and 10 px apart, on the surface colour under a border line. Takes the buttons.
QWidget *answerBar(const QString &name,
                   WrappingPillButton *left,
                   WrappingPillButton *right,
                   QWidget *parent);
// Colours an answer bar from the applied theme's palette again.
void styleAnswerBar(QWidget *bar);

} // namespace kitcheck

} // namespace dazz
