/*
 * Draws a kit's colours tab from the states of a ProjectColorsController, and makes the
 * inspector's factory for such tabs. The constructor lays the widgets out once; render() then sets
 * texts, icons, visibility and the colour groups, and runs again on a new state, a language change
 * or a palette change. Presses go out through the callbacks in DesktopColorsPaneActions or open a
 * colour's dialog on the same controller, so the pane is redrawn from the controller's states and
 * not by the click handlers. The factory makes a controller per pane, and the pane's destructor
 * cancels its subscription before it disposes that controller.
 */
#include "desktop/kit_colours/desktop_colors_pane.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/project_colors_controller.h"
#include "desktop/kit_colours/bag_tile_grid.h"
#include "desktop/kit_colours/colors_picker_dialog.h"
#include "desktop/kit_colours/kit_colour_dialog.h"
#include "desktop/kit_pane/kit_pane_model.h"
#include "desktop/leftovers/leftovers_flow.h"
#include "desktop/leftovers/project_leftovers_page.h"
#include "desktop/leftovers/spares_review.h"
#include "desktop/legend_scan/desktop_add_colors_button.h"
#include "desktop/legend_scan/legend_scan_entry.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/project_colour_labels.h"
#include "overlays/desktop_overlays.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/local_kit_symbols_store.h"
#include "styles/icons.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/clock.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"
#include "widgets/desktop_section_heading.h"
#include "widgets/theme_rebuild.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Opens `menu` under `button`, right-aligned with it and kept inside the window: the pane
// stands at the window's right edge, where a menu hung from the button's left ran outside.
void popUpInWindow(QMenu *menu, QWidget *button)
{
    const QSize size = menu->sizeHint();
    const QWidget *window = button->window();
    // QRect's right() and bottom() are the last pixel inside, so the sums below add 1 to get the
    // edge itself.
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    QPoint at = button->mapToGlobal(QPoint(button->width() - size.width(), button->height()));
    // With no room under the button the menu goes above it, its bottom on the button's top.
    if (at.y() + size.height() > room.bottom() + 1)
        at.setY(button->mapToGlobal(QPoint(0, 0)).y() - size.height());
    // In a window from x = 0 and 1000 wide, a menu 200 wide may start at 999 + 1 - 200 = 800 at
    // most. The inner max keeps the upper bound from falling below the lower one when the menu is
    // wider than the window, which std::clamp does not allow.
    at.setX(
        std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    // A menu taller than the space above the button keeps its top inside the window and covers the
    // button instead.
    at.setY(std::max(at.y(), room.top()));
    menu->popup(at);
}

// The background is the text colour at 14% opacity; HexArgb writes the alpha into the style sheet,
// where the plain "#rrggbb" form would drop it.
QString pillStyle(const QColor &color)
{
    QColor back = color;
    back.setAlphaF(0.14);
    return u"QLabel { color: %1; background: %2; border-radius: 9px; padding: 3px 8px; }"_s.arg(
        color.name(QColor::HexArgb), back.name(QColor::HexArgb));
}

} // namespace

