/*
 * Lets the user choose how many bags of each kit colour go back to the spares, then adds them
 * through the controller. Controller states arrive in render, which rebuilds the list when its
 * colours change and otherwise refills it. The choices live in m_picks, apart from the widgets, so
 * rows can be built late or thrown away without losing them; changes to it end in renderPicks.
 * Adding and closing are coroutines that may outlive the page, so they check a guarded pointer
 * after waiting and use flags against a second start.
 */
#include "desktop/leftovers/project_leftovers_page.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/project_colors_controller.h"
#include "desktop/leftovers/leftover_row.h"
#include "desktop/leftovers/leftovers_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/project_colour_labels.h"
#include "models/rounding.h"
#include "overlays/desktop_question.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr std::chrono::milliseconds kUndoShown{6000};
constexpr std::array<double, 3> kSetAllAmounts{0, 0.5, 1};
// a row not yet built holds about the height it will take
constexpr int kRowEstimate = 92;

// Runs the undo even when the page is already gone; only restoring the picks needs it. The
// parameters are taken by value because the frame must keep the callable and the snapshot alive
// while it waits. A failed undo is logged and leaves the picks alone.
QCoro::Task<> undoThenRestore(ColourUndo undo,
                              QPointer<ProjectLeftoversPage> page,
                              LeftoverPicks snapshot,
                              std::function<void(const LeftoverPicks &)> restore)
{
    try {
        co_await undo();
    } catch (const Error &e) {
        logger().error(u"leftovers undo failed: "_s + e.toString());
        co_return;
    }
    if (page)
        restore(snapshot);
}

} // namespace

// Gives the name that add() passes to the controller with the leftovers.
QString leftoversEntryName(LeftoversEntry entry)
{
    switch (entry) {
    case LeftoversEntry::Menu:
        return u"menu"_s;
    case LeftoversEntry::Card:
        return u"card"_s;
    case LeftoversEntry::Prompt:
        return u"prompt"_s;
    }
    // Reached only by a value outside the enumerators; without a default label the compiler can
    // still warn about an unhandled one.
    return u"menu"_s;
}

// A colour without an entry reads as 0, the same as one set to 0.
double LeftoverPicks::amountOf(const QString &colorId) const
{
    for (const auto &[id, bags] : amounts) {
        if (id == colorId)
            return bags;
    }
    return 0;
}

// No value means the field is closed, while an empty string means it is open with nothing typed.
std::optional<QString> LeftoverPicks::typedOf(const QString &colorId) const
{
    for (const auto &[id, text] : typed) {
        if (id == colorId)
            return text;
    }
    return std::nullopt;
}

// Overwrites an existing entry, so a colour never gets a second one through here. An amount of 0
// stays in the list as an entry, which total() and count() pass over.
void LeftoverPicks::setAmount(const QString &colorId, double bags)
{
    for (auto &[id, value] : amounts) {
        if (id == colorId) {
            value = bags;
            return;
        }
    }
    amounts.append({colorId, bags});
}

// Negative amounts add nothing. Picks of 0, 0.5 and 2 give 2.5 here and 2 in count().
double LeftoverPicks::total() const
{
    double sum = 0;
    for (const auto &[id, bags] : amounts)
        sum += bags > 0 ? bags : 0;
    return truncatedDouble(sum, 1);
}

int LeftoverPicks::count() const
{
    return int(std::count_if(
        amounts.begin(), amounts.end(), [](const auto &entry) { return entry.second > 0; }));
}

