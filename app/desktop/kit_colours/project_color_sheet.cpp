/*
 * Shows one colour of a kit and lets the user flag it, change its spares or remove it. The sheet
 * has two views, the colour itself and where to find more of it, and render() rebuilds the body
 * from the controller's current state whenever that state, the view, the language or the palette
 * changes. Buttons start coroutines that await the controller, then check that the sheet is still
 * there before they offer an undo or report a failure. The field for a typed amount is the one
 * input that is kept across rebuilds, and losing the focus is what saves it.
 */
#include "desktop/kit_colours/project_color_sheet.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/kit_colours/colour_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/project_colour_labels.h"
#include "overlays/snack_bar.h"
#include "styles/icons.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "utils/crash_reporter.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/theme_rebuild.h"

using namespace Qt::StringLiterals;

namespace dazz {

// Builds what lasts for the sheet's whole life: the typed-amount field, the outer layout and the
// subscriptions. The body is left to render().
ProjectColorSheet::ProjectColorSheet(std::shared_ptr<ProjectColorsController> controller,
                                     QString colorId,
                                     LocaleService &locale,
                                     std::function<void()> onClose,
                                     QPointer<SnackBarHost> messenger,
                                     QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_colorId(std::move(colorId))
    , m_locale(locale)
    , m_onClose(std::move(onClose))
    , m_messenger(std::move(messenger))
    , m_typed(new QLineEdit(this))
{
    setObjectName(u"colorSheet"_s);
    m_typed->setObjectName(u"typedBagsField"_s);
    // The pattern lets through texts that are no number, such as "1,,5"; parseTypedBags() has the
    // last word. The empty text must match too, because QLineEdit sends returnPressed only for
    // input its validator accepts.
    m_typed->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]{0,7}"_s), m_typed));
    m_typed->setMaxLength(7);
    m_typed->setAlignment(Qt::AlignCenter);
    m_typed->setFixedWidth(102);
    m_typed->hide();
    m_typed->installEventFilter(this);
    // Enter only takes the focus away; leaving the field saves
    connect(m_typed, &QLineEdit::returnPressed, this, [this] { setFocus(); });
    // A click on the sheet itself takes the focus from the field, and so saves what was typed.
    setFocusPolicy(Qt::ClickFocus);

    const auto color = m_controller->state().colorById(m_colorId);
    // Kept as it was on opening, since the destructor hands it to the controller when the sheet
    // goes.
    m_issueAtOpen = color ? color->issue : std::nullopt;
    // A colour already flagged opens on where to find more; one without an issue opens on its own
    // view.
    m_view = m_issueAtOpen ? View::FindMore : View::Colour;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    m_state = m_controller->stateStream().listen([this](const ProjectColorsState &) { render(); });
}

// The subscription ends first, so no state can call render() on a sheet being destroyed, even if
// the report below leads to one.
ProjectColorSheet::~ProjectColorSheet()
{
    m_state.cancel();
    m_controller->reportFlagging(m_colorId, m_issueAtOpen);
}

// The save waits for the next turn of the event loop: saveTypedBags() rebuilds the body and moves
// the field, which must not happen inside the field's own focus event. By then it is also known
// whether the field got the focus back.
bool ProjectColorSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_typed && event->type() == QEvent::FocusOut)
        QTimer::singleShot(0, this, [this] { saveTypedBags(); });
    return QWidget::eventFilter(watched, event);
}

QString ProjectColorSheet::kitTypeTitle(const AppLocalizations &l10n) const
{
    return FilterLocalizations::drillTypeTitle(l10n, m_controller->project().drillType());
}

