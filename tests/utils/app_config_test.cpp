#include "utils/app_config.h"

#include <map>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QTemporaryDir>

#include "hostile_json.h"
#include "log_capture.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::HasSubstr;
using testing::Not;

namespace {

class AppConfigTest : public testing::Test
{
protected:
    QString writeFile(const QByteArray &content)
    {
        const QString path = m_dir.filePath(u"config.json"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QString writeSetting(const AppSettingInfo &info, const QString &value)
    {
        const nlohmann::ordered_json json{{info.key, value.toStdString()}};
        return writeFile(QByteArray::fromStdString(json.dump()));
    }

    static QProcessEnvironment env(std::initializer_list<std::pair<QString, QString>> vars)
    {
        QProcessEnvironment environment;
        for (const auto &[name, value] : vars)
            environment.insert(name, value);
        return environment;
    }

    QTemporaryDir m_dir;
    test::LogCapture m_log;
};

const AppSettingInfo &infoOf(AppSetting setting)
{
    for (const auto &info : appSettings()) {
        if (info.setting == setting)
            return info;
    }
    throw std::logic_error("unknown setting");
}

// A valid value for each setting, unlike its default.
const std::map<AppSetting, QString> &samples()
{
    static const std::map<AppSetting, QString> values{
        {AppSetting::BackendUrl, u"http://127.0.0.1:9100"_s},
        {AppSetting::AuthUrl, u"https://auth.example.test/v1"_s},
        {AppSetting::SecureTokenUrl, u"https://token.example.test/v1"_s},
        {AppSetting::AuthApiKey, u"AIzaKey-123"_s},
        {AppSetting::EventCollectorUrl, u"https://events.example.test"_s},
        {AppSetting::UpdateFeedUrl, u"https://updates.example.test/feed/"_s},
        {AppSetting::FeatureFlagsUrl, u"https://flags.example.test"_s},
        {AppSetting::FeatureFlagsClientKey, u"sdk-abc"_s},
        {AppSetting::RemoteConfigUrl, u"https://remote.example.test"_s},
        {AppSetting::PhotoHost, u"photos.example.test"_s},
        {AppSetting::WebsiteUrl, u"https://www.example.test/dazz"_s},
        {AppSetting::SupportEmail, u"help@example.test"_s},
        {AppSetting::SocialPageAppUrl, u"fb://page/42"_s},
        {AppSetting::SocialPageUrl, u"https://social.example.test/dazz"_s},
    };
    return values;
}

} // namespace

TEST_F(AppConfigTest, DefaultsPointAtTheLocalBackend)
{
    const AppConfig config;
    const std::map<AppSetting, QString> expected{
        {AppSetting::BackendUrl, u"http://127.0.0.1:8787"_s},
        {AppSetting::AuthUrl, u"http://127.0.0.1:8787/identitytoolkit/v1"_s},
        {AppSetting::SecureTokenUrl, u"http://127.0.0.1:8787/securetoken/v1"_s},
        {AppSetting::EventCollectorUrl, u"http://127.0.0.1:8787"_s},
        {AppSetting::UpdateFeedUrl, u"http://127.0.0.1:8787/api/desktop-updates/windows/"_s},
        {AppSetting::FeatureFlagsUrl, u"http://127.0.0.1:8787"_s},
        {AppSetting::RemoteConfigUrl, u"http://127.0.0.1:8787"_s},
        {AppSetting::PhotoHost, u"127.0.0.1:8787"_s},
    };
    for (const auto &[setting, value] : expected) {
        SCOPED_TRACE(infoOf(setting).key);
        EXPECT_EQ(config.value(setting), value);
    }
    for (const auto &info : appSettings()) {
        SCOPED_TRACE(info.key);
        EXPECT_FALSE(config.value(info.setting).isEmpty());
    }
    EXPECT_TRUE(m_log.all().isEmpty());
}

TEST_F(AppConfigTest, EverySettingIsReadFromFileAndFromEnvironment)
{
    ASSERT_EQ(samples().size(), appSettings().size());
    for (const auto &info : appSettings()) {
        SCOPED_TRACE(info.key);
        const QString sample = samples().at(info.setting);
        const QString key = QString::fromLatin1(info.key);
        const QString path = writeSetting(info, sample);

        EXPECT_EQ(AppConfig::fromSources(path, {}).value(info.setting), sample);
        const auto environment = env({{QString::fromLatin1(info.environmentVariable), sample}});
        EXPECT_EQ(AppConfig::fromSources({}, environment).value(info.setting), sample);
    }
    EXPECT_TRUE(m_log.all().isEmpty()) << m_log.all().join(u'\n').toStdString();
}

TEST_F(AppConfigTest, EnvironmentOverridesFileAndDerivedDefaultsFollowTheBackend)
{
    const QString path = writeFile(R"({"backendUrl": "http://127.0.0.1:9000/",
                                       "eventCollectorUrl": "http://127.0.0.1:9001",
                                       "authApiKey": "from-file"})");
    const AppConfig config = AppConfig::fromSources(
        path, env({{u"DAZZ_EVENT_COLLECTOR_URL"_s, u"http://127.0.0.1:9002"_s}}));

