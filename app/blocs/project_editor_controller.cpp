/*
 * Keeps one editing session of a kit: the kit as stored, an edited copy, the field texts and the
 * uploaded covers. Edits pass through replaceEdited(), which publishes the edited kit and, if it
 * changed, the currency shown; texts go through setText() and stay outside the edited kit. Stored
 * changes arrive in followStored(), which passes tags and currency on until they are set here.
 * dispose() ends the session: it releases uploads that no save has taken, cancels the subscription
 * and closes the streams.
 */
#include "blocs/project_editor_controller.h"

#include <algorithm>

#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/photos/editor_photo_service.h"
#include "services/photos/photos_api.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

Project initialEdited(const std::optional<Project> &stored, bool wishlistMode)
{
    if (!stored) {
        return Project::createEmptyProject(wishlistMode ? ProjectStatusTypes::WishList
                                                        : ProjectStatusTypes::NotReceived);
    }
    if (stored->status() == ProjectStatusTypes::Abandoned)
        return *stored;
    return stored->copyWith({.dateAbandoned = std::nullopt});
}

// Drops the URL, leaving a task without a result for fireAndForget(). The upload is taken by
// value, so it lives in this coroutine's frame until it ends.
QCoro::Task<> discardResult(QCoro::Task<std::optional<QString>> upload)
{
    co_await std::move(upload);
}

} // namespace

std::optional<ProjectEditorResult> editorResultFor(const ProjectSaveOutcome &outcome)
{
    if (const auto *inserted = std::get_if<ProjectSaveInserted>(&outcome))
        return ProjectEditorInserted{inserted->project};
    if (const auto *updated = std::get_if<ProjectSaveUpdated>(&outcome)) {
        return ProjectEditorUpdated{updated->movedBetweenLists,
                                    updated->offersLeftovers ? std::optional(updated->project)
                                                             : std::nullopt};
    }
    return std::nullopt;
}

// Members are initialised in the order the class declares them: m_currencyShown and
// m_initialProject read m_editedProject, so it must stay declared before them. Without a stored
// kit, the wishlist mode decides m_storedWasWishList.
ProjectEditorController::ProjectEditorController(ProjectEditorServices services,
                                                 bool wishlistMode,
                                                 std::optional<Project> stored,
                                                 std::optional<QString> initialCover)
    : m_projects(services.projects)
    , m_photos(services.photos)
    , m_analytics(services.analytics)
    , m_clock(services.clock)
    , m_coverChecker(services.coverChecker)
    , m_wishlistMode(wishlistMode)
    , m_storedWasWishList(stored ? stored->isWishList() : wishlistMode)
    , m_syncedProject(stored)
    , m_editedProject(initialEdited(stored, wishlistMode))
    , m_imageEditState(stored && stored->imageUrl() ? ProjectImageEditState::ImageSet
                                                    : ProjectImageEditState::ImageNotSet)
    , m_coverMatch(std::nullopt)
    , m_pendingCover(std::nullopt)
    , m_coverError(std::nullopt)
    , m_currencyShown(currencyOf(m_editedProject.value()))
    , m_initialProject(m_editedProject.value())
{
    for (const ProjectTextField field : kProjectTextFields)
        textSlot(field) = initialFieldText(m_initialProject, field);
    // The baseline for hasUnsavedChanges(), so it is copied after the loop has filled the fields
    // and before anything edits them.
    m_initialTexts = m_texts;
    m_totalCost.add(totalCost());
    // A new kit has no id and so no row to follow. The callback captures this, so dispose() has to
    // cancel the subscription.
    if (stored && stored->documentID()) {
        m_syncedSubscription = m_projects.listenToProject(
            *stored->documentID(),
            [this](const std::optional<Project> &kit) { followStored(kit); });
    }
    // Comes last, so the upload starts on a controller that is fully set up; false turns off the
    // check for the same kit.
    if (initialCover)
        fireAndForget(discardResult(uploadImage(*initialCover, false)), u"initial cover upload"_s);
}

ProjectEditorController::~ProjectEditorController()
{
    dispose();
}

QString &ProjectEditorController::textSlot(ProjectTextField field)
{
    // The enum value is the index, so the values must stay between 0 and kProjectTextFieldCount -
    // 1.
    return m_texts[static_cast<std::size_t>(field)];
}

