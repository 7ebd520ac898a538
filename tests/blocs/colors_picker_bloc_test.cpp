// The colours picker's ticks, filter and save over the real local database.
#include "blocs/colors_picker_bloc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "repo_test_database.h"
#include "repos/custom_colors_repository.h"
#include "repos/projects_repository_powersync.h"
#include "services/color_codes_service.h"
#include "services/local_kit_symbols_store.h"
#include "utils/error.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz {
namespace {

// Records what it is told to clear.
class RecordingSymbols final : public KitSymbolsStore
{
public:
    QCoro::Task<KitSymbols> read(QString) override { co_return KitSymbols{}; }

    QCoro::Task<> put(QString, KitSymbols) override { co_return; }

    QCoro::Task<> remove(QString kitId, QSet<QString> colorIds) override
    {
        // Calls are kept in order, so a test can check how often clearing happened as well as what
        // was cleared.
        removed.append({kitId, colorIds});
        co_return;
    }

    QList<std::pair<QString, QSet<QString>>> removed;
};

class ColorsPickerBlocTest : public test::RepoTestDatabase
{
protected:
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        // The catalogues must be loaded before open() builds a bloc, because the tests read its
        // sections straight after construction.
        test::runTask(m_colorCodes.colorsFuture());
        m_projects = std::make_unique<PowerSyncProjectsRepository>(m_db);
        m_custom = std::make_unique<PowerSyncCustomColorsRepository>(u"user"_s, m_db);
        settle();
    }

    // The bloc goes first because it was handed references to both repositories; these are
    // disposed and given a settle() while the database is still there, and the base class comes
    // last.
    void TearDown() override
    {
        m_bloc.reset();
        m_custom->dispose();
        m_projects->dispose();
        settle();
        m_custom.reset();
        m_projects.reset();
        RepoTestDatabase::TearDown();
    }

    // Writes a Round, started kit and remembers its id in m_kitId, which open() and storedIds()
    // then use. The leftovers hold one bag of 310, so a test can tell whether they survive the
    // removal of that colour.
    QString store(QList<BagsRequiredRecord> records, QList<ColourIssue> issues = {})
    {
        const Project kit(DrillType::Round,
                          FullOrPartialDrillType::Full,
                          ProjectStatusTypes::Started,
                          {.bagsRequired = records,
                           .colourIssues = issues,
                           .leftovers = ProjectLeftovers(LocalDateTime::fromFields(2026, 1, 1),
                                                         DrillType::Round,
                                                         {{u"310"_s, 1}})});
        const auto result = test::runTask(m_projects->insertProject(kit));
        settle();
        m_kitId = *std::get<Project>(result).documentID();
        return m_kitId;
    }

    // Needs store() first for m_kitId. `present` holds the ids that start out ticked.
    ColorsPickerBloc &open(const QStringList &present)
    {
        m_bloc = std::make_unique<ColorsPickerBloc>(
            *m_custom, m_kitId, *m_projects, m_colorCodes, &m_symbols, present);
        return *m_bloc;
    }

    QStringList storedIds() const
    {
        QStringList ids;
        const Project kit = *m_projects->projectByDocumentId(m_kitId);
        for (const BagsRequiredRecord &record : kit.bagsRequired())
            ids.append(record.colorId());
        return ids;
    }

    ColorCodesService m_colorCodes{[](const QString &path) -> QByteArray {
        // Rows come back for the DMC table alone; other catalogues get a bare header and stay
        // empty. Colour 817 has "RED" in its code and not in its name, which lets a test tell the
        // two kinds of match apart.
        if (path.endsWith(u"dmc_colors.csv"_s)) {
            return "id;code;name;hex\r\n9;9;Nine;#999999\r\n12;12;Twelve;#121212\r\n"
                   "310;310;Black;#000000\r\n3865;3865;Winter White;#FFFFFF\r\n"
                   "B5200;B5200;Snow White;#FFFFFE\r\n816;816;Dark Red;#AA0000\r\n"
                   "817;RED 1;Coral;#FF5555\r\n";
        }
        return "id;code;name;hex\r\n";
    }};
    std::unique_ptr<PowerSyncProjectsRepository> m_projects;
    std::unique_ptr<PowerSyncCustomColorsRepository> m_custom;
    RecordingSymbols m_symbols;
    std::unique_ptr<ColorsPickerBloc> m_bloc;
    QString m_kitId;
};

