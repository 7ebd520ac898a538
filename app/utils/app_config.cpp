/*
 * Builds the application's settings from built-in defaults, a JSON file and environment variables,
 * each overriding the one before. A text from the file or the environment is checked by
 * normalized() for its kind; one that fails is logged by name and skipped, so a weaker source
 * still supplies the value. Explicit values are gathered first and the backend address settled
 * next, because several other defaults are built from it. The table kSettingDefs ties setting,
 * JSON key, variable name and kind together, and the value arrays are indexed by the enum.
 */
#include "utils/app_config.h"

#include <optional>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "utils/bounded_json.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

enum class Kind
{
    BaseUrl, // http(s), no query; trailing slashes dropped
    HttpUrl, // http(s), kept as written
    Key,     // one word of printable characters
    Host,    // host[:port]
    Email,
    AnyUrl, // any scheme (app links)
};

struct SettingDef
{
    AppSettingInfo info;
    Kind kind;
};

// A new setting needs a row here at its enum position, and a default in fixedDefault() or
// derivedDefault().
constexpr std::array<SettingDef, kAppSettingCount> kSettingDefs{{
    {{AppSetting::BackendUrl, "backendUrl", "DAZZ_BACKEND_URL"}, Kind::BaseUrl},
    {{AppSetting::AuthUrl, "authUrl", "DAZZ_AUTH_URL"}, Kind::BaseUrl},
    {{AppSetting::SecureTokenUrl, "secureTokenUrl", "DAZZ_SECURE_TOKEN_URL"}, Kind::BaseUrl},
    {{AppSetting::AuthApiKey, "authApiKey", "DAZZ_AUTH_API_KEY"}, Kind::Key},
    {{AppSetting::EventCollectorUrl, "eventCollectorUrl", "DAZZ_EVENT_COLLECTOR_URL"},
     Kind::BaseUrl},
    {{AppSetting::UpdateFeedUrl, "updateFeedUrl", "DAZZ_UPDATE_FEED_URL"}, Kind::HttpUrl},
    {{AppSetting::FeatureFlagsUrl, "featureFlagsUrl", "DAZZ_FEATURE_FLAGS_URL"}, Kind::BaseUrl},
    {{AppSetting::FeatureFlagsClientKey, "featureFlagsClientKey", "DAZZ_FEATURE_FLAGS_CLIENT_KEY"},
     Kind::Key},
    {{AppSetting::RemoteConfigUrl, "remoteConfigUrl", "DAZZ_REMOTE_CONFIG_URL"}, Kind::BaseUrl},
    {{AppSetting::PhotoHost, "photoHost", "DAZZ_PHOTO_HOST"}, Kind::Host},
    {{AppSetting::WebsiteUrl, "websiteUrl", "DAZZ_WEBSITE_URL"}, Kind::HttpUrl},
    {{AppSetting::SupportEmail, "supportEmail", "DAZZ_SUPPORT_EMAIL"}, Kind::Email},
    {{AppSetting::SocialPageAppUrl, "socialPageAppUrl", "DAZZ_SOCIAL_PAGE_APP_URL"}, Kind::AnyUrl},
    {{AppSetting::SocialPageUrl, "socialPageUrl", "DAZZ_SOCIAL_PAGE_URL"}, Kind::HttpUrl},
}};

// Row i must describe the setting whose enum value is i. Each setting then appears exactly once,
// so the loop in fromSources() fills every slot of the value array.
constexpr bool settingDefsFollowTheEnum()
{
    for (std::size_t i = 0; i < kSettingDefs.size(); ++i) {
        if (static_cast<std::size_t>(kSettingDefs[i].info.setting) != i)
            return false;
    }
    return true;
}

static_assert(settingDefsFollowTheEnum(), "one definition per setting, in the order of AppSetting");

// A constant of its own, so that appSettings() can hand out a span that stays valid for the whole
// run and leaves out the kinds.
constexpr std::array<AppSettingInfo, kSettingDefs.size()> kInfos = [] {
    std::array<AppSettingInfo, kSettingDefs.size()> infos{};
    for (std::size_t i = 0; i < kSettingDefs.size(); ++i)
        infos[i] = kSettingDefs[i].info;
    return infos;
}();