const QString &ProjectEditorController::textOf(ProjectTextField field) const
{
    return m_texts[static_cast<std::size_t>(field)];
}

bool ProjectEditorController::syncedProjectIsPresent() const
{
    return m_syncedProject.hasValue() && m_syncedProject.value().has_value();
}

bool ProjectEditorController::showsProjectDetailsSection() const
{
    return !(m_wishlistMode && !syncedProjectIsPresent());
}

Currency ProjectEditorController::currencyShown() const
{
    return currencyOf(edited());
}

bool ProjectEditorController::isOrWasAbandoned() const
{
    // Looks at both copies, so the answer stays true after the user moves an abandoned kit to
    // another status, until the stored kit changes too.
    if (edited().status() == ProjectStatusTypes::Abandoned)
        return true;
    const auto &stored = m_syncedProject.value();
    return stored && stored->status() == ProjectStatusTypes::Abandoned;
}

double ProjectEditorController::totalCost() const
{
    return totalCostOfTexts(textOf(ProjectTextField::Cost),
                            textOf(ProjectTextField::ShippingCost),
                            textOf(ProjectTextField::TaxCost));
}

std::optional<ProjectFieldError> ProjectEditorController::validateField(ProjectTextField field,
                                                                        const QString &text) const
{
    return validateProjectField(field, text);
}

QList<std::pair<ProjectTextField, ProjectFieldError>> ProjectEditorController::validateAll() const
{
    QList<std::pair<ProjectTextField, ProjectFieldError>> errors;
    for (const ProjectTextField field : kProjectTextFields) {
        if (const auto error = validateField(field, textOf(field)))
            errors.append({field, *error});
    }
    return errors;
}

bool ProjectEditorController::hasUnsavedChanges() const
{
    // Compares with the opening texts, so changing "12" to "15" and back leaves nothing unsaved.
    if (m_texts != m_initialTexts || m_uploadingCover)
        return true;
    if (m_pendingCover.hasValue() && m_pendingCover.value())
        return true;
    // following the stored tags and currency is no edit of the user's
    Project edited = this->edited();
    // Example: opened with tags {a}, while the stored kit now has {a, b}. The edited kit has
    // followed it, gets {a} back here and compares equal.
    if (!m_tagsEdited)
        edited = edited.copyWith({.tags = m_initialProject.tags()});
    if (!m_currencyPicked)
        edited = edited.copyWith({.currency = m_initialProject.currency()});
    return edited != m_initialProject;
}

void ProjectEditorController::replaceEdited(Project project)
{
    if (m_editedProject.isClosed())
        return;
    // Read before project is moved away on the next line.
    const Currency currency = currencyOf(project);
    m_editedProject.add(std::move(project));
    if (!(currency == m_currencyShown.value()))
        m_currencyShown.add(currency);
}

void ProjectEditorController::followStored(const std::optional<Project> &stored)
{
    m_syncedProject.add(stored);
    if (!stored)
        return;
    // Both changes are gathered in one copy, so the edited kit is published once, not twice.
    Project next = edited();
    bool changed = false;
    if (!m_tagsEdited && stored->tags() != next.tags()) {
        next = next.copyWith({.tags = stored->tags()});
        changed = true;
    }
    if (!m_currencyPicked && stored->currency() != next.currency()) {
        next = next.copyWith({.currency = stored->currency()});
        changed = true;
    }
    if (changed)
        replaceEdited(std::move(next));
}

// Does not mark tags or currency as set here: the next stored kit that differs in them replaces
// what was passed in. setTags() and pickCurrency() make them stick.
void ProjectEditorController::updateEditedProject(Project project)
{
    replaceEdited(std::move(project));
}

void ProjectEditorController::setText(ProjectTextField field, const QString &text)
{
    if (textOf(field) == text)
        return;
    // Stored before the announcements, so listeners read the new text, and those of textChanges
    // find the new total as well.
    textSlot(field) = text;
    if (field == ProjectTextField::Cost || field == ProjectTextField::ShippingCost
        || field == ProjectTextField::TaxCost)
        m_totalCost.add(totalCost());
    m_textChanges.add(field);
}

