/*
 * Runs kit checks and turns each one into a sequence of states: in progress, then done or error.
 * Construction, a crop and a retry all go through start(), which numbers the check and launches
 * run(); run() encodes the picture, sends it and hands the result to finish() or fail(). The
 * generation number decides whether a result still counts, and the stored check ids link crops and
 * retries to the check they belong to. Analytics are sent next to the state changes, so a dropped
 * check leaves a start event without a result.
 */
#include "services/kit_check/kit_check_cubit.h"

#include "services/analytics_manager.h"
#include "services/photos/photo_encoder.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

QCoro::Task<QByteArray> encodeKitCheckPicture(QString path)
{
    const PhotoEncoder encoder{};
    co_return co_await encoder.encodeForKitCheck(std::move(path));
}

std::optional<KitCheckLevel> KitCheckDone::level() const
{
    if (matches.isEmpty())
        return std::nullopt;
    return matches.first().level;
}

const QString &pictureOf(const KitCheckState &state)
{
    // Works only while each state type has a `picture` member. The reference points into `state`,
    // so copy the string before a new state replaces it.
    return std::visit([](const auto &s) -> const QString & { return s.picture; }, state);
}

std::pair<QList<KitMatch>, QList<KitMatch>> joinKitCheckMatches(const KitCheckAnswer &answer,
                                                                const ProjectLookup &projectById)
{
    QList<KitMatch> close;
    QList<KitMatch> weak;
    for (const KitCheckMatch &match : answer.matches) {
        std::optional<Project> project = projectById(match.projectId);
        // A match without a local kit is skipped here, yet it stays in `answer.matches`, which
        // finish() still uses for the top score.
        if (!project)
            continue;
        KitMatch joined{std::move(*project), match.level, match.score, answer.checkId};
        (match.level == KitCheckLevel::Weak ? weak : close).append(std::move(joined));
    }
    return {std::move(close), std::move(weak)};
}

KitCheckCubit::KitCheckCubit(QString picture, KitCheckServices services, KitCheckSource source)
    : StateHolder(KitCheckInProgress{picture})
    , m_services(std::move(services))
    , m_source(source)
    , m_firstPicture(picture)
{
    // Must come before start(), because run() calls the encoder without testing whether it is set.
    if (!m_services.encode)
        m_services.encode = [](QString path) { return encodeKitCheckPicture(std::move(path)); };
    start(std::move(picture), std::nullopt);
}

KitCheckCubit::~KitCheckCubit()
{
    close();
}

void KitCheckCubit::checkCropped(QString file)
{
    // Without a root id, either because no root check has been answered yet or because its answer
    // carried none, the crop is sent without a parent and becomes a root check itself.
    start(std::move(file), m_rootCheckId);
}

void KitCheckCubit::retry()
{
    // start() takes the name by value, so it holds its own copy before its emit replaces the state
    // that pictureOf() refers to.
    start(pictureOf(state()), m_lastParentCheckId);
}

void KitCheckCubit::start(QString file, std::optional<QString> parent)
{
    if (isClosed())
        return;
    // Outdates the checks still running: if check 1 is in flight and a crop makes this 2, run()
    // for check 1 finds 1 != 2 and stops.
    const int generation = ++m_generation;
    m_lastParentCheckId = parent;
    emit(KitCheckInProgress{file});
    m_services.analytics->kitCheckStarted(wireText(m_source));
    fireAndForget(run(std::move(file), std::move(parent), generation), u"kit check"_s);
}

