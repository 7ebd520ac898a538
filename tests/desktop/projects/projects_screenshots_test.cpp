/*
 * Shows the desktop projects page beside its sidebar and saves pictures of the grid, the list and
 * the workspace in English and German. showcase() fills the fixture's source with kits that differ
 * in status, drill type, size and logged time, and the test then changes the layout through the
 * page's own buttons. Nothing is asserted about the pixels; the pictures are there to be looked
 * at.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>
#include <QToolButton>

#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/kit_sections_view.h"
#include "desktop/projects/projects_sidebar_filters.h"
#include "desktop/shell/desktop_sidebar.h"
#include "projects_page_fixture.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

// The modulo of the index spreads the values evenly over the twelve kits: each of the six statuses
// comes twice and each of the three drill types four times.
QList<Project> showcase()
{
    const S statuses[] = {S::Started,
                          S::NotReceived,
                          S::ReceivedNotStarted,
                          S::OnHold,
                          S::CompletedKept,
                          S::CompletedSold};
    const DrillType drills[] = {DrillType::Square, DrillType::Round, DrillType::CrystalSquare};
    const QString names[] = {u"Autumn Lake"_s,
                             u"Blue Heron"_s,
                             u"Cherry Blossom"_s,
                             u"Desert Night"_s,
                             u"Emerald Falls"_s,
                             u"Fox in Snow"_s,
                             u"Golden Gate"_s,
                             u"Harbour Lights"_s,
                             u"Iris Garden"_s,
                             u"Jungle Parrot"_s,
                             u"Koi Pond"_s,
                             u"Lavender Field"_s};
    QList<Project> kits;
    for (int i = 0; i < 12; ++i) {
        Project::Changes changes;
        // Width and height cycle at different lengths, so the sizes vary: kit 5 gets 40 by 60, kit
        // 6 gets 50 by 40.
        changes.dimensions = PictureDimensions(30 + 10 * (i % 4), 40 + 10 * (i % 3));
        changes.numberOfColors = 20.0 + i * 3;
        changes.drillType = drills[i % 3];
        if (i % 4 == 0) {
            // Kits 0, 4 and 8 get one session of 5400 + i * 600 seconds: 1 h 30 min, 2 h 10 min
            // and 2 h 50 min.
            changes.workLogRecords = QList<WorkLogRecord>{WorkLogRecord(
                u"r%1"_s.arg(i),
                LocalDateTime::fromMicrosecondsSinceEpoch(0),
                LocalDateTime::fromMicrosecondsSinceEpoch(qint64(5400 + i * 600) * 1'000'000))};
        }
        kits.append(pageKit(u"k%1"_s.arg(i), names[i], statuses[i % 6], changes));
    }
    return kits;
}

class ProjectsScreenshotsTest : public ProjectsPageFixture
{};

TEST_F(ProjectsScreenshotsTest, GridListAndWorkspace)
{
    m_source->publishProjects(showcase());
    auto *frame = new QWidget;
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *sidebar = new DesktopSidebar(frame);
    sidebar->showFiltersPanel(
        sidebar->addFiltersPanel(new ProjectsSidebarFilters(bloc(), *m_source, nullptr, m_locale)));
    auto *page = new DesktopProjectsPage(m_scope, m_locale, {}, frame);
    row->addWidget(sidebar);
    row->addWidget(page, 1);
    show(frame);

    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        settle();
        // On the second pass k2 is still selected from the first language's workspace picture, so
        // the selection is cleared before the grid is shown.
        selection().clear();
        QTest::mouseClick(child<QToolButton>(*page, u"viewGrid"_s), Qt::LeftButton);
        writeScreenshot(*m_window, u"projects_grid"_s, language);
        QTest::mouseClick(child<QToolButton>(*page, u"viewList"_s), Qt::LeftButton);
        writeScreenshot(*m_window, u"projects_list"_s, language);
        selection().select(u"k2"_s, false);
        writeScreenshot(*m_window, u"projects_workspace"_s, language);
    }
    m_locale.setLocale(u"en"_s);
}

} // namespace
} // namespace dazz::test
