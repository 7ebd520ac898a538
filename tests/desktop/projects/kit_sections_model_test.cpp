/*
 * Drives a shown KitSectionsView over a KitSectionsModel and checks that new section lists reach
 * the model as small, precise changes. A test makes numbered kits, has ProjectsBloc group them
 * into sections and hands these to the model through apply(). The view is laid out before a test
 * body starts, so selection, scroll position and hit tests are checked against real geometry.
 * Spies are built between the first apply() and the change under test, so the initial fill is not
 * counted.
 */
#include "desktop/projects/kit_sections_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>

#include "blocs/projects_bloc.h"
#include "desktop/projects/kit_painting.h"
#include "desktop/projects/kit_sections_view.h"
#include "desktop_test_support.h"
#include "english_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "l10n/locale_service.h"
#include "list_fakes.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

using test::english;

// Derives the whole kit from its number, so a test can tell what it gets: drill type goes by i % 2
// and status by i % 4. Number 37 is k0037, round and not received. Started kits have i % 4 == 0
// and are therefore square.
Project numbered(int i, Project::Changes changes = {})
{
    // Four digits with leading zeros make text order equal number order, and let a search for "Kit
    // 012" stand for a known block of ten.
    changes.documentID = u"k%1"_s.arg(i, 4, 10, QChar(u'0'));
    changes.projectName = u"Kit %1"_s.arg(i, 4, 10, QChar(u'0'));
    const S statuses[] = {S::Started, S::NotReceived, S::OnHold, S::CompletedKept};
    const DrillType drills[] = {DrillType::Square, DrillType::Round};
    return Project(drills[i % 2], FullOrPartialDrillType::Full, statuses[i % 4], changes);
}

QList<Project> collection(int count)
{
    QList<Project> kits;
    for (int i = 0; i < count; ++i)
        kits.append(numbered(i));
    return kits;
}

// Counts what a model says about each change, so a test can ask for "one dataChanged only".
struct ModelSignals
{
    // A spy records from the moment it is built, so create this after the baseline has been
    // applied. The moved spy holds layoutChanged emissions.
    explicit ModelSignals(QAbstractItemModel &model)
        : changed(&model, &QAbstractItemModel::dataChanged)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , reset(&model, &QAbstractItemModel::modelReset)
        , moved(&model, &QAbstractItemModel::layoutChanged)
    {}

    QSignalSpy changed;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
    QSignalSpy moved;
};

// Flattens the rows in section order. Compared with the overload for the bloc's sections, this
// checks order as well as membership.
QStringList idsOf(const KitSectionsModel &model)
{
    QStringList ids;
    for (const auto &section : model.sections()) {
        for (const auto &row : section.rows)
            ids.append(row->documentId);
    }
    return ids;
}

// documentID() is optional and is dereferenced here, so the kits must have one; those from
// numbered() do.
QStringList idsOf(const QList<SectionPtr> &sections)
{
    QStringList ids;
    for (const auto &section : sections) {
        for (const auto &kit : section->projects)
            ids.append(*kit.documentID());
    }
    return ids;
}

class KitSectionsModelTest : public ::testing::Test
{
protected:
    // The view gets its model and a fixed size before it is shown, and settle() lets the layout
    // finish, so rectangles and scroll ranges are real when a test starts.
    KitSectionsModelTest()
    {
        m_locale.install();
        m_locale.initialize();
        m_view.setSectionsModel(&m_model);
        m_view.resize(1280, 720);
        m_view.show();
        settle();
    }

    // Uses the bloc's own grouping instead of hand-made sections. The defaults stand for no
    // filters, no search and active kits first.
    QList<SectionPtr> sectionsOf(const QList<Project> &kits,
                                 const ProjectsFilterSelections *filters = nullptr,
                                 const QString &search = {},
                                 ProjectSortType sort = ProjectSortType::activeFirst) const
    {
        return ProjectsBloc::sectionsOf(kits, sort, filters, search, m_tags);
    }

    void apply(const QList<SectionPtr> &sections) { m_model.setSections(sections, english()); }

    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    FakePersonTags m_tags;
    // Declared before the tester and the view, which both point at it, so it is destroyed after
    // them.
    KitSectionsModel m_model;
    // In Fatal mode a breach of the item model rules, such as a row count that disagrees with an
    // announced insert, aborts the run where it happens.
    QAbstractItemModelTester m_tester{&m_model,
                                      QAbstractItemModelTester::FailureReportingMode::Fatal};
    KitSectionsView m_view;
};

