/*
 * Builds the page on which kits are narrowed and turns taps, typed ranges and picked dates into
 * calls on its own m_bloc. build() makes the widgets once, without texts; render() fills them from
 * the bloc's selections and runs again when the bloc reports a change or the language changes.
 * Handlers therefore change the bloc and leave the drawing to that listener. The date picker and
 * the sheets answer later, so their callbacks check that the page still exists. finish() ends the
 * page once, with either the selections it was given or the working ones.
 */
#include "mobile/filters/projects_filters_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/filters/chip_rows.h"
#include "mobile/filters/filter_name_sheets.h"
#include "mobile/filters/filter_page_parts.h"
#include "mobile/filters/tags_sheet.h"
#include "mobile/shell/mobile_bars.h"
#include "models/currency.h"
#include "models/date_time.h"
#include "models/labels/abandoned_status.h"
#include "models/labels/formatting_helpers.h"
#include "services/person_tags_view.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/themed_icon.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// No value, or one for which formattedDouble() yields nothing, becomes an empty string, so that
// end of the range stays blank.
QString rangeText(std::optional<double> value)
{
    return formattedDouble(value).value_or(QString());
}

QDate dayOf(const std::optional<LocalDateTime> &date)
{
    return date ? date->toQDateTime().date() : QDate();
}

} // namespace

// m_bloc is built from the members m_kits and m_inForce, since the parameters have been moved from
// by then. Members are initialised in the order the class declares them, so m_bloc has to stay
// declared after both.
ProjectsFiltersPage::ProjectsFiltersPage(FilterSelectionsPtr inForce,
                                         QList<Project> kits,
                                         FiltersPageServices services,
                                         QWidget *parent)
    : QWidget(parent)
    , m_inForce(std::move(inForce))
    , m_kits(std::move(kits))
    , m_services(std::move(services))
    , m_bloc(m_kits, m_inForce)
{
    setObjectName(u"projectsFiltersPage"_s);
    build();
    // the custom ranges in force fill their fields once
    const auto fill = [](RangeFields *range, const FilterOptionPtr &option) {
        // An absent option, or one that is not a number range, gives a null cast and leaves both
        // fields empty.
        if (const auto *custom = dynamic_cast<const NumberRangeOption *>(option.get())) {
            range->minField()->setText(rangeText(custom->min));
            range->maxField()->setText(rangeText(custom->max));
        }
    };
    // build() has to run first, as it makes these fields. Later redraws pass them only titles,
    // hints and units, so what the user types is not overwritten.
    fill(m_sizeRange, m_bloc.customSizeOptionIfPresent());
    fill(m_priceRange, m_bloc.customPriceOptionIfPresent());
    fill(m_drillsRange, m_bloc.customNumberOfDrillsOptionIfPresent());
    for (RangeFields *range : {m_sizeRange, m_priceRange, m_drillsRange})
        connect(range, &RangeFields::focusMoved, this, [this, range] { readRange(range); });
    m_subscription =
        m_bloc.listenSelectedOptions([this](const ProjectsFilterSelections &) { render(); });
    connect(&m_services.locale, &LocaleService::changed, this, [this] { render(); });
    // nothing depends on the keyboard; its showing and hiding only goes to the log
    QInputMethod *keyboard = QGuiApplication::inputMethod();
    m_keyboard = connect(keyboard, &QInputMethod::visibleChanged, this, [keyboard] {
        logger().info(u"Keyboard visibility update. Is visible: "_s
                      + (keyboard->isVisible() ? u"true"_s : u"false"_s));
    });
    render();
}

// The body runs while m_bloc is still alive, but the child widgets are destroyed only later, in
// ~QWidget, after the members have gone. A range field losing the focus at that point would reach
// readRange() without a bloc to update.
ProjectsFiltersPage::~ProjectsFiltersPage()
{
    disconnect(m_keyboard);
    m_subscription.cancel();
    // the range fields are read on focus changes; leaving must not read them
    for (RangeFields *range : {m_sizeRange, m_priceRange, m_drillsRange})
        disconnect(range, nullptr, this, nullptr);
}

