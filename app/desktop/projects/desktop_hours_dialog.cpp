/*
 * Shows one time entry in a dialog and tells the caller, once it has closed, how it ended.
 * showDesktopHoursDialog() creates the draft, has hoursDialogContent() build the widgets over it
 * and waits for the route's result. The editor writes each change into that shared draft, while
 * the buttons only close the route, with a string or with none. After the wait the string picks
 * the callback: save with the draft as last edited, onDiscard, or neither.
 */
#include "desktop/projects/desktop_hours_dialog.h"

#include <memory>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_day_picker.h"
#include "overlays/desktop_overlays.h"
#include "overlays/desktop_question.h"
#include "styles/style_properties.h"
#include "utils/clock.h"
#include "widgets/time_entry/time_entry_editor.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kDialogWidth = 480;
const QString kConfirmed = u"confirmed"_s;
const QString kDiscarded = u"discarded"_s;
const QDate kFirstPickableDay(2015, 1, 1);

// The last day on offer is read at each call, so a dialog left open past midnight offers the new
// day.
QCoro::Task<std::optional<QDate>> pickDayIn(QWidget *anchor, QDate day, const Clock *clock)
{
    const QDate today = LocalDateTime::now(clock ? *clock : systemClock()).toQDateTime().date();
    return pickDesktopDay(anchor, day, kFirstPickableDay, today);
}

// Asks for all of its content's height, so the dialog is as tall as the content while the
// window has room, and scrolls once the dialog is bounded lower than that.
class FittingScrollArea final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    // QScrollArea caps its own hint at a multiple of the font height, so a long editor would
    // scroll even in a tall window. The content's hint is passed on uncut, with the frame counted
    // on both sides; the dialog below has no frame and adds 0.
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return inner + QSize(2 * frameWidth(), 2 * frameWidth());
    }

    // Height 0 lets the layout squeeze this area as far as needed, so that the buttons below it
    // keep their full height.
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 0}; }
};

