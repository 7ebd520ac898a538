/*
 * Builds the form of one work session and keeps its fields in step with a single draft. A typed
 * time, a quick length, a day step, a break button or a drag on the bar or the timeline derives a
 * new draft from the current one and hands it to change(), which stores it, refreshes the fields
 * through render() and then tells the host. The host's way in is setDraft(), which stores and
 * renders but does not call back, so answering a change with setDraft() cannot loop. A time box
 * keeps half-typed text to itself until it commits, so render() may run at any moment.
 */
#include "widgets/time_entry/time_entry_editor.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/formatting_helpers.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "widgets/time_entry/clock_format.h"
#include "widgets/time_entry/time_entry_breaks_bar.h"
#include "widgets/time_entry/time_entry_timeline.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {
// The constructor makes one chip for each entry, in this order, and render() pairs chip and length
// by index.
constexpr Duration kQuickLengths[] = {30min, 1h, 2h, 3h};
constexpr Duration kFirstBreak = 15min;
constexpr int kSideInset = 24;
// Must not exceed kSideInset, as the outer column takes the difference of the two as its margin.
// The rows around the breaks bar use it too, so they line up with the bar's track only while both
// widgets have the same inset.
constexpr int kTrackInset = TimeEntryTimeline::kInset;

// Cuts off the seconds, it does not round: 59 s gives 0 and 90 s gives 1. render() compares
// lengths this way so that stray seconds do not matter.
qint64 wholeMinutes(Duration duration)
{
    return std::chrono::duration_cast<std::chrono::minutes>(duration).count();
}

QLabel *caption(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    setTextRole(label, TextRole::LabelSmall);
    setTone(label, Tone::Muted);
    return label;
}

// The 8-px dot of a legend mark, in the applied theme's colour of its tone at each paint.
class LegendDot final : public QWidget
{
public:
    LegendDot(Tone tone, QWidget *parent)
        : QWidget(parent)
        , m_tone(tone)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toneColor(m_tone));
        painter.drawEllipse(rect());
    }

private:
    Tone m_tone;
};

// A dot, 6 px, and its text at 12 px in the muted ink; the text is set by the caller.
QWidget *legendMark(const QString &name, Tone dot, QLabel *&text, QWidget *parent)
{
    auto *mark = new QWidget(parent);
    mark->setObjectName(name);
    auto *row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LegendDot(dot, mark), 0, Qt::AlignVCenter);
    // Handed out through the reference so that render() can set the text later; the mark owns the
    // label.
    text = new QLabel(mark);
    text->setObjectName(name + u"Text"_s);
    text->setFont(sizedFont(text->font(), 12));
    setTone(text, Tone::Muted);
    row->addWidget(text);
    return mark;
}
} // namespace

TimeBox::TimeBox(std::function<void(const ParsedClock &)> typed, QWidget *parent)
    : QLineEdit(parent)
    , m_typed(std::move(typed))
{
    setInputMethodHints(Qt::ImhTime);
    setTextRole(this, TextRole::TitleLarge);
    connect(this, &QLineEdit::returnPressed, this, [this] { commit(); });
}

// The value is remembered even while the box has the focus, since commit() compares with it and
// falls back to it; only the visible text waits.
void TimeBox::setValue(const QString &value)
{
    m_value = value;
    if (!hasFocus() && text() != value)
        setText(value);
}

void TimeBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // after the click has placed the cursor
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TimeBox::focusOutEvent(QFocusEvent *event)
{
    // The application's focus has already moved on when this event arrives, so hasFocus() is false
    // in the commit() below and the box goes back to a proper time.
    QLineEdit::focusOutEvent(event);
    commit();
}

void TimeBox::commit()
{
    // Passing through the box without typing ends here, so it does not set the time again.
    if (text() == m_value)
        return;
    // Read before the text is put back, which would overwrite it. The old value returns first and
    // m_typed runs last: a new time then reaches the box through setValue(), while text that
    // cannot be read, or that means the same time, leaves the old one showing. On Enter the focus
    // stays, and so does the typed text.
    const auto parsed = parseClock(text());
    if (!hasFocus())
        setText(m_value);
    if (parsed)
        m_typed(*parsed);
}

