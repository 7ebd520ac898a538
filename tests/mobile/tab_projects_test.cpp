// The phone layout's projects tab over the real kit list and a temporary database: what it
// shows of the list's state, the layout that outlives a restart, the empty view's buttons,
// the sort sheet and the kits' rows and cards.
#include "mobile/projects/tab_projects.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "desktop/projects/kit_sections_model.h"
#include "l10n/app_localizations.h"
#include "late_flags.h"
#include "mobile/projects/hint_bubble.h"
#include "mobile/projects/mobile_kit_delegate.h"
#include "mobile/projects/mobile_kit_sections_view.h"
#include "mobile/projects/projects_sort_sheet.h"
#include "mobile/projects/tab_search_field.h"
#include "mobile/widgets/pull_to_reveal_scroll_view.h"
#include "mobile_fixture.h"
#include "models/filter_options.h"
#include "overlays/overlay_route.h"
#include "scripted_http_client.h"
#include "services/feature_flags.h"
#include "started_task.h"
#include "styles/tag_tones.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

// Shared steps for the tab's tests: the fixture supplies the window, bloc, preferences, flags and
// event sink, and these helpers build a tab over them, tear it down and read back the logged form
// openings.
class TabProjectsTest : public MobileFixture
{
protected:
    // Every call builds a new tab from the fixture's present services, so a test sets flags and
    // stores kits first. A reference from an earlier call must not be used once its window is
    // deleted.
    TabProjects &showTab() { return show(new TabProjects(projectsTabServices())); }

    // Nulls the pointer after the delete so that nothing in the fixture can reach the dead window,
    // then lets pending work run before the next tab is shown.
    void closeTab()
    {
        delete m_window;
        m_window = nullptr;
        settleAll();
    }

    // Walks the logged events in order and collects the source of each opened add form. The sink
    // keeps earlier events, so the result covers the whole test so far; an event without a source
    // adds nothing.
    QStringList sourcesOfOpenedForms() const
    {
        QStringList sources;
        for (const auto &[name, parameters] : m_sink.events) {
            if (name != u"project_add_opened"_s)
                continue;
            for (const auto &[key, value] : parameters) {
                if (key == u"source"_s)
                    sources.append(std::get<QString>(value));
            }
        }
        return sources;
    }
};

TEST_F(TabProjectsTest, EmptyCollectionOffersTheFirstKitAndTheShopLinkOnlyWithAutofill)
{
    TabProjects &tab = showTab();
    EXPECT_EQ(tab.shownState(), u"empty"_s);
    EXPECT_TRUE(tab.emptyLinkButton()->isHidden());
    delete m_window;
    m_window = nullptr;

    // The flag goes in before the second tab is built, so this tab starts with autofill on while
    // the first started without it.
    m_flags.on.insert(kKitAutofillFlag.toString());
    TabProjects &withAutofill = showTab();
    ASSERT_FALSE(withAutofill.emptyLinkButton()->isHidden());
    QTest::mouseClick(withAutofill.emptyAddButton(), Qt::LeftButton);
    settleAll();
    // Leaves the form opened by the first button, so that the tab is in front again before the
    // link is clicked.
    m_navigator->popUntil(MobileNavigator::rootRoute());
    settleAll();
    QTest::mouseClick(withAutofill.emptyLinkButton(), Qt::LeftButton);
    settleAll();
    EXPECT_EQ(sourcesOfOpenedForms(), QStringList({u"empty_state"_s, u"empty_state_link"_s}));
    ASSERT_EQ(m_editorRequests.size(), 2u);
    // Both buttons ask for the same thing, a new kit outside the wish list that is marked as the
    // first one; only the logged source tells them apart.
    for (const MobileEditorRequest &request : m_editorRequests) {
        EXPECT_FALSE(request.project.has_value());
        EXPECT_FALSE(request.isWishList);
        EXPECT_TRUE(request.firstKit);
    }
}