TEST_F(KitSectionsModelTest, OneEditedKitIsOneDataChangedAndKeepsSelectionAndScroll)
{
    auto kits = collection(400);
    apply(sectionsOf(kits));
    // A plain QModelIndex is not kept up to date when the model changes, so the checks after the
    // edit look the id up again.
    const QModelIndex picked = m_model.indexOfDocument(u"k0201"_s);
    m_view.selectionModel()->select(picked, QItemSelectionModel::Select);
    m_view.verticalScrollBar()->setValue(3000);
    const int scrolled = m_view.verticalScrollBar()->value();
    // The bar clamps setValue to its range. With no range at all the last check would compare 0
    // with 0 and prove nothing.
    ASSERT_GT(scrolled, 0);

    ModelSignals spy(m_model);
    // The same number gives the same id, name and status, so the kit keeps its section and place
    // and differs in its colour count alone.
    kits[37] = numbered(37, {.numberOfColors = 42.0});
    apply(sectionsOf(kits));

    ASSERT_EQ(spy.changed.size(), 1);
    const auto changed = spy.changed.first().at(0).value<QModelIndex>();
    EXPECT_EQ(changed.data(KitSectionsModel::DocumentIdRole).toString(), u"k0037"_s);
    // The reported range starts and ends at the same index, so it covers one row.
    EXPECT_EQ(spy.changed.first().at(1).value<QModelIndex>(), changed);
    EXPECT_EQ(spy.inserted.size() + spy.removed.size() + spy.reset.size() + spy.moved.size(), 0);
    EXPECT_TRUE(m_model.kitAt(changed)->meta.contains(u"42 colors"_s));
    EXPECT_TRUE(m_view.selectionModel()->isSelected(m_model.indexOfDocument(u"k0201"_s)));
    EXPECT_EQ(m_view.verticalScrollBar()->value(), scrolled);
}

TEST_F(KitSectionsModelTest, SearchAndFiltersOnlyRemoveAndInsert)
{
    const auto kits = collection(200);
    apply(sectionsOf(kits));
    ProjectsFilterSelections round;
    round.drillTypeOptions.append(std::make_shared<DrillTypeFilterOption>(DrillType::Round));
    ProjectsFilterSelections started;
    started.projectStatusTypes.append(std::make_shared<ProjectStatusFilterOption>(S::Started));

    struct Step
    {
        const char *name;
        QList<SectionPtr> sections;
    };

    // Each step starts from the result of the one before, so their order matters. Of 200 kits,
    // "Kit 01" stands for numbers 100 to 199 and "Kit 012" for 120 to 129; the deleted letter
    // brings the other 90 back. The step without a match empties the model, and the next fills it
    // from nothing.
    const Step steps[] = {
        {"a search keystroke narrows", sectionsOf(kits, nullptr, u"Kit 01"_s)},
        {"the next keystroke narrows more", sectionsOf(kits, nullptr, u"Kit 012"_s)},
        {"a deleted letter widens", sectionsOf(kits, nullptr, u"Kit 01"_s)},
        {"nothing matches", sectionsOf(kits, nullptr, u"no such kit"_s)},
        {"the search is cleared", sectionsOf(kits)},
        {"a drill type in the sidebar", sectionsOf(kits, &round)},
        {"a status in the sidebar drops sections", sectionsOf(kits, &started)},
        {"all projects again", sectionsOf(kits)},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // New spies for each step, so the counts of one do not carry over to the next.
        ModelSignals spy(m_model);
        apply(step.sections);
        EXPECT_EQ(spy.reset.size(), 0);
        EXPECT_EQ(spy.moved.size(), 0);
        // only section headers change (their counts); no kit row does
        for (const auto &change : spy.changed)
            EXPECT_FALSE(change.at(0).value<QModelIndex>().parent().isValid());
        EXPECT_EQ(idsOf(m_model), idsOf(step.sections));
        EXPECT_EQ(m_model.sections().size(), std::size_t(step.sections.size()));
    }
}

