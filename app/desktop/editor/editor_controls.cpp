/*
 * Each control shows one part of the kit being edited, or a figure derived from it, and sends the
 * user's choices back to the ProjectEditorController. Clicks build a changed copy of the kit or
 * call a controller method; they don't set the control's own display, which is drawn from the
 * controller's streams through followDistinct. Translated texts take a second path, through
 * onTexts or LocaleService::changed, because a language change leaves the followed values equal
 * and so would not redraw anything.
 */
#include "desktop/editor/editor_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocs/project_editor_controller.h"
#include "desktop/settings/currency_picker.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/drill_type_order.h"
#include "models/labels/abandoned_status.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/status_localizations.h"
#include "overlays/date_field.h"
#include "overlays/desktop_question.h"
#include "repos/projects_repository.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "widgets/segmented_toggle.h"
#include "widgets/status_dropdown.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The position here is the segment index: Full is 0 and Partial is 1. Labels and clicks read this
// array, but the selection callback in EditorCoverageToggle spells the indexes out, so a new order
// has to be made in both places.
constexpr std::array kCoverages{FullOrPartialDrillType::Full, FullOrPartialDrillType::Partial};

// A kit without dimensions counts as cm, so the toggle has a segment to select for it too.
SizeMeasureUnit unitOf(const Project &kit)
{
    return kit.dimensions() ? kit.dimensions()->measureUnit() : SizeMeasureUnit::Cm;
}