// Some initialisers use other members: m_setAllLabel needs m_setAll, m_listLayout needs m_list and
// m_pinned needs m_scroll. Members are initialised in the order the class declares them, so the
// needed ones must stay declared first.
ProjectLeftoversPage::ProjectLeftoversPage(std::shared_ptr<ProjectColorsController> controller,
                                           LeftoversEntry entry,
                                           LocaleService &locale,
                                           QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_entry(entry)
    , m_locale(locale)
    , m_bar(new ColoursPageBar(this))
    , m_intro(new QLabel(this))
    , m_setAll(new QWidget(this))
    , m_setAllLabel(new QLabel(m_setAll))
    , m_scroll(new QScrollArea(this))
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_pinned(new QLabel(m_scroll->viewport()))
    , m_summary(new QLabel(this))
    , m_add(new QPushButton(this))
{
    setObjectName(u"projectLeftoversPage"_s);
    m_intro->setObjectName(u"leftoversIntro"_s);
    m_summary->setObjectName(u"leftoversSummary"_s);
    m_add->setObjectName(u"addToSpares"_s);
    m_pinned->setObjectName(u"pinnedHeader"_s);
    m_intro->setWordWrap(true);
    m_intro->setContentsMargins(20, 0, 20, 4);
    setTone(m_intro, Tone::Muted);
    setButtonVariant(m_add, ButtonVariant::Primary);

    auto *setAllRow = new QHBoxLayout(m_setAll);
    setAllRow->setContentsMargins(20, 4, 20, 8);
    setAllRow->setSpacing(6);
    setAllRow->addWidget(m_setAllLabel);
    for (std::size_t i = 0; i < kSetAllAmounts.size(); ++i) {
        const double bags = kSetAllAmounts.at(i);
        auto *chip = new AmountChip(formattedBags(bags), QString(), m_setAll);
        chip->setObjectName(u"setAll%1"_s.arg(i));
        setAllRow->addWidget(chip);
        // bags is captured by value, as the loop's variable is gone when the chip is clicked.
        connect(chip, &QPushButton::clicked, this, [this, bags] { setAll(bags); });
        // made after the list and the bottom bar: Tab takes them first, as they read
        setTabOrder(m_setAllChips.isEmpty() ? static_cast<QWidget *>(m_bar->closeButton())
                                            : m_setAllChips.last(),
                    chip);
        m_setAllChips.append(chip);
    }
    setAllRow->addStretch(1);

    m_listLayout->setContentsMargins(0, 0, 0, 8);
    m_listLayout->setSpacing(0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the rows' chips, and the list scrolls to each one
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Hands m_list, made without a parent, over to the scroll area, which deletes it from then on.
    m_scroll->setWidget(m_list);
    // Which rows are in view depends on sizes known only after layout, so eventFilter watches the
    // viewport and the list for changes.
    m_scroll->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        buildVisibleRows();
        placePinned();
    });
    m_pinned->setAttribute(Qt::WA_StyledBackground);
    m_pinned->setProperty("sectionBand", true);
    m_pinned->hide();

    auto *bottom = new QWidget(this);
    bottom->setProperty("editorTint", true);
    bottom->setAttribute(Qt::WA_StyledBackground);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(20, 12, 20, 12);
    bottomRow->addWidget(m_summary, 1);
    bottomRow->addWidget(m_add);
    m_summary->setWordWrap(true);
    setFontWeight(m_summary, 600);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_intro);
    column->addWidget(m_setAll);
    column->addWidget(m_scroll, 1);
    column->addWidget(bottom);

    connect(m_bar->closeButton(), &QToolButton::clicked, this, [this] { requestClose(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addToSpares(); });
    // Rebuilding drops the built rows, so they are made again with the new language's texts. The
    // picks are kept outside the rows and survive this.
    connect(&m_locale, &LocaleService::changed, this, [this] {
        rebuildList(m_controller->state());
        render(m_controller->state());
    });
    m_state = m_controller->stateStream().listen(
        [this](const ProjectColorsState &state) { render(state); });
}

// The subscription captures this, so it is cancelled before the controller is disposed, and no
// late state can reach a page being destroyed. A controller passed in from outside is only
// released, not disposed.
ProjectLeftoversPage::~ProjectLeftoversPage()
{
    m_state.cancel();
    if (m_ownsController)
        m_controller->dispose();
}

// Null means either an unknown colour or one whose row has not been built yet.
LeftoverRow *ProjectLeftoversPage::row(const QString &colorId) const
{
    for (const Placeholder &placeholder : m_rows) {
        if (placeholder.colorId == colorId)
            return placeholder.row;
    }
    return nullptr;
}

int ProjectLeftoversPage::builtRowCount() const
{
    return int(std::count_if(
        m_rows.begin(), m_rows.end(), [](const Placeholder &p) { return p.row != nullptr; }));
}