// Throws the old body away and builds a new one for the current view. Local variables here do not
// outlive the call, so the buttons' lambdas must copy what they need.
void ProjectColorSheet::render()
{
    const auto current = m_controller->state().colorById(m_colorId);
    // While a removal runs, the state may have lost the colour already; the copy in m_removing
    // keeps the sheet standing until removeFromKit() has finished.
    const auto color = current ? current : m_removing;
    if (!color) {
        closeOnce();
        return;
    }
    const AppLocalizations &l10n = m_locale.localizations();
    // Read before the field is moved and hidden, as both take the focus away.
    const bool typedHadFocus = m_typed->hasFocus();
    m_typed->setParent(this); // survives the rebuild
    m_typed->hide();
    if (m_body) {
        // a button of the old body may be the one whose click led here
        layout()->removeWidget(m_body);
        // deleteLater() leaves the old body alive until control is back in the event loop, so it
        // is hidden now to keep it from showing beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(header(l10n, *color));
    column->addSpacing(6);
    if (m_view == View::Colour)
        colourView(column, l10n, *color);
    else
        findMoreView(column, l10n, *color);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body);
    // A state that arrives in the middle of typing must not end it. With the focus given back, the
    // save queued by the lost focus finds the field in use and does nothing.
    if (m_typing && typedHadFocus)
        m_typed->setFocus();
}

