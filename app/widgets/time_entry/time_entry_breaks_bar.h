#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "models/time_entry_draft.h"

namespace dazz {

// The breaks of an entry as the left part of a track, the worked time as the right, with a
// handle between them that is dragged (or moved by the arrow keys, 5 minutes a step) to
// change the breaks. It stores nothing: each change goes to `changed`. UI thread.
class TimeEntryBreaksBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    static constexpr int kInset = 22;

    explicit TimeEntryBreaksBar(std::function<void(const TimeEntryDraft &)> changed,
                                QWidget *parent = nullptr);

    void setDraft(const TimeEntryDraft &draft);

    // Breaks over length, within 0 and 1; 0 for an empty entry.
    static double breaksShare(const TimeEntryDraft &draft);
    // Whether the breaks part, `width` px of track wide in all, is wide enough for its label.
    static bool labelsBreaks(const TimeEntryDraft &draft, double width);

    int trackWidth() const { return width() - 2 * kInset; }

    QRect handleRect() const;

    QSize sizeHint() const override { return {320, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void change(const TimeEntryDraft &next);

    TimeEntryDraft m_draft;
    std::function<void(const TimeEntryDraft &)> m_changed;
    std::optional<TimeEntryDraft> m_dragFrom;
    double m_pressX = 0;
};

} // namespace dazz