    EXPECT_EQ(config.backendUrl(), u"http://127.0.0.1:9000"_s); // trailing slash dropped
    EXPECT_EQ(config.eventCollectorUrl(), u"http://127.0.0.1:9002"_s);
    EXPECT_EQ(config.authApiKey(), u"from-file"_s);
    EXPECT_EQ(config.authUrl(), u"http://127.0.0.1:9000/identitytoolkit/v1"_s);
    EXPECT_EQ(config.updateFeedUrl(), u"http://127.0.0.1:9000/api/desktop-updates/windows/"_s);
    EXPECT_EQ(config.photoHost(), u"127.0.0.1:9000"_s);

    // an environment backend moves the derived addresses but not what the file set
    const AppConfig moved =
        AppConfig::fromSources(path, env({{u"DAZZ_BACKEND_URL"_s, u"http://127.0.0.1:9500"_s}}));
    EXPECT_EQ(moved.remoteConfigUrl(), u"http://127.0.0.1:9500"_s);
    EXPECT_EQ(moved.eventCollectorUrl(), u"http://127.0.0.1:9001"_s);
}

TEST_F(AppConfigTest, InvalidValueKeepsTheEarlierOneAndWarnsWithoutTheValue)
{
    struct Case
    {
        AppSetting setting;
        QString bad;
    };

    const std::vector<Case> cases{
        {AppSetting::BackendUrl, u"not a url"_s},
        {AppSetting::BackendUrl, u"ftp://127.0.0.1:21"_s},
        {AppSetting::BackendUrl, u"http://127.0.0.1:8787/?x=1"_s},
        {AppSetting::AuthUrl, u"http://user:secret@127.0.0.1"_s},
        {AppSetting::AuthApiKey, u"two words"_s},
        {AppSetting::AuthApiKey, QString()},
        {AppSetting::FeatureFlagsClientKey, u"tab\tkey"_s},
        {AppSetting::UpdateFeedUrl, u"/relative/feed"_s},
        {AppSetting::PhotoHost, u"photos.example.test/path"_s},
        {AppSetting::PhotoHost, u"https://photos.example.test"_s},
        {AppSetting::SupportEmail, u"nobody"_s},
        {AppSetting::SocialPageAppUrl, u"fb:"_s},
    };
    for (const auto &c : cases) {
        const auto &info = infoOf(c.setting);
        SCOPED_TRACE(std::string(info.key) + " = " + c.bad.toStdString());
        m_log.clear();
        const AppConfig defaults;
        const AppConfig fromEnv = AppConfig::fromSources(
            {}, env({{QString::fromLatin1(info.environmentVariable), c.bad}}));
        EXPECT_EQ(fromEnv.value(c.setting), defaults.value(c.setting));

        // a bad environment value leaves the file's good one in force
        const QString sample = samples().at(c.setting);
        const QString path = writeSetting(info, sample);
        const AppConfig fromBoth = AppConfig::fromSources(
            path, env({{QString::fromLatin1(info.environmentVariable), c.bad}}));
        EXPECT_EQ(fromBoth.value(c.setting), sample);

        const QStringList warnings = m_log.lines(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 2);
        for (const QString &warning : warnings) {
            EXPECT_THAT(warning.toStdString(), HasSubstr(info.key));
            if (c.bad.size() > 3) {
                EXPECT_THAT(warning.toStdString(), Not(HasSubstr(c.bad.toStdString())));
            }
        }
    }
}

TEST_F(AppConfigTest, BrokenFileGivesDefaultsWithAWarning)
{
    const std::vector<std::pair<QByteArray, std::string>> cases{
        {"{ not json", "not a JSON object"},
        {R"(["backendUrl"])", "not a JSON object"},
        {R"({"backendUrl": 8787})", "not a text"},
        {R"({"backendURL": "http://127.0.0.1:1"})", "unknown setting backendURL"},
    };
    std::vector<std::pair<QByteArray, std::string>> all = cases;
    for (const auto &hostile : dazz::test::hostileJsonCases())
        all.emplace_back(hostile.bytes, "not a JSON object");
    for (const auto &[content, warning] : all) {
        SCOPED_TRACE(content.left(40).toStdString());
        m_log.clear();
        const AppConfig config = AppConfig::fromSources(writeFile(content), {});
        EXPECT_EQ(config.backendUrl(), AppConfig().backendUrl());
        ASSERT_EQ(m_log.lines(LogLevel::Warning).size(), 1);
        EXPECT_THAT(m_log.lines(LogLevel::Warning).front().toStdString(), HasSubstr(warning));
    }
}

TEST_F(AppConfigTest, LoadReadsTheFileNamedByTheEnvironment)
{
    const QString path = writeFile(R"({"remoteConfigUrl": "https://remote.example.test"})");
    EXPECT_EQ(AppConfig::load(env({{u"DAZZ_CONFIG"_s, path}})).remoteConfigUrl(),
              u"https://remote.example.test"_s);
    EXPECT_TRUE(AppConfig::defaultFilePath().endsWith(u"/DazzLoom/config.json"_s));
}