// The header has three forms. Coming from the colour view, the find-more view gets a back arrow;
// opened directly for a flagged colour, it gets the issue chip and a change button; otherwise the
// second line names the catalogue and the kit's drill type.
QWidget *ProjectColorSheet::header(const AppLocalizations &l10n, const ProjectColor &color)
{
    // Made without a parent; the layout that render() adds it to takes it over.
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    if (m_view == View::FindMore && m_backToColour) {
        auto *back = iconButton(u"arrow_back"_s, l10n.back(), [this] { showColourView(); });
        back->setObjectName(u"sheetBackButton"_s);
        line->addWidget(back, 0, Qt::AlignTop);
    }
    line->addWidget(new ColourSwatchBox(color.item, 52), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // With a name the title reads "code · name"; a missing or empty name leaves the code alone,
    // without the dot.
    QString title = color.displayCode();
    if (color.item.colorName && !color.item.colorName->isEmpty())
        title += u" · "_s + *color.item.colorName;
    auto *titleLabel = plainLabel(title, 20, 700);
    titleLabel->setObjectName(u"sheetTitle"_s);
    texts->addWidget(titleLabel);
    if (m_view == View::FindMore && !m_backToColour && color.issue) {
        auto *chipRow = new QHBoxLayout;
        auto *chip = issueChip(colourIssueLabel(l10n, *color.issue));
        chip->setObjectName(u"sheetIssueChip"_s);
        chipRow->addWidget(chip);
        auto *change = textButton(l10n.change(), [this] { showColourView(); });
        change->setObjectName(u"sheetChangeButton"_s);
        chipRow->addWidget(change);
        chipRow->addStretch(1);
        texts->addLayout(chipRow);
    } else {
        texts->addWidget(secondaryLabel(
            color.catalogueName + u" · "_s + l10n.colorSheetKitDrillType(kitTypeTitle(l10n)), 13));
    }
    line->addLayout(texts, 1);
    auto *close = iconButton(u"close"_s, l10n.close(), [this] {
        if (m_onClose)
            m_onClose();
    });
    close->setObjectName(u"sheetCloseButton"_s);
    line->addWidget(close, 0, Qt::AlignTop);
    return row;
}

// Fills the column from top to bottom: the flags, the spares of the kit's type and of other types,
// the bags required, the other kits and the removal. `color` refers to a local of render(), so the
// handlers capture ids and copies, never the reference.
void ProjectColorSheet::colourView(QVBoxLayout *column,
                                   const AppLocalizations &l10n,
                                   const ProjectColor &color)
{
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    column->addWidget(plainLabel(l10n.colorProblemTitle(), 16, 700));
    column->addWidget(secondaryLabel(l10n.colorProblemHint(), 13));
    auto *flags = new QHBoxLayout;
    for (const auto &[type, text, name] :
         {std::tuple{ColourIssueType::Missing, l10n.colorIssueMissing(), u"flagMissing"_s},
          std::tuple{ColourIssueType::NotEnough, l10n.colorIssueNotEnough(), u"flagNotEnough"_s}}) {
        // At most one of the two is selected, and neither when the colour has no issue.
        const bool selected = color.issue && color.issue->issue() == type;
        auto *button = flagButton(text, selected);
        button->setObjectName(name);
        // The loop's binding refers into a temporary list that is gone after the loop, so the
        // handler takes its own copy.
        const ColourIssueType picked = type;
        connect(button, &QPushButton::clicked, this, [this, picked] {
            fireAndForget(simple(m_controller->toggleIssue(m_colorId, picked), u"flag"_s),
                          u"flag a kit colour"_s);
        });
        flags->addWidget(button, 1);
    }
    column->addLayout(flags);
    // How many bags are short is asked only for "not enough"; a missing colour has no such row.
    if (color.issue && color.issue->issue() == ColourIssueType::NotEnough) {
        auto *row = new QHBoxLayout;
        row->addWidget(plainLabel(l10n.bagsShortOptional(), 14, 400), 1);
        const auto bagsShort = color.issue->bagsShort();
        auto *less = squareButton(u"remove"_s, l10n.bagsShortLess(), [this] {
            fireAndForget(simple(m_controller->changeBagsShort(m_colorId, -0.5), u"short"_s),
                          u"change bags short"_s);
        });
        less->setObjectName(u"bagsShortLess"_s);
        // With no amount set there is nothing to lessen and a dash stands in its place; the other
        // button stays enabled, so an amount can be started from there.
        less->setEnabled(bagsShort.has_value());
        row->addWidget(less);
        auto *amount = plainLabel(bagsShort ? formattedBags(*bagsShort) : u"–"_s, 18, 700);
        amount->setObjectName(u"bagsShortAmount"_s);
        amount->setMinimumWidth(48);
        amount->setAlignment(Qt::AlignCenter);
        row->addWidget(amount);
        auto *more = squareButton(u"add"_s, l10n.bagsShortMore(), [this] {
            fireAndForget(simple(m_controller->changeBagsShort(m_colorId, 0.5), u"short"_s),
                          u"change bags short"_s);
        });
        more->setObjectName(u"bagsShortMore"_s);
        row->addWidget(more);
        column->addLayout(row);
    }
    // Only a flagged colour gets this link. One without an issue can reach the same view through
    // the row of other kits further down.
    if (color.issue) {
        auto *findMore =
            textButton(l10n.seeWhereToFindMore() + u"  ›"_s, [this] { showFindMore(); });
        findMore->setObjectName(u"seeWhereToFindMore"_s);
        column->addWidget(findMore, 0, Qt::AlignLeft);
    }
    column->addWidget(divider());
    column->addWidget(plainLabel(l10n.yourSpares(), 16, 700));
    column->addWidget(secondaryLabel(l10n.sparesSharedByProjects(), 13));

    auto *box = new QFrame;
    box->setObjectName(u"kitTypeSpares"_s);
    box->setStyleSheet(blockStyle(u"kitTypeSpares"_s, palette.highlight, 12));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 10, 10, 10);
    auto *boxTexts = new QVBoxLayout;
    boxTexts->addWidget(plainLabel(kitTypeTitle(l10n), 15, 600));
    boxTexts->addWidget(secondaryLabel(l10n.thisKitsDrillType(), 12));
    boxRow->addLayout(boxTexts, 1);
    // While typing, the field and a save button stand in for the stepper. The field is borrowed
    // from the sheet, and render() takes it back before the next rebuild.
    if (m_typing) {
        m_typed->setPlaceholderText(l10n.bagsUnit());
        boxRow->addWidget(m_typed);
        m_typed->show();
        // Like Enter, the button only moves the focus, so a typed amount has a single way to be
        // saved: saveTypedBags().
        auto *save = squareButton(u"check"_s, l10n.save(), [this] { setFocus(); });
        save->setObjectName(u"typedBagsSave"_s);
        boxRow->addWidget(save);
    } else {
        auto *less = squareButton(u"remove"_s, l10n.sparesLess(), [this] {
            fireAndForget(changeSpares(-0.5), u"step spares"_s);
        });
        less->setObjectName(u"sparesLess"_s);
        // Off at zero, so a step down starts only from a positive stock.
        less->setEnabled(color.bagsInStock > 0);
        boxRow->addWidget(less);
        // the unit word agrees with the number ("1 bag"), on a line of its own
        const QString number = formattedBags(color.bagsInStock);
        // The number is cut from the front of the full text: for "1.5 bags" mid(3) gives " bags",
        // trimmed to "bags". This needs the translation to start with the number exactly as
        // formattedBags() writes it.
        const QString unit =
            l10n.bagsAmount(number, color.bagsInStock).mid(number.size()).trimmed();
        auto *amount = new QPushButton(number + u"\n"_s + unit);
        amount->setObjectName(u"sparesAmount"_s);
        amount->setAccessibleName(l10n.sparesTypeAmountHint());
        amount->setFlat(true);
        amount->setMinimumSize(52, 44);
        // The amount as drawn is copied for the handler; pressing the button puts this value into
        // the field.
        const double stock = color.bagsInStock;
        connect(amount, &QPushButton::clicked, this, [this, stock] { startTyping(stock); });
        boxRow->addWidget(amount);
        auto *more = squareButton(u"add"_s, l10n.sparesMore(), [this] {
            fireAndForget(changeSpares(0.5), u"step spares"_s);
        });
        more->setObjectName(u"sparesMore"_s);
        boxRow->addWidget(more);
    }
    column->addWidget(box);
    column->addWidget(secondaryLabel(l10n.sparesTypeAmountHint(), 12));
    for (const SparesOfType &entry : color.spares)
        otherTypeSpares(column, l10n, color, entry);

    // The row of other kits is for colours without an issue, as a flagged one has the find-more
    // link above.
    const bool others = !color.issue && !color.otherKits.isEmpty();
    // One divider serves both blocks below, and none is drawn when neither follows.
    if (color.bagsRequired > 0 || others)
        column->addWidget(divider());
    if (color.bagsRequired > 0) {
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->addWidget(
            plainLabel(l10n.bagsRequired() + u" "_s + formattedBags(color.bagsRequired), 15, 600));
        texts->addWidget(secondaryLabel(l10n.bagsRequiredSavedEarlier(), 13));
        row->addLayout(texts, 1);
        auto *clear = new QPushButton(l10n.clear());
        clear->setObjectName(u"clearBagsRequired"_s);
        setButtonVariant(clear, ButtonVariant::Outlined);
        connect(clear, &QPushButton::clicked, this, [this] {
            fireAndForget(simple(m_controller->clearBagsRequired(m_colorId), u"clear"_s),
                          u"clear bags required"_s);
        });
        row->addWidget(clear);
        column->addLayout(row);
    }
    if (others) {
        // Statuses with a count of zero are left out: 2 finished and 1 in progress give two parts
        // joined by a comma, in the fixed order finished, abandoned, not started, in progress.
        const OtherKitCounts counts = otherKitCounts(color.otherKits);
        QStringList parts;
        if (counts.finished)
            parts.append(l10n.otherKitsFinishedCount(counts.finished));
        if (counts.abandoned)
            parts.append(l10n.otherKitsAbandonedCount(counts.abandoned));
        if (counts.notStarted)
            parts.append(l10n.otherKitsNotStartedCount(counts.notStarted));
        if (counts.inProgress)
            parts.append(l10n.otherKitsInProgressCount(counts.inProgress));
        auto *row = new QPushButton(l10n.alsoInOtherProjects(int(color.otherKits.size())) + u"\n"_s
                                    + parts.join(u", "_s) + u"  ›"_s);
        row->setObjectName(u"otherProjectsRow"_s);
        setButtonVariant(row, ButtonVariant::Text);
        row->setMinimumHeight(44);
        connect(row, &QPushButton::clicked, this, [this] { showFindMore(); });
        column->addWidget(row);
    }
    column->addWidget(divider());
    auto *remove = new QPushButton(icon(u"delete"_s, Tone::Error, 18), l10n.removeColorFromKit());
    remove->setObjectName(u"removeColorFromKit"_s);
    setButtonVariant(remove, ButtonVariant::Text);
    remove->setStyleSheet(
        u"QPushButton { color: %1; }"_s.arg(toneColor(Tone::Error).name(QColor::HexArgb)));
    // The whole colour is copied, because removeFromKit() still needs its code for the message
    // after the state has dropped it.
    const ProjectColor shown = color;
    connect(remove, &QPushButton::clicked, this, [this, shown] {
        fireAndForget(removeFromKit(shown), u"remove a kit colour"_s);
    });
    column->addWidget(remove, 0, Qt::AlignHCenter);
}

