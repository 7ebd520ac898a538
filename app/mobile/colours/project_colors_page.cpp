/*
 * Shows a kit's colours as a phone page and keeps it in step with a shared controller. Each state
 * from the controller's stream, and each change of language or palette, goes through render(),
 * which sets the texts, decides which parts are visible and hands new rows to the list. Scrolling
 * takes a separate path: it drives an animation whose value shrinks, fades and places the floating
 * add button. Taps open sheets and dialogs that work on the same controller, or call the actions
 * passed in. The function at the end builds the controller and these actions from the user's scope
 * and returns the finished page.
 */
#include "mobile/colours/project_colors_page.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "blocs/project_colors_controller.h"
#include "desktop/kit_colours/colors_picker_dialog.h"
#include "desktop/kit_colours/project_color_sheet.h"
#include "desktop/leftovers/leftovers_flow.h"
#include "desktop/leftovers/project_leftovers_page.h"
#include "desktop/leftovers/spares_review.h"
#include "desktop/legend_scan/desktop_add_colors_button.h"
#include "desktop/legend_scan/legend_scan_entry.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/colours/kit_colours_list.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile/shell/mobile_overlays.h"
#include "mobile/widgets/share_motion.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "services/feature_flags.h"
#include "services/local_kit_symbols_store.h"
#include "styles/icons.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "utils/feature_flag_source.h"
#include "utils/fire_and_forget.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"
#include "widgets/theme_rebuild.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The colours are written with their alpha, so a translucent palette colour stays translucent in
// the style sheet.
QString chipStyle(const QColor &text, const QColor &back)
{
    return u"QLabel { color: %1; background: %2; border-radius: 12px; padding: 4px 10px; }"_s.arg(
        text.name(QColor::HexArgb), back.name(QColor::HexArgb));
}

// One id for each record, in the kit's order; repeated ids are not merged.
QStringList colourIdsOf(const Project &kit)
{
    QStringList present;
    for (const BagsRequiredRecord &record : kit.bagsRequired())
        present.append(record.colorId());
    return present;
}

} // namespace

// Draws the add button shrunk round its centre and faded by how far it is shown; its place
// stays, as the style sheet's minimum size would not let the button itself get smaller.
class ShrinkFadeEffect final : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    // Expects 0 for gone to 1 for full size and does not clamp. The update() is needed because a
    // new value alone does not repaint the widget.
    void setShown(double shown)
    {
        m_shown = shown;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        // At full size the button is drawn directly, without the detour through a pixmap.
        if (m_shown >= 1) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        // A pixmap counts device pixels while the painter works in logical ones, so the ratio is
        // divided out: 168 pixels at a ratio of 3 make a box of 56.
        const QRectF box(offset, QSizeF(pixmap.size()) / pixmap.devicePixelRatio());
        painter->save();
        painter->setOpacity(m_shown);
        // Moving the centre to the origin, scaling and moving back keeps the centre fixed. At 0.5
        // a box from 0 to 56 is drawn from 14 to 42, at half opacity.
        painter->translate(box.center());
        painter->scale(m_shown, m_shown);
        painter->translate(-box.center());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_shown = 1;
};

