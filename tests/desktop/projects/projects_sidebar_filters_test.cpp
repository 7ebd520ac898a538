/*
 * Checks the projects filters in the sidebar by clicking their lines and chips and reading the
 * outcome twice: from the widgets, and from the filters and sections of the bloc. Kits enter
 * through the fixture's source, a click changes the bloc's filters, and the lines and chips then
 * show counts and selection. The text helpers mark a selected line or chip with a star, so one
 * list comparison covers order, count and state. They look up widgets through m_filters, which has
 * to be set first.
 */
#include "desktop/projects/projects_sidebar_filters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "desktop/shell/desktop_sidebar.h"
#include "projects_page_fixture.h"
#include "widget_helpers.h"
#include "widgets/desktop_filter_row.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

class ProjectsSidebarFiltersTest : public ProjectsPageFixture
{
protected:
    // The filters have to be shown, because isVisible() is false for any widget in a hidden
    // window, and lines() and visibleChips() would then come back empty.
    ProjectsSidebarFilters &makeFilters()
    {
        m_filters = new ProjectsSidebarFilters(bloc(), *m_source, nullptr, m_locale);
        return show(m_filters);
    }

    // Searches by the translated label, so the names used in the tests need the English locale. An
    // unknown label records a failure that names it and yields null.
    DesktopFilterRow *row(const QString &label) const
    {
        for (auto *each : m_filters->findChildren<DesktopFilterRow *>()) {
            if (each->label() == label)
                return each;
        }
        ADD_FAILURE() << "no line " << label.toStdString();
        return nullptr;
    }

    // label → count of the shown lines, in order
    QStringList lines() const
    {
        // A selected line ends in a star, as in "Finished=3*".
        QStringList out;
        for (auto *each : m_filters->findChildren<DesktopFilterRow *>()) {
            if (each->isVisible())
                out.append(each->label() + u'=' + QString::number(each->count())
                           + (each->isSelected() ? u"*"_s : QString()));
        }
        return out;
    }

    QPushButton *chip(const QString &name) const { return child<QPushButton>(*m_filters, name); }

    // Has the star form of lines(), but takes the state from the chip's "selected" property.
    QStringList visibleChips() const
    {
        QStringList out;
        for (auto *each : m_filters->findChildren<QPushButton *>()) {
            if (each->isVisible())
                out.append(each->text()
                           + (each->property("selected").toBool() ? u"*"_s : QString()));
        }
        return out;
    }

    // Reads the bloc's sections and not the widgets, so it shows which kits the filters let
    // through. In a state other than ProjectsAvailable the list is empty. Sorting makes the result
    // independent of the sections' order.
    QStringList shownNames()
    {
        QStringList out;
        if (const auto *available = std::get_if<ProjectsAvailable>(&bloc().state())) {
            for (const auto &section : available->sectionsWithProjects)
                out += namesOf(section->projects);
        }
        out.sort();
        return out;
    }

    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    ProjectsSidebarFilters *m_filters = nullptr;
};

// Three completed kits, one started and one on hold: Finished counts 3, and two status lines stay
// at 0. The second kit is the only round one and the fifth the only crystal round one, so removing
// the last takes its drill type out of the collection.
QList<Project> mixedKits()
{
    return {pageKit(u"1"_s, u"Kept"_s, S::CompletedKept),
            pageKit(u"2"_s, u"Sold"_s, S::CompletedSold, {.drillType = DrillType::Round}),
            pageKit(u"3"_s, u"Gifted"_s, S::CompletedGifted),
            pageKit(u"4"_s,
                    u"Started"_s,
                    S::Started,
                    {.fullOrPartialDrillType = FullOrPartialDrillType::Partial}),
            pageKit(u"5"_s, u"On hold"_s, S::OnHold, {.drillType = DrillType::CrystalRound})};
}

