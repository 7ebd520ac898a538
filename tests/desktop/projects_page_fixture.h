#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "blocs/desktop_selection_cubit.h"
#include "blocs/projects_bloc.h"
#include "desktop/shell/desktop_projects_flow.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "kit_page_objects.h"
#include "l10n/locale_service.h"
#include "list_fakes.h"
#include "overlays/overlay_layer.h"
#include "services/analytics_manager.h"
#include "start_up_fakes.h"
#include "utils/user_scope.h"

namespace dazz::test {

// A kit of the collection (or the wishlist) with a document id.
inline Project pageKit(const QString &id,
                       const QString &name,
                       ProjectStatusTypes status = ProjectStatusTypes::Started,
                       Project::Changes changes = {})
{
    changes.documentID = id;
    changes.projectName = name;
    changes.isWishList = status == ProjectStatusTypes::WishList;
    if (!changes.drillType)
        changes.drillType = DrillType::Square;
    return Project(*changes.drillType, FullOrPartialDrillType::Full, status, changes);
}

// The signed-in objects the kit pages find in their scope, over fakes of the kit lists,
// tags and preferences, in a window with an overlay layer for the kit editor.
class ProjectsPageFixture : public ::testing::Test
{
protected:
    ProjectsPageFixture()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        registerKitPageObjects(m_scope, m_fakes);
        m_scope.registerFactory<ProjectsFlow>([this](UserScope &s) {
            return std::make_unique<DesktopProjectsFlow>(
                s,
                s.get<DesktopSelectionCubit>(),
                m_analytics,
                [this](UserScope &, const DesktopEditorRequest &request) {
                    m_requests.push_back(request);
                    auto *editor = new QLabel(QStringLiteral("editor"));
                    m_editor = editor;
                    return editor;
                });
        });
        // made now so tests can publish before the page exists
        m_scope.get<KitListSource>();
        m_scope.get<PersonTagsView>();
    }

    ~ProjectsPageFixture() override
    {
        delete m_window;
        m_scope.end();
    }

    // Puts `page` in a shown 1280 × 720 window.
    template <typename Page>
    Page &show(Page *page)
    {
        m_window = new QWidget;
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        new OverlayLayer(m_window);
        m_window->resize(1280, 720);
        m_window->show();
        QApplication::setActiveWindow(m_window);
        settle();
        return *page;
    }

    ProjectsBloc &bloc() { return m_scope.get<ProjectsBloc>(); }

    // Closes the open kit editor as its Cancel button would.
    void cancelEditor()
    {
        if (m_editor)
            m_scope.get<ProjectsFlow>().onEditorFinished(m_editor, ProjectEditorCancelled{});
        settle();
    }

    DesktopSelectionCubit &selection() { return m_scope.get<DesktopSelectionCubit>(); }

    FakeClock m_clock;
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    LocaleService m_locale{[] { return std::optional<QString>(QStringLiteral("en")); }};
    KitPageFakes m_fakes;
    UserScope m_scope{QStringLiteral("alice")};
    std::optional<bool> &m_storedGrid = m_fakes.storedGrid;
    FakeKitListSource *&m_source = m_fakes.source;
    FakePersonTags *&m_tags = m_fakes.tags;
    FakeListPreferences *&m_preferences = m_fakes.preferences;
    std::vector<DesktopEditorRequest> m_requests;
    QPointer<QWidget> m_editor;
    QWidget *m_window = nullptr;
};

} // namespace dazz::test
