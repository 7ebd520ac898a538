/*
 * Keeps a kit's tag selection in step with the stored tags and kits, and passes the user's changes
 * on. Streams refresh the tag list, the kit's ids and the per-tag kit counts, and each refresh
 * emits changed. A new selection is shown first and then handed to m_write, which the two
 * factories set differently: ofKit writes to the repository and restores the stored ids on
 * failure, ofEditor passes the ids to the open editor. The repositories and analytics are held by
 * reference and must outlive the controller and its pending tasks.
 */
#include "blocs/kit_tags_controller.h"

#include <stdexcept>

#include <QPointer>
#include <QSet>

#include "models/project.h"
#include "repos/projects_repository.h"
#include "repos/tags_repository.h"
#include "services/analytics_manager.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

QStringList idsOf(const QList<Tag> &tags)
{
    QStringList ids;
    ids.reserve(tags.size());
    for (const Tag &tag : tags)
        ids.append(tag.id);
    return ids;
}

// Sends "tag_updated" only for a change the store took: a refused one was never stored.
QCoro::Task<> updateAndReport(TagsRepository *store,
                              AnalyticsManager *analytics,
                              Tag tag,
                              std::optional<Tag> stored)
{
    const bool accepted = co_await store->updateTag(tag);
    if (!accepted) {
        logger().warning(u"tag update refused: id="_s + tag.id);
        co_return;
    }
    // The copy from before the update shows which parts changed; without one there is nothing to
    // compare, so no event is sent.
    if (stored)
        analytics->tagUpdated(stored->label != tag.label,
                              stored->color != tag.color,
                              stored->description != tag.description);
}

// A refused write leaves the kit as stored: `failed` then shows the stored ids again.
QCoro::Task<> writeKitTags(ProjectsRepository *projects,
                           QString kitId,
                           QStringList ids,
                           std::function<void()> failed)
{
    // The ids passed in are ignored: the new selection replaces the kit's whole list and is not
    // merged with it.
    ProjectsRepository::TagsChange change = [ids](const QString &, const QStringList &) {
        return ids;
    };
    // g++ 12 rejects a braced temporary inside a co_await expression
    QStringList kitIds(kitId);
    try {
        co_await projects->changeProjectTags(std::move(kitIds), std::move(change));
    } catch (const Error &e) {
        logger().warning(u"kit tags write failed: kit=%1: %2"_s.arg(kitId, e.toString()));
        failed();
    }
}

} // namespace

QString analyticsName(KitTagsSource source)
{
    return source == KitTagsSource::Viewer ? u"viewer"_s : u"editor"_s;
}

// Takes the current tags and counts at once, so the controller is usable before a stream speaks.
// Listening waits for start, as the factories' callbacks need the finished object.
KitTagsController::KitTagsController(ProjectsRepository &projects,
                                     TagsRepository &store,
                                     AnalyticsManager &analytics,
                                     KitTagsSource source,
                                     QStringList firstIds,
                                     WriteAction write)
    : m_projects(projects)
    , m_store(store)
    , m_analytics(analytics)
    , m_source(source)
    , m_write(std::move(write))
    , m_personTags(store.currentTags())
    , m_kitTagIds(std::move(firstIds))
{
    recount();
}

KitTagsController::~KitTagsController()
{
    dispose();
}

// Throws std::invalid_argument for a kit without a document id. The repository's copy of the kit
// is preferred to the one passed in, which is used only when the repository has none.
std::unique_ptr<KitTagsController> KitTagsController::ofKit(const Project &kit,
                                                            ProjectsRepository &projects,
                                                            TagsRepository &store,
                                                            AnalyticsManager &analytics)
{
    if (!kit.documentID())
        throw std::invalid_argument("KitTagsController::ofKit needs a stored kit");
    const QString id = *kit.documentID();
    const auto current = projects.projectByDocumentId(id);
    ProjectsRepository *repository = &projects;
    std::unique_ptr<KitTagsController> controller(
        new KitTagsController(projects,
                              store,
                              analytics,
                              KitTagsSource::Viewer,
                              current ? current->tags() : kit.tags(),
                              [](const QStringList &) {}));
    KitTagsController *self = controller.get();
    QPointer<KitTagsController> guard(self);
    // Set after construction because it needs a guarded pointer to the controller. The write may
    // end after the controller is disposed or deleted, and the guard then turns the failure
    // callback into nothing.
    controller->m_write = [repository, id, guard](const QStringList &ids) {
        auto failed = [repository, id, guard] {
            if (!guard || guard->m_disposed)
                return;
            const auto stored = repository->projectByDocumentId(id);
            // The ids are restored before saveFailed goes out, so its listeners already see the
            // stored selection.
            guard->setKitTagIds(stored ? stored->tags() : QStringList());
            Q_EMIT guard->saveFailed();
        };
        fireAndForget(writeKitTags(repository, id, ids, std::move(failed)), u"kit tags write"_s);
    };
    // The raw pointer is enough here because the controller owns the subscription and dispose
    // cancels it. If the kit is not found, the last ids stay.
    controller->start(projects.listenToProject(id, [self](const std::optional<Project> &found) {
        if (found)
            self->setKitTagIds(found->tags());
    }));
    return controller;
}