// Without kits there is no drill type to offer, so the drill chips are hidden while both coverage
// chips stay. The star shows that All projects is selected before any click.
TEST_F(ProjectsSidebarFiltersTest, EmptyCollectionShowsZeroesAndOnlyCoverageChips)
{
    m_source->publishProjects({});
    makeFilters();
    EXPECT_THAT(lines(),
                ElementsAre(u"All projects=0*"_s,
                            u"Not Received=0"_s,
                            u"Received, Not Started=0"_s,
                            u"Started=0"_s,
                            u"On Hold=0"_s,
                            u"Finished=0"_s));
    EXPECT_THAT(visibleChips(), ElementsAre(u"Full Drill"_s, u"Partial Drill"_s));
}

// In a sidebar too short for the list, the list scrolls and its counts stay whole beside the
// scroll bar, in the longer German texts too.
TEST_F(ProjectsSidebarFiltersTest, AScrolledListKeepsItsCountsClearOfTheScrollBar)
{
    m_source->publishProjects(mixedKits());
    auto *sidebar = new DesktopSidebar;
    // Set by hand because the filters sit in a sidebar here and not in a window of their own.
    m_filters = new ProjectsSidebarFilters(bloc(), *m_source, nullptr, m_locale);
    sidebar->showFiltersPanel(sidebar->addFiltersPanel(m_filters));
    show(sidebar);
    auto *scroll = child<QScrollArea>(*sidebar, QString());
    for (const QString &language : {u"en"_s, u"de"_s}) {
        SCOPED_TRACE(language.toStdString());
        m_locale.setLocale(language);
        // The low height comes last, so the scroll bar check after this loop sees the window at
        // 300.
        for (const int height : {720, 300}) {
            SCOPED_TRACE(height);
            m_window->resize(1280, height);
            settle();
            const QWidget *viewport = scroll->viewport();
            EXPECT_LE(m_filters->width(), viewport->width());
            for (auto *line : m_filters->findChildren<DesktopFilterRow *>()) {
                if (!line->isVisible())
                    continue;
                // The row's last label is taken to be its count.
                const auto *count = line->findChildren<QLabel *>().last();
                // An x of count->width() lies one past the label's last pixel, so a value equal to
                // the viewport's width still fits.
                const int right = count->mapTo(viewport, QPoint(count->width(), 0)).x();
                EXPECT_LE(right, viewport->width()) << line->label().toStdString();
            }
        }
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    }
    m_locale.setLocale(u"en"_s);
}

TEST_F(ProjectsSidebarFiltersTest, FinishedSelectsKeptSoldAndGiftedAndCountsIgnoreTheSearch)
{
    m_source->publishProjects(mixedKits());
    makeFilters();
    // The search fits one of the five kits, yet the lines below keep counting the whole
    // collection.
    bloc().onSearchTextChanged(u"kept"_s);
    click(row(u"Finished"_s));
    EXPECT_THAT(lines(),
                ElementsAre(u"All projects=5"_s,
                            u"Not Received=0"_s,
                            u"Received, Not Started=0"_s,
                            u"Started=1"_s,
                            u"On Hold=1"_s,
                            u"Finished=3*"_s));
    bloc().onSearchTextChanged(QString());
    EXPECT_THAT(shownNames(), ElementsAre(u"Gifted"_s, u"Kept"_s, u"Sold"_s));
    click(row(u"Finished"_s)); // again: stays selected
    EXPECT_TRUE(row(u"Finished"_s)->isSelected());
    // The status lines replace one another: Started takes over from Finished and does not add to
    // it.
    click(row(u"Started"_s));
    EXPECT_THAT(shownNames(), ElementsAre(u"Started"_s));
    EXPECT_FALSE(row(u"All projects"_s)->isSelected());
}

TEST_F(ProjectsSidebarFiltersTest, AllProjectsClearsStatusAndTagsButKeepsDrillAndCoverage)
{
    m_source->publishProjects(mixedKits());
    makeFilters();
    click(row(u"Started"_s));
    // The tag is set on the bloc directly, so All projects has to clear a choice that was not made
    // by a click here.
    bloc().changeFilters([](ProjectsFilterSelections &s) { s.showKitsWithTags({u"t1"_s}); });
    click(chip(u"drillChip_Square"_s));
    click(chip(u"coverageChip_Partial"_s));
    click(row(u"All projects"_s));
    const auto filters = bloc().filtersApplied();
    ASSERT_NE(filters, nullptr);
    EXPECT_THAT(filters->projectStatusTypes, IsEmpty());
    EXPECT_THAT(filters->tagOptions, IsEmpty());
    EXPECT_EQ(filters->drillTypeOptions.size(), 1);
    EXPECT_EQ(filters->fullPartialOptions.size(), 1);
    EXPECT_TRUE(row(u"All projects"_s)->isSelected());

    // with nothing else set the bloc gets no filters at all
    click(chip(u"drillChip_Square"_s));
    click(chip(u"coverageChip_Partial"_s));
    click(row(u"Started"_s));
    click(row(u"All projects"_s));
    EXPECT_EQ(bloc().filtersApplied(), nullptr);
}