TEST_F(ColorsPickerBlocTest, FilterMatchesNameThenCodeIgnoringCase)
{
    store({});
    auto &bloc = open({});
    EXPECT_EQ(bloc.state().sectionData.size(), 4) << "no custom colours: no such section";
    // "RED" finds 816 by its name, "Dark Red", and 817 by its code, "RED 1", as that colour is
    // named Coral.
    bloc.onFilterTextChanged(u"RED"_s);
    QStringList ids;
    for (const auto &section : bloc.state().sectionData) {
        for (const ColorCodeItem &item : section.colors)
            ids.append(item.colorId);
    }
    EXPECT_THAT(ids, ElementsAre(u"816"_s, u"817"_s));
    EXPECT_EQ(bloc.state().sectionData.size(), 4) << "empty sections stay in the state";
    // A single blank is a real filter: it keeps "Winter White", "Snow White" and "Dark Red" by
    // name and 817 by its code "RED 1", while "Nine", "Twelve" and "Black" drop out.
    bloc.onFilterTextChanged(u" "_s);
    ids.clear();
    for (const ColorCodeItem &item : bloc.state().sectionData[2].colors)
        ids.append(item.colorId);
    EXPECT_THAT(ids, ElementsAre(u"3865"_s, u"B5200"_s, u"816"_s, u"817"_s)) << "blanks count";
}

TEST_F(ColorsPickerBlocTest, CollapsedSectionStaysCollapsedThroughFilters)
{
    store({});
    auto &bloc = open({});
    bloc.onToggleSectionVisibility(u"DMC"_s);
    bloc.onFilterTextChanged(u"bl"_s);
    bloc.onFilterTextChanged(QString());
    EXPECT_TRUE(bloc.state().hiddenSections.contains(u"DMC"_s));
}

TEST_F(ColorsPickerBlocTest, ApplyAddsRemovesAndSorts)
{
    const LocalDateTime at = LocalDateTime::fromFields(2026, 3, 1);
    // 310 has a record for each of two drill types, so unticking it has to drop both. custom_gone
    // is in no catalogue, yet it stays ticked and must survive the save.
    store({BagsRequiredRecord(DrillType::Round, u"310"_s, 2),
           BagsRequiredRecord(DrillType::Square, u"310"_s, 1),
           BagsRequiredRecord(DrillType::Round, u"custom_gone"_s, 0),
           BagsRequiredRecord(DrillType::Round, u"12"_s, 0)},
          {ColourIssue(u"310"_s, ColourIssueType::Missing, at),
           ColourIssue(u"12"_s, ColourIssueType::Missing, at)});
    auto &bloc = open({u"310"_s, u"custom_gone"_s, u"12"_s});
    bloc.onToggleColorPresence(u"310"_s);
    bloc.onToggleColorPresence(u"B5200"_s);
    bloc.onToggleColorPresence(u"3865"_s);
    bloc.onToggleColorPresence(u"9"_s);
    bloc.onToggleColorPresence(u"9"_s); // ticked and unticked: no change
    // Three ticks at the start, less 310, plus B5200 and 3865, make four; 9 cancels itself out.
    EXPECT_EQ(bloc.state().selectedColorIds.size(), 4);
    test::runTask(bloc.persistProjectColorsPresence());
    settle();
    // The result follows neither the ticking nor the stored order: B5200 was ticked before 3865,
    // and custom_gone was stored before 12.
    EXPECT_THAT(storedIds(), ElementsAre(u"12"_s, u"3865"_s, u"B5200"_s, u"custom_gone"_s));
    const Project kit = *m_projects->projectByDocumentId(m_kitId);
    ASSERT_EQ(kit.colourIssues().size(), 1);
    EXPECT_EQ(kit.colourIssues()[0].colorId(), u"12"_s);
    EXPECT_TRUE(kit.leftovers()->bags().contains(u"310"_s)) << "leftovers stay";
    // Index 1 is 3865, newly added: it starts with 0 bags and has the kit's drill type.
    EXPECT_EQ(kit.bagsRequired()[1].bagsRequired(), 0);
    EXPECT_EQ(kit.bagsRequired()[1].drillType(), DrillType::Round);
    // One call covers the whole save and names the colours just added, not the removed 310. 9 is
    // absent since it ended unticked.
    ASSERT_EQ(m_symbols.removed.size(), 1);
    EXPECT_EQ(m_symbols.removed[0].second, (QSet<QString>{u"B5200"_s, u"3865"_s}));
}

TEST_F(ColorsPickerBlocTest, ApplyOnAGoneKitFailsAndWritesNothing)
{
    store({});
    auto &bloc = open({});
    // The kit goes after the bloc was opened, so the save has to notice that it is missing.
    test::runTask(m_projects->deleteProject(m_kitId));
    settle();
    // A tick is pending so that clearing symbols too early would show up in the last check.
    bloc.onToggleColorPresence(u"310"_s);
    try {
        test::runTask(bloc.persistProjectColorsPresence());
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), u"Project with this id is missing!"_s);
    }
    EXPECT_THAT(m_symbols.removed, IsEmpty());
}

} // namespace
} // namespace dazz
