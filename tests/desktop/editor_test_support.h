#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QVBoxLayout>
#include <QWidget>

#include "blocs/kit_autofill_controller.h"
#include "desktop/editor/desktop_project_editor.h"
#include "desktop_test_support.h"
#include "editor_fakes.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_layer.h"
#include "overlays/snack_bar.h"
#include "services/analytics_manager.h"
#include "services/projects_flow.h"
#include "time_tracking_fakes.h"

namespace dazz::test {

// A projects flow that records what the editor reports and closes it as the desktop does.
class RecordingFlow final : public ProjectsFlow
{
public:
    bool canEdit() const override { return true; }

    QCoro::Task<> createProject(QPointer<QObject>, bool, QString, std::optional<QString>) override
    {
        co_return;
    }

    void editProject(QObject *, const Project &) override {}

    void openProject(QObject *editor, const Project &project) override
    {
        opened.append(project);
        closeEditor(editor);
    }

    void onEditorFinished(QObject *editor, const ProjectEditorResult &result) override
    {
        results.push_back(result);
        closeEditor(editor);
    }

    std::vector<ProjectEditorResult> results;
    QList<Project> opened;

private:
    static void closeEditor(QObject *editor)
    {
        // deleteLater waits for the event loop, so an editor still inside the call that reported
        // its result is not destroyed under itself. A null or non-widget object is passed over.
        if (auto *widget = qobject_cast<QWidget *>(editor))
            widget->deleteLater();
    }
};

// An autofill that records its calls.
class RecordingAutofill final : public KitAutofillController
{
public:
    struct Calls
    {
        QStringList started;
        int saved = 0;
        int disposed = 0;
    };

    // The counts sit behind a shared pointer, so a test that keeps its own copy can still read
    // them once the autofill is destroyed.
    RecordingAutofill(ProjectEditorController &editor, std::shared_ptr<Calls> calls)
        : KitAutofillController(editor)
        , m_calls(std::move(calls))
    {}

    void start(const QString &text, KitAutofillSource source) override
    {
        // "shop.de/kit" from the shortcut is kept as "shop.de/kit shortcut"; any other source is
        // noted as the field.
        m_calls->started.append(text
                                + (source == KitAutofillSource::Shortcut
                                       ? QStringLiteral(" shortcut")
                                       : QStringLiteral(" field")));
    }

    void onSaved() override { ++m_calls->saved; }

    void dispose() override { ++m_calls->disposed; }

private:
    std::shared_ptr<Calls> m_calls;
};

// A window with the overlay layer and message area an editor stands in.
struct EditorWindow
{
    EditorWindow()
    {
        window.resize(1180, 860);
        auto *column = new QVBoxLayout(&window);
        // Zero margins here and in the page's own layout let an editor added to the page fill the
        // window.
        column->setContentsMargins(0, 0, 0, 0);
        page = new QWidget(&window);
        new QVBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
        layer = new OverlayLayer(&window);
        messages = new SnackBarHost(&window);
    }

    QWidget window;
    QWidget *page = nullptr;
    OverlayLayer *layer = nullptr;
    SnackBarHost *messages = nullptr;
};

} // namespace dazz::test