TEST_F(KitSectionsModelTest, SortChangeGivesTheNewOrder)
{
    const auto kits = collection(50);
    apply(sectionsOf(kits));
    // activeFirst is also the order of the baseline, so it comes last; as the first entry it would
    // change nothing.
    for (const auto sort : {ProjectSortType::nameZA,
                            ProjectSortType::nameAZ,
                            ProjectSortType::completedFirst,
                            ProjectSortType::activeFirst}) {
        const auto sections = sectionsOf(kits, nullptr, {}, sort);
        apply(sections);
        EXPECT_EQ(idsOf(m_model), idsOf(sections));
        ASSERT_EQ(m_model.sections().size(), std::size_t(sections.size()));
        for (std::size_t i = 0; i < m_model.sections().size(); ++i)
            EXPECT_EQ(m_model.sections()[i].name, getSectionName(*sections[qsizetype(i)]));
    }
}

TEST_F(KitSectionsModelTest, ViewKeepsItsFirstVisibleKitWhenKitsAboveGo)
{
    const auto kits = collection(400);
    apply(sectionsOf(kits));
    m_view.setGridMode(false);
    m_view.verticalScrollBar()->setValue(4000);
    // the kit under the headers' bottom line is the one the view keeps
    const QPoint probe(50, KitPainting::kSectionHeaderHeight);
    const QModelIndex before = m_view.indexAt(probe);
    ASSERT_TRUE(before.isValid());
    // The id is remembered because the index will not follow the kit once rows above it are
    // removed.
    const QString id = before.data(KitSectionsModel::DocumentIdRole).toString();
    const int top = m_view.visualRect(before).top();

    // every third kit goes: many of them above the one in view
    QList<Project> fewer;
    for (int i = 0; i < kits.size(); ++i) {
        // The second condition keeps the probed kit even if its own number is a multiple of three;
        // otherwise there would be nothing left to compare.
        if (i % 3 != 0 || kits[i].documentID() == id)
            fewer.append(kits[i]);
    }
    apply(sectionsOf(fewer));
    const QModelIndex after = m_model.indexOfDocument(id);
    EXPECT_EQ(m_view.visualRect(after).top(), top);
}

TEST_F(KitSectionsModelTest, ViewHitsTheKitUnderThePointerInBothLayouts)
{
    apply(sectionsOf(collection(40)));
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        m_view.setGridMode(grid);
        m_view.verticalScrollBar()->setValue(0);
        // Sections are the top-level rows and kits their children, so this is the first kit of the
        // first section.
        const QModelIndex first = m_model.index(0, 0, m_model.index(0, 0));
        const QRect rect = m_view.visualRect(first);
        EXPECT_EQ(m_view.indexAt(rect.center()), first);
        if (grid) {
            EXPECT_EQ(m_view.grid().columns, 5); // 1280 wide, with or without the scroll bar
        }
        // the section header is no kit
        EXPECT_FALSE(m_view.indexAt(QPoint(rect.center().x(), 5)).isValid());
    }
}

// The wishlist's one untitled section shows its kits from the top, under no header that
// would read only their count, and no stuck header hides the kit at the top when scrolled.
TEST_F(KitSectionsModelTest, ViewShowsNoHeaderOverAnUntitledSection)
{
    const auto kits = collection(60);
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        m_view.setGridMode(grid);
        m_view.verticalScrollBar()->setValue(0);
        // Each layout starts from a titled section, which gives the top that the untitled list is
        // compared with.
        apply(sectionsOf(kits, nullptr, {}, ProjectSortType::nameAZ));
        const auto firstTop = [this] {
            return m_view.visualRect(m_model.index(0, 0, m_model.index(0, 0))).top();
        };
        const int titled = firstTop();
        m_model.setKits(kits, english());
        settle();
        ASSERT_EQ(m_model.sections().size(), 1u);
        EXPECT_EQ(firstTop(), titled - KitPainting::kSectionHeaderHeight);
        EXPECT_FALSE(m_view.visualRect(m_model.index(0, 0)).isValid());

        if (!grid) {
            m_view.verticalScrollBar()->setValue(400);
            const QModelIndex atTop = m_view.indexAt(QPoint(50, 2));
            ASSERT_TRUE(atTop.isValid());
            // Puts the kit at the viewport's upper edge; its top must then be 0, with no header
            // stuck over it.
            m_view.scrollTo(atTop, QAbstractItemView::PositionAtTop);
            EXPECT_EQ(m_view.visualRect(atTop).top(), 0);
        }
    }
}

} // namespace
} // namespace dazz::test