std::size_t indexOf(AppSetting setting)
{
    return static_cast<std::size_t>(setting);
}

// Defaults of the settings that are not derived from the backend address.
QString fixedDefault(AppSetting setting)
{
    switch (setting) {
    case AppSetting::BackendUrl:
        return u"http://127.0.0.1:8787"_s;
    case AppSetting::AuthApiKey:
        return u"dazz-local-api-key"_s;
    case AppSetting::FeatureFlagsClientKey:
        return u"sdk-dazz-local"_s;
    case AppSetting::WebsiteUrl:
        return u"https://dazzloom.app"_s;
    case AppSetting::SupportEmail:
        return u"support@dazzloom.app"_s;
    case AppSetting::SocialPageAppUrl:
        return u"fb://page/100000000000000"_s;
    case AppSetting::SocialPageUrl:
        return u"https://www.facebook.com/dazzloom"_s;
    // A setting missing from both switches ends here and gets an empty default without a build
    // error.
    default:
        return {};
    }
}

// The services the local stand-in backend serves under its own address.
QString derivedDefault(AppSetting setting, const QString &backend)
{
    // `backend` must come without a trailing slash, as BaseUrl values do, or the joined paths
    // would hold a double one. Settings outside this list take their fixed default.
    switch (setting) {
    case AppSetting::AuthUrl:
        return backend + u"/identitytoolkit/v1"_s;
    case AppSetting::SecureTokenUrl:
        return backend + u"/securetoken/v1"_s;
    case AppSetting::EventCollectorUrl:
    case AppSetting::FeatureFlagsUrl:
    case AppSetting::RemoteConfigUrl:
        return backend;
    case AppSetting::UpdateFeedUrl:
        return backend + u"/api/desktop-updates/windows/"_s;
    case AppSetting::PhotoHost:
        // Host and port together: the built-in backend keeps its 8787 here. BaseUrl refuses user
        // info, so the authority holds nothing else.
        return QUrl(backend).authority();
    default:
        return fixedDefault(setting);
    }
}

bool isHttpUrl(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
           && !url.host().isEmpty();
}