// Members are initialised in the order of their declaration in the class, and some need earlier
// ones: m_endAtOpen and m_breaksOpen read m_draft, the timeline reads m_options, and the parts of
// the breaks section need their parents. The parameters have been moved from, so only the members
// may be read here. The callbacks capture this and are meant to run after construction.
TimeEntryEditor::TimeEntryEditor(TimeEntryDraft draft,
                                 std::function<void(const TimeEntryDraft &)> changed,
                                 Options options,
                                 QWidget *parent)
    : QWidget(parent)
    , m_draft(std::move(draft))
    , m_changed(std::move(changed))
    , m_options(std::move(options))
    , m_endAtOpen(m_draft.end())
    , m_breaksOpen(m_draft.breaks() > Duration(0))
    , m_previousDay(new QToolButton(this))
    , m_dayButton(new QPushButton(this))
    , m_nextDay(new QToolButton(this))
    , m_worked(new QLabel(this))
    , m_status(new QLabel(this))
    , m_start(new TimeBox(
          [this](const ParsedClock &clock) {
              // The format is asked for at the commit, so the 12 or 24 hour setting in force at
              // that moment decides how the typed time is understood.
              change(m_draft.withTypedStart(clock, format().isTwelveHour()));
          },
          this))
    , m_end(new TimeBox(
          [this](const ParsedClock &clock) {
              change(m_draft.withTypedEnd(clock, format().isTwelveHour()));
          },
          this))
    , m_endLabel(caption(u"endLabel"_s, this))
    , m_nowBadge(new QLabel(this))
    , m_breaks(new QWidget(this))
    , m_addBreak(new QPushButton(m_breaks))
    , m_breaksOpenPart(new QWidget(m_breaks))
    , m_breaksHeader(new QLabel(m_breaksOpenPart))
    , m_removeBreaks(new QPushButton(m_breaksOpenPart))
    , m_breaksBar(new TimeEntryBreaksBar([this](const TimeEntryDraft &next) { change(next); },
                                         m_breaksOpenPart))
    , m_timeline(new TimeEntryTimeline([this](const TimeEntryDraft &next) { change(next); },
                                       m_options.clock,
                                       m_options.slideTicker ? m_options.slideTicker() : nullptr,
                                       this))
{
    setObjectName(u"timeEntryEditor"_s);
    m_previousDay->setObjectName(u"previousDay"_s);
    m_previousDay->setIcon(icon(u"chevron_left"_s, Tone::Muted, 20));
    m_nextDay->setObjectName(u"nextDay"_s);
    m_nextDay->setIcon(icon(u"chevron_right"_s, Tone::Muted, 20));
    m_dayButton->setObjectName(u"dayButton"_s);
    setButtonVariant(m_dayButton, ButtonVariant::Outlined);
    connect(m_previousDay, &QToolButton::clicked, this, [this] { stepDay(-1); });
    connect(m_nextDay, &QToolButton::clicked, this, [this] { stepDay(1); });
    connect(m_dayButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, hence the test before the coroutine starts.
        if (m_options.pickDay)
            fireAndForget(pickDay(), u"pick a day"_s);
    });
    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(m_previousDay);
    dayRow->addWidget(m_dayButton, 1);
    dayRow->addWidget(m_nextDay);

    auto *workedCaption = caption(u"workedCaption"_s, this);
    workedCaption->setAlignment(Qt::AlignCenter);
    workedCaption->setText(currentLocalizations().timeEntryTimeWorked());
    m_worked->setObjectName(u"workedTime"_s);
    m_worked->setAlignment(Qt::AlignCenter);
    QFont large = m_worked->font();
    large.setPixelSize(40);
    large.setBold(true);
    m_worked->setFont(large);
    setTone(m_worked, Tone::Primary);
    m_status->setObjectName(u"entryStatus"_s);
    m_status->setAlignment(Qt::AlignCenter);
    // A fixed height keeps the rows below in place when render() clears the status.
    m_status->setFixedHeight(24);
    setTextRole(m_status, TextRole::BodySmall);

    auto *lengths = new QHBoxLayout;
    lengths->setSpacing(8);
    for (const Duration length : kQuickLengths) {
        auto *chip = new QPushButton(this);
        chip->setObjectName(u"lengthChip"_s);
        chip->setCheckable(true);
        setButtonVariant(chip, ButtonVariant::Outlined);
        connect(
            chip, &QPushButton::clicked, this, [this, length] { change(m_draft.lasting(length)); });
        lengths->addWidget(chip, 1);
        m_lengths.append(chip);
        // An existing entry has the chips too, only hidden, so the index loop in render() needs no
        // special case.
        chip->setVisible(m_options.newEntry);
    }

    m_start->setObjectName(u"startBox"_s);
    m_end->setObjectName(u"endBox"_s);
    auto *startLabel = caption(u"startLabel"_s, this);
    startLabel->setText(currentLocalizations().timeEntryStarted());
    m_nowBadge->setObjectName(u"nowBadge"_s);
    setTextRole(m_nowBadge, TextRole::LabelSmall);
    auto *startColumn = new QVBoxLayout;
    startColumn->addWidget(startLabel);
    startColumn->addWidget(m_start);
    auto *endValue = new QHBoxLayout;
    endValue->addWidget(m_end, 1);
    endValue->addWidget(m_nowBadge);
    auto *endColumn = new QVBoxLayout;
    endColumn->addWidget(m_endLabel);
    endColumn->addLayout(endValue);
    auto *times = new QHBoxLayout;
    times->setSpacing(12);
    times->addLayout(startColumn, 1);
    times->addLayout(endColumn, 1);

    m_addBreak->setObjectName(u"addBreak"_s);
    m_addBreak->setIcon(icon(u"add"_s, Tone::Primary, 20));
    setButtonVariant(m_addBreak, ButtonVariant::Outlined);
    // Not kept as a member: render() finds this label by its object name, so the two strings must
    // stay the same.
    auto *hint = caption(u"addBreakHint"_s, m_breaks);
    hint->setText(currentLocalizations().timeEntryAddBreakHint());
    m_breaksHeader->setObjectName(u"breaksHeader"_s);
    setFontWeight(m_breaksHeader, 600);
    m_removeBreaks->setObjectName(u"removeBreaks"_s);
    setButtonVariant(m_removeBreaks, ButtonVariant::Text);
    // The flag is set before change(), whose render() then already shows the open part. The second
    // render() is for a draft that comes out equal, where change() returns early and the part
    // would stay closed.
    connect(m_addBreak, &QPushButton::clicked, this, [this] {
        m_breaksOpen = true;
        change(m_draft.breaksDraggedTo(kFirstBreak));
        render();
    });
    // If the breaks were already dragged down to zero, the draft does not change and only the
    // explicit render() closes the part.
    connect(m_removeBreaks, &QPushButton::clicked, this, [this] {
        m_breaksOpen = false;
        change(m_draft.breaksDraggedTo(Duration(0)));
        render();
    });
    auto *openRow = new QHBoxLayout;
    openRow->setContentsMargins(kTrackInset, 0, kTrackInset, 0);
    openRow->addWidget(m_breaksHeader, 1);
    openRow->addWidget(m_removeBreaks);
    auto *openColumn = new QVBoxLayout(m_breaksOpenPart);
    openColumn->setContentsMargins(0, 0, 0, 0);
    openColumn->addLayout(openRow);
    openColumn->addWidget(m_breaksBar);
    // which part of the bar is which: the breaks take the track's own colour
    auto *legend = new QHBoxLayout;
    legend->setContentsMargins(kTrackInset, 0, kTrackInset, 0);
    legend->addWidget(legendMark(u"breakLegend"_s, Tone::Muted, m_breakLegend, m_breaksOpenPart));
    legend->addStretch(1);
    legend->addWidget(
        legendMark(u"workedLegend"_s, Tone::Primary, m_workedLegend, m_breaksOpenPart));
    openColumn->addLayout(legend);
    auto *breaksColumn = new QVBoxLayout(m_breaks);
    breaksColumn->setContentsMargins(0, 8, 0, 0);
    auto *closedPart = new QVBoxLayout;
    closedPart->setContentsMargins(kTrackInset, 0, kTrackInset, 0);
    closedPart->addWidget(m_addBreak);
    closedPart->addWidget(hint);
    breaksColumn->addLayout(closedPart);
    breaksColumn->addWidget(m_breaksOpenPart);
    // Hides the whole section at once; render() may still show and hide the parts inside, as a
    // child of a hidden widget stays unseen.
    m_breaks->setVisible(m_options.allowBreaks);

    // the timeline and the breaks bar reach nearer the sides, so that their tracks line up
    // with the fields
    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(kTrackInset, 0, kTrackInset, 0);
    fields->setSpacing(8);
    fields->addLayout(dayRow);
    fields->addWidget(workedCaption);
    fields->addWidget(m_worked);
    fields->addWidget(m_status);
    fields->addLayout(lengths);
    fields->addLayout(times);
    auto *column = new QVBoxLayout(this);
    // The fields get this margin plus kTrackInset, together kSideInset. The timeline gets this
    // margin alone and adds its own inset when it paints, so its track starts at the same distance
    // from the side.
    column->setContentsMargins(kSideInset - kTrackInset, 0, kSideInset - kTrackInset, 0);
    column->setSpacing(8);
    column->addLayout(fields);
    column->addWidget(m_timeline);
    column->addWidget(m_breaks);
    render();
}