// Refreshes all texts and then compares the colours with those on show, so a state that only
// changes stock keeps the rows, their focus and the scroll position.
void ProjectLeftoversPage::render(const ProjectColorsState &state)
{
    const AppLocalizations &l10n = m_locale.localizations();
    m_bar->setTexts(l10n, l10n.addLeftovers(), state.project);
    const bool hasColours = !state.allSections.isEmpty();
    m_intro->setText(hasColours ? l10n.leftoversIntro(
                         FilterLocalizations::drillTypeTitle(l10n, state.project.drillType()))
                                : l10n.noColorsYet());
    m_setAll->setVisible(hasColours);
    m_setAllLabel->setText(l10n.setEveryColorTo());
    for (AmountChip *chip : m_setAllChips)
        chip->setAccessibleName(l10n.setEveryColorTo() + u' ' + chip->text());
    m_add->setText(l10n.addToSpares());
    QList<QString> ids;
    for (const ProjectColorsSection &section : state.allSections) {
        // The key joins section title and colour id, so a colour that moves to another section or
        // changes its place also triggers a rebuild.
        for (const ProjectColor &color : section.colors)
            ids.append(section.title + u'\n' + color.item.colorId);
    }
    if (ids != m_shownIds)
        rebuildList(state);
    renderPicks();
}

// Replaces headers and placeholders; rows go with the holders that own them. Rows are not made
// here but by buildVisibleRows, for the part in view.
void ProjectLeftoversPage::rebuildList(const ProjectColorsState &state)
{
    // the list changes shape only when the kit's colours do; stock changes refill the rows
    for (Placeholder &placeholder : m_rows)
        delete placeholder.holder;
    for (Section &section : m_sections)
        delete section.header;
    m_rows.clear();
    m_sections.clear();
    m_shownIds.clear();
    // Clears what is left in the layout, such as the closing stretch, which would otherwise pile
    // up with repeated rebuilds.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    for (const ProjectColorsSection &section : state.allSections) {
        auto *header =
            new QLabel(section.title + u" · "_s + QString::number(section.colors.size()), m_list);
        header->setObjectName(u"sectionHeader"_s);
        header->setAttribute(Qt::WA_StyledBackground);
        header->setProperty("sectionBand", true);
        m_listLayout->addWidget(header);
        m_sections.push_back({header->text(), header});
        for (const ProjectColor &color : section.colors) {
            auto *holder = new QWidget(m_list);
            // The estimate gives the scroll bar a realistic range before rows exist: 100 unbuilt
            // colours take up at least 9200 pixels.
            holder->setMinimumHeight(kRowEstimate);
            auto *holderLayout = new QVBoxLayout(holder);
            holderLayout->setContentsMargins(0, 0, 0, 0);
            m_listLayout->addWidget(holder);
            m_rows.push_back({color.item.colorId, holder, nullptr});
            m_shownIds.append(section.title + u'\n' + color.item.colorId);
        }
    }
    m_listLayout->addStretch(1);
    m_list->adjustSize();
    buildVisibleRows();
    placePinned();
}

// Fills the placeholders in or near the view and skips those already filled, so it can be called
// as often as needed. Built rows are kept when they scroll out again.
void ProjectLeftoversPage::buildVisibleRows()
{
    // before the list is laid out every row stands at the top
    if (!m_list->isVisible() || m_list->height() <= 0)
        return;
    const int top = m_scroll->verticalScrollBar()->value();
    // A viewport lower than 400 pixels counts as 400. With one row of margin, a scroll value of
    // 1000 and a 600-pixel viewport build the rows touching 908 to 1692.
    const int bottom = top + std::max(m_scroll->viewport()->height(), 400);
    const AppLocalizations &l10n = m_locale.localizations();
    bool built = false;
    for (Placeholder &placeholder : m_rows) {
        if (placeholder.row)
            continue;
        const QRect area = placeholder.holder->geometry();
        if (area.bottom() < top - kRowEstimate || area.top() > bottom + kRowEstimate)
            continue;
        const std::optional<ProjectColor> color =
            m_controller->state().colorById(placeholder.colorId);
        // The colour may have left the controller's state; the placeholder stays empty and is
        // tried again on the next call.
        if (!color)
            continue;
        auto *row = new LeftoverRow(*color, l10n, placeholder.holder);
        placeholder.holder->layout()->addWidget(row);
        // The row's own height replaces the estimate. That shifts the rows below, and the
        // resulting layout event brings control back here for those that moved into view.
        placeholder.holder->setMinimumHeight(0);
        // Copied for the lambdas, because a reference into m_rows would dangle after a rebuild.
        const QString id = placeholder.colorId;
        connect(row, &LeftoverRow::amountPicked, this, [this, id](double bags) { pick(id, bags); });
        connect(row, &LeftoverRow::otherTapped, this, [this, id] { typeAmount(id); });
        connect(row, &LeftoverRow::textTyped, this, [this, id](const QString &text) {
            typed(id, text);
        });
        // Picks made before the row existed, for instance by setAll, appear now.
        row->render(l10n, *color, m_picks.amountOf(id), m_picks.typedOf(id));
        row->show();
        placeholder.row = row;
        built = true;
    }
    if (built)
        keepAddLast();
}