TEST_F(ProjectsSidebarFiltersTest, DrillTypesAddUpAndCoverageIsOneChoice)
{
    m_source->publishProjects(mixedKits());
    makeFilters();
    EXPECT_THAT(
        visibleChips(),
        ElementsAre(
            u"Round"_s, u"Square"_s, u"Crystal Round"_s, u"Full Drill"_s, u"Partial Drill"_s));
    click(chip(u"drillChip_Round"_s));
    click(chip(u"drillChip_Square"_s));
    EXPECT_THAT(
        visibleChips(),
        ElementsAre(
            u"Round*"_s, u"Square*"_s, u"Crystal Round"_s, u"Full Drill"_s, u"Partial Drill"_s));
    // Each drill chip toggles by itself: Round goes off and Square stays on.
    click(chip(u"drillChip_Round"_s));
    EXPECT_TRUE(chip(u"drillChip_Square"_s)->property("selected").toBool());
    EXPECT_FALSE(chip(u"drillChip_Round"_s)->property("selected").toBool());

    // Choosing Partial drops Full, and a second click on Partial leaves no coverage chosen.
    click(chip(u"coverageChip_Full"_s));
    click(chip(u"coverageChip_Partial"_s));
    EXPECT_FALSE(chip(u"coverageChip_Full"_s)->property("selected").toBool());
    EXPECT_TRUE(chip(u"coverageChip_Partial"_s)->property("selected").toBool());
    click(chip(u"coverageChip_Partial"_s));
    // Square is still selected, so there are filters to read here and the pointer is not null.
    EXPECT_THAT(bloc().filtersApplied()->fullPartialOptions, IsEmpty());
}

TEST_F(ProjectsSidebarFiltersTest, HiddenDrillTypeStaysInForceUntilCleared)
{
    m_source->publishProjects(mixedKits());
    makeFilters();
    click(chip(u"drillChip_CrystalRound"_s));
    auto kits = mixedKits();
    kits.removeLast(); // the only crystal round kit goes
    m_source->publishProjects(kits);
    EXPECT_FALSE(chip(u"drillChip_CrystalRound"_s)->isVisible());
    // Hiding the chip leaves its choice in the filters: one drill type now, and two once Round is
    // added.
    EXPECT_EQ(bloc().filtersApplied()->drillTypeOptions.size(), 1);
    click(chip(u"drillChip_Round"_s));
    EXPECT_EQ(bloc().filtersApplied()->drillTypeOptions.size(), 2);
}

TEST_F(ProjectsSidebarFiltersTest, AbandonedLineOnlyWithAnAbandonedKit)
{
    m_source->publishProjects(mixedKits());
    makeFilters();
    // another filter page chose abandoned: still no line without the flag or such a kit
    bloc().changeFilters([](ProjectsFilterSelections &s) {
        s.projectStatusTypes.append(std::make_shared<ProjectStatusFilterOption>(S::Abandoned));
    });
    for (const QString &line : lines())
        EXPECT_FALSE(line.startsWith(u"Abandoned"_s)) << line.toStdString();
    auto kits = mixedKits();
    kits.append(pageKit(u"6"_s, u"Given up"_s, S::Abandoned));
    // The abandoned filter set above is still in force, so the new line appears already selected.
    m_source->publishProjects(kits);
    EXPECT_TRUE(row(u"Abandoned"_s)->isVisible());
    EXPECT_TRUE(row(u"Abandoned"_s)->isSelected());
}

} // namespace
} // namespace dazz::test