TEST_F(TabProjectsTest, SectionsShowUnderUpperCaseHeadersAndOpenTheTappedKit)
{
    // Two kits share a status and one differs, so the header's count has to be the section's own,
    // 2, and not the total of 3.
    store(phoneKit(u"Harbour"_s, S::OnHold));
    store(phoneKit(u"Meadow"_s, S::OnHold));
    store(phoneKit(u"Fox"_s, S::Started));
    TabProjects &tab = showTab();
    ASSERT_EQ(tab.shownState(), u"kits"_s);
    const auto &sections = tab.model().sections();
    QStringList headers;
    for (const KitSectionValues &section : sections)
        headers.append(MobileKitSectionsView::headerText(section.name, int(section.rows.size())));
    EXPECT_TRUE(headers.contains(u"ON HOLD (2)"_s)) << headers.join(u", "_s).toStdString();

    // The model is a tree: the inner index is the first section and the outer one the first kit
    // within it. Its rectangle is in viewport coordinates, which is why the click goes to the
    // viewport.
    const QModelIndex first = tab.model().index(0, 0, tab.model().index(0, 0));
    const QRect rect = tab.kitList().visualRect(first);
    QTest::mouseClick(tab.kitList().viewport(), Qt::LeftButton, {}, rect.center());
    settleAll();
    EXPECT_EQ(m_navigator->routeNames().constLast(), u"Project Viewer Page"_s);
}

TEST_F(TabProjectsTest, FilterBadgeCountsTheAppliedFilters)
{
    store(phoneKit(u"Harbour"_s, S::OnHold));
    TabProjects &tab = showTab();
    EXPECT_TRUE(tab.filterBadge()->isHidden());
    // One status and one rating are chosen, so the badge must read 2.
    m_bloc->changeFilters([](ProjectsFilterSelections &selections) {
        const ProjectsFilterAllOptions all;
        selections.projectStatusTypes = {all.statusOptions.at(1)};
        selections.ratingOptions = {all.ratingOptions.at(2)};
    });
    settleAll();
    EXPECT_FALSE(tab.filterBadge()->isHidden());
    EXPECT_EQ(tab.filterBadge()->text(), u"2"_s);
    // Applying null drops the selections, which the hidden badge below confirms.
    m_bloc->onFiltersApplied(nullptr);
    settleAll();
    EXPECT_TRUE(tab.filterBadge()->isHidden());
}

// A flow that offers no filters page, as the desktop's.
class FlowWithoutFilters final : public ProjectsFlow
{
public:
    // No filters page is overridden in this class, so the base class's answer stands, and the tab
    // is expected to hide its button for it.
    bool canEdit() const override { return false; }

    QCoro::Task<> createProject(QPointer<QObject>, bool, QString, std::optional<QString>) override
    {
        // Makes the function a coroutine that finishes at once, so a caller awaiting it goes
        // straight on.
        co_return;
    }

    void editProject(QObject *, const Project &) override {}

    void openProject(QObject *, const Project &) override {}

    void onEditorFinished(QObject *, const ProjectEditorResult &) override {}
};

TEST_F(TabProjectsTest, FilterButtonOpensTheFlowsFiltersPageOrIsNotOffered)
{
    store(phoneKit(u"Harbour"_s, S::OnHold));
    TabProjects &tab = showTab();
    ASSERT_FALSE(tab.filterButton()->isHidden());
    QTest::mouseClick(tab.filterButton(), Qt::LeftButton);
    settleAll();
    ASSERT_NE(m_filtersPage, nullptr);
    EXPECT_EQ(m_navigator->routeNames().constLast(), u"Filters"_s);
    // Cancels the page so that the tab's window can be closed with no filters route still on top.
    QTest::mouseClick(m_filtersPage->cancelButton(), Qt::LeftButton);
    settleAll();
    closeTab();

    FlowWithoutFilters other;
    TabProjectsServices services = projectsTabServices();
    // The same services as before with only the flow exchanged, so a hidden button can only come
    // from the flow.
    TabProjects &without = show(new TabProjects(TabProjectsServices{services.bloc,
                                                                    other,
                                                                    services.preferences,
                                                                    services.personTags,
                                                                    services.locale,
                                                                    services.clock,
                                                                    services.flags,
                                                                    services.hints}));
    EXPECT_TRUE(without.filterButton()->isHidden());
    // The tab goes before the local flow does. Left open, it would outlive the flow it was given,
    // since locals end before the fixture is torn down.
    closeTab();
}