LocalDateTime TimeEntryEditor::now() const
{
    return LocalDateTime::now(m_options.clock ? *m_options.clock : systemClock());
}

// Built anew on each call, so a changed locale or hour setting shows at the next render().
TimeEntryFormat TimeEntryEditor::format() const
{
    return TimeEntryFormat::of(currentLocalizations().localeName(), alwaysUse24HourFormat());
}

void TimeEntryEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    render(); // the breaks header depends on the bar's width
}

// Whether the breaks part is open, and the end remembered for the badge, stay as they were: a
// draft from the host does not open or close anything.
void TimeEntryEditor::setDraft(const TimeEntryDraft &draft)
{
    m_draft = draft;
    render();
}

void TimeEntryEditor::change(const TimeEntryDraft &next)
{
    // Stops a callback that brings back the draft already held, so the host hears only of real
    // changes.
    if (next == m_draft)
        return;
    m_draft = next;
    render();
    // Last, so that a host reading draft() or calling setDraft() from the callback finds the new
    // draft stored and shown.
    m_changed(next);
}

// Sets no limit itself; what stops a step past today is the disabled next-day button in render().
void TimeEntryEditor::stepDay(int days)
{
    const LocalDateTime day = m_draft.day();
    change(m_draft.onDay(day.date().addDays(days)));
}

