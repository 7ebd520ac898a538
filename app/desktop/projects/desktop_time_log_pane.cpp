/*
 * Shows one kit's work log and sends each change to it through the pane's TimeTrackingBloc. A
 * button or a list row opens a dialog, the dialog's callback calls the bloc, and the bloc's state
 * listener runs render(), which rewrites the widgets from the current state. Dialogs and questions
 * finish long after the click that opened them, so their callbacks hold a QPointer to the pane and
 * do nothing once it is gone. The destructor ends the state subscription before it closes the
 * bloc.
 */
#include "desktop/projects/desktop_time_log_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocs/running_timer_cubit.h"
#include "blocs/time_tracking_bloc.h"
#include "desktop/projects/desktop_hours_dialog.h"
#include "desktop/projects/time_log_list.h"
#include "desktop/projects/weekly_hours_chart.h"
#include "desktop/stats/kit_estimate_block.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/time_entry_format.h"
#include "overlays/desktop_question.h"
#include "overlays/snack_bar.h"
#include "repos/projects_repository.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "widgets/elapsed_time.h"
#include "widgets/flow_layout.h"
#include "widgets/segmented_toggle.h"
#include "widgets/time_entry/clock_format.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
Clock &clockOf(const TimeLogPaneServices &services)
{
    return services.clock ? *services.clock : systemClock();
}

AnalyticsManager &analyticsOf(const TimeLogPaneServices &services)
{
    return services.analytics ? *services.analytics : AnalyticsManager::instance();
}

// Asks for the locale and the 24-hour setting on each call, so the delegate that is handed this
// function formats times by the current settings without being rebuilt.
QString clockText(const LocalDateTime &at)
{
    return TimeEntryFormat::of(currentLocalizations().localeName(), alwaysUse24HourFormat())
        .clock(at);
}

// Warns while the entry shares time with another session of the kit.
std::function<std::optional<QString>(const TimeEntryDraft &)>
overlapWarningFor(QPointer<DesktopTimeLogPane> pane, QString exceptRecordId)
{
    // The records are read from the bloc on each call, not when the dialog opens, so a session the
    // bloc has gained meanwhile counts too. `exceptRecordId` keeps an edited session from clashing
    // with itself: 09:00 to 10:00 moved to 09:30 to 10:30 would otherwise overlap its own old
    // times.
    return [pane, exceptRecordId](const TimeEntryDraft &draft) -> std::optional<QString> {
        if (!pane)
            return std::nullopt;
        const auto other = overlappingSession(
            pane->bloc().project().workLogRecords(), draft.start(), draft.end(), exceptRecordId);
        if (!other)
            return std::nullopt;
        return currentLocalizations().timeEntryOverlaps(clockText(other->timeStarted()),
                                                        clockText(other->timeEnded()));
    };
}

// Takes the pane pointer and the id by value, because the coroutine frame must own them while the
// question is open; a reference into the caller's record could dangle by the time the answer
// comes.
QCoro::Task<> confirmRemoval(QPointer<DesktopTimeLogPane> pane, QString recordId)
{
    const AppLocalizations &l10n = currentLocalizations();
    DesktopQuestion question{l10n.confirmDeleteLog(), QString(), l10n.cancel(), l10n.yes(), false};
    const bool yes = co_await askDesktopQuestion(pane, std::move(question));
    // The pane may have been destroyed during the wait, so the pointer is tested after the answer.
    if (yes && pane)
        pane->bloc().removeRecord(recordId);
}
} // namespace

