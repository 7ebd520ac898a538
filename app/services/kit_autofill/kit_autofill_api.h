#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include "services/feature_backend_client.h"
#include "services/kit_autofill/kit_autofill_types.h"
#include "utils/error.h"

namespace dazz {

class Clock;
class HttpClient;

// A look-up or parse that gave no answer to use, with the one kind the screens show.
class KitAutofillException : public Error
{
public:
    explicit KitAutofillException(KitAutofillFailure failure);
    QString typeName() const override;
    QString toString() const; // "KitAutofillException(limit)"

    KitAutofillFailure failure() const { return m_failure; }

private:
    KitAutofillFailure m_failure;
};

// One page the client must fetch for the backend.
struct KitAutofillFetch
{
    QString id;
    QString url;
    bool render = false;
    qint64 maxBytes = kDefaultMaxBytes;
    QMap<QString, QString> headers;

    static constexpr qint64 kDefaultMaxBytes = 512'000;

    // Throws when "id" or "url" is not text.
    static KitAutofillFetch fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const KitAutofillFetch &, const KitAutofillFetch &) = default;
};

// What the client got for one planned page.
struct KitAutofillFetched
{
    QString id;
    std::optional<int> status;
    std::optional<QString> error; // "unsupported", "timeout", "network", "too_big"
    std::optional<QString> url;   // the address that finally answered
    std::optional<QString> contentType;
    std::optional<QString> body;
    std::optional<qint64> ms;

    friend bool operator==(const KitAutofillFetched &, const KitAutofillFetched &) = default;
};

void to_json(nlohmann::ordered_json &json, const KitAutofillFetched &fetched);

struct KitAutofillPlan
{
    std::optional<QString> lookupId;
    QString url;
    QList<KitAutofillFetch> fetches;

    friend bool operator==(const KitAutofillPlan &, const KitAutofillPlan &) = default;
};

struct KitAutofillDone
{
    std::optional<QString> lookupId;
    QString url;
    KitAutofillResult result;

    friend bool operator==(const KitAutofillDone &, const KitAutofillDone &) = default;
};

using KitAutofillAnswer = std::variant<KitAutofillPlan, KitAutofillDone>;

// Throws on any strict part (see the reading rules); lenient parts are dropped.
KitAutofillAnswer kitAutofillAnswerFromJson(const nlohmann::ordered_json &json);
KitAutofillFields kitAutofillFieldsFromJson(const nlohmann::ordered_json &json);

void to_json(nlohmann::ordered_json &json, const KitAutofillOutcomeField &field);

// The client of the backend's shop-page reader: the look-up, the parse of fetched pages and
// the outcome report. Keeps no state between calls. UI thread.
class KitAutofillApi
{
public:
    using TokenProvider = FeatureBackendClient::TokenProvider;
    using VersionProvider = FeatureBackendClient::VersionProvider;

    static constexpr std::chrono::milliseconds kCallTimeout{20'000};

    // `http` and `clock` outlive the api. `backendUrl` is the base ("https://host").
    KitAutofillApi(HttpClient &http,
                   Clock &clock,
                   QString backendUrl,
                   TokenProvider token,
                   VersionProvider version);

    // Both throw KitAutofillException only.
    QCoro::Task<KitAutofillAnswer> lookUp(QString text, KitAutofillSource source);
    QCoro::Task<KitAutofillAnswer> parse(KitAutofillPlan plan, QList<KitAutofillFetched> fetched);
    // Never throws; logs what goes wrong.
    QCoro::Task<> reportOutcome(QString lookupId,
                                QList<KitAutofillOutcomeField> fields,
                                KitAutofillOutcomeResult result,
                                std::optional<int> version);

private:
    // `withVersion`: the app's version goes into the body as "version".
    QCoro::Task<KitAutofillAnswer>
    post(QString path, nlohmann::ordered_json body, bool withVersion);

    FeatureBackendClient m_calls;
};

} // namespace dazz
