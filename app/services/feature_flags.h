#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringView>

#include "utils/feature_flag_client.h"
#include "utils/feature_flag_source.h"

namespace dazz {

class HttpClient;

// The flag keys the app evaluates.
inline constexpr QStringView kStatsFlag = u"dazzloom-stats";
inline constexpr QStringView kTagsFlag = u"dazzloom-tags";
inline constexpr QStringView kAbandonedStatusFlag = u"dazzloom-abandoned-status";
inline constexpr QStringView kCanvasSizesFlag = u"dazzloom-canvas-sizes";
inline constexpr QStringView kCatalogueFlag = u"dazzloom-catalogue";
inline constexpr QStringView kCollectionExportFlag = u"dazzloom-collection-export";
inline constexpr QStringView kKitAutofillFlag = u"dazzloom-kit-autofill";
inline constexpr QStringView kKitCheckFlag = u"dazzloom-kit-check";
inline constexpr QStringView kLegendScanFlag = u"dazzloom-legend-scan";
inline constexpr QStringView kLegendSymbolsFlag = u"dazzloom-legend-symbols";
inline constexpr QStringView kStickerSheetFlag = u"dazzloom-sticker-sheet";

// What the flags need from the app: the flag service, the package information and the
// languages. The HTTP client must outlive every FeatureFlags.
struct FeatureFlagsEnvironment
{
    HttpClient *http = nullptr;
    QString apiHost; // no trailing slash
    QString clientKey;
    QString versionName;
    QString buildNumber;
    std::optional<QString> chosenLanguage; // the stored "selected_language", if any
    QString systemLanguage;                // the system locale's language code
    // Told once per experiment key and variation when a flag assigns the user to one;
    // may be empty.
    std::function<void(const QString &experimentId, const QString &variationId)> experimentViewed;
};

// The attributes the flags are evaluated for, in the order they are sent.
nlohmann::ordered_json
flagAttributes(bool guest, const QString &userId, const FeatureFlagsEnvironment &environment);

// The "appLanguage" attribute: the chosen language, else the system's, when it is one of the
// app's languages after deprecated codes are replaced; otherwise "en".
QString flagLanguage(const std::optional<QString> &chosen, const QString &systemLanguage);

// Whether features are switched on for the signed-in user, from one answer of the flag
// service. Every flag is off until the answer arrives and when it never does. Emits changed()
// when the answer is in place and after each refresh. Signed-in scope; UI thread.
class FeatureFlags final : public QObject, public FeatureFlagSource
{
    Q_OBJECT
public:
    // Starts loading the features in the background and returns at once.
    static std::unique_ptr<FeatureFlags>
    start(bool guest, QString userId, FeatureFlagsEnvironment environment);
    ~FeatureFlags() override;

    [[nodiscard]] bool isOn(QStringView key) const;

    [[nodiscard]] bool isOn(const QString &flagKey) const override
    {
        return isOn(QStringView(flagKey));
    }

    [[nodiscard]] bool isReady() const { return m_features.has_value(); }

    // Asks the flag service again and notifies the listeners when the new answer is in place.
    // Does nothing before the first answer; a failed refresh keeps the features it had.
    QCoro::Task<> refresh();

    const nlohmann::ordered_json &attributes() const { return m_attributes; }

    // An answer that arrives afterwards is dropped and notifies nobody.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    FeatureFlags(nlohmann::ordered_json attributes, FeatureFlagsEnvironment environment);
    QCoro::Task<> load(QString failureWarning);
    void reportExperiments(const std::vector<ExperimentAssignment> &experiments) const;

    nlohmann::ordered_json m_attributes;
    FeatureFlagsEnvironment m_environment;
    std::optional<FeatureSet> m_features;
    bool m_disposed = false;
    // Evaluating a flag is a read, but the first assignment to each variation is reported.
    mutable std::set<std::pair<QString, int>> m_reportedExperiments;
};

} // namespace dazz