// The banner is made from m_controller, not from the parameter, which has been moved from by then.
// This relies on m_controller being declared before m_banner, and likewise m_finished before the
// labels and the button it parents.
DesktopColorsPane::DesktopColorsPane(std::shared_ptr<ProjectColorsController> controller,
                                     LocaleService &locale,
                                     DesktopColorsPaneActions actions,
                                     QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_locale(locale)
    , m_actions(std::move(actions))
    , m_count(new QLabel(this))
    , m_pill(new QLabel(this))
    , m_addColors(new DesktopAddColorsButton(this))
    , m_more(new QToolButton(this))
    , m_menu(new QMenu(this))
    , m_finished(new QWidget(this))
    , m_finishedTitle(new QLabel(m_finished))
    , m_finishedBody(new QLabel(m_finished))
    , m_finishedButton(new QPushButton(m_finished))
    , m_empty(new QLabel(this))
    , m_banner(sparesReviewBannerFor(this, m_controller, locale))
    , m_groups(new QVBoxLayout)
{
    setObjectName(u"colorsPane"_s);
    m_count->setObjectName(u"colorsCount"_s);
    m_pill->setObjectName(u"attentionPill"_s);
    m_addColors->setObjectName(u"addColorsButton"_s);
    m_more->setObjectName(u"colorsMoreButton"_s);
    m_menu->setObjectName(u"colorsMoreMenu"_s);
    m_finished->setObjectName(u"finishedKitCard"_s);
    m_finishedButton->setObjectName(u"finishedKitButton"_s);
    m_finishedTitle->setObjectName(u"finishedKitTitle"_s);
    m_empty->setObjectName(u"noColorsText"_s);
    setTextRole(m_count, TextRole::BodySmall);
    setFontWeight(m_count, 600);
    m_more->setProperty("menuIndicator", false); // its dots say there is a menu
    m_more->setAutoRaise(true);
    // The menu is opened by hand, not through setMenu(), so that popUpInWindow() can place it.
    connect(m_more, &QToolButton::clicked, this, [this] { popUpInWindow(m_menu, m_more); });
    setTextRole(m_empty, TextRole::BodySmall);
    setTone(m_empty, Tone::Muted);
    m_empty->setWordWrap(true);

    auto *summary = new QHBoxLayout;
    summary->setSpacing(8);
    summary->addWidget(m_count);
    summary->addWidget(m_pill);
    summary->addStretch(1);
    summary->addWidget(m_addColors);
    summary->addWidget(m_more);

    m_finished->setAttribute(Qt::WA_StyledBackground); // its highlight is set by render()
    auto *card = new QVBoxLayout(m_finished);
    card->setContentsMargins(16, 14, 16, 14);
    card->setSpacing(6);
    m_finishedTitle->setWordWrap(true);
    m_finishedBody->setWordWrap(true);
    setTextRole(m_finishedTitle, TextRole::TitleSmall);
    setFontWeight(m_finishedTitle, 700);
    setTextRole(m_finishedBody, TextRole::BodyMedium);
    card->addWidget(m_finishedTitle);
    card->addWidget(m_finishedBody);
    card->addWidget(m_finishedButton, 0, Qt::AlignLeft);

    auto *column = new QVBoxLayout(this);
    // the inset of the inspector's other tabs
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    column->addLayout(summary);
    // an ended kit's card comes first: what is left of it is the next thing to do
    column->addWidget(m_finished);
    column->addWidget(m_banner);
    column->addWidget(m_empty);
    m_groups->setSpacing(6);
    // m_groups was made without a parent; adding it here gives it to the pane's layout.
    column->addLayout(m_groups);
    column->addStretch(1);

    // The project is read at the press, so the picker gets the kit as it is then and not as it was
    // when the pane was built.
    connect(m_addColors, &DesktopAddColorsButton::pickByHand, this, [this] {
        if (m_actions.pickColors)
            m_actions.pickColors(this, m_controller->project());
    });
    // Runs once per pane, unlike the visibility of the buttons, which render() sets again each
    // time.
    if (m_actions.setUpAddColors)
        m_actions.setUpAddColors(m_addColors, this);
    // The text tells the leftovers page which control opened it; the menu action in render()
    // passes "menu".
    connect(m_finishedButton, &QPushButton::clicked, this, [this] {
        if (m_actions.addLeftovers)
            m_actions.addLeftovers(this, m_controller, u"card"_s);
    });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(m_controller->state()); });
    // No text is set in the constructor: render() does that for the states delivered here. The
    // callback holds a bare `this`, so the subscription must not outlive the pane.
    m_state = m_controller->stateStream().listen(
        [this](const ProjectColorsState &state) { render(state); });
}

// Cancelling comes first, so that nothing dispose() may send reaches a pane that is going away.
// The disposal is explicit because others may still hold the shared pointer, and the last of them
// could let go much later.
DesktopColorsPane::~DesktopColorsPane()
{
    m_state.cancel();
    m_controller->dispose();
}

// The pointers stay the pane's own, and a later render() with fewer groups deletes the last ones,
// so callers should not keep them.
QList<BagTileGrid *> DesktopColorsPane::grids() const
{
    QList<BagTileGrid *> grids;
    for (const Group &group : m_shown)
        grids.append(group.grid);
    return grids;
}