// Spares saved under another drill type are shown with an offer to move them to this kit's type.
// The entry is captured by value, since the handler outlives the list it comes from.
void ProjectColorSheet::otherTypeSpares(QVBoxLayout *column,
                                        const AppLocalizations &l10n,
                                        const ProjectColor &,
                                        const SparesOfType &entry)
{
    column->addWidget(
        plainLabel(l10n.sparesSavedAs(bagsAmountLabel(l10n, entry.bags),
                                      FilterLocalizations::drillTypeTitle(l10n, entry.drillType)),
                   14,
                   400));
    auto *row = new QHBoxLayout;
    row->addWidget(secondaryLabel(l10n.sparesWrongTypeQuestion(), 13));
    auto *change = textButton(l10n.sparesChangeTypeTo(kitTypeTitle(l10n)), [this, entry] {
        fireAndForget(moveSpares(entry), u"move spares"_s);
    });
    change->setObjectName(u"changeSparesType"_s);
    change->setStyleSheet(u"QPushButton { color: %1; }"_s.arg(
        ProjectColorsPalette::current().spares.name(QColor::HexArgb)));
    row->addWidget(change);
    row->addStretch(1);
    column->addLayout(row);
}

// More states can arrive before the timer fires, and render() would come here for each; m_closing
// lets only the first one schedule the close.
void ProjectColorSheet::closeOnce()
{
    if (m_closing)
        return;
    m_closing = true;
    // after the frame: the state that removed the colour is still being delivered
    QTimer::singleShot(0, this, [this] {
        // A sheet hidden in the meantime needs no second close.
        if (isVisible() && m_onClose)
            m_onClose();
    });
}

