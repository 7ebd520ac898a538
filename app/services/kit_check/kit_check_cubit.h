#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include "services/kit_check/kit_check_api.h"
#include "services/kit_check/kit_cover_checker.h"
#include "utils/state_holder.h"

namespace dazz {

class AnalyticsManager;
class Clock;

struct KitCheckInProgress
{
    QString picture;
    friend bool operator==(const KitCheckInProgress &, const KitCheckInProgress &) = default;
};

struct KitCheckError
{
    QString picture;
    KitCheckFailure failure = KitCheckFailure::Unavailable;
    friend bool operator==(const KitCheckError &, const KitCheckError &) = default;
};

struct KitCheckDone
{
    QString picture;
    KitCheckAnswer answer;
    QList<KitMatch> matches;          // strong and possible, in the answer's order
    QList<KitMatch> weakMatches;      // in the answer's order
    QHash<QString, bool> sameAnswers; // kit document id → the user said it is the same kit

    // The level of the whole check: that of the first of `matches`; weak ones never set it.
    std::optional<KitCheckLevel> level() const;

    friend bool operator==(const KitCheckDone &, const KitCheckDone &) = default;
};

using KitCheckState = std::variant<KitCheckInProgress, KitCheckError, KitCheckDone>;

// The picture file that a state is about.
const QString &pictureOf(const KitCheckState &state);

using ProjectLookup = std::function<std::optional<Project>(const QString &documentId)>;
// The JPEG sent for a picture file; throws when the file cannot be read.
using KitCheckEncoder = std::function<QCoro::Task<QByteArray>(QString path)>;

// What a kit check reads and writes; the pointers outlive the cubit.
struct KitCheckServices
{
    // shared: a request in flight keeps its client when the screen that asked goes away
    std::shared_ptr<KitCheckApi> api;
    ProjectLookup projectById;
    AnalyticsManager *analytics = nullptr;
    Clock *clock = nullptr;
    KitCheckEncoder encode; // PhotoEncoder::encodeForKitCheck when empty
};

// One kit check of one picture, with its re-checks after a crop and its retries. Only the
// newest check counts; answers that arrive for an older one, or after close(), are dropped
// without a trace. The first check starts in the constructor. UI thread.
class KitCheckCubit final : public StateHolder<KitCheckState>
{
public:
    KitCheckCubit(QString picture, KitCheckServices services, KitCheckSource source);
    ~KitCheckCubit() override;

    const QString &firstPicture() const { return m_firstPicture; }

    KitCheckSource source() const { return m_source; }

    // Checks a crop of the first picture as a child of the last check without a parent.
    void checkCropped(QString file);
    // Checks the current picture again, with the parent the last check was sent with.
    void retry();
    void answerSameKit(const KitMatch &match, bool same);
    void logAction(const QString &action);

private:
    void start(QString file, std::optional<QString> parent);
    QCoro::Task<> run(QString file, std::optional<QString> parent, int generation);
    void finish(QString file, const KitCheckAnswer &answer, bool root, qint64 ms);
    void fail(QString file, KitCheckFailure failure);

    KitCheckServices m_services;
    KitCheckSource m_source;
    QString m_firstPicture;
    int m_generation = 0;
    std::optional<QString> m_rootCheckId;
    std::optional<QString> m_lastParentCheckId;
};

// The JPEG of a picture file as kit check sends it (PhotoEncoder::encodeForKitCheck).
QCoro::Task<QByteArray> encodeKitCheckPicture(QString path);

// Joins the backend's matches with the local kits (a kit not held locally is dropped) and
// splits them into strong-or-possible and weak, both in the answer's order.
std::pair<QList<KitMatch>, QList<KitMatch>> joinKitCheckMatches(const KitCheckAnswer &answer,
                                                                const ProjectLookup &projectById);

} // namespace dazz
