#pragma once

#include <functional>

#include <QSize>

#include "desktop/shell/desktop_pages.h"
#include "services/projects_flow.h"

class QWidget;

namespace dazz {

class AnalyticsManager;
class DesktopSelectionCubit;
class UserScope;

// The desktop's ProjectsFlow: opening a kit selects it (the shell then shows its tab and the
// page its inspector); the kit editor opens as a dialog over the shell, on the signed-in
// navigator's layer, and only a result closes it. One per signed-in tree; UI thread.
class DesktopProjectsFlow final : public ProjectsFlow
{
public:
    static constexpr QSize kEditorMaxSize{1120, 860};
    static constexpr int kEditorInset = 32;

    DesktopProjectsFlow(UserScope &scope,
                        DesktopSelectionCubit &selection,
                        AnalyticsManager &analytics,
                        DesktopProjectEditorFactory editor);

    bool canEdit() const override { return static_cast<bool>(m_editor); }

    QCoro::Task<> createProject(QPointer<QObject> caller,
                                bool isWishList,
                                QString origin,
                                std::optional<QString> cover) override;
    void editProject(QObject *caller, const Project &project) override;
    void openProject(QObject *caller, const Project &project) override;
    void onEditorFinished(QObject *editor, const ProjectEditorResult &result) override;

    // Offers to record a finished kit's leftovers over `navigator`; comes with the kit editor.
    using LeftoversOffer = std::function<void(QWidget *navigator, const Project &project)>;

    void setLeftoversOffer(LeftoversOffer offer) { m_offerLeftovers = std::move(offer); }

private:
    void showEditor(QWidget *caller, DesktopEditorRequest request);

    UserScope &m_scope;
    DesktopSelectionCubit &m_selection;
    AnalyticsManager &m_analytics;
    DesktopProjectEditorFactory m_editor;
    LeftoversOffer m_offerLeftovers;
};

} // namespace dazz