void ProjectEditorController::fillText(ProjectTextField field, const QString &text)
{
    setText(field, text);
    m_filledTexts.add(field);
}

void ProjectEditorController::changeStatus(ProjectStatusTypes status)
{
    // An existing date is kept, even when leaving Abandoned, so returning to it in the same
    // session shows the first date again. Only a missing date is filled in, with the start of
    // today.
    std::optional<LocalDateTime> abandoned = edited().dateAbandoned();
    if (status == ProjectStatusTypes::Abandoned && !abandoned)
        abandoned = LocalDateTime::now(m_clock).startOfDay();
    replaceEdited(edited().copyWith({.status = status, .dateAbandoned = abandoned}));
}

void ProjectEditorController::pickCurrency(const Currency &currency, const QString &source)
{
    m_currencyPicked = true;
    m_currencyPickSource = source;
    replaceEdited(edited().copyWith({.currency = currency.code()}));
}

void ProjectEditorController::forgetCurrencyPick()
{
    // followStored() takes over again: the next stored kit that has a currency brings it back.
    m_currencyPicked = false;
    m_currencyPickSource = QStringLiteral("editor");
    replaceEdited(edited().copyWith({.currency = std::optional<QString>()}));
}

QStringList ProjectEditorController::editedTagIds() const
{
    return edited().tags();
}

Subscription
ProjectEditorController::listenEditedTagIds(std::function<void(const QStringList &)> listener)
{
    // Held by pointer because the lambda is const yet has to update it. Starting from the current
    // tags also swallows the replayed value, so the listener first hears of a real change.
    auto last = std::make_shared<QStringList>(edited().tags());
    return m_editedProject.listen([last, listener = std::move(listener)](const Project &project) {
        if (project.tags() == *last)
            return;
        *last = project.tags();
        listener(*last);
    });
}

void ProjectEditorController::setTags(QStringList tagIds)
{
    m_tagsEdited = true;
    replaceEdited(edited().copyWith({.tags = std::move(tagIds)}));
}

void ProjectEditorController::onEditingCancelled()
{
    // Without a stored kit an addition was cancelled, and the editor's mode picks the event.
    // Otherwise the edited kit decides, whatever the mode is.
    if (!m_syncedProject.value()) {
        if (m_wishlistMode)
            m_analytics.addWishListCancel();
        else
            m_analytics.addProjectCancel();
    } else if (edited().isWishList()) {
        m_analytics.editWishListCancel();
    } else {
        m_analytics.editProjectCancel();
    }
}

void ProjectEditorController::deleteProject()
{
    const auto &stored = m_syncedProject.value();
    if (!stored || !stored->documentID())
        return;
    fireAndForget(deleteAndRelease(&m_projects, &m_photos, *stored),
                  u"kit delete: id=%1"_s.arg(*stored->documentID()));
}

// Static and with its own copy of the kit, so the deletion can finish after the controller is
// gone. The caller must have checked that the kit has an id.
QCoro::Task<> ProjectEditorController::deleteAndRelease(ProjectsRepository *projects,
                                                        EditorPhotoService *photos,
                                                        Project stored)
{
    // a failed delete leaves the kit showing its photos: release them only once it is gone
    co_await projects->deleteProject(*stored.documentID());
    photos->releasePhoto(stored.imageUrl());
    for (const ProgressImageRecord &image : stored.progressImages())
        photos->releasePhoto(image.imageUrl());
}

void ProjectEditorController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_textChanges.close();
    m_filledTexts.close();
    m_coverMatch.close();
    // Example: with a, b and c uploaded, b saved and c in a save still running, only a is
    // released.
    for (const QString &url : std::as_const(m_uploadedImageUrls)) {
        if (url != m_savedImageUrl && url != m_savingImageUrl)
            m_photos.releasePhoto(url);
    }
    // Has to come before m_syncedProject is closed: followStored() adds to it without asking
    // whether it still is open.
    m_syncedSubscription.cancel();
    m_syncedProject.close();
    m_editedProject.close();
    m_imageEditState.close();
    m_totalCost.close();
    m_pendingCover.close();
    m_coverError.close();
    m_currencyShown.close();
}

} // namespace dazz