TEST_F(TabProjectsTest, LayoutChoiceSurvivesARestart)
{
    store(phoneKit(u"Harbour"_s));
    {
        TabProjects &tab = showTab();
        EXPECT_FALSE(tab.kitList().isGridMode());
        QTest::mouseClick(tab.layoutButton(), Qt::LeftButton);
        EXPECT_TRUE(tab.kitList().isGridMode());
        delete m_window;
        m_window = nullptr;
    }
    // a new start: new preferences over the same stored values
    m_bloc->close();
    // Torn down from the user to the used: the bloc was built on the list preferences, and those
    // on the shared preferences. Another order would leave a live object holding a destroyed one.
    m_bloc.reset();
    m_listPreferences.reset();
    m_preferences = std::make_unique<DazzSharedPreferences>(m_store, m_clock);
    // The new preferences are initialized before the list preferences and the bloc are built over
    // them, so both start from the stored values.
    runTask(m_preferences->initialize());
    m_listPreferences = std::make_unique<SharedListPreferences>(*m_preferences);
    m_bloc = std::make_unique<ProjectsBloc>(*m_source, m_tags, *m_listPreferences);
    m_bloc->watchAllStarted();
    settleAll();
    TabProjects &again = showTab();
    EXPECT_TRUE(again.kitList().isGridMode());
    // The button toggles, so a second press after the restart leads back from grid to rows.
    QTest::mouseClick(again.layoutButton(), Qt::LeftButton);
    EXPECT_FALSE(again.kitList().isGridMode());
}

TEST_F(TabProjectsTest, SearchFieldRevealsOnPullAndClearsOnce)
{
    store(phoneKit(u"Harbour"_s));
    store(phoneKit(u"Meadow"_s));
    TabProjects &tab = showTab();
    EXPECT_FALSE(tab.pullView().isRevealed());
    // An angle delta of 120 is one ordinary wheel notch upwards. With the list at its top there is
    // nothing left to scroll, so the pull reveals the search field.
    QWheelEvent pull(QPointF(100, 100),
                     tab.kitList().viewport()->mapToGlobal(QPointF(100, 100)),
                     QPoint(),
                     QPoint(0, 120),
                     Qt::NoButton,
                     Qt::NoModifier,
                     Qt::NoScrollPhase,
                     false);
    // sendEvent delivers at once and leaves ownership here, which an event on the stack needs;
    // postEvent would take it over and delete it.
    QApplication::sendEvent(tab.kitList().viewport(), &pull);
    ASSERT_TRUE(tab.pullView().isRevealed());

    TabSearchField &field = tab.searchField();
    QSignalSpy changes(&field, &TabSearchField::textChanged);
    // The lower case text finds Meadow and not Harbour, so one of the two kits stays.
    QTest::keyClicks(field.edit(), u"mead"_s);
    settleAll();
    EXPECT_EQ(m_bloc->filterText(), u"mead"_s);
    EXPECT_EQ(tab.model().kitCount(), 1);
    // Forgets the signals sent while typing, so the count below is for the clear button alone:
    // exactly one change, carrying an empty text.
    changes.clear();
    ASSERT_FALSE(field.clearButton()->isHidden());
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    settleAll();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), QString());
    EXPECT_TRUE(field.clearButton()->isHidden());
    EXPECT_EQ(tab.model().kitCount(), 2);
    // without the kit check there is nothing after the text
    EXPECT_EQ(field.kitCheckButton(), nullptr);
}