// Builds the widgets once and leaves them without texts, which render() sets so that a language
// change can replace them. The banner takes the member m_controller, as the parameter has been
// moved from by then. m_more and m_leftovers start as null because the bar and the menu create
// them in the body.
ProjectColorsPage::ProjectColorsPage(std::shared_ptr<ProjectColorsController> controller,
                                     LocaleService &locale,
                                     const FeatureFlagSource *flags,
                                     ProjectColorsPageActions actions,
                                     QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_locale(locale)
    , m_flags(flags)
    , m_actions(std::move(actions))
    , m_bar(new MobileAppBar(false, this))
    , m_subtitle(new QLabel(this))
    , m_more(nullptr)
    , m_menu(new QMenu(this))
    , m_leftovers(nullptr)
    , m_chips(new QWidget(this))
    , m_count(new QLabel(m_chips))
    , m_attention(new QLabel(m_chips))
    , m_finished(new QWidget(this))
    , m_finishedTitle(new QLabel(m_finished))
    , m_finishedButton(new QPushButton(m_finished))
    , m_banner(sparesReviewBannerFor(this, m_controller, locale))
    , m_prompt(new QWidget(this))
    , m_promptTitle(new QLabel(m_prompt))
    , m_promptText(new QLabel(m_prompt))
    , m_promptScan(new QPushButton(m_prompt))
    , m_promptPick(new QPushButton(m_prompt))
    , m_noColors(new QLabel(this))
    , m_model(new KitColoursListModel(this))
    , m_list(new KitColoursListView(this))
    , m_add(new DesktopAddColorsButton(this))
    , m_addFade(new ShrinkFadeEffect(m_add))
    , m_addMotion(new QVariantAnimation(this))
{
    setObjectName(u"projectColorsPage"_s);
    m_bar->addBackButton();
    m_more = m_bar->addAction(u"colorsMoreButton"_s, u"more_horiz"_s);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setProperty("menuIndicator", false);
    m_more->setMenu(m_menu);
    m_leftovers = m_menu->addAction(QString(), this, [this] { addLeftovers(u"menu"_s); });
    m_leftovers->setObjectName(u"addLeftoversAction"_s);
    m_subtitle->setObjectName(u"colorsSubtitle"_s);
    setTextRole(m_subtitle, TextRole::BodySmall);
    setTone(m_subtitle, Tone::Muted);

    m_count->setObjectName(u"colorsCountChip"_s);
    m_attention->setObjectName(u"attentionChip"_s);
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(16, 8, 16, 4);
    chipRow->setSpacing(8);
    chipRow->addWidget(m_count);
    chipRow->addWidget(m_attention);
    chipRow->addStretch(1);

    m_finished->setObjectName(u"finishedKitCard"_s);
    setSurface(m_finished, u"card"_s);
    // Lets a plain QWidget paint the background its style sheet gives it.
    m_finished->setAttribute(Qt::WA_StyledBackground);
    m_finishedTitle->setWordWrap(true);
    setTextRole(m_finishedTitle, TextRole::TitleSmall);
    setFontWeight(m_finishedTitle, 700);
    m_finishedButton->setObjectName(u"finishedKitButton"_s);
    setButtonVariant(m_finishedButton, ButtonVariant::Primary);
    auto *card = new QVBoxLayout(m_finished);
    card->setContentsMargins(16, 12, 16, 12);
    card->addWidget(m_finishedTitle);
    card->addWidget(m_finishedButton, 0, Qt::AlignLeft);
    // The string tells addLeftovers() which way in was used; the menu's action passes "menu" to
    // the same method.
    connect(m_finishedButton, &QPushButton::clicked, this, [this] { addLeftovers(u"card"_s); });

    m_prompt->setObjectName(u"legendScanEmptyKit"_s);
    m_promptTitle->setAlignment(Qt::AlignCenter);
    m_promptTitle->setWordWrap(true);
    setTextRole(m_promptTitle, TextRole::TitleLarge);
    m_promptText->setAlignment(Qt::AlignCenter);
    m_promptText->setWordWrap(true);
    setTextRole(m_promptText, TextRole::BodyMedium);
    setTone(m_promptText, Tone::Muted);
    m_promptScan->setObjectName(u"promptScanButton"_s);
    m_promptPick->setObjectName(u"promptPickButton"_s);
    setButtonVariant(m_promptScan, ButtonVariant::Primary);
    setButtonVariant(m_promptPick, ButtonVariant::Text);
    auto *prompt = new QVBoxLayout(m_prompt);
    prompt->setContentsMargins(32, 24, 32, 24);
    prompt->setSpacing(12);
    // The stretches of 1 above and 2 below set the prompt a third of the way down the free space:
    // with 300 pixels to spare, 100 go above it and 200 below.
    prompt->addStretch(1);
    prompt->addWidget(m_promptTitle);
    prompt->addWidget(m_promptText);
    prompt->addSpacing(8);
    prompt->addWidget(m_promptScan, 0, Qt::AlignHCenter);
    prompt->addWidget(m_promptPick, 0, Qt::AlignHCenter);
    prompt->addStretch(2);
    // the prompt's scan is the add button's scan way
    connect(m_promptScan, &QPushButton::clicked, this, [this] { Q_EMIT m_add->scan(); });
    connect(m_promptPick, &QPushButton::clicked, this, [this] { pickColors(); });

    m_noColors->setObjectName(u"noColorsText"_s);
    m_noColors->setAlignment(Qt::AlignCenter);
    m_noColors->setWordWrap(true);
    m_noColors->setContentsMargins(32, 0, 32, 0);
    setTone(m_noColors, Tone::Muted);

    m_list->setObjectName(u"kitColoursList"_s);
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is made its parent.
    m_list->setItemDelegate(new KitColoursDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    // Taps are handled through clicked below, so a tapped row is not left marked as selected.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Scrolling by pixels lets a header stand partly above the top edge, which the pinned header's
    // push relies on.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const auto row = index.data(KitColoursListModel::kRowRole).value<KitColoursRow>();
        // Headers and the footer carry no colour id, so a click on them ends here.
        if (!row.colorId.isEmpty())
            openColor(row.colorId);
    });

    m_add->setObjectName(u"addColorsButton"_s);
    m_add->setGraphicsEffect(m_addFade);
    m_addMotion->setEasingCurve(QEasingCurve::InOutCubic);
    // Both ends are 1, so the animation starts out at rest with the button fully shown, matching
    // the effect's own initial value.
    m_addMotion->setStartValue(1.0);
    m_addMotion->setEndValue(1.0);
    // Each animation step goes through placeAddButton(), which keeps the effect and the button's
    // visibility on the same value.
    connect(m_addMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_addShown = value.toDouble();
        placeAddButton();
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        followScroll(value);
    });
    connect(m_add, &DesktopAddColorsButton::pickByHand, this, [this] { pickColors(); });
    // The hook is optional. It runs while the page is still being built, so it gets the button and
    // the page but cannot count on a rendered state.
    if (m_actions.setUpAddColors)
        m_actions.setUpAddColors(m_add, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_subtitle);
    column->addWidget(m_chips);
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(16, 4, 16, 4);
    inset->setSpacing(8);
    inset->addWidget(m_finished);
    inset->addWidget(m_banner);
    column->addLayout(inset);
    // These three share the same stretch, and render() shows exactly one of them, which then fills
    // the rest of the page.
    column->addWidget(m_prompt, 1);
    column->addWidget(m_noColors, 1);
    column->addWidget(m_list, 1);
    m_subtitle->setContentsMargins(16, 0, 16, 4);

    connect(&m_locale, &LocaleService::changed, this, [this] { render(m_controller->state()); });
    // Subscribing comes last, so every widget that render() touches exists by the time a state can
    // arrive.
    m_state = m_controller->stateStream().listen(
        [this](const ProjectColorsState &state) { render(state); });
}

