// ProjectEditorController: building the kit from the edited fields and writing it.

#include "blocs/project_editor_controller.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/photos/editor_photo_service.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Makes a cleared field an absent value, so that no empty string is stored for it.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The first bag's type stands for the whole list: if it already fits, the list is returned
// unchanged, otherwise each bag is copied with the new type.
QList<BagsRequiredRecord> retypedBags(const QList<BagsRequiredRecord> &bags, DrillType drillType)
{
    if (bags.isEmpty() || bags.first().drillType() == drillType)
        return bags;
    QList<BagsRequiredRecord> retyped;
    retyped.reserve(bags.size());
    for (const BagsRequiredRecord &bag : bags)
        retyped.append(bag.copyWith({.drillType = drillType}));
    return retyped;
}

} // namespace

// Starts from the edited kit and replaces what the text fields cover, so that everything else
// chosen in the editor carries over. An unreadable number becomes none here without any error,
// which is why save() runs validateAll first.
Project ProjectEditorController::buildProject() const
{
    const Project &e = edited();
    const auto number = [this](ProjectTextField field) {
        return parseFieldNumber(field, textOf(field));
    };
    const auto width = number(ProjectTextField::Width);
    const auto height = number(ProjectTextField::Height);
    std::optional<PictureDimensions> dimensions;
    // A size needs both sides: a width of 30 without a height stores no dimensions. The unit comes
    // from the edited kit, or is centimetres when it had no size.
    if (width && height) {
        dimensions = PictureDimensions(
            width, height, e.dimensions() ? e.dimensions()->measureUnit() : SizeMeasureUnit::Cm);
    }
    const auto cost = number(ProjectTextField::Cost);
    const auto shipping = number(ProjectTextField::ShippingCost);
    const auto tax = number(ProjectTextField::TaxCost);
    const auto sold = number(ProjectTextField::SoldPrice);
    // a kit takes the default currency the first time money is entered for it
    std::optional<QString> currency = e.currency();
    // Tests whether an amount is present, not how large it is, so a cost of "0" sets the currency
    // too.
    if (!currency && (cost || shipping || tax || sold))
        currency = currencyOf(e).code();
    // The date is kept just for an abandoned kit, so moving to another status clears it. The wish
    // list flag is likewise derived from the status, which keeps the two from disagreeing.
    const bool abandoned = e.status() == ProjectStatusTypes::Abandoned;
    return e.copyWith({
        .projectName = textOf(ProjectTextField::ProjectName),
        .isWishList = e.status() == ProjectStatusTypes::WishList,
        .dimensions = dimensions,
        .obtainedFrom = nonEmpty(textOf(ProjectTextField::ObtainedFrom)),
        .obtainedFromUrl = nonEmpty(textOf(ProjectTextField::ObtainedFromUrl).trimmed()),
        .artistName = nonEmpty(textOf(ProjectTextField::ArtistName)),
        .cost = cost,
        .shippingCost = shipping,
        .taxCost = tax,
        .numberOfColors = number(ProjectTextField::NumberOfColors),
        .numberOfDrills = number(ProjectTextField::NumberOfDrills),
        .dateAbandoned = abandoned ? e.dateAbandoned() : std::nullopt,
        .priceSold = sold,
        .notes = nonEmpty(textOf(ProjectTextField::Notes)),
        .currency = currency,
    });
}

// Lays the editor's result over the row as it is stored at the time of the write. Work log, bags,
// progress photos, colour issues and leftovers come from the row, so entries added there since the
// editor opened are not overwritten by the editor's older copy. Tags come from the editor only if
// they were edited in it.
Project ProjectEditorController::mergedForSave(const Project &built,
                                               const Project &stored,
                                               bool tagsEdited,
                                               bool currencyPicked)
{
    // If the currency was not picked here and the row has USD, USD stays, whatever the editor
    // filled in. A row without a currency takes the built one.
    const bool ownCurrency = currencyPicked || !stored.currency();
    const Project merged = built.copyWith({
        .workLogRecords = stored.workLogRecords(),
        .bagsRequired = stored.bagsRequired(),
        .bagsLeft = stored.bagsLeft(),
        .progressImages = stored.progressImages(),
        .colourIssues = stored.colourIssues(),
        .leftovers = stored.leftovers(),
        .tags = tagsEdited ? built.tags() : stored.tags(),
        .currency = ownCurrency ? built.currency() : stored.currency(),
    });
    // A second copy, because the row's bags have to be matched to the drill type from the editor,
    // and the merged kit is the first to hold both.
    return merged.copyWith(
        {.bagsRequired = retypedBags(merged.bagsRequired(), merged.drillType())});
}

