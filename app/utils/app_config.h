#pragma once

#include <array>
#include <cstddef>
#include <span>

#include <QProcessEnvironment>
#include <QString>

namespace dazz {

// Every setting of the app: base addresses of the backend services, client keys and product
// addresses. Their keys in the config file and their environment variables are in appSettings().
enum class AppSetting
{
    BackendUrl,
    AuthUrl,
    SecureTokenUrl,
    AuthApiKey,
    EventCollectorUrl,
    UpdateFeedUrl,
    FeatureFlagsUrl,
    FeatureFlagsClientKey,
    RemoteConfigUrl,
    PhotoHost,
    WebsiteUrl,
    SupportEmail,
    SocialPageAppUrl,
    SocialPageUrl,
};

inline constexpr std::size_t kAppSettingCount =
    static_cast<std::size_t>(AppSetting::SocialPageUrl) + 1;

// Describes one setting: its key in the config file and its environment variable.
struct AppSettingInfo
{
    AppSetting setting;
    const char *key;
    const char *environmentVariable;
};

std::span<const AppSettingInfo> appSettings();

// The app's settings, read once at start-up and passed down; immutable. Values come from the
// built-in defaults (the local stand-in backend), then the JSON config file, then environment
// variables. A value that is not valid for its setting is ignored with a warning, so the one
// before it holds. Base addresses carry no trailing slash. Reading never throws.
class AppConfig
{
public:
    // Defaults only.
    AppConfig();

    // The config file named by DAZZ_CONFIG in `environment`, else defaultFilePath(), then
    // `environment` itself.
    static AppConfig
    load(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    // `filePath` (a missing file is fine) then `environment`.
    static AppConfig fromSources(const QString &filePath, const QProcessEnvironment &environment);
    // <config dir>/DazzLoom/config.json
    static QString defaultFilePath();

    const QString &value(AppSetting setting) const;

    // Base of every backend service; default http://127.0.0.1:8787.
    const QString &backendUrl() const { return value(AppSetting::BackendUrl); }

    // Account REST API (sign-up, sign-in, look-up, …) and the token refresh API.
    const QString &authUrl() const { return value(AppSetting::AuthUrl); }

    const QString &secureTokenUrl() const { return value(AppSetting::SecureTokenUrl); }

    const QString &authApiKey() const { return value(AppSetting::AuthApiKey); }

    const QString &eventCollectorUrl() const { return value(AppSetting::EventCollectorUrl); }

    // The full update feed address, with its trailing slash.
    const QString &updateFeedUrl() const { return value(AppSetting::UpdateFeedUrl); }

    const QString &featureFlagsUrl() const { return value(AppSetting::FeatureFlagsUrl); }

    const QString &featureFlagsClientKey() const
    {
        return value(AppSetting::FeatureFlagsClientKey);
    }

    const QString &remoteConfigUrl() const { return value(AppSetting::RemoteConfigUrl); }

    // host[:port] under which object storage serves the stored photos.
    const QString &photoHost() const { return value(AppSetting::PhotoHost); }

    const QString &websiteUrl() const { return value(AppSetting::WebsiteUrl); }

    const QString &supportEmail() const { return value(AppSetting::SupportEmail); }

    const QString &socialPageAppUrl() const { return value(AppSetting::SocialPageAppUrl); }

    const QString &socialPageUrl() const { return value(AppSetting::SocialPageUrl); }

private:
    struct Defaults
    {};

    explicit AppConfig(Defaults) {}

    std::array<QString, kAppSettingCount> m_values;
};

} // namespace dazz