// The editor is captured by plain pointer and must outlive the controller's use of it.
std::unique_ptr<KitTagsController> KitTagsController::ofEditor(EditedKitTags &editor,
                                                               ProjectsRepository &projects,
                                                               TagsRepository &store,
                                                               AnalyticsManager &analytics)
{
    EditedKitTags *edited = &editor;
    std::unique_ptr<KitTagsController> controller(
        new KitTagsController(projects,
                              store,
                              analytics,
                              KitTagsSource::Editor,
                              editor.editedTagIds(),
                              [edited](const QStringList &ids) { edited->setTags(ids); }));
    KitTagsController *self = controller.get();
    controller->start(
        editor.listenEditedTagIds([self](const QStringList &ids) { self->setKitTagIds(ids); }));
    return controller;
}

void KitTagsController::start(Subscription kitStream)
{
    m_kitSubscription = std::move(kitStream);
    m_tagsSubscription = m_store.tags().listen([this](const QList<Tag> &tags) {
        m_personTags = tags;
        notify();
    });
    m_projectsSubscription = m_projects.combinedProjectsStream().listen([this](const auto &) {
        recount();
        notify();
    });
}

// Takes in ids from outside: it neither writes nor reports, unlike changeSelection.
void KitTagsController::setKitTagIds(const QStringList &ids)
{
    m_kitTagIds = ids;
    notify();
}

void KitTagsController::recount()
{
    m_kitCounts.clear();
    for (const auto *list : {&m_projects.projectItems(), &m_projects.wishlistItems()}) {
        for (const Project &project : *list) {
            const QStringList &tags = project.tags();
            // The set makes a kit count once per tag even if it lists the tag twice: kits with a,
            // a, b and with a give a = 2 and b = 1.
            for (const QString &id : QSet<QString>(tags.begin(), tags.end()))
                ++m_kitCounts[id];
        }
    }
}

void KitTagsController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QList<Tag> KitTagsController::selectedTags() const
{
    return kitTagsInOrder(m_personTags, m_kitTagIds);
}

void KitTagsController::changeSelection(const QList<Tag> &tags)
{
    const QStringList before = idsOf(selectedTags());
    const QStringList next = idsOf(tags);
    // From a, b, c to b, d this gives added = 1 and removed = 2. The same tags in another order
    // give 0 and 0, so a mere reorder is not saved.
    const auto added = std::count_if(
        next.begin(), next.end(), [&](const QString &id) { return !before.contains(id); });
    const auto removed = std::count_if(
        before.begin(), before.end(), [&](const QString &id) { return !next.contains(id); });
    if (added == 0 && removed == 0)
        return;
    m_kitTagIds = next;
    notify();
    m_analytics.projectTagsChanged(analyticsName(m_source), added, removed, next.size());
    m_write(next);
}

QCoro::Task<std::optional<Tag>> KitTagsController::createTag(QString label, TagColor color)
{
    // members are copied out: only the store's list is read after the wait
    TagsRepository *store = &m_store;
    AnalyticsManager *analytics = &m_analytics;
    const QString source = analyticsName(m_source);
    // Getting a tag back is not enough for a report; the list must also have grown. From 5 to 6
    // tags the event carries 6, while 5 to 5 sends none.
    const qsizetype before = store->currentTags().size();
    std::optional<Tag> created = co_await store->createTag(std::move(label), color);
    const qsizetype after = store->currentTags().size();
    if (created && after > before)
        analytics->tagCreated(source, after);
    co_return created;
}

void KitTagsController::updateTag(const Tag &tag)
{
    // The stored tag is looked up before the update starts, since afterwards it could no longer
    // show the old values.
    fireAndForget(updateAndReport(&m_store, &m_analytics, tag, m_store.tagById(tag.id)),
                  u"tag update"_s);
}

void KitTagsController::deleteTag(const Tag &tag)
{
    // Reported before the deletion starts, while the count still includes the kits that carry the
    // tag. A tag on no kit gives 0.
    m_analytics.tagDeleted(m_kitCounts.value(tag.id, 0));
    fireAndForget(m_store.deleteTag(tag.id), u"tag delete"_s);
}

void KitTagsController::reorderTags(const QList<Tag> &tags)
{
    fireAndForget(m_store.reorderTags(idsOf(tags)), u"tags reorder"_s);
    m_analytics.tagsReordered();
}

void KitTagsController::dispose()
{
    // Setting the flag silences notify and a late write failure. Writes already started are not
    // stopped.
    m_disposed = true;
    m_tagsSubscription.cancel();
    m_kitSubscription.cancel();
    m_projectsSubscription.cancel();
}

} // namespace dazz