// Clearing m_backToColour matters for the header, which shows the back arrow only after
// showFindMore() has set it.
void ProjectColorSheet::showColourView()
{
    m_view = View::Colour;
    m_backToColour = false;
    render();
}

void ProjectColorSheet::showFindMore()
{
    m_view = View::FindMore;
    m_backToColour = true;
    render();
}

// The order matters: m_typing must be set before render() so that colourView() puts the field into
// the new body, and the selection and focus come after it, when the field is in place. With the
// old amount selected, the first key replaces it.
void ProjectColorSheet::startTyping(double bags)
{
    m_typed->setText(formattedDouble(bags));
    m_typing = true;
    render();
    m_typed->selectAll();
    m_typed->setFocus();
}

// Called after any loss of focus, so it first leaves when nothing is being typed or the field has
// the focus again. m_typing is cleared before render(), which brings the stepper back. A text that
// does not parse closes the field and saves nothing.
void ProjectColorSheet::saveTypedBags()
{
    if (!m_typing || m_typed->hasFocus())
        return;
    m_typing = false;
    const auto bags = ProjectColorsController::parseTypedBags(m_typed->text());
    render();
    if (bags)
        fireAndForget(setSpares(*bags), u"type spares"_s);
}

// The undo may be pressed after the sheet has closed, so the action captures no `this`: it holds
// the undo, a guarded pointer to the host and the failure text, looked up now while the locale is
// at hand.
void ProjectColorSheet::offerUndo(SnackBarHost *host, const QString &message, ColourUndo undo)
{
    if (!host)
        return;
    const AppLocalizations &l10n = m_locale.localizations();
    const QString failed = l10n.changeNotSaved();
    QPointer<SnackBarHost> where(host);
    host->showMessage(message,
                      SnackBarAction{l10n.undo(),
                                     [undo, where, failed] {
                                         fireAndForget(runUndo(undo, where, failed),
                                                       u"undo a kit colour change"_s);
                                     }},
                      std::chrono::seconds(6));
}