QCoro::Task<> KitCheckCubit::run(QString file, std::optional<QString> parent, int generation)
{
    // The cubit can be destroyed while this coroutine is suspended. After a co_await, `alive` has
    // to be tested before any member is touched, which is why it stands first in the conditions
    // below.
    const OwnerGuard alive(lifeToken());
    const auto started = m_services.clock->elapsed();
    // Taken now because `parent` is moved into the request further down.
    const bool root = !parent.has_value();
    const std::shared_ptr<KitCheckApi> api = m_services.api;
    const KitCheckSource source = m_source;
    std::optional<KitCheckAnswer> answer;
    std::optional<KitCheckFailure> failure;
    try {
        QByteArray jpeg;
        try {
            // Passes a copy of `file`, since finish() or fail() needs the name afterwards.
            jpeg = co_await m_services.encode(file);
        } catch (const std::exception &error) {
            // Turns whatever the encoder threw into BadImage, so that the outer handlers can tell
            // an unreadable picture from other unexpected errors.
            logger().warning(u"Kit check picture could not be read: "_s + describeException(error));
            throw KitCheckException(KitCheckFailure::BadImage);
        }
        // Saves the request when the check was outdated or closed during encoding.
        if (!alive || isClosed() || generation != m_generation)
            co_return;
        answer = co_await api->check(std::move(jpeg), source, std::nullopt, std::move(parent));
    } catch (const KitCheckException &error) {
        failure = error.failure();
    } catch (const std::exception &error) {
        // an error of the kit look-up or the encoder's worker must not leave the spinner up
        const QString text = describeException(error);
        // Runs before the check for an outdated result, so an unexpected error is recorded even if
        // nobody waits for this answer any more. It therefore must not use members.
        logger().error(u"Kit check failed unexpectedly: "_s + text);
        crashReporter()->recordError(text, QString(), u"kit check"_s);
        failure = KitCheckFailure::Unavailable;
    }
    if (!alive || isClosed() || generation != m_generation)
        co_return;
    if (failure) {
        fail(std::move(file), *failure);
        co_return;
    }
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_services.clock->elapsed() - started)
            .count();
    // The kit look-up inside finish() may throw. By then `file` has been moved from, so the
    // handler takes the picture from the current state instead.
    try {
        finish(std::move(file), *answer, root, ms);
    } catch (const std::exception &error) {
        const QString text = describeException(error);
        logger().error(u"Kit check failed unexpectedly: "_s + text);
        crashReporter()->recordError(text, QString(), u"kit check"_s);
        fail(pictureOf(state()), KitCheckFailure::Unavailable);
    }
}

void KitCheckCubit::finish(QString file, const KitCheckAnswer &answer, bool root, qint64 ms)
{
    // Only a check without a parent sets the root id, so a second crop is again a child of the
    // root and not of the first crop.
    if (root)
        m_rootCheckId = answer.checkId;
    auto [close, weak] = joinKitCheckMatches(answer, m_services.projectById);
    KitCheckDone done{std::move(file), answer, std::move(close), std::move(weak), {}};
    // The score comes from the backend's first match, whatever its level and whether or not the
    // kit is held locally, while the level comes from the joined matches. A lone weak match scored
    // 0.4 is reported with no level and a top score of 0.4.
    const std::optional<double> topScore =
        answer.matches.isEmpty() ? std::nullopt : std::optional(answer.matches.first().score);
    m_services.analytics->kitCheckResult(wireText(m_source),
                                         kitCheckLevelName(done.level()),
                                         answer.checked,
                                         answer.preparing,
                                         ms,
                                         topScore,
                                         answer.checkId);
    emit(std::move(done));
}

void KitCheckCubit::fail(QString file, KitCheckFailure failure)
{
    m_services.analytics->kitCheckFailed(wireText(m_source), failureName(failure));
    emit(KitCheckError{std::move(file), failure});
}

void KitCheckCubit::answerSameKit(const KitMatch &match, bool same)
{
    const auto *done = std::get_if<KitCheckDone>(&state());
    if (!done || !match.project.documentID())
        return;
    const QString id = *match.project.documentID();
    // Repeating the same answer sends no second event; changing it from same to not same does, and
    // overwrites the stored one.
    if (const auto known = done->sameAnswers.constFind(id);
        known != done->sameAnswers.constEnd() && *known == same) {
        return;
    }
    m_services.analytics->kitCheckFeedback(same ? u"same"_s : u"not_same"_s,
                                           kitCheckLevelName(match.level),
                                           match.score,
                                           match.checkId);
    // Edits a copy, because the current state is const and changes only through emit().
    KitCheckDone next = *done;
    next.sameAnswers.insert(id, same);
    emit(std::move(next));
}

void KitCheckCubit::logAction(const QString &action)
{
    const auto *done = std::get_if<KitCheckDone>(&state());
    m_services.analytics->kitCheckAction(action,
                                         kitCheckLevelName(done ? done->level() : std::nullopt),
                                         done ? done->answer.checkId : std::nullopt);
}

} // namespace dazz
