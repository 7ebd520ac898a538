#pragma once

#include <array>
#include <optional>
#include <variant>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "blocs/kit_tags_controller.h"
#include "blocs/project_editor_fields.h"
#include "models/currency.h"
#include "models/project.h"
#include "models/project_image_edit_state.h"
#include "services/kit_check/kit_cover_checker.h"
#include "services/project_editor_result.h"
#include "utils/owner_guard.h"
#include "utils/subject.h"
#include "utils/wait_canceller.h"

namespace dazz {

class AnalyticsManager;
class Clock;
class EditorPhotoService;
class ProjectsRepository;

// Why a save did not reach the local database: the store refused the kit, or the write failed.
enum class ProjectSaveError
{
    Refused,
    WriteFailed,
};

struct ProjectSaveValidationFailed
{
    bool operator==(const ProjectSaveValidationFailed &) const = default;
};

struct ProjectSaveInsertFailed
{
    ProjectSaveError error = ProjectSaveError::WriteFailed;
    bool operator==(const ProjectSaveInsertFailed &) const = default;
};

struct ProjectSaveInserted
{
    Project project; // as stored, with its new document id
    bool operator==(const ProjectSaveInserted &) const = default;
};

struct ProjectSaveUpdated
{
    Project project; // as written
    bool movedBetweenLists = false;
    bool offersLeftovers = false;
    bool operator==(const ProjectSaveUpdated &) const = default;
};

// The write of a stored kit failed: the texts and the edited kit stay, the lists show the
// stored kit again, nothing was released.
struct ProjectSaveUpdateFailed
{
    ProjectSaveError error = ProjectSaveError::WriteFailed;
    bool operator==(const ProjectSaveUpdateFailed &) const = default;
};

using ProjectSaveOutcome = std::variant<ProjectSaveValidationFailed,
                                        ProjectSaveInsertFailed,
                                        ProjectSaveInserted,
                                        ProjectSaveUpdated,
                                        ProjectSaveUpdateFailed>;

// The result the editor hands to the projects flow; none while the editor stays open.
std::optional<ProjectEditorResult> editorResultFor(const ProjectSaveOutcome &outcome);

// Why a new cover did not become the kit's cover: the picture does not read, or the photo
// store refused it. An offline failure is no error: the picture waits as the pending cover.
enum class CoverUploadError
{
    Unreadable,
    Refused,
};

// What an editor is built on; everything outlives the controller. No cover checker: kit check
// is off.
struct ProjectEditorServices
{
    ProjectsRepository &projects;
    EditorPhotoService &photos;
    AnalyticsManager &analytics;
    Clock &clock;
    KitCoverChecker *coverChecker = nullptr;
};

// The state of one kit while the editor creates or changes it: the stored kit as the
// repository holds it now, the edited kit, the 13 field texts (parsed only at save), the cover
// and its uploads, and the cover match. Owned by the editor view, which calls dispose() once
// when it goes away; UI thread. Streams replay their value; textChanges and filledTexts call
// their listeners inside the call that announces the field.
class ProjectEditorController final : public EditedKitTags
{
public:
    ProjectEditorController(ProjectEditorServices services,
                            bool wishlistMode,
                            std::optional<Project> stored,
                            std::optional<QString> initialCover = std::nullopt);
    ~ProjectEditorController() override;
    ProjectEditorController(const ProjectEditorController &) = delete;
    ProjectEditorController &operator=(const ProjectEditorController &) = delete;

    bool wishlistMode() const { return m_wishlistMode; }

    ProjectsRepository &projectsRepository() const { return m_projects; }

    BehaviorSubject<std::optional<Project>> &syncedProject() { return m_syncedProject; }

    BehaviorSubject<Project> &editedProject() { return m_editedProject; }

    BehaviorSubject<ProjectImageEditState> &imageEditState() { return m_imageEditState; }

    BehaviorSubject<double> &totalCostStream() { return m_totalCost; }

    BehaviorSubject<std::optional<KitCoverMatch>> &coverMatch() { return m_coverMatch; }

    // A picture that could not be uploaded yet; shown from its file, sent with the save.
    BehaviorSubject<std::optional<QString>> &pendingCover() { return m_pendingCover; }

    // The failure of the latest cover upload; none after a success or a new picture.
    BehaviorSubject<std::optional<CoverUploadError>> &coverError() { return m_coverError; }

    BehaviorSubject<Currency> &currencyShownStream() { return m_currencyShown; }

    Subject<ProjectTextField> &textChanges() { return m_textChanges; }

    Subject<ProjectTextField> &filledTexts() { return m_filledTexts; }

    const Project &edited() const { return m_editedProject.value(); }

    bool syncedProjectIsPresent() const;
    // False only for a new wishlist item.
    bool showsProjectDetailsSection() const;
    Currency currencyShown() const;
    bool isOrWasAbandoned() const;