// `what` names the step for the log and the crash report; the user sees just the general message
// that the change was not saved.
void ProjectColorSheet::reportFailure(const QString &what, const QString &error)
{
    logger().warning(u"kit colour %1 failed: colour=%2: %3"_s.arg(what, m_colorId, error));
    crashReporter()->recordError(error, QString(), u"kit colour %1 failed"_s.arg(what));
    showSnackBar(this, m_locale.localizations().changeNotSaved());
}

// Runs an operation that has no result to show, and reports an Error if it throws one. The
// parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first suspension.
QCoro::Task<> ProjectColorSheet::simple(QCoro::Task<> operation, QString what)
{
    // Lives in the coroutine's frame, so it can be tested after the wait even when the sheet
    // itself is gone.
    const QPointer<ProjectColorSheet> self(this);
    std::optional<QString> failure;
    try {
        co_await std::move(operation);
    } catch (const Error &e) {
        failure = e.message();
    }
    if (failure && self)
        reportFailure(what, *failure);
}

// Steps the stock by `delta` bags and offers an undo with the amounts before and after.
QCoro::Task<> ProjectColorSheet::changeSpares(double delta)
{
    const QPointer<ProjectColorSheet> self(this);
    // The coroutine holds its own share of the controller, so the object outlasts the wait even if
    // the sheet is deleted meanwhile.
    const auto controller = m_controller;
    std::optional<SparesChange> change;
    std::optional<QString> failure;
    try {
        change = co_await controller->changeSpares(m_colorId, delta);
    } catch (const Error &e) {
        failure = e.message();
    }
    // `self` has to be tested first: isVisible() on a deleted sheet would read freed memory. From
    // here on members may be used again.
    if (!self || !isVisible())
        co_return;
    if (failure) {
        reportFailure(u"stock step"_s, *failure);
    } else if (change) {
        const AppLocalizations &l10n = m_locale.localizations();
        // The sheet stays open, so the message goes to the host nearest to it and not to
        // m_messenger. An empty `change` gets no message.
        offerUndo(SnackBarHost::nearest(this),
                  l10n.sparesChanged(formattedBags(change->before), formattedBags(change->after)),
                  change->undo);
    }
}

// The same course as changeSpares(), but with the typed amount as the new total instead of a step.
QCoro::Task<> ProjectColorSheet::setSpares(double bags)
{
    const QPointer<ProjectColorSheet> self(this);
    const auto controller = m_controller;
    std::optional<SparesChange> change;
    std::optional<QString> failure;
    try {
        change = co_await controller->setSpares(m_colorId, bags);
    } catch (const Error &e) {
        failure = e.message();
    }
    if (!self || !isVisible())
        co_return;
    if (failure) {
        reportFailure(u"typed stock"_s, *failure);
    } else if (change) {
        const AppLocalizations &l10n = m_locale.localizations();
        offerUndo(SnackBarHost::nearest(this),
                  l10n.sparesChanged(formattedBags(change->before), formattedBags(change->after)),
                  change->undo);
    }
}

// Moves the spares saved under the entry's drill type to the kit's own type. The message gives the
// amount that was on screen when the button was pressed, since `entry` is a copy.
QCoro::Task<> ProjectColorSheet::moveSpares(SparesOfType entry)
{
    const QPointer<ProjectColorSheet> self(this);
    const auto controller = m_controller;
    std::optional<SparesChange> change;
    std::optional<QString> failure;
    try {
        change = co_await controller->moveSpares(m_colorId, entry.drillType);
    } catch (const Error &e) {
        failure = e.message();
    }
    if (!self || !isVisible())
        co_return;
    if (failure) {
        reportFailure(u"spares move"_s, *failure);
    } else if (change) {
        const AppLocalizations &l10n = m_locale.localizations();
        offerUndo(SnackBarHost::nearest(this),
                  l10n.sparesMoved(bagsAmountLabel(l10n, entry.bags), kitTypeTitle(l10n)),
                  change->undo);
    }
}