QCoro::Task<> TimeEntryEditor::pickDay()
{
    // The editor may be destroyed while the picker is open. After the co_await no member may be
    // touched until this pointer has been tested.
    const QPointer<TimeEntryEditor> alive(this);
    const LocalDateTime day = m_draft.day();
    const auto picked = co_await m_options.pickDay(m_dayButton, day.date());
    // Uses the draft as it is now, not as it was when the picker opened, so times changed in
    // between are kept and only the day is replaced.
    if (alive && picked)
        change(m_draft.onDay(*picked));
}

// Derives the widgets' state from m_draft, the options and the open flag, and does not report to
// the host. The current time is read once, so that the status and the limit on the day agree with
// each other.
void TimeEntryEditor::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    const TimeEntryFormat fmt = format();
    const LocalDateTime at = now();
    const LocalDateTime today = at.startOfDay();
    m_previousDay->setToolTip(l10n.timeEntryPreviousDay());
    m_nextDay->setToolTip(l10n.timeEntryNextDay());
    // Open for a draft of yesterday, closed for one of today or later.
    m_nextDay->setEnabled(m_draft.day() < today);
    m_dayButton->setText(fmt.day(m_draft.start()));
    m_worked->setText(shortDurationLabel(l10n, m_draft.worked()));
    // The warning about a future end goes before the note on the session's length. Breaks under a
    // whole minute count as none, so 30 s of them leave the line empty.
    if (m_draft.endsAfter(at)) {
        m_status->setText(l10n.timeEntryEndsInFuture());
        setTone(m_status, Tone::Warning);
    } else if (wholeMinutes(m_draft.breaks()) >= 1) {
        m_status->setText(l10n.timeEntryOfSession(shortDurationLabel(l10n, m_draft.length())));
        setTone(m_status, Tone::Muted);
    } else {
        m_status->clear();
    }
    for (qsizetype i = 0; i < m_lengths.size(); ++i) {
        const Duration length = kQuickLengths[i];
        m_lengths[i]->setText(shortDurationLabel(l10n, length));
        // Compares the full length, breaks included, in whole minutes: a session of 1 h 0 min 40 s
        // still checks the 1 h chip.
        m_lengths[i]->setChecked(wholeMinutes(m_draft.length()) == wholeMinutes(length));
    }
    m_start->setValue(fmt.clock(m_draft.start()));
    m_end->setValue(fmt.clock(m_draft.end()));
    QString endLabel = l10n.timeEntryEnded();
    // A session from 22:00 to 02:00 ends on another day, so the label names that day.
    if (m_draft.end().startOfDay() != m_draft.start().startOfDay())
        endLabel += u" · "_s + fmt.shortDay(m_draft.end());
    m_endLabel->setText(endLabel);
    m_nowBadge->setText(l10n.timeEntryNow());
    // The badge goes once the end is moved and comes back if it is set to exactly the end the
    // editor opened with.
    m_nowBadge->setVisible(m_options.newEntry && m_draft.end() == m_endAtOpen);
    m_addBreak->setText(l10n.timeEntryAddBreak());
    m_addBreak->setVisible(!m_breaksOpen);
    m_breaks->findChild<QLabel *>(u"addBreakHint"_s)->setVisible(!m_breaksOpen);
    m_breaksOpenPart->setVisible(m_breaksOpen);
    m_breaksBar->setDraft(m_draft);
    m_timeline->setDraft(m_draft, fmt);
    // the bar names the breaks itself when its breaks part is wide enough
    const bool barLabels = TimeEntryBreaksBar::labelsBreaks(m_draft, m_breaksBar->trackWidth());
    m_breaksHeader->setText(barLabels ? l10n.timeEntryBreaks()
                                      : l10n.timeEntryBreaks() + u" · "_s
                                            + shortDurationLabel(l10n, m_draft.breaks()));
    m_removeBreaks->setText(l10n.timeEntryRemoveBreaks());
    m_breakLegend->setText(l10n.timeEntryBreak());
    m_workedLegend->setText(l10n.timeEntryWorked());
}

} // namespace dazz
