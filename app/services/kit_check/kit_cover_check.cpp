/*
 * Checks a new cover picture in one coroutine and returns the first strong match that is held
 * locally. It encodes the picture, sends it to the kit check service and looks the matches up
 * among the local kits, reporting start, result and failure to analytics on the way. Exceptions
 * derived from std::exception end as an empty result, so the caller sees no difference between a
 * failure and no match.
 */
#include "services/kit_check/kit_cover_check.h"

#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "utils/clock.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

KitCoverCheck::KitCoverCheck(KitCheckServices services)
    : m_services(std::move(services))
{
    // strongMatchFor() calls its copy of the encoder without testing it, so an empty one is
    // replaced here.
    if (!m_services.encode)
        m_services.encode = [](QString path) { return encodeKitCheckPicture(std::move(path)); };
}

KitCoverCheck::~KitCoverCheck() = default;

QCoro::Task<std::optional<KitMatch>>
KitCoverCheck::strongMatchFor(QString picturePath, std::optional<QString> excludeProjectId)
{
    const QString source = wireText(KitCheckSource::Editor);
    // copies: the editor may close, and this checker go, while the request runs
    const std::shared_ptr<KitCheckApi> api = m_services.api;
    const ProjectLookup projectById = m_services.projectById;
    AnalyticsManager *const analytics = m_services.analytics;
    Clock *const clock = m_services.clock;
    const KitCheckEncoder encode = m_services.encode;
    // Taken before encoding, so the reported milliseconds cover both the encoding and the request.
    const auto started = clock->elapsed();
    analytics->kitCheckStarted(source);
    try {
        const QByteArray jpeg = co_await encode(std::move(picturePath));
        const KitCheckAnswer answer = co_await api->check(
            jpeg, KitCheckSource::Editor, std::move(excludeProjectId), std::nullopt);
        std::optional<KitMatch> result;
        // Relies on strong matches coming first in the answer: the loop ends at the first match of
        // another level. A strong match without a local kit is passed over, so with strong A (not
        // held) and strong B (held) the result is B.
        for (const KitCheckMatch &match : answer.matches) {
            if (match.level != KitCheckLevel::Strong)
                break;
            if (auto project = projectById(match.projectId)) {
                result = KitMatch{std::move(*project), match.level, match.score, answer.checkId};
                break;
            }
        }
        // The reported level is that of the backend's first match, even if that kit is not held
        // locally. An answer can thus be counted as strong while the caller gets no match; a weak
        // first match is reported as no level.
        const bool leads =
            !answer.matches.isEmpty() && answer.matches.first().level != KitCheckLevel::Weak;
        const qint64 ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock->elapsed() - started)
                .count();
        analytics->kitCheckResult(
            source,
            kitCheckLevelName(leads ? std::optional(answer.matches.first().level) : std::nullopt),
            answer.checked,
            answer.preparing,
            ms,
            answer.matches.isEmpty() ? std::nullopt : std::optional(answer.matches.first().score),
            answer.checkId);
        co_return result;
    } catch (const KitCheckException &error) {
        analytics->kitCheckFailed(source, failureName(error.failure()));
    } catch (const std::exception &error) {
        // Takes errors other than KitCheckException, such as a picture file that cannot be read,
        // and counts them as a bad image.
        logger().warning(u"Kit cover check failed: "_s + describeException(error));
        analytics->kitCheckFailed(source, u"bad_image"_s);
    }
    co_return std::nullopt;
}

void KitCoverCheck::logAction(const QString &action, const std::optional<KitMatch> &match)
{
    // The level is fixed because strongMatchFor() hands out strong matches only.
    m_services.analytics->kitCheckAction(
        action, u"strong"_s, match ? match->checkId : std::nullopt);
}

void KitCoverCheck::logFeedback(const KitMatch &match, bool same)
{
    m_services.analytics->kitCheckFeedback(same ? u"same"_s : u"not_same"_s,
                                           kitCheckLevelName(match.level),
                                           match.score,
                                           match.checkId);
}

bool kitCheckEnabled(const FeatureFlags *flags)
{
    return flags && flags->isOn(kKitCheckFlag);
}

} // namespace dazz