// Gives the widget a layout without margins or gaps, so the wrapped control sits flush with the
// wrapper's edges. The widget owns the layout.
QVBoxLayout *bare(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

QCoro::Task<bool> askDeleteKit(QWidget *from, const AppLocalizations &l10n)
{
    return askDesktopQuestion(
        from,
        DesktopQuestion{
            l10n.confirmDeleteProject(), QString(), l10n.cancel(), l10n.deleteText(), true});
}

EditorUnitToggle::EditorUnitToggle(const EditorContext &context, QWidget *parent)
    : QWidget(parent)
    , m_toggle(new SegmentedToggle(this))
{
    setObjectName(u"unitToggle"_s);
    bare(this)->addWidget(m_toggle, 0, Qt::AlignLeft);
    // The label order fixes the indexes used below: 0 is cm, 1 is inch.
    context.onTexts(this, [this](const AppLocalizations &l10n) {
        m_toggle->setLabels({l10n.unitCm(), l10n.unitInch()});
    });
    // The handler outlives this constructor call, so it captures a pointer to the controller,
    // which outlives the control, and not the context parameter, which may be gone by then.
    ProjectEditorController *controller = &context.controller;
    connect(m_toggle, &SegmentedToggle::segmentClicked, this, [controller](int index) {
        const Project &kit = controller->edited();
        const SizeMeasureUnit unit = index == 1 ? SizeMeasureUnit::Inch : SizeMeasureUnit::Cm;
        // Only the unit is replaced: 30 by 40 cm becomes 30 by 40 inch, with no conversion. A kit
        // without dimensions gets ones with both sides empty, so the chosen unit is kept before
        // any size is typed.
        const std::optional<PictureDimensions> &now = kit.dimensions();
        controller->updateEditedProject(kit.copyWith(
            {.dimensions = PictureDimensions(
                 now ? now->width() : std::nullopt, now ? now->height() : std::nullopt, unit)}));
    });
    // Edits that leave the unit alone, such as a new width, don't reach this callback.
    m_follow = followDistinct(controller->editedProject(), unitOf, [this](SizeMeasureUnit unit) {
        m_toggle->setSelected(unit == SizeMeasureUnit::Inch ? 1 : 0);
    });
}

EditorCoverageToggle::EditorCoverageToggle(const EditorContext &context, QWidget *parent)
    : QWidget(parent)
    , m_toggle(new SegmentedToggle(this))
{
    setObjectName(u"coverageToggle"_s);
    bare(this)->addWidget(m_toggle, 0, Qt::AlignLeft);
    context.onTexts(this, [this](const AppLocalizations &l10n) {
        QStringList labels;
        // Built by walking kCoverages, so each label lands on the index that a click looks up.
        for (FullOrPartialDrillType coverage : kCoverages)
            labels.append(FilterLocalizations::coverageTitle(l10n, coverage));
        m_toggle->setLabels(labels);
    });
    ProjectEditorController *controller = &context.controller;
    connect(m_toggle, &SegmentedToggle::segmentClicked, this, [controller](int index) {
        // The checked at() throws for an index outside the array, including a negative one, which
        // the cast turns into a huge number.
        controller->updateEditedProject(controller->edited().copyWith(
            {.fullOrPartialDrillType = kCoverages.at(std::size_t(index))}));
    });
    m_follow = followDistinct(
        controller->editedProject(),
        [](const Project &kit) { return kit.fullOrPartialDrillType(); },
        [this](FullOrPartialDrillType coverage) {
            m_toggle->setSelected(coverage == FullOrPartialDrillType::Partial ? 1 : 0);
        });
}

// kDrillTypes gives the order for labels, clicks and selection alike, so reordering that list
// moves all three together.
EditorDrillTypeChips::EditorDrillTypeChips(const EditorContext &context, QWidget *parent)
    : QWidget(parent)
    , m_choices(new ChoiceButtons(3, this))
{
    setObjectName(u"drillTypeChips"_s);
    bare(this)->addWidget(m_choices);
    context.onTexts(this, [this](const AppLocalizations &l10n) {
        QStringList labels;
        for (DrillType type : kDrillTypes)
            labels.append(FilterLocalizations::drillTypeTitle(l10n, type));
        m_choices->setLabels(labels);
    });
    ProjectEditorController *controller = &context.controller;
    connect(m_choices, &ChoiceButtons::chosen, this, [controller](int index) {
        controller->updateEditedProject(
            controller->edited().copyWith({.drillType = kDrillTypes.at(std::size_t(index))}));
    });
    m_follow = followDistinct(
        controller->editedProject(),
        [](const Project &kit) { return kit.drillType(); },
        [this](DrillType type) {
            // The distance from the start is the button index, so the third type in the list gives
            // 2. A type absent from the list would give the list's length, one past the last
            // button.
            const auto *at = std::find(kDrillTypes.begin(), kDrillTypes.end(), type);
            m_choices->setSelected(int(at - kDrillTypes.begin()));
        });
}

// Keeps its own copy of the context because render needs the locale, flags and controller long
// after construction. The copy holds references and pointers, not the services themselves.
EditorStatusDropdown::EditorStatusDropdown(const EditorContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_dropdown(new StatusDropdown(this))
{
    setObjectName(u"statusDropdown"_s);
    bare(this)->addWidget(m_dropdown);
    ProjectEditorController *controller = &context.controller;
    // A status isn't written with copyWith like the other choices; changeStatus lets the
    // controller apply its rules for the change.
    connect(m_dropdown, &StatusDropdown::statusPicked, this, [controller](ProjectStatusTypes s) {
        controller->changeStatus(s);
    });
    m_follow = followDistinct(
        controller->editedProject(),
        [](const Project &kit) { return kit.status(); },
        [this](ProjectStatusTypes status) { render(status); });
    // The status is unchanged when the language changes, so followDistinct stays silent and the
    // titles have to be redrawn from here.
    connect(&context.locale, &LocaleService::changed, this, [this] {
        render(m_context.controller.edited().status());
    });
}

void EditorStatusDropdown::render(ProjectStatusTypes status)
{
    const AppLocalizations &l10n = m_context.locale.localizations();
    // Asked again on every render, because the choices depend on whether the kit is or was
    // abandoned at that moment.
    const QList<ProjectStatusTypes> statuses =
        pickableStatuses(m_context.flags, m_context.controller.isOrWasAbandoned());
    // Titles run parallel to the statuses: entry i names status i.
    QStringList titles;
    for (ProjectStatusTypes entry : statuses)
        titles.append(LocalizedProjectStatus::localizedTitle(entry, l10n));
    m_dropdown->setStatuses(statuses, titles, status);
}

// The reader and writer decide which of the kit's dates this field handles. The reader moves into
// the subscription's mapping; the writer is kept for later picks.
EditorDateField::EditorDateField(const EditorContext &context,
                                 KitDateReader reader,
                                 KitDateWriter writer,
                                 QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_writer(std::move(writer))
    , m_field(new DateField(this))
{
    bare(this)->addWidget(m_field);
    connect(m_field, &DateField::dayPicked, this, [this](QDate day) {
        write(LocalDateTime::fromFields(day.year(), day.month(), day.day()));
    });
    connect(m_field, &DateField::cleared, this, [this] { write(std::nullopt); });
    // This runs once straight away, while m_date is still empty; the subscription below then
    // brings in the kit's real date.
    context.onTexts(this, [this](const AppLocalizations &l10n) {
        m_field->setTexts(l10n.addDate(), l10n.clear());
        render(m_date);
    });
    m_follow = followDistinct(context.controller.editedProject(),
                              reader,
                              [this](const std::optional<LocalDateTime> &date) { render(date); });
}

// Remembers the date so that a language change can format it again. That call passes m_date
// itself, which makes the assignment a harmless self-assignment.
void EditorDateField::render(const std::optional<LocalDateTime> &date)
{
    m_date = date;
    const AppLocalizations &l10n = m_context.locale.localizations();
    // Without a date, both the day and its text are empty.
    m_field->setDay(date ? std::optional(date->date()) : std::nullopt,
                    date ? formatLongDate(l10n, *date) : QString());
}

void EditorDateField::write(std::optional<LocalDateTime> date)
{
    ProjectEditorController &controller = m_context.controller;
    // The writer starts from the kit as it is now, not as it was at construction, so edits made in
    // between survive.
    controller.updateEditedProject(m_writer(controller.edited(), std::move(date)));
}

EditorCurrencySelect::EditorCurrencySelect(const EditorContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_button(new QPushButton(this))
    , m_shown(context.controller.currencyShown())
{
    setObjectName(u"currencySelect"_s);
    m_button->setObjectName(u"currencyButton"_s);
    m_button->setProperty("editorBox", true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setLayoutDirection(Qt::RightToLeft); // the arrow after the code
    m_button->setIcon(icon(u"arrow_drop_down"_s, Tone::Muted, 18));
    bare(this)->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // Clicks are ignored while a popover is already open, so two picks can't run at once.
        if (!m_picking)
            fireAndForget(pick(), u"editor currency pick"_s);
    });
    connect(&context.locale, &LocaleService::changed, this, [this] { render(); });
    m_follow = followDistinct(
        context.controller.currencyShownStream(),
        [](const Currency &currency) { return currency; },
        [this](const Currency &currency) {
            m_shown = currency;
            render();
        });
}

void EditorCurrencySelect::render()
{
    m_button->setText(m_shown.code());
    // The button shows just the short code; the accessible name carries the currency's name in a
    // translated sentence, which is why a language change also calls render.
    m_button->setAccessibleName(
        m_context.locale.localizations().currencyOfKitChange(m_shown.name()));
}

QCoro::Task<> EditorCurrencySelect::pick()
{
    // The control may be destroyed while the popover is awaited. After the co_await no member may
    // be touched until this pointer has been checked.
    QPointer<EditorCurrencySelect> self(this);
    m_picking = true;
    const ProjectsRepository &projects = m_context.controller.projectsRepository();
    // Owned and wishlist kits both count towards the used currencies handed to the popover. The
    // list is a local of the coroutine, so it survives the suspension.
    const QList<Project> kits = projects.projectItems() + projects.wishlistItems();
    const std::optional<Currency> picked =
        co_await showCurrencyPopover(m_button, defaultCurrency(), m_shown, currenciesUsedOn(kits));
    if (!self)
        co_return;
    m_picking = false;
    // An empty result means nothing was picked, and the currency stays as it was.
    if (picked)
        m_context.controller.pickCurrency(*picked);
}

// Currency and total arrive on separate streams, and either one redraws the amount with the last
// known value of the other. Both members start from the controller's current values, so the first
// render, set off by the currency before the total is followed, already has a real total.
EditorTotalCost::EditorTotalCost(const EditorContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_title(new QLabel(this))
    , m_amount(new QLabel(this))
    , m_currency(context.controller.currencyShown())
    , m_total(context.controller.totalCost())
{
    setObjectName(u"totalCost"_s);
    // Qt doesn't paint a style sheet background on a plain QWidget subclass without this
    // attribute, so the tint would not show.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("editorTint", true);
    m_amount->setObjectName(u"totalAmount"_s);
    setFontWeight(m_title, 600);
    setFontWeight(m_amount, 600);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_amount);
    context.onTexts(this, [this](const AppLocalizations &l10n) { m_title->setText(l10n.total()); });
    m_currencyFollow = followDistinct(
        context.controller.currencyShownStream(),
        [](const Currency &currency) { return currency; },
        [this](const Currency &currency) {
            m_currency = currency;
            render();
        });
    m_totalFollow = followDistinct(
        context.controller.totalCostStream(),
        [](double total) { return total; },
        [this](double total) {
            m_total = total;
            render();
        });
}

void EditorTotalCost::render()
{
    // The symbol comes first, then a space, then the number as the currency formats it.
    m_amount->setText(m_currency.symbol() + u' ' + m_currency.formatNumber(m_total));
}

} // namespace dazz