TEST_F(TabProjectsTest, KitCheckHintShowsOverTheKitsUntilMarkedSeen)
{
    // no kit check, or no kits: no hint
    store(phoneKit(u"Harbour"_s));
    EXPECT_FALSE(showTab().kitCheckHint()->isVisible());
    closeTab();
    m_flags.on.insert(kKitCheckFlag.toString());
    TabProjects &tab = showTab();
    HintBubble *hint = tab.kitCheckHint();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->title(), u"New: Do I have this kit?"_s);
    EXPECT_EQ(hint->gotItButton()->text(), u"Got it"_s);
    // over the kits' top right corner, 54 below the top and 8 from the edge
    EXPECT_EQ(hint->y(), tab.pullView().mapTo(&tab, QPoint(0, 0)).y() + 54);
    // QRect::right() is left + width - 1, hence the extra 1. In a tab 390 wide the last column of
    // the hint is 381, which leaves columns 382 to 389 free.
    EXPECT_EQ(hint->geometry().right(), tab.width() - 8 - 1);
    EXPECT_LE(hint->width(), HintBubble::kMaxWidth);

    QTest::mouseClick(hint->gotItButton(), Qt::LeftButton);
    settleAll();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(m_preferences->kitCheckHintSeen());
    closeTab();
    // A new tab is built over the same preferences, so the hint stays away because of the stored
    // mark and not because of the old widget's state.
    EXPECT_FALSE(showTab().kitCheckHint()->isVisible()) << "a dismissed hint never returns";
}

TEST_F(TabProjectsTest, KitCheckFromTheSearchFieldMarksTheHintSeen)
{
    m_flags.on.insert(kKitCheckFlag.toString());
    store(phoneKit(u"Harbour"_s));
    TabProjects &tab = showTab();
    ASSERT_TRUE(tab.kitCheckHint()->isVisible());
    // The button sits in the search field, which has to be revealed before it can be clicked.
    tab.pullView().setRevealed(true);
    settleAll();
    ASSERT_NE(tab.searchField().kitCheckButton(), nullptr);
    QTest::mouseClick(tab.searchField().kitCheckButton(), Qt::LeftButton);
    settleAll();
    // Using the check counts as having seen the hint, though "Got it" was never pressed.
    EXPECT_TRUE(m_preferences->kitCheckHintSeen());
    EXPECT_FALSE(tab.kitCheckHint()->isVisible());
}

// Built before the flag service answers, as just after a sign-in: the kit-check button and
// the hint that points at it come with the late answer, and go with a refresh that turns the
// kit check off.
TEST_F(TabProjectsTest, TheKitCheckButtonFollowsALateFlagAnswer)
{
    LateFlags late;
    store(phoneKit(u"Harbour"_s));
    TabProjectsServices services = projectsTabServices();
    // Replaces the fixture's flags with ones that have no answer yet; it must happen before the
    // tab is built from these services.
    services.flags = &late.flags();
    TabProjects &tab = show(new TabProjects(services));
    tab.pullView().setRevealed(true);
    settleAll();
    // Asks the field afresh each time, because the button may not exist until the flag is on; a
    // pointer taken now could stay null.
    const auto button = [&tab] { return tab.searchField().kitCheckButton(); };
    EXPECT_TRUE(button() == nullptr || button()->isHidden());
    EXPECT_FALSE(tab.kitCheckHint()->isVisible());

    late.answer(R"({"features":{"dazzloom-kit-check":{"defaultValue":true}}})");
    settleAll();
    ASSERT_NE(button(), nullptr);
    EXPECT_TRUE(button()->isVisibleTo(&tab));
    EXPECT_EQ(button()->toolTip(), u"Do I have this kit? Check by photo"_s);
    EXPECT_EQ(button()->accessibleName(), button()->toolTip());
    EXPECT_TRUE(tab.kitCheckHint()->isVisible());
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        settleAll();
        writeScreenshot(*m_window, u"mobile_projects_kit_check_late_flags"_s, language);
    }
    // Back to English after the screenshots, so the rest of the test runs in the language it began
    // with.
    m_locale.setLocale(u"en"_s);
    settleAll();

    // The next fetch lists no features at all, and a feature missing from the answer counts as
    // off.
    late.http().setHandler([](const HttpRequest &) { return jsonResponse(R"({"features":{}})"); });
    runTask(late.flags().refresh());
    settleAll();
    // The button is dereferenced without a null check here: once made, it is expected to be
    // hidden, not removed.
    EXPECT_TRUE(button()->isHidden());
    EXPECT_FALSE(tab.kitCheckHint()->isVisible());
    // Closes the tab while the local flags still exist, as the tab's services point at them.
    closeTab();
}

