// The filters page as the projects tab's filter button opens it: what each way of closing
// returns, the typed ranges, the dates and what the list applies afterwards.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

#include "mobile/filters/chip_rows.h"
#include "mobile/filters/filter_name_sheets.h"
#include "mobile/filters/filter_page_parts.h"
#include "mobile/filters/projects_filters_page.h"
#include "mobile/filters/tags_sheet.h"
#include "mobile_fixture.h"
#include "started_task.h"
#include "stepping_animation_driver.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

class FiltersPageTest : public MobileFixture
{
protected:
    void SetUp() override
    {
        MobileFixture::SetUp();
        store(phoneKit(u"Harbour"_s, S::Started, {.artistName = u"Ana"_s}));
        store(phoneKit(u"Meadow"_s, S::OnHold, {.obtainedFrom = u"Shop A"_s}));
        m_tab = new QLabel(u"tabs"_s);
        show(m_tab);
    }

    // The filter button: opens the page over the tab and applies its answer.
    std::unique_ptr<StartedTask<bool>> openFromTheTab()
    {
        auto task = std::make_unique<StartedTask<bool>>(
            appliedAfter(m_flow.get(), QPointer<QWidget>(m_tab), m_bloc.get()));
        settleAll();
        EXPECT_NE(m_filtersPage, nullptr);
        return task;
    }

    static QCoro::Task<bool>
    appliedAfter(MobileProjectsFlow *flow, QPointer<QWidget> caller, ProjectsBloc *bloc)
    {
        co_await flow->changeListFilters(caller, bloc);
        co_return true;
    }

    FilterSelectionsPtr applied() const { return m_bloc->filtersApplied(); }

    // A status chosen through the bloc, as the list would have it in force.
    FilterSelectionsPtr onHoldInForce()
    {
        m_bloc->changeFilters([](ProjectsFilterSelections &selections) {
            const ProjectsFilterAllOptions all;
            for (const FilterOptionPtr &option : all.statusOptions) {
                const auto *status = dynamic_cast<const ProjectStatusFilterOption *>(option.get());
                if (status && status->status == S::OnHold)
                    selections.projectStatusTypes = {option};
            }
        });
        settleAll();
        return applied();
    }

    QLabel *m_tab = nullptr;
};

TEST_F(FiltersPageTest, PageSlidesUpOverTheTabAndBackDownWhenItCloses)
{
    SteppingAnimationDriver animations;
    auto task = openFromTheTab();
    QPointer<ProjectsFiltersPage> page = m_filtersPage;
    const int height = m_navigator->height();
    animations.step(0);
    animations.step(150);
    // half way up, the tab still showing above it
    EXPECT_NEAR(page->y(), height / 2, 2);
    EXPECT_TRUE(m_tab->isVisible());
    animations.step(160);
    EXPECT_EQ(page->y(), 0);
    EXPECT_FALSE(m_tab->isVisible());

    QTest::mouseClick(m_filtersPage->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(task->ended());
    // off the stack at once, on screen until it is down
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));
    EXPECT_EQ(m_navigator->topPage(), m_tab);
    animations.step(0);
    animations.step(150);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_NEAR(page->y(), height / 2, 2);
    EXPECT_TRUE(m_tab->isVisible());
    animations.step(160);
    settleAll();
    EXPECT_EQ(page, nullptr);
}

