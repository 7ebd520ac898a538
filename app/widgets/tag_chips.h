#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "models/tag.h"

class QFontMetricsF;
class QPainter;

namespace dazz {

class AppLocalizations;

// The localised name of a tag colour.
QString tagColorName(const AppLocalizations &l10n, TagColor color);

// How wide a chip label or "+n" is drawn: the laid-out width rounded up, plus 1.
int tagTextWidth(const QFontMetricsF &metrics, const QString &text);
// "+" and the number of tags left out.
QString tagMoreLabel(qsizetype count);

// How many chips of `labels` a line of `maxWidth` shows (none, infinite or NaN: unbounded,
// all of them). Walking in order, each chip costs its label's width, both side paddings and,
// but for the first, the spacing; while tags remain after it, the "+r" label and its spacing
// are held in reserve. The walk stops at the first chip whose cost and reserve pass the width
// (a sum equal to it still fits); at least one chip is shown. Pure.
qsizetype fittedTagChipCount(const QStringList &labels,
                             std::optional<double> maxWidth,
                             const std::function<int(const QString &)> &textWidth);

// Painters for views that draw tags themselves (kit cards, rows and list lines), in the
// applied theme's brightness.
namespace TagPainting {
// A chip's width for `label` at the chip font.
int chipWidth(const QString &label);
// One chip filling `rect` (its label cut with an ellipsis when it lacks room).
void paintChip(QPainter &painter, const QRectF &rect, const QString &label, TagColor color);
// As many chips of `tags` as fit in `rect`, then "+n"; aligned to its end or its start.
// Returns the width used (0 without tags).
int paintChipsLine(QPainter &painter, const QRect &rect, const QList<Tag> &tags, bool alignEnd);
// The width of `TagMarks` of `count` tags at most `max`, 0 without tags.
int marksWidth(qsizetype count, int max, double size, double gap);
// Up to `max` solid squares from `topLeft`, `gap` apart.
void paintMarks(
    QPainter &painter, QPointF topLeft, const QList<Tag> &tags, int max, double size, double gap);
} // namespace TagPainting

// The labels of all `tags`, shown or not, for assistive technologies.
QString tagMarksAccessibleText(const QList<Tag> &tags);

// A tag's label on its colour, with a remove "×" when a remove action is set (its tooltip
// "Remove <label>"). The label is plain text, elided when the chip is squeezed. UI thread.
class TagChip final : public QWidget
{
    Q_OBJECT
public:
    TagChip(QString label, TagColor color, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }

    TagColor color() const { return m_color; }

    // `tooltip` names the remove button; an empty action removes the button.
    void setRemoveAction(std::function<void()> remove, QString tooltip);

    bool hasRemoveButton() const { return static_cast<bool>(m_remove); }

    // In the chip's coordinates; empty without a remove action.
    QRect removeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_label;
    TagColor m_color;
    std::function<void()> m_remove;
    QString m_removeTooltip;
};

// Small solid squares in the tags' colours, at most `max` of them; labelled with every tag.
class TagMarks final : public QWidget
{
    Q_OBJECT
public:
    TagMarks(QList<Tag> tags, int max, double size, double gap, QWidget *parent = nullptr);

    qsizetype markCount() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Tag> m_tags;
    int m_max;
    double m_size;
    double m_gap;
};

// One 8 x 8 mark of a filter row: a tag's colour, or none for the outlined "No tags" square.
class TagMark final : public QWidget
{
    Q_OBJECT
public:
    explicit TagMark(std::optional<TagColor> color, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<TagColor> m_color;
};

// One line of chips that fits its width and ends with "+n" for the tags left out.
class TagChipsLine final : public QWidget
{
    Q_OBJECT
public:
    TagChipsLine(QList<Tag> tags, bool alignEnd, QWidget *parent = nullptr);

    // The chips shown at the current width.
    qsizetype shownCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Tag> m_tags;
    bool m_alignEnd;
};

} // namespace dazz