// The subscription is cancelled first, so no state reaches render() while the page is being torn
// down. The controller is disposed by hand because other holders of the shared pointer, such as
// the add button's callbacks, may keep the object itself alive.
ProjectColorsPage::~ProjectColorsPage()
{
    m_state.cancel();
    m_controller->dispose();
}

// Without a flag source the scan counts as off.
bool ProjectColorsPage::scanOn() const
{
    return m_flags && m_flags->isOn(kLegendScanFlag.toString());
}

// Sets everything from the given state and keeps nothing from the last call, so it may run again
// at any time with the same state.
void ProjectColorsPage::render(const ProjectColorsState &state)
{
    const AppLocalizations &l10n = m_locale.localizations();
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    const Project &kit = state.project;
    const int count = int(state.colorCount());
    // An empty kit gets the scan prompt when the flag is on, and the short "no colours" text when
    // it is off.
    const bool prompt = count == 0 && scanOn();
    m_bar->setTitle(l10n.projectColors());
    m_subtitle->setText(kit.projectName().value_or(QString()));
    m_subtitle->setVisible(!m_subtitle->text().isEmpty());
    m_leftovers->setText(l10n.addLeftovers());
    // The finished card is hidden for an empty kit as well, and addLeftovers() checks the count
    // once more.
    m_leftovers->setEnabled(count > 0);

    m_chips->setVisible(count > 0);
    m_count->setText(l10n.colorsCountShort(count));
    m_count->setStyleSheet(chipStyle(palette.text, palette.fill));
    m_attention->setVisible(!state.flagged.isEmpty());
    m_attention->setText(l10n.needAttentionCount(int(state.flagged.size())));
    m_attention->setStyleSheet(chipStyle(palette.issue, palette.issueBackground));

    // An ended kit without colours gets no card, as there would be nothing to add leftovers from.
    // Among the ended ones, Abandoned has its own title and the rest share the finished one.
    const bool finished = count > 0 && ProjectStatusTypeBuilder::isEnded(kit.status());
    m_finished->setVisible(finished);
    m_finishedTitle->setText(kit.status() == ProjectStatusTypes::Abandoned ? l10n.statusAbandoned()
                                                                           : l10n.finished());
    m_finishedButton->setText(kit.leftovers() ? l10n.addMoreLeftovers() : l10n.addLeftovers());
    m_banner->setVisible(state.review.has_value());
    // The review is optional, so it may be read only when there is one; the banner is hidden
    // otherwise and keeps its last content.
    if (state.review)
        m_banner->setReview(*state.review);

    m_prompt->setVisible(prompt);
    m_promptTitle->setText(l10n.legendScanEmptyTitle());
    m_promptText->setText(l10n.legendScanEmptyText());
    m_promptScan->setText(l10n.legendScanAction());
    m_promptScan->setIcon(icon(u"photo_camera"_s, Tone::Default, 18));
    m_promptPick->setText(l10n.legendScanPickColorsByHand());
    m_noColors->setVisible(count == 0 && !prompt);
    m_noColors->setText(l10n.noColorsYet());
    m_list->setVisible(count > 0);
    m_model->setRows(kitColoursRows(l10n, state));

    // The prompt has its own scan and pick buttons, so the floating one is not wanted beside it.
    // This is kept apart from m_addShown, so a state change does not undo what scrolling has
    // hidden.
    m_addWanted = !prompt;
    // The button is brought up to date before it is placed, because its position is worked out
    // from its size hint.
    m_add->render();
    m_add->adjustSize();
    placeAddButton();
}