void ProjectLeftoversPage::keepAddLast()
{
    // a row made as it scrolls into view joins the window's focus chain at its end: the
    // bottom bar's button goes after the page's last control again, counted from its first
    QWidget *first = m_bar->closeButton();
    QWidget *last = nullptr;
    // The focus chain is a ring through the whole window, so the walk ends on returning to the
    // close button. Widgets outside the page and those Tab skips are passed over.
    for (QWidget *w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain()) {
        if (w != m_add && isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            last = w;
    }
    if (last)
        setTabOrder(last, m_add);
}

// Pins the title of the last section whose header has reached the top edge. With headers at 0 and
// 500, a scroll value of 120 pins the first and 500 the second; at 0 nothing is pinned, since the
// real header is in view.
void ProjectLeftoversPage::placePinned()
{
    const int top = m_scroll->verticalScrollBar()->value();
    const Section *current = nullptr;
    for (const Section &section : m_sections) {
        if (section.header->y() <= top)
            current = &section;
    }
    if (!current || top == 0) {
        m_pinned->hide();
        return;
    }
    m_pinned->setText(current->title);
    // These are viewport coordinates, so the band stays put while the list moves under it.
    m_pinned->setGeometry(0, 0, m_scroll->viewport()->width(), current->header->height());
    m_pinned->show();
    m_pinned->raise();
}

bool ProjectLeftoversPage::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        || (watched == m_list
            && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))) {
        buildVisibleRows();
        placePinned();
    }
    // The event is only observed and goes on to its widget as usual.
    return QWidget::eventFilter(watched, event);
}

// Brings the built rows, the summary and the button in line with m_picks. Rows not yet built are
// skipped, as they read the picks when they are made.
void ProjectLeftoversPage::renderPicks()
{
    const AppLocalizations &l10n = m_locale.localizations();
    const ProjectColorsState &state = m_controller->state();
    for (Placeholder &placeholder : m_rows) {
        if (!placeholder.row)
            continue;
        if (const std::optional<ProjectColor> color = state.colorById(placeholder.colorId)) {
            placeholder.row->render(l10n,
                                    *color,
                                    m_picks.amountOf(placeholder.colorId),
                                    m_picks.typedOf(placeholder.colorId));
        }
    }
    const double total = m_picks.total();
    m_summary->setText(total > 0
                           ? l10n.leftoversSummary(m_picks.count(), bagsAmountLabel(l10n, total))
                           : l10n.nothingToAddYet());
    // Disabled while an add is running, so the same picks cannot be sent twice.
    m_add->setEnabled(total > 0 && !m_adding);
}

// Choosing a chip drops the colour's typed text, which closes its field.
void ProjectLeftoversPage::pick(const QString &colorId, double bags)
{
    m_picks.typed.removeIf([&](const auto &entry) { return entry.first == colorId; });
    m_picks.setAmount(colorId, bags);
    renderPicks();
}

// Opens the field without changing the amount. It starts with the current amount, or empty for 0;
// a second tap on "Other" keeps what was typed.
void ProjectLeftoversPage::typeAmount(const QString &colorId)
{
    if (m_picks.typedOf(colorId))
        return;
    const double amount = m_picks.amountOf(colorId);
    m_picks.typed.append(
        {colorId,
         amount > 0 ? formattedDouble(std::optional(amount)).value_or(QString()) : QString()});
    renderPicks();
}

// Keeps the text exactly as typed, so rendering does not rewrite it under the cursor. Text that
// does not parse counts as 0 bags and lowers the total.
void ProjectLeftoversPage::typed(const QString &colorId, const QString &text)
{
    for (auto &[id, value] : m_picks.typed) {
        if (id == colorId)
            value = text;
    }
    m_picks.setAmount(colorId, ProjectColorsController::parseTypedBags(text).value_or(0));
    renderPicks();
}

// Works on the controller's colours and not on the rows, so colours never scrolled into view are
// set too. Open typed fields are closed.
void ProjectLeftoversPage::setAll(double bags)
{
    m_picks.typed.clear();
    for (const ProjectColor &color : m_controller->state().colors())
        m_picks.setAmount(color.item.colorId, bags);
    renderPicks();
}