// The value as stored, or none when it is not valid for its kind.
std::optional<QString> normalized(Kind kind, const QString &raw)
{
    const QString text = raw.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    switch (kind) {
    case Kind::BaseUrl: {
        // Paths are appended to some of these addresses later, which a query or fragment would
        // break.
        if (!isHttpUrl(url) || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
            return std::nullopt;
        QString result = text;
        // isHttpUrl() has found a host, so the loop stops there at the latest and cannot eat the
        // slashes of the scheme.
        while (result.endsWith(u'/'))
            result.chop(1);
        return result;
    }
    case Kind::HttpUrl:
        return isHttpUrl(url) ? std::optional(text) : std::nullopt;
    case Kind::Key: {
        static const QRegularExpression word(u"^[\\x21-\\x7e]{1,512}$"_s);
        return word.match(raw).hasMatch() ? std::optional(raw) : std::nullopt;
    }
    case Kind::Host: {
        // A bare host is no web address by itself, so it is parsed behind a scheme. The authority
        // must equal the whole text: host:8787 passes, while host/photos leaves a path over and
        // fails.
        const QUrl probe(u"https://"_s + text, QUrl::StrictMode);
        const bool plain = isHttpUrl(probe) && probe.authority() == text && probe.path().isEmpty()
                           && probe.userInfo().isEmpty();
        return plain ? std::optional(text) : std::nullopt;
    }
    case Kind::Email: {
        static const QRegularExpression email(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
        return email.match(text).hasMatch() ? std::optional(text) : std::nullopt;
    }
    case Kind::AnyUrl:
        // Needs a path besides the scheme, so a scheme alone is refused.
        return url.isValid() && !url.scheme().isEmpty() && !url.path().isEmpty()
                   ? std::optional(text)
                   : std::nullopt;
    }
    return std::nullopt;
}

using Explicit = std::array<std::optional<QString>, kSettingDefs.size()>;

// Values are never logged: a key or a DSN is a secret of sorts.
void accept(Explicit &values, const SettingDef &def, const QString &raw, const QString &source)
{
    // A rejected value leaves the slot untouched: a good value from the file survives a bad
    // environment variable.
    if (auto value = normalized(def.kind, raw)) {
        values[indexOf(def.info.setting)] = std::move(value);
        return;
    }
    logger().warning(u"config: ignoring invalid value of %1 from %2"_s.arg(
        QString::fromLatin1(def.info.key), source));
}

void readFile(Explicit &values, const QString &filePath)
{
    QFile file(filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        logger().warning(u"config: cannot read %1: %2"_s.arg(filePath, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    // Malformed text comes back as a discarded value. The function then returns before it touches
    // `values`, so the environment and the defaults still apply.
    const auto json = parseBoundedJsonOrDiscarded(bytes, kSmallJsonBytes, "the settings file");
    if (json.is_discarded() || !json.is_object()) {
        logger().warning(u"config: %1 is not a JSON object; using defaults"_s.arg(filePath));
        return;
    }
    // Entries are judged one by one, so an unknown name, or a number where a text belongs, costs
    // only that entry.
    for (const auto &entry : json.items()) {
        const std::string &key = entry.key();
        const auto &item = entry.value();
        const auto *const def =
            std::find_if(kSettingDefs.begin(), kSettingDefs.end(), [&key](const SettingDef &s) {
                return key == s.info.key;
            });
        const QString name = QString::fromStdString(key);
        if (def == kSettingDefs.end()) {
            logger().warning(u"config: unknown setting %1 in %2"_s.arg(name, filePath));
            continue;
        }
        if (!item.is_string()) {
            logger().warning(u"config: %1 in %2 is not a text"_s.arg(name, filePath));
            continue;
        }
        accept(values, *def, QString::fromStdString(item.get<std::string>()), filePath);
    }
}

void readEnvironment(Explicit &values, const QProcessEnvironment &environment)
{
    // A variable that is set but empty is still judged: it fails its kind, is logged, and the
    // earlier value stands.
    for (const SettingDef &def : kSettingDefs) {
        const QString name = QString::fromLatin1(def.info.environmentVariable);
        if (environment.contains(name))
            accept(values, def, environment.value(name), name);
    }
}

} // namespace

std::span<const AppSettingInfo> appSettings()
{
    return kInfos;
}

AppConfig::AppConfig()
    : AppConfig(fromSources({}, QProcessEnvironment()))
{}

AppConfig AppConfig::load(const QProcessEnvironment &environment)
{
    // An unset and an empty DAZZ_CONFIG both lead to the default path.
    const QString chosen = environment.value(u"DAZZ_CONFIG"_s);
    return fromSources(chosen.isEmpty() ? defaultFilePath() : chosen, environment);
}

AppConfig AppConfig::fromSources(const QString &filePath, const QProcessEnvironment &environment)
{
    Explicit values;
    if (!filePath.isEmpty())
        readFile(values, filePath);
    // Runs after the file, because accept() overwrites: the later source wins.
    readEnvironment(values, environment);

    // The tagged constructor is needed here: the default one calls this function and would recurse
    // without end.
    AppConfig config(Defaults{});
    const std::size_t backendIndex = indexOf(AppSetting::BackendUrl);
    // Settled before the loop, so that the derived defaults follow an overridden backend. With
    // only the backend set, to B, the auth address becomes B/identitytoolkit/v1; an auth address
    // given explicitly stays as given.
    const QString backend = values[backendIndex].value_or(fixedDefault(AppSetting::BackendUrl));
    for (const SettingDef &def : kSettingDefs) {
        const std::size_t i = indexOf(def.info.setting);
        config.m_values[i] = values[i].value_or(derivedDefault(def.info.setting, backend));
    }
    return config;
}

QString AppConfig::defaultFilePath()
{
    // The generic location is shared between applications, so the application's own folder is
    // added here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + u"/DazzLoom/config.json"_s;
}

const QString &AppConfig::value(AppSetting setting) const
{
    return m_values[indexOf(setting)];
}

} // namespace dazz