// Compares the kit's kind before and after the edit. The last two branches are reached only when
// the kinds differ, so testing the new one is enough there.
void ProjectEditorController::sendEditSaveEvent(const Project &built)
{
    if (m_storedWasWishList && built.isWishList())
        m_analytics.editWishListSave();
    else if (!m_storedWasWishList && !built.isWishList())
        m_analytics.editProjectSave();
    else if (built.isWishList())
        m_analytics.switchedProjectToWishlist();
    else
        m_analytics.switchedWishListToProject();
}

void ProjectEditorController::reportCurrencyPick(const Project &built,
                                                 const std::optional<Project> &previous)
{
    if (!m_currencyPicked || !built.currency())
        return;
    // Picking the currency the kit already had is not reported. An insert passes no previous kit,
    // so there a pick is reported whenever the kit has a currency.
    if (previous && previous->currency() == built.currency())
        return;
    m_analytics.kitCurrencyPicked(*built.currency(), m_currencyPickSource);
}

// Hands a picture that has no URL yet to the photo queue, under the ID of the kit just written. It
// therefore has to run after the write, when a new kit has its ID.
void ProjectEditorController::queuePendingCover(const Project &saved,
                                                const std::optional<QString> &storedCover)
{
    // An upload still running is newer than a pending picture, which is left by an earlier upload
    // that failed, so it goes first.
    const std::optional<QString> picture =
        m_uploadingCover ? m_uploadingCover
                         : (m_pendingCover.hasValue() ? m_pendingCover.value() : std::nullopt);
    if (!picture || !saved.documentID())
        return;
    try {
        m_photos.queueCover(*saved.documentID(), *picture, storedCover);
    } catch (const Error &e) {
        logger().error(u"kit cover not queued: id=%1: %2"_s.arg(*saved.documentID(), e.toString()));
        // Leaves before the counter moves: a running upload stays current and a pending picture is
        // still there for the next save.
        return;
    }
    // the outbox sends it now; an upload still running gives its photo back when it ends
    ++m_imageGeneration;
    m_uploadingCover.reset();
    m_pendingCover.add(std::nullopt);
}

// There are two ways to fail: a refusal comes back as a result and gives none, while a thrown
// Error passes through to save(), which reports it as WriteFailed instead of Refused.
QCoro::Task<std::optional<Project>> ProjectEditorController::insertBuilt(Project built)
{
    if (m_wishlistMode)
        m_analytics.addWishListSave();
    else
        m_analytics.addProjectSave();
    // After the wait nothing of the controller is read, so the insert can finish after the editor
    // has closed.
    ProjectsRepository *const projects = &m_projects;
    const auto result = co_await projects->insertProject(std::move(built));
    if (const auto *refused = std::get_if<FirestoreError>(&result)) {
        logger().error(u"kit insert refused: "_s + refused->toString());
        co_return std::nullopt;
    }
    co_return std::get<Project>(result);
}

