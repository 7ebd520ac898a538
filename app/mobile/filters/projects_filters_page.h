#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "blocs/project_filters_bloc.h"
#include "utils/subscription.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace dazz {

class ChipRow;
class FeatureFlagSource;
class FilterCard;
class LocaleService;
class PersonTagsView;
class RangeFields;
class RemovableChipRow;
class TagAddChipButton;
class TagChipButton;
class TagsSheet;
struct Tag;

// What the filters page reads; everything outlives it.
struct FiltersPageServices
{
    LocaleService &locale;
    const PersonTagsView *personTags = nullptr; // null: no tags card
    const FeatureFlagSource *flags = nullptr;   // null: every flag off
    // The platform's date picker: the picked day, or none when it was dismissed.
    std::function<QCoro::Task<std::optional<QDate>>(
        QWidget *from, QDate initial, QDate first, QDate last)>
        pickDate;
    // The page's end, with what it returns (null: none).
    std::function<void(QWidget *page, FilterSelectionsPtr result)> close;
};

// The full-height page on which the user picks which kits the collection shows. All choosing
// lives in its own ProjectFiltersBloc, made from the kits and the selections in force; the
// page shows its state and reads the typed ranges. The close button and Cancel return the
// selections in force, the very object given; "Apply Filters" first takes the focus from a
// range field (so the range being typed counts) and returns the working selections. Changes of
// the on-screen keyboard's visibility are logged while the page lives. UI thread.
class ProjectsFiltersPage final : public QWidget
{
    Q_OBJECT
public:
    ProjectsFiltersPage(FilterSelectionsPtr inForce,
                        QList<Project> kits,
                        FiltersPageServices services,
                        QWidget *parent = nullptr);
    ~ProjectsFiltersPage() override;

    ProjectFiltersBloc &bloc() { return m_bloc; }

    QToolButton *closeButton() const { return m_closeButton; }

    QPushButton *resetButton() const { return m_reset; }

    QPushButton *cancelButton() const { return m_cancel; }

    QPushButton *applyButton() const { return m_apply; }

    RangeFields *sizeRange() const { return m_sizeRange; }

    RangeFields *priceRange() const { return m_priceRange; }

    RangeFields *drillsRange() const { return m_drillsRange; }

    // The card named `name` ("status", "tags", "shops", "artists", "dates", "size", "price",
    // "drills", "drillType", "coverage", "rating"), or null when it is not made.
    FilterCard *card(const QString &name) const;

    ChipRow *chips(const QString &group) const;

    RemovableChipRow *activeChips() const { return m_activeChips; }

    QWidget *activeFilters() const { return m_active; }

    // The After (false) or Before (true) button of the date block at `index` (0 to 3).
    QPushButton *dateButton(int index, bool before) const;
    QToolButton *dateHeader(int index) const;

    // The chosen tags' chips, in the person's tag order, and the chip that opens the sheet.
    QList<TagChipButton *> tagChips() const;

    TagAddChipButton *addTagChip() const { return m_addTag; }

    // The tags sheet last opened, while it is open.
    TagsSheet *tagsSheet() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct DateBlock
    {
        QToolButton *header = nullptr;
        QPushButton *after = nullptr;
        QPushButton *before = nullptr;
    };

    void build();
    QWidget *buildDates(FilterCard *card);
    QWidget *buildSize(FilterCard *card);
    void buildTags(FilterCard *card);
    void buildNames(FilterCard *card, bool artists);
    void render();
    void renderChips();
    void renderNames(bool artists);
    void finish(FilterSelectionsPtr result);
    void readRange(RangeFields *range);
    QCoro::Task<> pickBound(int index, bool before);
    void openNamesSheet(bool artists);
    void openTagsSheet();
    void showChosenTags(const QList<Tag> &chosen);

    FilterSelectionsPtr m_inForce;
    QList<Project> m_kits;
    FiltersPageServices m_services;
    ProjectFiltersBloc m_bloc;
    Subscription m_subscription;
    QToolButton *m_closeButton = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_active = nullptr;
    QLabel *m_activeTitle = nullptr;
    QPushButton *m_clearAll = nullptr;
    RemovableChipRow *m_activeChips = nullptr;
    QHash<QString, FilterCard *> m_cards;
    QHash<QString, ChipRow *> m_chipRows;
    QList<DateBlock> m_dates;
    QToolButton *m_unitCm = nullptr;
    QToolButton *m_unitInch = nullptr;
    QLabel *m_unitLabel = nullptr;
    QList<QPushButton *> m_coverage;
    QLabel *m_tagsIntro = nullptr;
    QCheckBox *m_untagged = nullptr;
    QWidget *m_tagChips = nullptr;
    QList<TagChipButton *> m_tagButtons;
    TagAddChipButton *m_addTag = nullptr;
    QPointer<TagsSheet> m_tagsSheet;
    QPushButton *m_shopsField = nullptr;
    QPushButton *m_artistsField = nullptr;
    RemovableChipRow *m_shopChips = nullptr;
    RemovableChipRow *m_artistChips = nullptr;
    RangeFields *m_sizeRange = nullptr;
    RangeFields *m_priceRange = nullptr;
    RangeFields *m_drillsRange = nullptr;
    QMetaObject::Connection m_keyboard;
    bool m_finished = false;
};

} // namespace dazz