    const QString &textOf(ProjectTextField field) const;
    double totalCost() const;
    std::optional<ProjectFieldError> validateField(ProjectTextField field,
                                                   const QString &text) const;
    // Only the fields that fail, in field order.
    QList<std::pair<ProjectTextField, ProjectFieldError>> validateAll() const;

    // A text differs from the one the editor opened with, the user changed the edited kit
    // (the stored tags and currency it follows do not count), or a cover is on its way.
    bool hasUnsavedChanges() const;

    void updateEditedProject(Project project);
    void setText(ProjectTextField field, const QString &text);
    // setText, then announces the field on filledTexts even when the text was already equal.
    void fillText(ProjectTextField field, const QString &text);
    void changeStatus(ProjectStatusTypes status);
    void pickCurrency(const Currency &currency, const QString &source = QStringLiteral("editor"));

    // Whether a currency was picked in this editor, and by whom ("editor", "autofill").
    bool currencyPicked() const { return m_currencyPicked; }

    const QString &currencyPickSource() const { return m_currencyPickSource; }

    // Takes back a pick: no currency picked, source "editor", the kit without a currency
    // (the default one shows again).
    void forgetCurrencyPick();

    // EditedKitTags
    QStringList editedTagIds() const override;
    Subscription listenEditedTagIds(std::function<void(const QStringList &)> listener) override;
    void setTags(QStringList tagIds) override;

    // The kit a save would write, from the edited kit and the texts; no side effects.
    Project buildProject() const;
    // Validates, builds and writes the kit, waiting for the local write.
    QCoro::Task<ProjectSaveOutcome> save();
    // What a save writes over the stored row: the row's work log, bags, photos, colour issues
    // and leftovers, its tags and currency unless picked here, bags re-typed to the kit's drills.
    static Project mergedForSave(const Project &built,
                                 const Project &stored,
                                 bool tagsEdited,
                                 bool currencyPicked);

    // Gives the uploaded URL, or none when the upload failed, became stale or the editor went.
    QCoro::Task<std::optional<QString>> uploadImage(QString picturePath,
                                                    bool checkForSameKit = true);
    QCoro::Task<std::optional<QString>> uploadCroppedImage(QString picturePath);
    void removeCover();
    void answerCoverMatch(bool same);
    void logCoverMatchAction(const QString &action);

    void onEditingCancelled();
    // Deletes the stored kit; its photos are released once the row is gone.
    void deleteProject();
    void dispose();

private:
    QString &textSlot(ProjectTextField field);
    void replaceEdited(Project project);
    void followStored(const std::optional<Project> &stored);
    void startCoverCheck(const QString &picturePath);
    QCoro::Task<> runCoverCheck(QString picturePath, int generation);
    QCoro::Task<std::optional<Project>> insertBuilt(Project built);
    void reportCurrencyPick(const Project &built, const std::optional<Project> &previous);
    void sendEditSaveEvent(const Project &built);
    // Hands a cover still on its way to the outbox for the saved kit.
    void queuePendingCover(const Project &saved, const std::optional<QString> &storedCover);
    static QCoro::Task<>
    deleteAndRelease(ProjectsRepository *projects, EditorPhotoService *photos, Project stored);

    ProjectsRepository &m_projects;
    EditorPhotoService &m_photos;
    AnalyticsManager &m_analytics;
    Clock &m_clock;
    KitCoverChecker *m_coverChecker;
    bool m_wishlistMode;
    bool m_storedWasWishList;
    bool m_tagsEdited = false;
    bool m_currencyPicked = false;
    QString m_currencyPickSource = QStringLiteral("editor");
    int m_imageGeneration = 0;
    int m_coverCheckGeneration = 0;
    QStringList m_uploadedImageUrls;
    std::optional<QString> m_savedImageUrl;
    // the picture of the latest upload while it runs: a save hands it to the outbox
    std::optional<QString> m_uploadingCover;
    // the cover of a save whose write is still running: dispose must not release it
    std::optional<QString> m_savingImageUrl;
    bool m_disposed = false;

    BehaviorSubject<std::optional<Project>> m_syncedProject;
    BehaviorSubject<Project> m_editedProject;
    BehaviorSubject<ProjectImageEditState> m_imageEditState;
    BehaviorSubject<double> m_totalCost;
    BehaviorSubject<std::optional<KitCoverMatch>> m_coverMatch;
    BehaviorSubject<std::optional<QString>> m_pendingCover;
    BehaviorSubject<std::optional<CoverUploadError>> m_coverError;
    BehaviorSubject<Currency> m_currencyShown;
    Subject<ProjectTextField> m_textChanges;
    Subject<ProjectTextField> m_filledTexts;
    std::array<QString, kProjectTextFieldCount> m_texts;
    std::array<QString, kProjectTextFieldCount> m_initialTexts;
    Project m_initialProject;
    Subscription m_syncedSubscription;
    // uploads still running when the editor goes end at once; see WaitCanceller
    WaitCanceller m_uploadWaits;
    LifeToken m_life;
};

} // namespace dazz