// Null for a card that build() left out, which can be tags, shops or artists: QHash::value()
// returns a default for a missing key. render() and renderNames() rely on that null to skip those
// cards.
FilterCard *ProjectsFiltersPage::card(const QString &name) const
{
    return m_cards.value(name);
}

ChipRow *ProjectsFiltersPage::chips(const QString &group) const
{
    return m_chipRows.value(group);
}

QPushButton *ProjectsFiltersPage::dateButton(int index, bool before) const
{
    if (index < 0 || index >= m_dates.size())
        return nullptr;
    return before ? m_dates.at(index).before : m_dates.at(index).after;
}

QToolButton *ProjectsFiltersPage::dateHeader(int index) const
{
    return index >= 0 && index < m_dates.size() ? m_dates.at(index).header : nullptr;
}

// Runs once, from the constructor. The order of the addCard() calls is the order of the cards on
// the page, and the order of additions to a card's body is the order within it. Since render()
// sets the texts, a language change needs no rebuilding.
void ProjectsFiltersPage::build()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"filtersBar"_s);
    setSurface(bar, u"toolbar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    m_closeButton = mobileIconButton(u"filtersClose"_s, u"close"_s, bar);
    m_title = new QLabel(bar);
    m_title->setAlignment(Qt::AlignCenter);
    setTextRole(m_title, TextRole::TitleLarge);
    m_reset = new QPushButton(bar);
    m_reset->setObjectName(u"filtersReset"_s);
    setButtonVariant(m_reset, ButtonVariant::Text);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 8, 0);
    barRow->addWidget(m_closeButton);
    barRow->addWidget(m_title, 1);
    barRow->addWidget(m_reset);

    // Made without a parent; the scroll area takes ownership in setWidget() below.
    auto *content = new QWidget;
    content->setObjectName(u"filtersContent"_s);
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(12, 12, 12, 12);
    m_sections->setSpacing(12);

    m_active = new QWidget(content);
    m_active->setObjectName(u"activeFilters"_s);
    auto *activeLayout = new QVBoxLayout(m_active);
    activeLayout->setContentsMargins(0, 0, 0, 0);
    auto *activeHeader = new QHBoxLayout;
    auto *activeGlyph = new QLabel(m_active);
    setThemedIcon(activeGlyph, u"filter_list"_s, Tone::Primary, 20);
    m_activeTitle = new QLabel(m_active);
    setTextRole(m_activeTitle, TextRole::TitleSmall);
    m_clearAll = new QPushButton(m_active);
    m_clearAll->setObjectName(u"filtersClearAll"_s);
    setButtonVariant(m_clearAll, ButtonVariant::Text);
    activeHeader->addWidget(activeGlyph);
    activeHeader->addWidget(m_activeTitle, 1);
    activeHeader->addWidget(m_clearAll);
    activeLayout->addLayout(activeHeader);
    m_activeChips = new RemovableChipRow(m_active);
    activeLayout->addWidget(m_activeChips);
    m_sections->addWidget(m_active);

    const auto addCard = [this, content](const QString &name, const QString &iconName) {
        auto *card = new FilterCard(u"filterCard:"_s + name, iconName, content);
        m_cards.insert(name, card);
        m_sections->addWidget(card);
        return card;
    };
    const auto addChips = [this](FilterCard *card, const QString &group) {
        auto *row = new ChipRow(card);
        row->setObjectName(u"chips:"_s + group);
        m_chipRows.insert(group, row);
        card->body()->addWidget(row);
        return row;
    };
    addChips(addCard(u"status"_s, u"flag"_s), u"status"_s);
    // Decided once: the card is made only when the service exists and has a tag at this moment.
    // The tags block of render() uses m_services.personTags without a null check because the
    // card's existence implies the service.
    if (m_services.personTags && !m_services.personTags->tagsInOrder().isEmpty())
        buildTags(addCard(u"tags"_s, u"local_offer"_s));
    if (!m_bloc.allOptions().knownObtainedFrom.isEmpty())
        buildNames(addCard(u"shops"_s, u"store"_s), false);
    if (!m_bloc.allOptions().knownArtistNames.isEmpty())
        buildNames(addCard(u"artists"_s, u"brush"_s), true);
    buildDates(addCard(u"dates"_s, u"calendar_today"_s));
    FilterCard *size = addCard(u"size"_s, u"straighten"_s);
    buildSize(size);
    addChips(size, u"size"_s);
    m_sizeRange = new RangeFields(u"sizeRange"_s, size);
    size->body()->addWidget(m_sizeRange);
    FilterCard *price = addCard(u"price"_s, u"payments"_s);
    addChips(price, u"price"_s);
    m_priceRange = new RangeFields(u"priceRange"_s, price);
    price->body()->addWidget(m_priceRange);
    FilterCard *drills = addCard(u"drills"_s, u"grain"_s);
    addChips(drills, u"drills"_s);
    m_drillsRange = new RangeFields(u"drillsRange"_s, drills);
    drills->body()->addWidget(m_drillsRange);
    addChips(addCard(u"drillType"_s, u"diamond"_s), u"drillType"_s);
    FilterCard *coverage = addCard(u"coverage"_s, u"grid_on"_s);
    auto *coverageRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(coverage);
        button->setObjectName(u"coverage:%1"_s.arg(i));
        // Qt flips a checkable button on a click by itself; render() sets the state again from the
        // selections, which have the last word.
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        coverageRow->addWidget(button, 1);
        m_coverage.append(button);
    }
    coverage->body()->addLayout(coverageRow);
    addChips(addCard(u"rating"_s, u"star"_s), u"rating"_s);
    m_sections->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"filtersScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 12);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(u"filtersCancel"_s);
    setButtonVariant(m_cancel, ButtonVariant::Outlined);
    m_apply = new QPushButton(this);
    m_apply->setObjectName(u"filtersApply"_s);
    setButtonVariant(m_apply, ButtonVariant::Primary);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_apply, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    connect(m_closeButton, &QToolButton::clicked, this, [this] { finish(m_inForce); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(m_inForce); });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // a range being typed counts: losing the focus reads it
        if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        // Fetched only after clearFocus(): the focus change reaches readRange() through focusMoved
        // during that call, and selections taken earlier could miss the typed range.
        finish(m_bloc.selectionsPtr());
    });
    connect(m_reset, &QPushButton::clicked, this, [this] { m_bloc.resetAllFilters(); });
    connect(m_clearAll, &QPushButton::clicked, this, [this] { m_bloc.resetAllFilters(); });
    const QList<FilterOptionPtr> coverageOptions = m_bloc.allOptions().fullPartialOptions;
    for (int i = 0; i < m_coverage.size() && i < coverageOptions.size(); ++i) {
        const FilterOptionPtr option = coverageOptions.at(i);
        // The new state is worked out at the time of the tap: an option the group holds is sent
        // with false, one it lacks with true. The captured pointer keeps the option alive.
        connect(m_coverage.at(i), &QPushButton::clicked, this, [this, option] {
            m_bloc.updateFullPartialOption(
                option, !groupHolds(m_bloc.selections().fullPartialOptions, option));
        });
    }
}