// The dialog's content: title, message and editor in a part that scrolls, then the buttons,
// over one shared draft.
QWidget *hoursDialogContent(const HoursDialogOptions &options,
                            std::shared_ptr<TimeEntryDraft> draft)
{
    // The options are read only while building. Callbacks that run later hold copies of the clock
    // pointer and the warning, and a share of the draft; the clock itself must outlive the dialog.
    const AppLocalizations &l10n = currentLocalizations();
    const Clock *clock = options.clock;
    auto *content = new QWidget;
    content->setObjectName(u"hoursDialog"_s);
    content->setFixedWidth(kDialogWidth);
    auto *column = new QVBoxLayout(content);
    // No side margins here: the scroll area spans all 480, and the title and button rows bring
    // their own 24 a side, which leaves them 432.
    column->setContentsMargins(0, 18, 0, 16);
    column->setSpacing(0);
    auto *scroll = new FittingScrollArea(content);
    scroll->setObjectName(u"hoursDialogScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the fields, which scroll into view
    auto *body = new QWidget(scroll);
    body->setObjectName(u"hoursDialogBody"_s);
    auto *scrolled = new QVBoxLayout(body);
    scrolled->setContentsMargins(0, 0, 0, 0);
    scrolled->setSpacing(0);
    auto *title = desktopDialogTitle(options.title, u"hoursDialogTitle"_s, body);
    auto *titleRow = new QVBoxLayout;
    titleRow->setContentsMargins(24, 0, 24, 0);
    titleRow->addWidget(title);
    if (options.message) {
        auto *message = new QLabel(*options.message, body);
        message->setObjectName(u"hoursDialogMessage"_s);
        message->setWordWrap(true);
        setTextRole(message, TextRole::BodySmall);
        setTone(message, Tone::Muted);
        titleRow->addSpacing(6);
        titleRow->addWidget(message);
    }
    scrolled->addLayout(titleRow);
    scrolled->addSpacing(10);

    auto *confirm = new QPushButton(options.initial ? l10n.save() : l10n.add(), content);
    confirm->setObjectName(u"hoursConfirm"_s);
    setButtonVariant(confirm, ButtonVariant::Primary);
    // Compared with the clock at each call, not once at opening: an entry ending at 17:00 is
    // refused at 16:30 and accepted at 17:05.
    const auto canSave = [draft, clock] {
        return !draft->endsAfter(LocalDateTime::now(clock ? *clock : systemClock()));
    };
    TimeEntryEditor::Options editorOptions;
    editorOptions.newEntry = !options.initial;
    editorOptions.allowBreaks = options.allowBreaks;
    editorOptions.clock = clock;
    editorOptions.pickDay = [clock](QWidget *anchor, QDate day) {
        return pickDayIn(anchor, day, clock);
    };
    auto *overlap = new QLabel(body);
    overlap->setObjectName(u"hoursOverlapWarning"_s);
    overlap->setWordWrap(true);
    setTextRole(overlap, TextRole::BodySmall);
    setTone(overlap, Tone::Error);
    const auto showOverlap = [overlap,
                              warning = options.overlapWarning](const TimeEntryDraft &shown) {
        // An unset check and a check that finds nothing both give nullopt, which hides the label.
        // The confirm button is left alone.
        const std::optional<QString> text = warning ? warning(shown) : std::nullopt;
        overlap->setText(text.value_or(QString()));
        overlap->setVisible(text.has_value());
    };
    auto *editor = new TimeEntryEditor(
        *draft,
        [draft, confirm, canSave, showOverlap](const TimeEntryDraft &next) {
            *draft = next;
            // canSave() reads the shared draft, so the draft has to be replaced before this.
            confirm->setEnabled(canSave());
            showOverlap(next);
        },
        editorOptions,
        body);
    scrolled->addWidget(editor);
    auto *overlapRow = new QVBoxLayout;
    overlapRow->setContentsMargins(24, 8, 24, 0);
    overlapRow->addWidget(overlap);
    scrolled->addLayout(overlapRow);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    column->addSpacing(20);
    // The first state is set by hand, so an entry that overlaps or ends in the future shows it
    // before any edit.
    confirm->setEnabled(canSave());
    showOverlap(*draft);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->setSpacing(8);
    if (options.onDiscard) {
        auto *discard = new QPushButton(l10n.discard(), content);
        discard->setObjectName(u"hoursDiscard"_s);
        setButtonVariant(discard, ButtonVariant::Text);
        setTone(discard, Tone::Error);
        QObject::connect(
            discard, &QPushButton::clicked, content, [content] { popRoute(content, kDiscarded); });
        buttons->addWidget(discard);
    }
    buttons->addStretch(1);
    auto *cancel = new QPushButton(options.cancelLabel.value_or(l10n.cancel()), content);
    cancel->setObjectName(u"hoursCancel"_s);
    setButtonVariant(cancel, ButtonVariant::Outlined);
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { popRoute(content); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    // The shortcuts do not go through the button, so its disabled state would not stop them; the
    // check is repeated here.
    const auto tryConfirm = [content, canSave] {
        if (canSave())
            popRoute(content, kConfirmed);
    };
    QObject::connect(confirm, &QPushButton::clicked, content, tryConfirm);
    // Return is the main key and Enter the keypad's. Qt swaps Ctrl and Meta on macOS, where CTRL
    // means Command, so both modifiers work on each platform.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                     QKeySequence(Qt::CTRL | Qt::Key_Enter),
                                     QKeySequence(Qt::META | Qt::Key_Return),
                                     QKeySequence(Qt::META | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, content);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, content, tryConfirm);
    }
    return content;
}
} // namespace

// The options are taken by value and live in the coroutine until its end, so the builder may refer
// to them and the callbacks are still there after the wait.
QCoro::Task<> showDesktopHoursDialog(QWidget *from, HoursDialogOptions options)
{
    const Clock &clock = options.clock ? *options.clock : systemClock();
    auto draft = std::make_shared<TimeEntryDraft>(
        options.initial.value_or(TimeEntryDraft::endingAt(LocalDateTime::now(clock))));
    OverlayRoute *route = openDesktopPageDialog(
        from, [&options, draft] { return hoursDialogContent(options, draft); }, u"Hours"_s);
    const auto closed = co_await resultOf<QString>(route);
    if (closed == kConfirmed && options.save)
        options.save(*draft);
    else if (closed == kDiscarded && options.onDiscard)
        options.onDiscard();
}

} // namespace dazz