// Validates, builds the kit, then updates the stored row or, if there is none, inserts a new one.
// A row that turns out to be deleted also leads to the insert, so the edits are not lost.
QCoro::Task<ProjectSaveOutcome> ProjectEditorController::save()
{
    if (!validateAll().isEmpty())
        co_return ProjectSaveValidationFailed{};
    const OwnerGuard alive(m_life);
    ProjectsRepository *const projects = &m_projects;
    EditorPhotoService *const photos = &m_photos;
    const Project built = buildProject();
    replaceEdited(built);
    // A copy, not a reference, because it is used after the wait, when the synced value may have
    // changed or gone.
    const std::optional<Project> stored = m_syncedProject.value();

    if (stored && stored->documentID()) {
        // Captures its values and not the controller, so the repository can run it on the current
        // row even after the editor has closed.
        const auto merge = [built, tagsEdited = m_tagsEdited, currencyPicked = m_currencyPicked](
                               const Project &row) {
            return mergedForSave(built, row, tagsEdited, currencyPicked);
        };
        std::optional<ProjectsRepository::EditedProjectWrite> write;
        bool rowGone = false;
        // Names the cover that the running write refers to. It is set before the write and reset
        // after it, on success and failure alike, as long as the controller exists.
        m_savingImageUrl = built.imageUrl();
        try {
            write = co_await projects->saveEditedProject(*stored->documentID(), merge);
        } catch (const ProjectNotFoundError &) {
            // Kept apart from other errors, because a missing row is the one failure that goes on
            // to an insert.
            rowGone = true;
        } catch (const Error &e) {
            logger().error(
                u"kit save failed: id=%1: %2"_s.arg(*stored->documentID(), e.toString()));
        }
        if (alive)
            m_savingImageUrl.reset();
        if (write) {
            // released only now: a failed write still shows the old cover
            if (write->previous.imageUrl() != write->written.imageUrl())
                photos->releasePhoto(write->previous.imageUrl());
            const bool moved = m_storedWasWishList != write->written.isWishList();
            const bool offers = write->previous.offersLeftoversWhenSavedAs(write->written);
            if (alive) {
                sendEditSaveEvent(write->written);
                reportCurrencyPick(write->written, write->previous);
                m_savedImageUrl = write->written.imageUrl();
                queuePendingCover(write->written, write->written.imageUrl());
            }
            co_return ProjectSaveUpdated{write->written, moved, offers};
        }
        // The row may still exist after such a failure, so inserting now could leave the kit
        // stored twice.
        if (!rowGone)
            co_return ProjectSaveUpdateFailed{ProjectSaveError::WriteFailed};
        // insertBuilt reads members of the controller, so it can't be started once the editor is
        // gone.
        if (!alive)
            co_return ProjectSaveInsertFailed{ProjectSaveError::WriteFailed};
        logger().warning(
            u"kit %1 is no longer stored; saving it as a new kit"_s.arg(*stored->documentID()));
    }

    // A kit deleted elsewhere had its photos released there: only a cover uploaded in this
    // editor still exists.
    Project toInsert = built;
    // A kit with an ID had a row before. The ID is cleared so that it is inserted as a new kit,
    // and the progress photos go because their files went with the old row.
    if (built.documentID()) {
        const bool ownCover = built.imageUrl() && m_uploadedImageUrls.contains(*built.imageUrl());
        toInsert = built.copyWith({.documentID = std::nullopt,
                                   .imageUrl = ownCover ? built.imageUrl() : std::nullopt,
                                   .progressImages = QList<ProgressImageRecord>{}});
    }
    std::optional<Project> inserted;
    m_savingImageUrl = toInsert.imageUrl();
    try {
        inserted = co_await insertBuilt(toInsert);
    } catch (const Error &e) {
        logger().error(u"kit insert failed: "_s + e.toString());
        if (alive)
            m_savingImageUrl.reset();
        co_return ProjectSaveInsertFailed{ProjectSaveError::WriteFailed};
    }
    if (alive)
        m_savingImageUrl.reset();
    // No kit and no exception means that the store refused the insert.
    if (!inserted)
        co_return ProjectSaveInsertFailed{ProjectSaveError::Refused};
    if (alive) {
        m_savedImageUrl = inserted->imageUrl();
        reportCurrencyPick(*inserted, std::nullopt);
        queuePendingCover(*inserted, inserted->imageUrl());
    }
    co_return ProjectSaveInserted{*inserted};
}

} // namespace dazz
