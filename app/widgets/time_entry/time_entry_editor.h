#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QLineEdit>
#include <QWidget>

#include "models/time_entry_draft.h"
#include "models/time_entry_format.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace dazz {

class Clock;
class FrameTicker;
class TimeEntryBreaksBar;
class TimeEntryTimeline;

// One typed clock time. Enter and leaving the field commit; a text that cannot be read is
// dropped (the shown time comes back once the focus leaves). UI thread.
class TimeBox final : public QLineEdit
{
    Q_OBJECT
public:
    explicit TimeBox(std::function<void(const ParsedClock &)> typed, QWidget *parent = nullptr);

    // The time shown; a focused box keeps what is being typed.
    void setValue(const QString &value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void commit();

    std::function<void(const ParsedClock &)> m_typed;
    QString m_value;
};

// The form of one work session: the day, the worked time, the start and end typed, quick
// lengths for a new entry, and the breaks. It stores nothing: every change becomes a new
// draft handed to `changed`, and the host shows it with setDraft(). UI thread.
class TimeEntryEditor final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool newEntry = true;
        bool allowBreaks = true;
        const Clock *clock = nullptr; // null: the system's
        // Answers the chosen day, or none; empty: the day button does nothing.
        std::function<QCoro::Task<std::optional<QDate>>(QWidget *anchor, QDate day)> pickDay;
        // Makes the ticker of the timeline's slide; empty: 16 ms on the system clock.
        std::function<std::unique_ptr<FrameTicker>()> slideTicker;
    };

    TimeEntryEditor(TimeEntryDraft draft,
                    std::function<void(const TimeEntryDraft &)> changed,
                    Options options,
                    QWidget *parent = nullptr);

    void setDraft(const TimeEntryDraft &draft);

    const TimeEntryDraft &draft() const { return m_draft; }

    TimeBox *startBox() const { return m_start; }

    TimeBox *endBox() const { return m_end; }

    QLabel *statusLabel() const { return m_status; }

    TimeEntryBreaksBar *breaksBar() const { return m_breaksBar; }

    TimeEntryTimeline *timeline() const { return m_timeline; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void change(const TimeEntryDraft &next);
    void render();
    void stepDay(int days);
    QCoro::Task<> pickDay();
    LocalDateTime now() const;
    TimeEntryFormat format() const;

    TimeEntryDraft m_draft;
    std::function<void(const TimeEntryDraft &)> m_changed;
    Options m_options;
    LocalDateTime m_endAtOpen;
    bool m_breaksOpen;
    QToolButton *m_previousDay;
    QPushButton *m_dayButton;
    QToolButton *m_nextDay;
    QLabel *m_worked;
    QLabel *m_status;
    QList<QPushButton *> m_lengths;
    TimeBox *m_start;
    TimeBox *m_end;
    QLabel *m_endLabel;
    QLabel *m_nowBadge;
    QWidget *m_breaks;
    QPushButton *m_addBreak;
    QWidget *m_breaksOpenPart;
    QLabel *m_breaksHeader;
    QPushButton *m_removeBreaks;
    TimeEntryBreaksBar *m_breaksBar;
    QLabel *m_breakLegend = nullptr;
    QLabel *m_workedLegend = nullptr;
    TimeEntryTimeline *m_timeline;
};

} // namespace dazz