// Going from 120 to 90 is scrolling up and shows the button; going from 90 to 140 hides it. The
// old value is swapped out in one step, so each call compares with the one before, and an
// unchanged value starts nothing.
void ProjectColorsPage::followScroll(int value)
{
    const int from = std::exchange(m_scrolledTo, value);
    if (value != from)
        showAddButton(value < from);
}

// Passes the share shown now along with the target, so a change of direction halfway has the
// present value to start from instead of an end point.
void ProjectColorsPage::showAddButton(bool shown)
{
    headShareMotion(*m_addMotion, m_addShown, shown ? 1.0 : 0.0, 200);
}

// The button is in no layout, so it is put here by hand, 16 from the right and bottom edges. On a
// page of 360 by 640, a button of 56 by 56 goes to 288, 568.
void ProjectColorsPage::placeAddButton()
{
    const QSize hint = m_add->sizeHint();
    m_add->setGeometry(
        QRect(QPoint(width() - 16 - hint.width(), height() - 16 - hint.height()), hint));
    m_addFade->setShown(m_addShown);
    // At zero the button is hidden and not merely transparent, because an invisible but present
    // widget would still catch taps meant for the list.
    m_add->setVisible(m_addWanted && m_addShown > 0);
    // The list is a sibling of the button, so the button is raised to stay above it.
    m_add->raise();
}

