/*
 * Answers flag queries from one set of features that the flag service sent, evaluated against
 * attributes fixed when the object is made. start() builds those attributes and launches load() in
 * the background; refresh() later goes through the same load(). A successful fetch replaces
 * m_features as a whole and then emits changed(), while a failed one is logged and changes
 * nothing. isOn() only reads m_features, but it also passes on experiment assignments as it goes.
 */
#include "services/feature_flags.h"

#include <array>

#include <QCoroTask>
#include <QUrl>

#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/http_client.h"
#include "utils/logger.h"
#include "utils/owner_guard.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr std::array kAppLanguages{u"en", u"de", u"es", u"fr", u"nl", u"uk"};

// Codes the ISO list retired, as the platform's locale type replaces them.
QString currentLanguageCode(const QString &code)
{
    static const std::array<std::pair<const char16_t *, const char16_t *>, 5> kReplaced{{
        {u"iw", u"he"},
        {u"in", u"id"},
        {u"ji", u"yi"},
        {u"jw", u"jv"},
        {u"mo", u"ro"},
    }};
    // One pass is enough, because no replacement is itself a retired code: "iw" becomes "he" and
    // stops there.
    for (const auto &[old, current] : kReplaced)
        if (code == QStringView(old))
            return QString::fromUtf16(current);
    return code;
}

qint64 wholeBuildNumber(const QString &build)
{
    // The whole text must be a number: "412" gives 412, while "12-beta" or an empty text gives 0.
    bool ok = false;
    const qint64 number = build.toLongLong(&ok);
    return ok ? number : 0;
}

QUrl featuresUrl(const FeatureFlagsEnvironment &environment)
{
    // Percent-encoding keeps the key inside the last path segment: "a/b" goes out as "a%2Fb".
    return QUrl(environment.apiHost + u"/api/features/"_s
                + QString::fromUtf8(QUrl::toPercentEncoding(environment.clientKey)));
}

// The one place the service's answer is read. Throws Error.
QCoro::Task<FeatureSet> fetchFeatures(HttpClient *http, QUrl url)
{
    QCoro::Task<HttpResponse> pending = http->send(HttpRequest::get(url));
    const HttpResponse response = co_await std::move(pending);
    if (!response.isSuccess())
        throw InvalidResponseError(u"flag service answered "_s + QString::number(response.status));
    co_return FeatureSet::fromPayload(response.json());
}

} // namespace

QString flagLanguage(const std::optional<QString> &chosen, const QString &systemLanguage)
{
    // A chosen language hides the system's even when the app lacks it: chosen "pt" with system
    // "de" ends as "en", not "de". With none chosen the system's code is converted twice, which
    // changes nothing more.
    const QString code = currentLanguageCode(chosen.value_or(currentLanguageCode(systemLanguage)));
    for (const auto language : kAppLanguages)
        if (code == QStringView(language))
            return code;
    return u"en"_s;
}

nlohmann::ordered_json
flagAttributes(bool guest, const QString &userId, const FeatureFlagsEnvironment &environment)
{
    return nlohmann::ordered_json{
        {"uid", userId.toStdString()},
        {"device", "desktop"},
        {"platform", "windows"},
        {"appVersion", environment.versionName.toStdString()},
        {"appBuild", wholeBuildNumber(environment.buildNumber)},
        {"guest", guest},
        {"appLanguage",
         flagLanguage(environment.chosenLanguage, environment.systemLanguage).toStdString()},
        // The service's rollouts and experiments hash "id" unless a rule names another
        // attribute, so the user's id goes out under that name too.
        {"id", userId.toStdString()},
    };
}

FeatureFlags::FeatureFlags(nlohmann::ordered_json attributes, FeatureFlagsEnvironment environment)
    : m_attributes(std::move(attributes))
    , m_environment(std::move(environment))
{}

FeatureFlags::~FeatureFlags() = default;

std::unique_ptr<FeatureFlags>
FeatureFlags::start(bool guest, QString userId, FeatureFlagsEnvironment environment)
{
    // Must come before the environment is moved into the object below, since the attributes are
    // read from it.
    nlohmann::ordered_json attributes = flagAttributes(guest, userId, environment);
    std::unique_ptr<FeatureFlags> flags(
        new FeatureFlags(std::move(attributes), std::move(environment)));
    fireAndForget(flags->load(u"Feature flags unavailable, every flag is off: "_s),
                  u"feature flags load"_s);
    return flags;
}

QCoro::Task<> FeatureFlags::load(QString failureWarning)
{
    // Taken before the wait, because the object may be destroyed while the request is out.
    const OwnerGuard alive(this);
    try {
        QCoro::Task<FeatureSet> pending =
            fetchFeatures(m_environment.http, featuresUrl(m_environment));
        FeatureSet features = co_await std::move(pending);
        // The order matters: m_disposed is a member and may be read only once the guard says the
        // object still exists.
        if (!alive || m_disposed)
            co_return;
        m_features = std::move(features);
    } catch (const Error &e) {
        // A failure is still logged after dispose(), but not once the object is gone, as the
        // coroutine then just ends.
        if (alive)
            logger().warning(failureWarning + describeException(e));
        co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<> FeatureFlags::refresh()
{
    // If the load begun by start() failed, there is no first answer and this keeps returning
    // without a request.
    if (!m_features || m_disposed)
        co_return;
    // A failed refresh leaves m_features as it was.
    co_await load(u"Feature flags refresh failed, keeping the last answer: "_s);
}

bool FeatureFlags::isOn(QStringView key) const
{
    if (!m_features)
        return false;
    // A flag whose evaluation yields no value counts as off, the same as one with a falsy value.
    const FeatureEvaluation evaluation = m_features->evaluate(key.toString(), m_attributes);
    reportExperiments(evaluation.experiments);
    return evaluation.value && isTruthy(*evaluation.value);
}

void FeatureFlags::reportExperiments(const std::vector<ExperimentAssignment> &experiments) const
{
    for (const ExperimentAssignment &experiment : experiments) {
        // emplace() says whether the pair is new. Key "a" with variation 0, then 1, then 0 again
        // is reported twice, not three times. The pair is remembered even when no callback is set.
        if (!m_reportedExperiments.emplace(experiment.key, experiment.variationId).second)
            continue;
        if (m_environment.experimentViewed)
            m_environment.experimentViewed(experiment.key, QString::number(experiment.variationId));
    }
}

void FeatureFlags::dispose()
{
    // The features stay in place, so isOn() goes on answering from the last set.
    m_disposed = true;
}

} // namespace dazz