// Redraws the whole tab from `state` and keeps nothing from the previous one but the widgets, so
// it can be called again at any time with the same state.
void DesktopColorsPane::render(const ProjectColorsState &state)
{
    const AppLocalizations &l10n = m_locale.localizations();
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    const Project &kit = state.project;
    const auto count = int(state.colorCount());
    m_count->setText(l10n.colorsCountShort(count));
    m_pill->setVisible(!state.flagged.isEmpty());
    m_pill->setText(l10n.needAttentionCount(int(state.flagged.size())));
    m_pill->setStyleSheet(pillStyle(palette.issue));
    m_addColors->render(); // its text and the theme's icon colour
    m_more->setIcon(icon(u"more_horiz"_s, Tone::Muted, 18));
    // An empty std::function converts to false, which is how a missing action hides its button.
    m_addColors->setVisible(bool(m_actions.pickColors));
    m_more->setVisible(bool(m_actions.addLeftovers));
    // The menu is filled anew so that its text follows the language; clear() deletes the old
    // action, which the menu owns, and without it the entries would pile up.
    m_menu->clear();
    QAction *leftovers = m_menu->addAction(l10n.addLeftovers(), this, [this] {
        if (m_actions.addLeftovers)
            m_actions.addLeftovers(this, m_controller, u"menu"_s);
    });
    leftovers->setObjectName(u"addLeftoversAction"_s);
    leftovers->setEnabled(count > 0);

    // The card needs three things at once: a kit with colours, an ended status and somewhere to
    // send the press.
    const bool finished =
        count > 0 && ProjectStatusTypeBuilder::isEnded(kit.status()) && m_actions.addLeftovers;
    m_finished->setVisible(finished);
    // The selectors name the card and its labels, so the button inside keeps the look that
    // setButtonVariant() gives it.
    m_finished->setStyleSheet(
        u"QWidget#finishedKitCard { background: %1; border: none; border-radius: 12px; }"
        "QWidget#finishedKitCard QLabel { color: %2; background: transparent; }"_s.arg(
            cssColor(palette.highlight), cssColor(palette.text)));
    if (finished) {
        const LocalDateTime today = LocalDateTime::now(systemClock());
        // Leftovers already added: the card sums them up and offers to add more. For two colours
        // with 1.5 and 0.5 bags the summary gets 2 colours and 2.0 bags.
        if (const auto &left = kit.leftovers()) {
            double sum = 0;
            for (const auto &entry : left->bags().entries())
                sum += entry.second;
            m_finishedTitle->setText(
                l10n.leftoversAddedOn(shortDateLabel(l10n, left->addedAt(), today)));
            m_finishedBody->setText(
                l10n.leftoversSummary(int(left->bags().size()), bagsAmountLabel(l10n, sum)));
            m_finishedButton->setText(l10n.addMoreLeftovers());
            // The icon is tinted to suit the variant set below: the primary colour on an outlined
            // button, onPrimary on a filled one.
            m_finishedButton->setIcon(QIcon(
                iconPixmap(u"add"_s, appliedTheme().colors.primary, 18, devicePixelRatioF())));
            setButtonVariant(m_finishedButton, ButtonVariant::Outlined);
        } else {
            const bool abandoned = kit.status() == ProjectStatusTypes::Abandoned;
            // The date belongs to the way the kit ended, and it can be absent; then the title is
            // the bare status without a day.
            const auto &date = abandoned ? kit.dateAbandoned() : kit.dateFinished();
            if (date) {
                const QString day = shortDateLabel(l10n, *date, today);
                m_finishedTitle->setText(abandoned ? l10n.kitAbandonedOn(day)
                                                   : l10n.kitFinishedOn(day));
            } else {
                m_finishedTitle->setText(abandoned ? l10n.statusAbandoned() : l10n.finished());
            }
            m_finishedBody->setText(l10n.kitFinishedCardBody());
            m_finishedButton->setText(l10n.addLeftovers());
            m_finishedButton->setIcon(QIcon(
                iconPixmap(u"add"_s, appliedTheme().colors.onPrimary, 18, devicePixelRatioF())));
            // Both branches set the variant, because the same button serves both and would
            // otherwise keep the look of the last render.
            setButtonVariant(m_finishedButton, ButtonVariant::Primary);
        }
    }
    m_empty->setVisible(count == 0);
    m_empty->setText(l10n.noColorsYet());
    m_banner->setVisible(state.review.has_value());
    if (state.review)
        m_banner->setReview(*state.review);

    // The flagged colours, if there are any, form the first group; the sections follow in the
    // controller's order.
    QList<std::pair<QString, QList<ProjectColor>>> groups;
    if (!state.flagged.isEmpty())
        groups.append({l10n.needsAttention(), state.flagged});
    for (const ProjectColorsSection &section : state.sections)
        groups.append({section.title, section.colors});
    // groups are kept and refilled in place so an edit does not rebuild the tab
    while (m_shown.size() > std::size_t(groups.size())) {
        // Groups are dropped from the end. Deleting a widget also takes it out of its layout, so
        // only m_shown is left to adjust.
        delete m_shown.back().heading;
        delete m_shown.back().grid;
        m_shown.pop_back();
    }
    // With 3 groups on screen and 5 wanted, two empty pairs are added here and filled below; the
    // first three are reused.
    while (m_shown.size() < std::size_t(groups.size())) {
        auto *heading = new DesktopSectionHeading(QMargins(0, 10, 0, 2), this);
        // The callback passes on the tile's id and knows nothing of the group, so a reused grid
        // needs no new callback.
        auto *grid = new BagTileGrid([this](const QString &id) { openColor(id); }, this);
        m_groups->addWidget(heading);
        m_groups->addWidget(grid);
        m_shown.push_back({heading, grid});
    }
    // After the two loops m_shown and `groups` have the same length, so one index serves both.
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const auto &[title, colors] = groups[i];
        m_shown[std::size_t(i)].heading->setHeading(title + u" · "_s
                                                    + QString::number(colors.size()));
        QList<BagTile> tiles;
        for (const ProjectColor &color : colors)
            tiles.append(bagTileOf(l10n, color));
        m_shown[std::size_t(i)].grid->setTiles(std::move(tiles));
    }
}

