/*
 * Gives the tag tests a shown window with an overlay layer and an anchor button, a projects
 * repository on the test database, and helpers to store kits, open the popover and work it. A kit
 * has to be stored before open(), which keeps the new route in m_route for tests that measure or
 * close it. Keys go straight to the popover's query field. TearDown() goes backwards: overlays,
 * then the repository, then the database.
 */
#pragma once

#include <memory>
#include <optional>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "blocs/kit_tags_controller.h"
#include "desktop/tags/kit_tags.h"
#include "desktop/tags/tag_rows_view.h"
#include "desktop/tags/tags_popover.h"
#include "fake_clock.h"
#include "l10n/locale_service.h"
#include "list_fakes.h"
#include "models/project.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "repos/projects_repository_powersync.h"
#include "services/analytics_manager.h"
#include "services/analytics_sink.h"
#include "tags_test_database.h"

namespace dazz::test {

// Drops the events it gets, so controllers can report to a real AnalyticsManager without anything
// being sent.
class SilentAnalytics final : public AnalyticsSink
{
public:
    void start() override {}

    void track(QString, AnalyticsParameters) override {}

    QCoro::Task<> flush() override { co_return; }
};

// A window with an overlay layer and an anchor, over a user's real local database with the
// tag store and the projects repository on it.
class TagsDesktopTest : public TagsDatabaseTest
{
protected:
    void SetUp() override
    {
        TagsDatabaseTest::SetUp();
        m_projects = std::make_unique<PowerSyncProjectsRepository>(m_db);
        m_locale.install();
        m_locale.initialize();
        m_window.resize(1100, 760);
        m_layer = new OverlayLayer(&m_window);
        m_anchor = new QPushButton(QStringLiteral("Tags"), &m_window);
        m_anchor->setGeometry(40, 40, 200, 30);
        m_window.show();
        settle();
    }

    void TearDown() override
    {
        // Closing can save an open card's edits, so the overlays go while the repository still
        // works, and settle() lets those writes finish.
        m_layer->popAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        m_projects->dispose();
        m_projects.reset();
        TagsDatabaseTest::TearDown();
    }

    Project storedKit(const QString &name, QStringList tags)
    {
        const auto result = runTask(m_projects->insertProject(
            kit(name, ProjectStatusTypes::Started, {.tags = std::move(tags)})));
        settle();
        // Throws when the insert gave something other than a Project, so a failed insert can't
        // pass unseen.
        return std::get<Project>(result);
    }

    QStringList storedTagsOf(const Project &project)
    {
        // Reads the stored kit by its id, since `project` is a copy from before the change. The
        // kit must come from storedKit(); neither the id nor the lookup is checked.
        return m_projects->projectByDocumentId(*project.documentID())->tags();
    }

    MakeKitTagsController ofKit(const Project &kit)
    {
        // Copies the kit, because the returned maker can run after this call has ended.
        return [this, kit] {
            return KitTagsController::ofKit(kit, *m_projects, *m_store, m_analytics);
        };
    }

    // Opens the popover for `kit` under the anchor.
    TagsPopover *open(const Project &kit)
    {
        m_route = openKitTagsPopover(m_anchor, ofKit(kit), m_locale);
        EXPECT_NE(m_route, nullptr);
        settle();
        auto *host = qobject_cast<KitTagsHost *>(m_route->content());
        // Null when the route holds some other content.
        return host ? host->popover() : nullptr;
    }

    static void type(TagsPopover *popover, const QString &text)
    {
        QTest::keyClicks(popover->queryField(), text);
    }

    static void key(TagsPopover *popover, Qt::Key key)
    {
        QTest::keyClick(popover->queryField(), key);
    }

    static QStringList rowLabels(TagsPopover *popover)
    {
        QStringList labels;
        TagRowsModel *model = popover->rows()->rowsModel();
        for (int row = 0; row < model->rowCount(); ++row)
            labels.append(model->entryAt(row).tag.label);
        return labels;
    }

    // `part` picks a piece of the row's rectangle, such as TagRowGeometry::editRect; the result is
    // in viewport coordinates.
    static QPoint rowPart(TagsPopover *popover, int row, QRect (*part)(const QRect &))
    {
        const QRect item = popover->rows()->visualRect(popover->rows()->model()->index(row, 0));
        return part(item).center();
    }

    std::unique_ptr<PowerSyncProjectsRepository> m_projects;
    FakeClock m_analyticsClock;
    SilentAnalytics m_sink;
    AnalyticsManager m_analytics{m_sink, m_analyticsClock};
    LocaleService m_locale{[] { return std::optional<QString>(QStringLiteral("en")); }};
    QWidget m_window;
    OverlayLayer *m_layer = nullptr;
    QPushButton *m_anchor = nullptr;
    // A QPointer, so it turns null once the route is deleted.
    QPointer<OverlayRoute> m_route;
};

} // namespace dazz::test
