#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "blocs/project_editor_controller.h"
#include "blocs/project_editor_fields.h"
#include "desktop/editor/editor_columns.h"
#include "models/project.h"
#include "widgets/picture_input.h"

namespace dazz {

class EditorFooter;
class EditorHeader;
class FeatureFlags;
class KitAutofillController;
class LocaleService;
class ProjectEditorTextBindings;
class ProjectsFlow;
class ProjectsRepository;
class TagsRepository;

// How the editor takes pictures in; each defaults to the system's (tests replace them).
struct EditorPictureInput
{
    std::function<QCoro::Task<ImagePickResult>(QWidget *from)> pick;
    std::function<QCoro::Task<QStringList>()> pasted;
    std::function<QString()> clipboardText;
    std::function<QCoro::Task<std::optional<QString>>(
        QWidget *from, QString url, std::optional<PictureDimensions> dimensions)>
        crop;
};

// What the editor reports to and reads; all of it outlives the editor.
struct DesktopEditorServices
{
    LocaleService &locale;
    ProjectsFlow *flow = nullptr;
    FeatureFlags *flags = nullptr; // null: every flag off
    bool tagsAvailable = false;    // the tags repository is the local database's
    EditorPictureInput input;
    // the tags field's stores; null: no tags field
    TagsRepository *tags = nullptr;
    ProjectsRepository *projects = nullptr;
};

// Why the editor's last save did not store the kit; none while nothing failed.
enum class EditorSaveProblem
{
    FormErrors,
    Refused,
    WriteFailed,
};

// The desktop screen that creates or edits one kit or wishlist item: a header, three columns
// that scroll on their own and, for a stored kit, a footer with the delete action. Everything
// shown follows the controller; the editor only lays out, binds keys and picture actions, and
// ends by handing one result to the projects flow, which closes it. Owns the controller and
// the autofill controller and disposes them when it goes (autofill, bindings, controller).
// UI thread.
class DesktopProjectEditor final : public QWidget
{
    Q_OBJECT
public:
    DesktopProjectEditor(std::unique_ptr<ProjectEditorController> controller,
                         std::unique_ptr<KitAutofillController> autofill,
                         DesktopEditorServices services,
                         QWidget *parent = nullptr);
    ~DesktopProjectEditor() override;

    ProjectEditorController &controller() const { return *m_controller; }

    EditorHeader *header() const { return m_header; }

    EditorFooter *footer() const { return m_footer; }

    const EditorColumns &columns() const { return m_columns; }

    EditorTextField *field(ProjectTextField field) const;

    bool isSaving() const { return m_saving; }

    bool hasFinished() const { return m_finished; }

    std::optional<EditorSaveProblem> saveProblem() const { return m_problem; }

    // The header's actions and the keys': one save at a time; cancel asks first when there
    // are edits to lose.
    void requestSave();
    void requestCancel();
    void requestDelete();
    void pickPicture();
    void cropPicture();
    void pastePicture();
    void dropPictures(const QStringList &pictures);
    // The cover-match card's open action: asks like cancel, then shows that kit.
    void openMatchedKit(const Project &kit);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> save();
    QCoro::Task<> cancel();
    QCoro::Task<> remove();
    QCoro::Task<> pick();
    QCoro::Task<> crop();
    QCoro::Task<> paste();
    QCoro::Task<> openMatched(Project kit);
    // True when there is nothing to lose or the user chose to discard it.
    QCoro::Task<bool> mayDropEdits();
    void upload(const QString &picture, bool cropped = false);
    void finish(ProjectEditorResult result);
    void showFieldErrors();
    void clearFieldErrorIfRight(ProjectTextField f, const QString &text);
    void renderTexts();
    void applyFlags();
    bool flagOn(QStringView flag) const;

    std::unique_ptr<ProjectEditorController> m_controller;
    std::unique_ptr<KitAutofillController> m_autofill;
    DesktopEditorServices m_services;
    std::unique_ptr<ProjectEditorTextBindings> m_bindings;
    EditorHeader *m_header = nullptr;
    QWidget *m_leftArea = nullptr;
    EditorFooter *m_footer = nullptr;
    EditorColumns m_columns;
    QString m_storedName;
    std::array<std::optional<ProjectFieldError>, kProjectTextFieldCount> m_fieldErrors{};
    bool m_fieldsChecked = false;
    std::optional<EditorSaveProblem> m_problem;
    bool m_saving = false;
    bool m_asking = false;
    bool m_finished = false;
    bool m_focusedOnce = false;
};

} // namespace dazz