TEST_F(TabProjectsTest, KitLinesAndMarksFollowTheKit)
{
    struct Case
    {
        const char *what;
        std::optional<PictureDimensions> dimensions;
        std::optional<QString> line;
    };

    // Whole numbers show without decimals and others are rounded to one: 15.74 becomes 15.7 and
    // 19.68 becomes 19.7. A size missing its height gives no line at all, the same as no size.
    const std::vector<Case> cases = {
        {"whole cm", PictureDimensions(40, 50, SizeMeasureUnit::Cm), u"40 x 50 cm"_s},
        {"inch with decimals",
         PictureDimensions(15.74, 19.68, SizeMeasureUnit::Inch),
         u"15.7 x 19.7 inch"_s},
        {"width only", PictureDimensions(40, std::nullopt, SizeMeasureUnit::Cm), std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Project::Changes changes;
        if (c.dimensions)
            changes.dimensions = *c.dimensions;
        EXPECT_EQ(MobileKitDelegate::dimensionsLine(phoneKit(u"Kit"_s, S::Started, changes)),
                  c.line);
    }

    // Builds a row with the given number of distinct tag ids, t0, t1 and so on. The mark count
    // needs only these values, with no view or painting.
    const auto marksFor = [](int tags) {
        KitRowValues kit;
        for (int i = 0; i < tags; ++i)
            kit.tagIds.append(u"t%1"_s.arg(i));
        return MobileKitDelegate::markCount(kit);
    };
    EXPECT_EQ(marksFor(0), 0);
    EXPECT_EQ(marksFor(3), 3);
    // Marks stop at five, so seven tags still give 5.
    EXPECT_EQ(marksFor(7), 5);
}

// Rows and cards draw the person's tags in their own colours, with the shared painters.
TEST_F(TabProjectsTest, RowsAndCardsPaintTheTagsColours)
{
    Project::Changes tagged;
    tagged.tags = QStringList{u"t1"_s, u"t2"_s};
    store(phoneKit(u"Meadow Fox"_s, S::Started, tagged));
    // The kit holds only tag ids; names and colours are looked up here by the same ids, so the
    // keys must match those stored with the kit.
    m_tags.tags = {{u"t1"_s, u"Gift"_s}, {u"t2"_s, u"Animals"_s}};
    m_tags.colors = {{u"t1"_s, TagColor::Green}, {u"t2"_s, TagColor::Blue}};
    TabProjects &tab = showTab();
    // Grabs the viewport anew on each call, so it sees the layout shown at that moment. Only exact
    // matches count, which leaves out blended edge pixels; one plain pixel of the colour is
    // enough.
    auto countOf = [&](const QColor &color) {
        const QImage shot = tab.kitList().viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixelColor(x, y) == color ? 1 : 0;
        }
        return count;
    };
    const TagTones green = TagTones::of(TagColor::Green, Brightness::Light);
    const TagTones blue = TagTones::of(TagColor::Blue, Brightness::Light);
    EXPECT_GT(countOf(green.background), 0);
    EXPECT_GT(countOf(blue.background), 0);
    QTest::mouseClick(tab.layoutButton(), Qt::LeftButton);
    settleAll();
    ASSERT_TRUE(tab.kitList().isGridMode());
    // Cards use the tag's mark tone where rows use its background tone, so each layout is checked
    // for a different colour.
    EXPECT_GT(countOf(green.mark), 0);
    EXPECT_GT(countOf(blue.mark), 0);
}

TEST_F(TabProjectsTest, GridCardsAreSquareAndAtMost250Wide)
{
    for (const int width : {390, 600, 1024}) {
        SCOPED_TRACE(width);
        const auto [columns, cardWidth] = MobileKitSectionsView::gridFor(width);
        EXPECT_LE(cardWidth, MobileKitSectionsView::kMaxCardWidth);
        // Cards and gaps together fill the width, with one gap more than there are columns: two
        // cards have three gaps, one on either side and one between. The tolerance of 1 allows for
        // rounding.
        EXPECT_NEAR(
            columns * cardWidth + (columns + 1) * MobileKitSectionsView::kCardSpacing, width, 1.0);
    }
    EXPECT_EQ(MobileKitSectionsView::gridFor(390).first, 2);
}