// The dialog works on the pane's own controller, so both listen to the same stream of states.
void DesktopColorsPane::openColor(const QString &colorId)
{
    openKitColourDialog(this, m_controller, colorId, m_locale);
}

// Answers with no pane at all unless both repositories are registered. Otherwise the returned
// function is run per kit and builds the controller, the actions and the pane.
std::optional<InspectorPane>
desktopColorsInspectorPane(UserScope &scope, LocaleService &locale, const ColorCodesService &colors)
{
    if (!scope.isRegistered<DrillsStockRepository>()
        || !scope.isRegistered<CustomColorsRepository>()) {
        return std::nullopt;
    }
    return InspectorPane{
        InspectorTab::Colors, [&scope, &locale, &colors](const Project &kit, QWidget *parent) {
            const ProjectColorsServices services = kitColoursServices(scope, colors);
            auto controller = ProjectColorsController::make(services, kit);
            controller->watchAll();
            const ColorsPickerServices picker = colorsPickerServicesFor(services, locale);
            DesktopColorsPaneActions actions;
            // `picker` is captured by value, since the local it comes from is gone by the time the
            // button is pressed. `present` lists the ids of the colours the kit already has.
            actions.pickColors = [picker](QWidget *from, const Project &shown) {
                QStringList present;
                for (const BagsRequiredRecord &record : shown.bagsRequired())
                    present.append(record.colorId());
                // A kit without a document id is passed on as an empty string.
                showDesktopColorsPicker(
                    from, picker, present, shown.documentID().value_or(QString()));
            };
            actions.addLeftovers = [&locale](QWidget *from,
                                             std::shared_ptr<ProjectColorsController> shared,
                                             const QString &entry) {
                // Just "card" means the card; any other text counts as the menu.
                const LeftoversEntry opened =
                    entry == u"card"_s ? LeftoversEntry::Card : LeftoversEntry::Menu;
                // The page's maker holds its own share of the controller, so the object stays
                // alive for the page whatever happens to the pane's pointer.
                openDesktopPageDialog(
                    from,
                    [shared, opened, &locale] {
                        return new ProjectLeftoversPage(shared, opened, locale);
                    },
                    u"Add Leftovers"_s);
            };
            actions.setUpAddColors = [&scope, &locale, &colors, controller, picker](
                                         DesktopAddColorsButton *button, QWidget *pane) {
                // The callback below may run after the pane is gone; the QPointer is null then and
                // the callback does nothing.
                const QPointer<QWidget> from(pane);
                connectLegendScanEntry(
                    button,
                    pane,
                    controller,
                    [from, picker, controller] {
                        if (!from)
                            return;
                        // The ids are collected when the picker opens, so colours added since the
                        // button was set up are counted as present.
                        QStringList present;
                        for (const BagsRequiredRecord &record :
                             controller->project().bagsRequired())
                            present.append(record.colorId());
                        showDesktopColorsPicker(
                            from,
                            picker,
                            present,
                            controller->project().documentID().value_or(QString()));
                    },
                    scope,
                    locale,
                    colors);
            };
            auto *pane = new DesktopColorsPane(controller, locale, actions, parent);
            // The name carries the kit's id, which tells the panes of different kits apart.
            pane->setObjectName(u"colors-"_s + kit.documentID().value_or(QString()));
            return pane;
        }};
}

// Colours are written into style sheets and icons as fixed values, so a new palette shows only
// after another render(). The event still goes on to QWidget.
void DesktopColorsPane::changeEvent(QEvent *event)
{
    rebuildOnPaletteChange(this, event, m_themeRebuild, [this] { render(m_controller->state()); });
    QWidget::changeEvent(event);
}

} // namespace dazz