// The two toggles are in no exclusive button group; render() checks the one that matches
// sizeMeasureUnit and unchecks the other. The row is already added to the card here.
QWidget *ProjectsFiltersPage::buildSize(FilterCard *card)
{
    auto *row = new QWidget(card);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_unitLabel = new QLabel(row);
    m_unitCm = new QToolButton(row);
    m_unitCm->setObjectName(u"unitCm"_s);
    m_unitInch = new QToolButton(row);
    m_unitInch->setObjectName(u"unitInch"_s);
    layout->addWidget(m_unitLabel);
    for (QToolButton *toggle : {m_unitCm, m_unitInch}) {
        toggle->setCheckable(true);
        setSurface(toggle, u"filterChip"_s);
        layout->addWidget(toggle);
    }
    layout->addStretch(1);
    card->body()->addWidget(row);
    // also when it is the unit already chosen
    connect(m_unitCm, &QToolButton::clicked, this, [this] {
        m_bloc.changeSizeMeasurement(SizeMeasureUnit::Cm);
    });
    connect(m_unitInch, &QToolButton::clicked, this, [this] {
        m_bloc.changeSizeMeasurement(SizeMeasureUnit::Inch);
    });
    return row;
}

// Block i belongs to dateOptions[i]; render() and pickBound() depend on both lists keeping the
// same order. The header switches the filter on or off, and the two buttons set its bounds.
QWidget *ProjectsFiltersPage::buildDates(FilterCard *card)
{
    const FilterOptionList &options = m_bloc.allOptions().dateOptions;
    for (int i = 0; i < options.size(); ++i) {
        DateBlock block;
        block.header = new QToolButton(card);
        block.header->setObjectName(u"dateHeader:%1"_s.arg(i));
        block.header->setAutoRaise(true);
        block.header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        block.after = new QPushButton(card);
        block.after->setObjectName(u"dateAfter:%1"_s.arg(i));
        block.before = new QPushButton(card);
        block.before->setObjectName(u"dateBefore:%1"_s.arg(i));
        for (QPushButton *button : {block.after, block.before}) {
            setButtonVariant(button, ButtonVariant::Outlined);
            // Ignored drops the width hint, so that both buttons share the row equally by their
            // stretch and a long label cannot widen the page.
            button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        auto *row = new QHBoxLayout;
        row->addWidget(block.after, 1);
        row->addWidget(block.before, 1);
        card->body()->addWidget(block.header);
        card->body()->addLayout(row);
        const FilterOptionPtr option = options.at(i);
        connect(block.header, &QToolButton::clicked, this, [this, option] {
            m_bloc.updateDateOption(option,
                                    !groupHolds(m_bloc.selections().dateFilterOptions, option));
        });
        // pickBound() is a coroutine, so the handler does not block while the picker is open.
        // Index and side are its parameters, copied into its frame, and so outlast this lambda's
        // call.
        connect(block.after, &QPushButton::clicked, this, [this, i] {
            fireAndForget(pickBound(i, false), u"date filter"_s);
        });
        connect(block.before, &QPushButton::clicked, this, [this, i] {
            fireAndForget(pickBound(i, true), u"date filter"_s);
        });
        m_dates.append(block);
    }
    return card;
}

// Opens the picker on the bound in use, or on today, then writes the answer into the shared option
// and reports it to the bloc. `index` must be a valid block.
QCoro::Task<> ProjectsFiltersPage::pickBound(int index, bool before)
{
    const FilterOptionPtr option = m_bloc.allOptions().dateOptions.at(index);
    // The local shared pointer keeps the option, and with it this raw pointer, valid across the
    // wait. The cast is unchecked: dateOptions has to hold DatesFilterOption entries, as render()
    // also expects.
    auto *date = static_cast<DatesFilterOption *>(option.get());
    const std::optional<LocalDateTime> bound = before ? date->max : date->min;
    const QDate initial = bound ? dayOf(bound) : QDate::currentDate();
    // Without a picker the tap changes nothing; in particular the bound is not cleared, as a
    // dismissal would do.
    if (!m_services.pickDate)
        co_return;
    QPointer<ProjectsFiltersPage> alive(this);
    QWidget *from = before ? m_dates.at(index).before : m_dates.at(index).after;
    const std::optional<QDate> picked =
        co_await m_services.pickDate(from, initial, QDate(2015, 8, 1), QDate(2101, 1, 1));
    if (!alive)
        co_return;
    // a dismissed picker clears the bound
    std::optional<LocalDateTime> next;
    // For example, 5 May 2024 picked for Before becomes fromFields(2024, 5, 5) and goes to
    // date->max, leaving date->min as it was.
    if (picked)
        next = LocalDateTime::fromFields(picked->year(), picked->month(), picked->day());
    (before ? date->max : date->min) = next;
    // Called after the bound is written, because the redraw it leads to reads min and max from
    // this same option. Passing true asks for the filter to be chosen, without a tap on its
    // header.
    m_bloc.updateDateOption(option, true);
}

void ProjectsFiltersPage::buildTags(FilterCard *card)
{
    m_tagsIntro = new QLabel(card);
    card->body()->addWidget(m_tagsIntro);
    m_tagChips = new QWidget(card);
    m_tagChips->setObjectName(u"chips:tags"_s);
    auto *flow = new FlowLayout(8, 8, m_tagChips);
    flow->setContentsMargins(0, 0, 0, 0);
    m_addTag = new TagAddChipButton(m_tagChips);
    flow->addWidget(m_addTag);
    connect(m_addTag, &QAbstractButton::clicked, this, [this] { openTagsSheet(); });
    card->body()->addWidget(m_tagChips);
    auto *untagged = new QHBoxLayout;
    m_untagged = new QCheckBox(card);
    m_untagged->setObjectName(u"untaggedOnly"_s);
    untagged->addWidget(m_untagged, 1);
    card->body()->addLayout(untagged);
    // Uses `clicked`, which setChecked() does not emit. With `toggled`, render() would send the
    // bloc's own state back to it.
    connect(
        m_untagged, &QCheckBox::clicked, this, [this](bool on) { m_bloc.updateUntaggedOnly(on); });
}

// Serves both names cards; `artists` picks the object names and the members to fill. The members
// of a card that is not made stay null, so renderNames() checks the card first.
void ProjectsFiltersPage::buildNames(FilterCard *card, bool artists)
{
    auto *field = new QPushButton(card);
    field->setObjectName(artists ? u"artistsField"_s : u"shopsField"_s);
    setButtonVariant(field, ButtonVariant::Outlined);
    auto *chosen = new RemovableChipRow(card);
    chosen->setObjectName(artists ? u"artistChips"_s : u"shopChips"_s);
    card->body()->addWidget(chosen);
    card->body()->addWidget(field);
    (artists ? m_artistsField : m_shopsField) = field;
    (artists ? m_artistChips : m_shopChips) = chosen;
    connect(field, &QPushButton::clicked, this, [this, artists] { openNamesSheet(artists); });
}

void ProjectsFiltersPage::openNamesSheet(bool artists)
{
    const ProjectsFilterSelections &selections = m_bloc.selections();
    const FilterOptionList &group =
        artists ? selections.artistNameOptions : selections.obtainedFromOptions;
    QStringList chosen;
    if (!group.isEmpty()) {
        // A single option carries a whole list of names. An empty group, or a last entry of
        // another type, leaves `chosen` empty, and the sheet is opened with no names chosen.
        if (const auto *names = dynamic_cast<const ArtistNameOption *>(group.constLast().get()))
            chosen = names->artistNames;
        else if (const auto *shops =
                     dynamic_cast<const ObtainedFromOption *>(group.constLast().get()))
            chosen = shops->obtainSources;
    }
    const AppLocalizations &l10n = m_services.locale.localizations();
    const QStringList items =
        artists ? m_bloc.allOptions().knownArtistNames : m_bloc.allOptions().knownObtainedFrom;
    NamesSheetTexts texts{artists ? l10n.selectArtists() : l10n.selectShops(),
                          artists ? l10n.searchArtists() : l10n.searchShops()};
    QPointer<ProjectsFiltersPage> alive(this);
    // The sheet may answer after the page has gone, hence `alive`. The answer is put in a new
    // option object, so this code does not alter the list in the current selections.
    showNamesSheet(this, texts, items, chosen, [alive, artists](const QStringList &ticked) {
        if (!alive)
            return;
        if (artists)
            alive->m_bloc.updateArtistNameOption(std::make_shared<ArtistNameOption>(ticked), true);
        else
            alive->m_bloc.updateObtainedFromOption(std::make_shared<ObtainedFromOption>(ticked),
                                                   true);
    });
}

TagsSheet *ProjectsFiltersPage::tagsSheet() const
{
    return m_tagsSheet;
}

// Skips the spare chips that showChosenTags() has hidden. isHidden() tests the chip's own flag,
// whereas isVisible() would also be false while the page itself is not shown.
QList<TagChipButton *> ProjectsFiltersPage::tagChips() const
{
    QList<TagChipButton *> shown;
    for (TagChipButton *chip : m_tagButtons) {
        if (!chip->isHidden())
            shown.append(chip);
    }
    return shown;
}

// The pool of chips grows when needed and does not shrink: with 3 chips and 2 chosen tags, the
// first two get the tags and the third is hidden.
void ProjectsFiltersPage::showChosenTags(const QList<Tag> &chosen)
{
    // the chips are reused: the one a tap came from outlives the redraw the tap causes
    auto *flow = static_cast<FlowLayout *>(m_tagChips->layout());
    while (m_tagButtons.size() < chosen.size()) {
        auto *chip = new TagChipButton(m_tagChips);
        // Taking the add chip out and putting it back after the new one keeps it last.
        flow->removeWidget(m_addTag);
        flow->addWidget(chip);
        flow->addWidget(m_addTag);
        // A tap removes the chip's tag by sending the ids of the other shown chips: with A, B and
        // C shown, tapping B sends A and C. The ids are read at the time of the tap, as a reused
        // chip may carry another tag by then.
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            QStringList others;
            for (const TagChipButton *shown : tagChips()) {
                if (shown != chip)
                    others.append(shown->tag().id);
            }
            m_bloc.updateTags(others);
        });
        m_tagButtons.append(chip);
    }
    for (qsizetype i = 0; i < m_tagButtons.size(); ++i) {
        TagChipButton *chip = m_tagButtons.at(i);
        if (i < chosen.size())
            chip->setTag(chosen.at(i));
        chip->setVisible(i < chosen.size());
    }
}