TEST_F(FiltersPageTest, SecondOfTwoTagsWithOneLabelIsPickedByItsIdAndFiltersTheList)
{
    m_tags.tags = {{u"t1"_s, u"Gift"_s}, {u"t2"_s, u"Gift"_s}, {u"t3"_s, u"Big"_s}};
    m_tags.colors = {{u"t1"_s, TagColor::Red}, {u"t2"_s, TagColor::Blue}};
    store(phoneKit(u"First gift"_s, S::Started, {.tags = QStringList{u"t1"_s}}));
    store(phoneKit(u"Second gift"_s, S::Started, {.tags = QStringList{u"t2"_s, u"t3"_s}}));
    auto task = openFromTheTab();
    ASSERT_NE(m_filtersPage->card(u"tags"_s), nullptr);
    EXPECT_TRUE(m_filtersPage->tagChips().isEmpty());
    QTest::mouseClick(m_filtersPage->addTagChip(), Qt::LeftButton);
    settleAll();
    TagsSheet *sheet = m_filtersPage->tagsSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title()->text(), u"Show kits with"_s);
    // an open sheet follows the language
    m_locale.setLocale(u"de"_s);
    settleAll();
    EXPECT_EQ(sheet->title()->text(), u"Sets zeigen mit"_s);
    m_locale.setLocale(u"en"_s);
    settleAll();
    TagsSheetModel &rows = sheet->model();
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(TagColor(rows.index(0).data(TagsSheetModel::ColorRole).toInt()), TagColor::Red);
    EXPECT_EQ(TagColor(rows.index(1).data(TagsSheetModel::ColorRole).toInt()), TagColor::Blue);

    // the second "Gift" is tapped: only it is chosen
    QListView *list = sheet->list();
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(rows.index(1)).center());
    settleAll();
    EXPECT_EQ(rows.index(0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(rows.index(1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m_filtersPage->bloc().selections().tagIds(), QStringList{u"t2"_s});
    // and "Big" too; the chips follow in the person's order, on the tags' colours
    sheet->toggle(2);
    settleAll();
    QList<TagChipButton *> chips = m_filtersPage->tagChips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(0)->tag().id, u"t2"_s);
    EXPECT_EQ(chips.at(0)->tag().color, TagColor::Blue);
    EXPECT_EQ(chips.at(1)->tag().id, u"t3"_s);
    layer().pop();
    settleAll();

    // tapping a chip drops its tag
    QTest::mouseClick(chips.at(1), Qt::LeftButton);
    settleAll();
    EXPECT_EQ(m_filtersPage->bloc().selections().tagIds(), QStringList{u"t2"_s});
    ASSERT_EQ(m_filtersPage->tagChips().size(), 1);
    EXPECT_EQ(m_filtersPage->tagChips().front()->tag().id, u"t2"_s);

    QTest::mouseClick(m_filtersPage->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(task->ended());
    settleAll();
    QStringList shown;
    const auto *available = std::get_if<ProjectsAvailable>(&m_bloc->state());
    ASSERT_NE(available, nullptr);
    for (const SectionPtr &section : available->sectionsWithProjects) {
        for (const Project &kit : section->projects)
            shown.append(kit.projectName().value_or(QString()));
    }
    EXPECT_EQ(shown, QStringList{u"Second gift"_s});
}

TEST_F(FiltersPageTest, KeyboardVisibilityChangesAreLoggedWhileThePageLives)
{
    QStringList lines;
    // the console comes back however the test ends
    const std::shared_ptr<Logger::Sink> previous(
        new Logger::Sink(logger().setSink([&lines](LogLevel, const QString &line) {
            if (line.startsWith(u"Keyboard"_s))
                lines.append(line);
        })),
        [](Logger::Sink *sink) {
            logger().setSink(*sink);
            delete sink;
        });
    SteppingAnimationDriver animations;
    auto task = openFromTheTab();
    QPointer<ProjectsFiltersPage> page = m_filtersPage;
    Q_EMIT QGuiApplication::inputMethod()->visibleChanged();
    EXPECT_EQ(lines, QStringList{u"Keyboard visibility update. Is visible: false"_s});
    QTest::mouseClick(m_filtersPage->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(task->ended());
    // the page goes once it has slid down
    animations.step(0);
    animations.step(400);
    settleAll();
    ASSERT_EQ(page, nullptr);
    Q_EMIT QGuiApplication::inputMethod()->visibleChanged();
    EXPECT_EQ(lines.size(), 1) << "the page that went away no longer listens";
}

TEST_F(FiltersPageTest, ApplyingNothingLeavesNoFilter)
{
    const FilterSelectionsPtr before = onHoldInForce();
    ASSERT_NE(before, nullptr);
    auto task = openFromTheTab();
    m_filtersPage->bloc().resetAllFilters();
    QTest::mouseClick(m_filtersPage->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(task->ended());
    EXPECT_EQ(applied(), nullptr);
    EXPECT_EQ(m_navigator->routeNames(), QStringList({u"/"_s}));
}

TEST_F(FiltersPageTest, CloseAndCancelReturnTheSelectionsGivenAndBackReturnsNone)
{
    const FilterSelectionsPtr before = onHoldInForce();
    for (const char *way : {"close", "cancel"}) {
        SCOPED_TRACE(way);
        auto task = openFromTheTab();
        // a change on the page is not kept
        m_filtersPage->bloc().resetAllFilters();
        QAbstractButton *button = std::string(way) == "close"
                                      ? static_cast<QAbstractButton *>(m_filtersPage->closeButton())
                                      : m_filtersPage->cancelButton();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(task->ended());
        EXPECT_EQ(applied(), before);
    }
    // the back action pops the page: no filter
    auto task = openFromTheTab();
    QTest::keyClick(m_navigator, Qt::Key_Escape);
    ASSERT_TRUE(task->ended());
    EXPECT_EQ(applied(), nullptr);
}

TEST_F(FiltersPageTest, TypedRangesCountOnApply)
{
    struct Case
    {
        const char *what;
        QString text;
        double max;
    };

    const std::vector<Case> cases = {
        {"grouped by commas", u"12,500"_s, 12500},
        {"grouped by blanks", u"12 500"_s, 12500},
        {"plain", u"800"_s, 800},
        {"decimal comma", u"12,5"_s, 12.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto task = openFromTheTab();
        QLineEdit *max = m_filtersPage->drillsRange()->maxField();
        max->setFocus();
        QTest::keyClicks(max, c.text);
        // Apply at once: leaving the field reads it before the page closes
        QTest::mouseClick(m_filtersPage->applyButton(), Qt::LeftButton);
        ASSERT_TRUE(task->ended());
        const FilterSelectionsPtr result = applied();
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->numberOfDrillsOptions.size(), 1);
        const auto *range =
            dynamic_cast<const NumberRangeOption *>(result->numberOfDrillsOptions.first().get());
        ASSERT_NE(range, nullptr);
        EXPECT_FALSE(range->min.has_value());
        EXPECT_DOUBLE_EQ(range->max.value_or(-1), c.max);
        m_bloc->onFiltersApplied(nullptr);
        settleAll();
    }
    // a size field reads a decimal comma as the point
    auto task = openFromTheTab();
    QLineEdit *min = m_filtersPage->sizeRange()->minField();
    min->setFocus();
    QTest::keyClicks(min, u"12,5"_s);
    QTest::mouseClick(m_filtersPage->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(task->ended());
    ASSERT_NE(applied(), nullptr);
    const auto *size =
        dynamic_cast<const NumberRangeOption *>(applied()->sizeOptions.first().get());
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->min.value_or(-1), 12.5);
}

TEST_F(FiltersPageTest, DismissedDatePickerClearsItsBound)
{
    auto task = openFromTheTab();
    ProjectsFiltersPage &page = *m_filtersPage;
    m_pickedDate = QDate(2024, 3, 5);
    QTest::mouseClick(page.dateButton(0, false), Qt::LeftButton);
    settleAll();
    ASSERT_EQ(page.bloc().selections().dateFilterOptions.size(), 1);
    EXPECT_TRUE(page.dateButton(0, false)->text().contains(u"Mar 05, 2024"_s));
    EXPECT_EQ(page.card(u"dates"_s)->badge()->text(), u"1"_s);

    // the picker starts on the bound; dismissed, the bound goes and with it the filter
    m_pickedDate.reset();
    QTest::mouseClick(page.dateButton(0, false), Qt::LeftButton);
    settleAll();
    EXPECT_EQ(m_pickerStarts.back(), QDate(2024, 3, 5));
    EXPECT_TRUE(page.bloc().selections().dateFilterOptions.isEmpty());
    EXPECT_TRUE(page.dateButton(0, false)->text().contains(u"Not set"_s));
    QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(task->ended());
}

TEST_F(FiltersPageTest, ChipsShowCountsAndCardsFollowTheKits)
{
    auto task = openFromTheTab();
    ProjectsFiltersPage &page = *m_filtersPage;
    ChipRow *status = page.chips(u"status"_s);
    ASSERT_NE(status, nullptr);
    // no abandoned kit and the status not offered: no abandoned chip
    for (const ChipRow::Entry &entry : status->entries())
        EXPECT_NE(entry.title, u"Abandoned"_s);
    // a price preset not chosen shows its count like the others
    for (const ChipRow::Entry &entry : page.chips(u"price"_s)->entries()) {
        if (!entry.chosen) {
            EXPECT_TRUE(entry.count.has_value() || entry.key.startsWith(u"any"_s))
                << entry.key.toStdString();
        }
    }
    EXPECT_NE(page.card(u"shops"_s), nullptr);
    EXPECT_NE(page.card(u"artists"_s), nullptr);
    // the fake person has no tags: no tags card
    EXPECT_EQ(page.card(u"tags"_s), nullptr);
    // choosing a chip moves it to the active filters; only the cross takes it out
    status->chip(status->entries().at(2).key)->click();
    settleAll();
    ASSERT_FALSE(page.activeFilters()->isHidden());
    ASSERT_EQ(page.activeChips()->labels().size(), 1);
    QTest::mouseClick(page.activeChips()->removeButton(0), Qt::LeftButton);
    settleAll();
    EXPECT_TRUE(page.activeFilters()->isHidden());
    QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(task->ended());
}

// The middle of the check box of `item`, where the view's delegate looks for it.
QPoint checkBoxCentre(QListWidget *list, QListWidgetItem *item)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.checkState = item->checkState();
    return list->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list)
        .center();
}

TEST_F(FiltersPageTest, NamesTickByTheirBoxAsByTheirName)
{
    QList<QStringList> reported;
    NamesSheet sheet({u"Select Shops"_s, u"Search shops..."_s},
                     {u"Shop A"_s, u"Shop B"_s},
                     {},
                     [&reported](const QStringList &ticked) { reported.append(ticked); });
    sheet.resize(sheet.sizeHint());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QListWidget *list = sheet.list();
    QListWidgetItem *first = list->item(0);
    QListWidgetItem *second = list->item(1);
    // a tap on the box ticks the name once (the box and the line do not both toggle it)
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, checkBoxCentre(list, first));
    EXPECT_EQ(first->checkState(), Qt::Checked);
    EXPECT_EQ(sheet.ticked(), QStringList{u"Shop A"_s});
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.back(), QStringList{u"Shop A"_s});
    // a tap on the name ticks it too
    const QRect line = list->visualItemRect(second);
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, QPoint(line.right() - 8, line.center().y()));
    EXPECT_EQ(sheet.ticked(), (QStringList{u"Shop A"_s, u"Shop B"_s}));
    // and a second tap on the box takes the tick off
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, checkBoxCentre(list, first));
    EXPECT_EQ(first->checkState(), Qt::Unchecked);
    EXPECT_EQ(reported.back(), QStringList{u"Shop B"_s});
}

} // namespace
} // namespace dazz::test