// Adds nothing to the tab's fixture; it only groups the sort sheet's tests under their own name.
class SortSheetTest : public TabProjectsTest
{};

TEST_F(SortSheetTest, GroupsOrdersByCategoryAndRecommendsActiveFirstOnly)
{
    // Runs once with the recommended order current and once with another, to show that the pill
    // stays with its order while the current mark moves.
    for (const ProjectSortType current : {ProjectSortType::activeFirst, ProjectSortType::nameZA}) {
        SCOPED_TRACE(ProjectSortTypeExtension::name(current).toStdString());
        ProjectsSortBottomSheet sheet(current, m_locale.localizations());
        QStringList categories;
        std::vector<int> sizes;
        for (const auto &group : sheet.groups()) {
            categories.append(group.category);
            sizes.push_back(int(group.rows.size()));
        }
        EXPECT_EQ(categories,
                  QStringList({u"By Status"_s, u"By Date"_s, u"By Name"_s, u"By Other"_s}));
        EXPECT_EQ(sizes, std::vector<int>({3, 3, 2, 2}));
        for (const auto &group : sheet.groups()) {
            for (const SortOrderRow *row : group.rows) {
                // Holds in both directions: activeFirst must have a pill, and every other row must
                // have none.
                EXPECT_EQ(row->pill().isEmpty(), row->type() != ProjectSortType::activeFirst);
                EXPECT_EQ(row->isCurrent(), row->type() == current);
            }
        }
    }
}

TEST_F(SortSheetTest, OutsideTapClosesOnlyAfter600Milliseconds)
{
    store(phoneKit(u"Harbour"_s));
    TabProjects &tab = showTab();
    const ProjectSortType before = m_bloc->sortType();
    // Opens the sheet directly instead of through the sort button, so the test can hold the task
    // and read its result. The sheet gets the fixture's clock, which moves only when the test
    // advances it.
    StartedTask<std::optional<ProjectSortType>> shown(
        ProjectsSortBottomSheet::show(&tab, before, m_locale.localizations(), m_clock));
    settleAll();
    ASSERT_NE(layer().top(), nullptr);
    OverlayRoute *route = layer().top();
    // the end of the tap that opened it
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(10, 10));
    settleAll();
    EXPECT_EQ(layer().top(), route);
    // 599 ms is still too early and one more makes 600, the first moment at which an outside tap
    // closes the sheet.
    m_clock.advance(std::chrono::milliseconds(599));
    route->barrierTapped();
    settleAll();
    EXPECT_EQ(layer().top(), route);
    m_clock.advance(std::chrono::milliseconds(1));
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(10, 10));
    // Checked without settling first: the tap itself must end the task. Its empty result means
    // that no order was picked, so the bloc keeps the old one.
    ASSERT_TRUE(shown.ended());
    EXPECT_FALSE(shown.value().has_value());
    EXPECT_TRUE(layer().isEmpty());
    EXPECT_EQ(m_bloc->sortType(), before);
}

TEST_F(SortSheetTest, TappedOrderIsAppliedAndStoredEvenWhenCurrent)
{
    store(phoneKit(u"Harbour"_s));
    TabProjects &tab = showTab();
    // The same order is picked twice on purpose. In the second round it is already current, and
    // the tap must still close the sheet and leave the order applied and stored.
    for (const ProjectSortType picked : {ProjectSortType::nameAZ, ProjectSortType::nameAZ}) {
        clickFromTheEventLoop(tab.sortButton());
        settleAll();
        // Looked up anew in each round, because the sheet of the round before is gone once the
        // layer is empty.
        auto *sheet = layer().top()->content()->findChild<ProjectsSortBottomSheet *>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->row(m_bloc->sortType())->isCurrent(), true);
        clickFromTheEventLoop(sheet->row(picked));
        settleAll();
        EXPECT_TRUE(layer().isEmpty());
        EXPECT_EQ(m_bloc->sortType(), picked);
        EXPECT_EQ(m_listPreferences->projectsSortType(), u"nameAZ"_s);
    }
}

} // namespace
} // namespace dazz::test