void ProjectsFiltersPage::openTagsSheet()
{
    if (!m_services.personTags)
        return;
    const QList<Tag> all = m_services.personTags->coloredTags();
    const QStringList chosenIds = m_bloc.selections().tagIds();
    TagsSheet::Options options;
    // Runs over the tags, not the ids, so the selection follows the order of coloredTags() and an
    // id with no tag there is left out.
    for (const Tag &tag : all) {
        if (chosenIds.contains(tag.id))
            options.selected.append(tag);
    }
    options.all = all;
    options.title = m_services.locale.localizations().tagsFilterShowKitsWith();
    QPointer<ProjectsFiltersPage> alive(this);
    options.onSelectionChanged = [alive](const QList<Tag> &selected) {
        if (!alive)
            return;
        QStringList ids;
        for (const Tag &tag : selected)
            ids.append(tag.id);
        alive->m_bloc.updateTags(ids);
    };
    auto *sheet = new TagsSheet(std::move(options));
    m_tagsSheet = sheet;
    showTagsSheet(this, sheet);
}

// Sends both ends, whichever field changed. It runs on gaining the focus as well as on losing it,
// so unchanged values can be sent again. The last branch serves m_sizeRange.
void ProjectsFiltersPage::readRange(RangeFields *range)
{
    const auto min = range->minField()->text();
    const auto max = range->maxField()->text();
    if (range == m_drillsRange)
        m_bloc.updateCustomNumberOfDrillsOptionValues(drillCountParser(min), drillCountParser(max));
    else if (range == m_priceRange)
        m_bloc.updateCustomPriceOptionValues(doubleParser(min), doubleParser(max));
    else
        m_bloc.updateCustomSizeOptionValues(doubleParser(min), doubleParser(max));
}

// Only the first call counts. The flag is set before `close` runs, so a second tap, or a call made
// from within `close`, cannot return a second result.
void ProjectsFiltersPage::finish(FilterSelectionsPtr result)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_services.close)
        m_services.close(this, std::move(result));
}

void ProjectsFiltersPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // a new theme: the glyphs are drawn in its colours
    if (event->type() == QEvent::PaletteChange
        || event->type() == QEvent::ApplicationPaletteChange) {
        refreshThemedIcons(*this);
    }
}

} // namespace dazz
