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
    for (const auto &[old, current] : kReplaced)
        if (code == QStringView(old))
            return QString::fromUtf16(current);
    return code;
}

qint64 wholeBuildNumber(const QString &build)
{
    bool ok = false;
    const qint64 number = build.toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace

QString flagLanguage(const std::optional<QString> &chosen, const QString &systemLanguage)
{
    const QString code = currentLanguageCode(chosen.value_or(currentLanguageCode(systemLanguage)));
    for (const auto language : kAppLanguages)
        if (code == QStringView(language))
            return code;
    return u"en"_s;
}

FeatureFlags::FeatureFlags(nlohmann::ordered_json attributes, FeatureFlagsEnvironment environment)
    : m_attributes(std::move(attributes))
    , m_environment(std::move(environment))
{}

FeatureFlags::~FeatureFlags() = default;

std::unique_ptr<FeatureFlags>
FeatureFlags::start(bool guest, QString userId, FeatureFlagsEnvironment environment)
{
    nlohmann::ordered_json attributes{
        {"uid", userId.toStdString()},
        {"device", "desktop"},
        {"platform", "windows"},
        {"appVersion", environment.versionName.toStdString()},
        {"appBuild", wholeBuildNumber(environment.buildNumber)},
        {"guest", guest},
        {"appLanguage",
         flagLanguage(environment.chosenLanguage, environment.systemLanguage).toStdString()},
    };
    std::unique_ptr<FeatureFlags> flags(
        new FeatureFlags(std::move(attributes), std::move(environment)));
    fireAndForget(flags->load(), u"feature flags load"_s);
    return flags;
}

QCoro::Task<> FeatureFlags::load()
{
    const OwnerGuard alive(this);
    HttpClient &http = *m_environment.http;
    const QUrl url(m_environment.apiHost + u"/api/features/"_s
                   + QString::fromUtf8(QUrl::toPercentEncoding(m_environment.clientKey)));
    try {
        QCoro::Task<HttpResponse> pending = http.send(HttpRequest::get(url));
        const HttpResponse response = co_await std::move(pending);
        if (!alive || m_disposed)
            co_return;
        if (!response.isSuccess())
            throw InvalidResponseError(u"flag service answered "_s
                                       + QString::number(response.status));
        FeatureSet features = FeatureSet::fromPayload(response.json());
        m_features = std::move(features);
    } catch (const Error &e) {
        if (alive)
            logger().warning(u"Feature flags unavailable, every flag is off: "_s
                             + describeException(e));
        co_return;
    }
    Q_EMIT changed();
}

bool FeatureFlags::isOn(QStringView key) const
{
    return m_features && m_features->isOn(key.toString(), m_attributes);
}

void FeatureFlags::dispose()
{
    m_disposed = true;
}

} // namespace dazz
