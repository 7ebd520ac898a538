#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif

#include "models/tag.h"
#include "utils/subscription.h"

namespace dazz {

class AnalyticsManager;
class Project;
class ProjectsRepository;
class TagsRepository;

// Where a kit's tags are changed; the name is the analytics source text.
enum class KitTagsSource
{
    Viewer,
    Editor,
};

QString analyticsName(KitTagsSource source);

// The tags of a kit being edited: they live in the editor until it saves the kit.
class EditedKitTags
{
public:
    virtual ~EditedKitTags() = default;
    virtual QStringList editedTagIds() const = 0;
    // Each later tag-id list of the edited kit.
    virtual Subscription listenEditedTagIds(std::function<void(const QStringList &)> listener) = 0;
    // Marks the edited kit changed; stored when the editor saves.
    virtual void setTags(QStringList tagIds) = 0;
};

// One kit's tags against the person's tags: the tag list, the kit's tag ids and how many kits
// carry each tag, kept current from the streams; changes the kit's selection and passes tag
// changes to the store, each reported to analytics. Writes are started, not awaited: their
// failures are logged and reported by the fire-and-forget helper; a refused write of a saved
// kit's tags brings back the stored ids and emits saveFailed(). Owned by the screen part
// that shows the kit's tags; the repositories and analytics must outlive it. UI thread.
class KitTagsController final : public QObject
{
    Q_OBJECT
public:
    // For a saved kit: a new selection is written to the kit at once. Throws
    // std::invalid_argument for a kit without id.
    static std::unique_ptr<KitTagsController> ofKit(const Project &kit,
                                                    ProjectsRepository &projects,
                                                    TagsRepository &store,
                                                    AnalyticsManager &analytics);
    // For a kit in the editor: a new selection only changes the edited kit.
    static std::unique_ptr<KitTagsController> ofEditor(EditedKitTags &editor,
                                                       ProjectsRepository &projects,
                                                       TagsRepository &store,
                                                       AnalyticsManager &analytics);
    ~KitTagsController() override;

    KitTagsSource source() const { return m_source; }

    const QList<Tag> &personTags() const { return m_personTags; }

    // As the kit holds them, ids of deleted tags included.
    const QStringList &kitTagIds() const { return m_kitTagIds; }

    // Tag id → number of kits (collection and wishlist) carrying it; only ids on some kit.
    const QHash<QString, int> &kitCounts() const { return m_kitCounts; }

    // The kit's tags that still exist, in the person's order.
    QList<Tag> selectedTags() const;

    // Makes exactly these tags the kit's tags.
    void changeSelection(const QList<Tag> &tags);
    // The store's result; its failure passes on.
    QCoro::Task<std::optional<Tag>> createTag(QString label, TagColor color);
    // "tag_updated" is sent once the store accepted the change.
    void updateTag(const Tag &tag);
    void deleteTag(const Tag &tag);
    // All tags in their new order.
    void reorderTags(const QList<Tag> &tags);

    // Ends the subscriptions; nothing is notified afterwards.
    void dispose();

Q_SIGNALS:
    void changed();
    // A saved kit's new selection was refused; its stored ids are shown again.
    void saveFailed();

private:
    using WriteAction = std::function<void(const QStringList &)>;

    KitTagsController(ProjectsRepository &projects,
                      TagsRepository &store,
                      AnalyticsManager &analytics,
                      KitTagsSource source,
                      QStringList firstIds,
                      WriteAction write);
    void start(Subscription kitStream);
    void setKitTagIds(const QStringList &ids);
    void recount();
    void notify();

    ProjectsRepository &m_projects;
    TagsRepository &m_store;
    AnalyticsManager &m_analytics;
    KitTagsSource m_source;
    WriteAction m_write;
    QList<Tag> m_personTags;
    QStringList m_kitTagIds;
    QHash<QString, int> m_kitCounts;
    Subscription m_tagsSubscription;
    Subscription m_kitSubscription;
    Subscription m_projectsSubscription;
    bool m_disposed = false;
};

} // namespace dazz