// Replaces the picks as a whole: add() clears them this way and an undo brings the snapshot back.
void ProjectLeftoversPage::show(const LeftoverPicks &picks)
{
    m_picks = picks;
    renderPicks();
}

void ProjectLeftoversPage::addToSpares()
{
    if (!m_adding && m_picks.total() > 0)
        fireAndForget(add(), u"leftovers add"_s);
}

// Sends a snapshot of the picks and keeps them on the page until the controller confirms, so a
// failure loses nothing.
QCoro::Task<> ProjectLeftoversPage::add()
{
    QPointer<ProjectLeftoversPage> self(this);
    const LeftoverPicks snapshot = m_picks;
    // Keeps the controller object alive through the wait even if the page is destroyed meanwhile.
    std::shared_ptr<ProjectColorsController> controller = m_controller;
    m_adding = true;
    renderPicks();
    std::optional<LeftoversAdded> added;
    bool failed = false;
    try {
        added = co_await controller->addLeftovers(snapshot.amounts, leftoversEntryName(m_entry));
    } catch (const Error &e) {
        logger().error(u"leftovers add failed: "_s + e.toString());
        failed = true;
    }
    // The page may have been destroyed during the wait; until this check only locals may be
    // touched.
    if (!self)
        co_return;
    m_adding = false;
    // Fetched after the wait, as the language may have changed in between.
    const AppLocalizations &l10n = m_locale.localizations();
    if (failed) {
        renderPicks();
        showSnackBar(this, l10n.changeNotSaved());
        co_return;
    }
    // No error but no result either: nothing is announced and the picks stay.
    if (!added) {
        renderPicks();
        co_return;
    }
    // out of a typed field that is about to close, and off the button that is about to be
    // disabled; the keys stay in the page, where Esc closes it
    m_bar->closeButton()->setFocus(Qt::OtherFocusReason);
    show(LeftoverPicks{});
    if (SnackBarHost *host = SnackBarHost::nearest(this))
        host->hideMessage();
    const QString drill =
        FilterLocalizations::drillTypeTitle(l10n, controller->state().project.drillType());
    const QString text =
        l10n.leftoversAddedMessage(added->colours, bagsAmountLabel(l10n, added->bags), drill);
    ColourUndo undo = added->undo;
    auto restore = [self](const LeftoverPicks &picks) {
        if (self)
            self->show(picks);
    };
    // The action runs long after this coroutine has ended, so it captures copies of the undo and
    // the snapshot and a guarded pointer to the page.
    showSnackBar(this,
                 text,
                 SnackBarAction{l10n.undo(),
                                [undo, self, snapshot, restore] {
                                    fireAndForget(undoThenRestore(undo, self, snapshot, restore),
                                                  u"leftovers undo"_s);
                                }},
                 kUndoShown);
}

// The close button, Esc and a click outside all arrive here; m_asking stops a second question from
// opening over the first.
void ProjectLeftoversPage::requestClose()
{
    if (!m_asking)
        fireAndForget(close(), u"leftovers close"_s);
}

// Asks only when there is something to lose: with a total of 0 the page closes at once.
QCoro::Task<> ProjectLeftoversPage::close()
{
    QPointer<ProjectLeftoversPage> self(this);
    if (m_picks.total() > 0) {
        m_asking = true;
        const AppLocalizations &l10n = m_locale.localizations();
        DesktopQuestion question{l10n.discardChangesTitle(),
                                 l10n.leftoversNotAddedMessage(),
                                 l10n.keepEditing(),
                                 l10n.discard(),
                                 true};
        const bool discard = co_await askDesktopQuestion(this, std::move(question));
        if (!self)
            co_return;
        // Reset before the answer is looked at, so after "Keep editing" a later close can ask
        // again.
        m_asking = false;
        if (!discard)
            co_return;
    }
    popRoute(this);
}

void ProjectLeftoversPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Esc and a click outside the dialog close through the same question
    if (OverlayRoute *route = OverlayRoute::of(this))
        route->setDismissHandler([self = QPointer<ProjectLeftoversPage>(this)] {
            if (self)
                self->requestClose();
        });
    // Earlier calls returned without building because the list was not visible yet.
    buildVisibleRows();
}

} // namespace dazz