// `services.projects` and `services.timer` are dereferenced in the initializers and must not be
// null; the clock and analytics may be.
DesktopTimeLogPane::DesktopTimeLogPane(TimeLogPaneServices services,
                                       const Project &project,
                                       QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_projectId(project.documentID().value_or(QString()))
    , m_bloc(std::make_unique<TimeTrackingBloc>(
          project, *services.projects, clockOf(services), analyticsOf(services)))
    , m_total(new LiveLoggedTime(*services.timer, clockOf(services), this))
    , m_totalCaption(new QLabel(this))
    , m_modes(new SegmentedToggle(this))
    , m_add(new QPushButton(this))
    , m_estimate(new KitEstimateBlock(
          [projects = services.projects]() -> const QList<Project> & {
              // The written return type matters: a lambda left to deduce it would return a copy of
              // the whole list on each call.
              return projects->projectItems();
          },
          services.flags,
          clockOf(services),
          currentLocaleService(),
          true,
          this))
    , m_chart(new WeeklyHoursChart(this))
    , m_empty(new QLabel(this))
    , m_model(new TimeLogModel(this))
    , m_list(new TimeLogList(this))
{
    setObjectName(u"time-"_s + m_projectId);
    setTextRole(m_total->label(), TextRole::BodySmall);
    setFontWeight(m_total->label(), 600);
    m_totalCaption->setObjectName(u"totalTimeCaption"_s);
    setTextRole(m_totalCaption, TextRole::BodySmall);
    setTone(m_totalCaption, Tone::Outline);
    // compact controls: the header fits the inspector beside the list in the smallest window
    m_modes->setObjectName(u"logsViewMode"_s);
    // Segment 0 is daily, 1 is monthly. The bloc can only toggle, so the click is first compared
    // with the current mode: index 1 while daily gives false != true and toggles. Index 0 while
    // daily changes nothing in the bloc, and render() is called directly to set the switch's
    // selection from the state again.
    connect(m_modes, &SegmentedToggle::segmentClicked, this, [this](int index) {
        const bool daily = index == 0;
        if (daily != (m_bloc->logsViewMode() == LogsViewMode::Daily))
            m_bloc->toggleLogsViewMode();
        else
            render();
    });
    m_add->setObjectName(u"addPastTime"_s);
    m_add->setIcon(icon(u"add"_s, Tone::Primary, 16));
    m_add->setProperty("compact", true);
    setButtonVariant(m_add, ButtonVariant::Outlined);
    connect(m_add, &QPushButton::clicked, this, [this] { addPastTime(); });
    m_empty->setObjectName(u"noTimeLogged"_s);
    setTextRole(m_empty, TextRole::BodySmall);
    setTone(m_empty, Tone::Muted);

    auto *delegate = new TimeLogDelegate(clockText, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(delegate);
    // Edit and delete can be asked for by the delegate or by the list itself; both sources end in
    // the same two methods.
    connect(delegate, &TimeLogDelegate::editRequested, this, [this](const WorkLogRecord &record) {
        edit(record);
    });
    connect(delegate, &TimeLogDelegate::deleteRequested, this, [this](const WorkLogRecord &record) {
        remove(record);
    });
    connect(m_list, &TimeLogList::editRequested, this, [this](const WorkLogRecord &record) {
        edit(record);
    });
    connect(m_list, &TimeLogList::deleteRequested, this, [this](const WorkLogRecord &record) {
        remove(record);
    });

    // the total at the left, the controls at the right; the controls go under the total, and
    // the button under the switch, where the inspector is too narrow (long languages, the
    // smallest window)
    auto *totals = new QWidget(this);
    auto *totalsRow = new QHBoxLayout(totals);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    totalsRow->setSpacing(6);
    totalsRow->addWidget(m_total);
    totalsRow->addWidget(m_totalCaption);
    auto *controls = new QWidget(this);
    auto *controlsRow = new FlowLayout(12, 8, controls);
    controlsRow->setLineAlignment(Qt::AlignVCenter);
    controlsRow->addWidget(m_modes);
    controlsRow->addWidget(m_add);
    // Made without a parent, because the column adopts it in addLayout(); a layout built on `this`
    // would become the pane's own top-level layout.
    auto *header = new FlowLayout(12, 8);
    header->setLineAlignment(Qt::AlignVCenter);
    header->setSpread(true);
    header->addWidget(totals);
    header->addWidget(controls);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(m_estimate);
    column->addWidget(m_chart);
    column->addWidget(m_empty);
    column->addWidget(m_list);

    m_bloc->setWriteFailed(
        [this] { showSnackBar(this, currentLocalizations().timeEntryNotSaved()); });
    // Subscribed only now that the widgets exist, since render() writes to them. The explicit
    // render() below fills the pane without relying on listen() to report the current state.
    m_state = m_bloc->listen([this](const TimeTrackingState &) { render(); });
    connect(&currentLocaleService(), &LocaleService::changed, this, [this] { render(); });
    render();
}

DesktopTimeLogPane::~DesktopTimeLogPane()
{
    // The subscription goes first, so that nothing emitted during the close can reach render().
    // The bloc is then destroyed with the members, before the QWidget base deletes the child
    // widgets.
    m_state.cancel();
    m_bloc->close();
}

// Sets the texts along with the data because it also serves language changes; a new label with
// translated text has to be set here, not in the constructor.
void DesktopTimeLogPane::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    const TimeTrackingState &state = m_bloc->state();
    m_total->setProject(m_bloc->project());
    m_estimate->render(m_bloc->project());
    m_totalCaption->setText(l10n.totalTime().toLower());
    m_modes->setLabels({l10n.dailyView(), l10n.monthlyView()});
    m_modes->setSelected(state.logsViewMode == LogsViewMode::Daily ? 0 : 1);
    m_add->setText(l10n.addHours());
    m_chart->setData(state.chart);
    m_empty->setText(l10n.noTimeLoggedYet());
    // The label and the list are shown in turn: both visibilities come from the same test on the
    // sections.
    m_empty->setVisible(state.sections.isEmpty());
    m_model->setSections(state.sections);
    // Comes after setSections(), so that the list is fitted to the new rows and not to the
    // previous ones.
    m_list->fitToContent();
    m_list->setVisible(!state.sections.isEmpty());
}

void DesktopTimeLogPane::addPastTime()
{
    analyticsOf(m_services).timeTrackAddHoursTapped(u"View Hours"_s);
    HoursDialogOptions options;
    options.title = currentLocalizations().addHours();
    options.clock = m_services.clock;
    const QPointer<DesktopTimeLogPane> pane(this);
    const QString projectId = m_projectId;
    // Runs when the dialog saves, possibly after the pane is gone, so it carries its own copy of
    // the project id. The session id is made here, so a cancelled dialog uses none.
    options.save = [pane, projectId](const TimeEntryDraft &draft) {
        if (pane)
            pane->bloc().addRecord(projectId, draft.asSession(RunningTimerCubit::newSessionId()));
    };
    options.overlapWarning = overlapWarningFor(pane, QString());
    fireAndForget(showDesktopHoursDialog(this, std::move(options)), u"add past time"_s);
}

void DesktopTimeLogPane::edit(const WorkLogRecord &record)
{
    analyticsOf(m_services).timeTrackEditLog();
    HoursDialogOptions options;
    options.title = currentLocalizations().editWorkHours();
    options.initial = TimeEntryDraft::of(record);
    options.clock = m_services.clock;
    const QPointer<DesktopTimeLogPane> pane(this);
    const QString projectId = m_projectId;
    // Copied because the callbacks outlive this call and `record` is only a reference from the
    // signal. The id goes both to the overlap check, to leave this session out, and to the save.
    const QString recordId = record.recordId();
    options.overlapWarning = overlapWarningFor(pane, recordId);
    options.save = [pane, projectId, recordId](const TimeEntryDraft &draft) {
        if (pane) {
            // The worked time is passed only when the entry has breaks. An entry from 09:00 to
            // 12:00 without breaks sends just its start and end, with nullopt in the last place.
            pane->bloc().modifyRecord(projectId,
                                      recordId,
                                      draft.start(),
                                      draft.end(),
                                      draft.breaks() > Duration(0) ? std::optional(draft.worked())
                                                                   : std::nullopt);
        }
    };
    fireAndForget(showDesktopHoursDialog(this, std::move(options)), u"edit a session"_s);
}

// Logs the tap before the question is asked, so the event also counts removals the user then
// cancels.
void DesktopTimeLogPane::remove(const WorkLogRecord &record)
{
    analyticsOf(m_services).timeTrackDeleteLog();
    fireAndForget(confirmRemoval(this, record.recordId()), u"delete a session"_s);
}

} // namespace dazz