// m_removing does two jobs: it turns away a second press, and it gives render() a colour to draw
// once the state has lost this one. After a success it stays set, so the sheet does not also close
// itself through closeOnce().
QCoro::Task<> ProjectColorSheet::removeFromKit(ProjectColor color)
{
    if (m_removing)
        co_return; // a second press while the first is running
    m_removing = color;
    const QPointer<ProjectColorSheet> self(this);
    const auto controller = m_controller;
    std::optional<ColourRemoved> removed;
    std::optional<QString> failure;
    try {
        removed = co_await controller->removeColor(color.item.colorId);
    } catch (const Error &e) {
        failure = e.message();
    }
    if (!self || !isVisible())
        co_return;
    // Without a removal the sheet goes back to normal. m_removing is reset before render(), which
    // then draws the colour from the state, or closes the sheet if the state no longer has it.
    if (failure || !removed) {
        m_removing.reset();
        if (failure)
            reportFailure(u"removal"_s, *failure);
        render();
        co_return;
    }
    const AppLocalizations &l10n = m_locale.localizations();
    // The sheet closes next, so the undo goes to the host passed in at construction and not to one
    // that would disappear with the dialog.
    offerUndo(m_messenger, l10n.colorRemovedFromKit(color.displayCode()), removed->undo);
    if (m_onClose)
        m_onClose();
}

// Takes bags from the spares for this colour. With nothing taken it stays silent; otherwise
// `covered` decides whether the sheet has done its work and closes or stays open with the undo.
QCoro::Task<> ProjectColorSheet::takeFromSpares()
{
    const QPointer<ProjectColorSheet> self(this);
    const auto controller = m_controller;
    std::optional<SparesTaken> taken;
    std::optional<QString> failure;
    try {
        taken = co_await controller->takeFromSpares(m_colorId);
    } catch (const Error &e) {
        failure = e.message();
    }
    if (!self || !isVisible())
        co_return;
    if (failure) {
        reportFailure(u"take from spares"_s, *failure);
        co_return;
    }
    if (!taken)
        co_return;
    const AppLocalizations &l10n = m_locale.localizations();
    const QString message = l10n.tookFromSpares(bagsAmountLabel(l10n, taken->bags()));
    if (taken->covered) {
        // Closing is possible only when there is another host to carry the undo. Without one the
        // sheet stays, turns to the colour view and shows the undo itself.
        if (m_messenger) {
            offerUndo(m_messenger, message, taken->undo);
            if (m_onClose)
                m_onClose();
            co_return;
        }
        showColourView();
    }
    offerUndo(SnackBarHost::nearest(this), message, taken->undo);
}

// Closes the sheet on success without a message or an undo; on failure the sheet stays open and
// reports it.
QCoro::Task<> ProjectColorSheet::markResolved()
{
    const QPointer<ProjectColorSheet> self(this);
    std::optional<QString> failure;
    try {
        co_await m_controller->markResolved(m_colorId);
    } catch (const Error &e) {
        failure = e.message();
    }
    if (!self || !isVisible())
        co_return;
    if (failure)
        reportFailure(u"mark resolved"_s, *failure);
    else if (m_onClose)
        m_onClose();
}

// The palette's colours are fixed into style sheets and icons when the body is built, so a new
// palette needs a full rebuild.
void ProjectColorSheet::changeEvent(QEvent *event)
{
    rebuildOnPaletteChange(this, event, m_themeRebuild, [this] { render(); });
    QWidget::changeEvent(event);
}

} // namespace dazz