// The kit is read at the time of the tap, so the picker starts from the colours it has now.
// Without a callback nothing happens.
void ProjectColorsPage::pickColors()
{
    if (m_actions.pickColors)
        m_actions.pickColors(this, m_controller->project());
}

void ProjectColorsPage::openColor(const QString &colorId)
{
    // The sheet's close callback has to be made before the sheet exists, so both share this cell,
    // which is filled once the sheet is made. The QPointer in it turns null when the sheet is
    // deleted, and a late close then does nothing.
    auto shown = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ProjectColorSheet(
        m_controller,
        colorId,
        m_locale,
        [shown] {
            if (*shown)
                popRoute(*shown);
        },
        SnackBarHost::nearest(this));
    sheet->setObjectName(u"projectColorSheet"_s);
    *shown = sheet;
    openMobileBottomSheet(this, sheet, u"Project Color"_s);
}

// Does nothing for a kit without colours, whichever way it was called. An entry other than "card"
// counts as the menu.
void ProjectColorsPage::addLeftovers(const QString &entry)
{
    if (m_controller->state().colorCount() == 0)
        return;
    const LeftoversEntry opened = entry == u"card"_s ? LeftoversEntry::Card : LeftoversEntry::Menu;
    openMobileFullScreenDialog(
        this, new ProjectLeftoversPage(m_controller, opened, m_locale), u"Add Leftovers"_s);
}

void ProjectColorsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout does not move the add button, so it has to follow the page's new size here.
    placeAddButton();
}

void ProjectColorsPage::changeEvent(QEvent *event)
{
    // The chips' style sheets hold colours written out as text at render time, so a new palette
    // reaches them only through another render().
    rebuildOnPaletteChange(this, event, m_themeRebuild, [this] { render(m_controller->state()); });
    QWidget::changeEvent(event);
}

// Returns null when the scope lacks one of the two repositories, so the caller must check. The
// page is made without a parent and belongs to the caller; it keeps a reference to the locale
// service and a pointer to the flags, so both must outlive it.
QWidget *projectColorsPageWithController(UserScope &scope,
                                         LocaleService &locale,
                                         const ColorCodesService &colors,
                                         const Project &kit)
{
    if (!scope.isRegistered<DrillsStockRepository>()
        || !scope.isRegistered<CustomColorsRepository>()) {
        return nullptr;
    }
    const ProjectColorsServices services = kitColoursServices(scope, colors);
    auto controller = ProjectColorsController::make(services, kit);
    controller->watchAll();
    const ColorsPickerServices picker = colorsPickerServicesFor(services, locale);
    // Holds its own copy of the picker services, so it can be called long after this function has
    // returned. A kit without a document id passes an empty string.
    const auto pick = [picker](QWidget *from, const Project &shown) {
        showDesktopColorsPicker(
            from, picker, colourIdsOf(shown), shown.documentID().value_or(QString()));
    };
    ProjectColorsPageActions actions;
    actions.pickColors = pick;
    // Gets its own copies of the controller and `pick`, but refers to the scope, locale and colour
    // codes, which the caller keeps alive.
    actions.setUpAddColors = [&scope, &locale, &colors, controller, pick](
                                 DesktopAddColorsButton *button, QWidget *page) {
        const QPointer<QWidget> from(page);
        connectLegendScanEntry(
            button,
            page,
            controller,
            [from, pick, controller] {
                // The page may be gone by the time this runs, hence the QPointer. The kit comes
                // from the controller and not from the one passed in, which may have changed
                // since.
                if (from)
                    pick(from, controller->project());
            },
            scope,
            locale,
            colors);
    };
    // The flags are optional, unlike the repositories: without them the page still opens, with the
    // scan prompt off.
    const FeatureFlagSource *flags =
        scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr;
    return new ProjectColorsPage(controller, locale, flags, actions);
}

} // namespace dazz
