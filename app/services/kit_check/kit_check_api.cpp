/*
 * Sends one picture to the backend's kit matcher and turns the JSON reply into a KitCheckAnswer.
 * check() only packs the picture and its query into a request builder, then hands that to the
 * shared m_calls together with the limits, the parser and this feature's failure values. The
 * parser reports a bad reply with a plain std::runtime_error; callers of check() deal with
 * KitCheckException alone. The name functions give the fixed spellings used in queries, answers
 * and error texts.
 */
#include "services/kit_check/kit_check_api.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include <QUrl>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// An answer lists at most a few matches; this bounds what a broken server can make us parse.
constexpr std::size_t kAnswerJsonBytes = std::size_t{1} << 20;

// Reads a required number; a missing key and a null are both refused. Fractions are cut toward
// zero, so 12.9 counts as 12.
qint64 count(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number())
        throw std::runtime_error(std::string("\"") + key + "\" is not a number");
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // Must come before the cast: converting a double that qint64 cannot hold is undefined
        // behaviour. 9e15 also stays below 2^53 (about 9.007e15), up to which a double holds every
        // whole number exactly.
        if (!std::isfinite(value) || std::fabs(value) > 9e15)
            throw std::runtime_error(std::string("\"") + key + "\" is out of range");
        return static_cast<qint64>(std::trunc(value));
    }
    // The JSON library stores parsed non-negative integers as unsigned, and get<qint64>() would
    // turn a huge one into a negative count without an error.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > 9'000'000'000'000'000ULL)
        throw std::runtime_error(std::string("\"") + key + "\" is out of range");
    return found->get<qint64>();
}

// The shared call code knows no KitCheckFailure, so it gets the values from here. Offline and
// Unavailable have the same type and go by position: swapped, they would still compile.
constexpr BackendCallKinds<KitCheckFailure> kCallKinds{
    KitCheckFailure::Offline,
    KitCheckFailure::Unavailable,
    &pictureUploadKind<KitCheckFailure,
                       KitCheckFailure::BadImage,
                       KitCheckFailure::TooMany,
                       KitCheckFailure::Unavailable>};
constexpr FeatureCallNames kNames{u"Kit check", u"kit-check"};

} // namespace

QString wireText(KitCheckSource source)
{
    switch (source) {
    case KitCheckSource::SearchIcon:
        return u"search_icon"_s;
    case KitCheckSource::Paste:
        return u"paste"_s;
    case KitCheckSource::Drop:
        return u"drop"_s;
    case KitCheckSource::Editor:
        return u"editor"_s;
    }
    // Reached only by a value outside the enum. With no default label in the switch, the compiler
    // can warn when a new source is left out.
    return u"search_icon"_s;
}

QString kitCheckLevelName(std::optional<KitCheckLevel> level)
{
    if (!level)
        return u"none"_s;
    switch (*level) {
    case KitCheckLevel::Strong:
        return u"strong"_s;
    case KitCheckLevel::Possible:
        return u"possible"_s;
    case KitCheckLevel::Weak:
        return u"weak"_s;
    }
    return u"none"_s;
}

// Compares with kitCheckLevelName(), so both directions share one spelling; case counts, and
// "none" gives no level. A new level must join this list too, or fromJson() drops its matches.
std::optional<KitCheckLevel> kitCheckLevelFromName(const QString &name)
{
    for (const KitCheckLevel level :
         {KitCheckLevel::Strong, KitCheckLevel::Possible, KitCheckLevel::Weak}) {
        if (kitCheckLevelName(level) == name)
            return level;
    }
    return std::nullopt;
}

// Also the text handed to the Error base and the part in brackets of textForm(), so a changed
// spelling shows in both.
QString failureName(KitCheckFailure failure)
{
    switch (failure) {
    case KitCheckFailure::Offline:
        return u"offline"_s;
    case KitCheckFailure::TooMany:
        return u"tooMany"_s;
    case KitCheckFailure::Unavailable:
        return u"unavailable"_s;
    case KitCheckFailure::BadImage:
        return u"badImage"_s;
    }
    return u"unavailable"_s;
}

KitCheckException::KitCheckException(KitCheckFailure failure)
    : Error(failureName(failure))
    , m_failure(failure)
{}

QString KitCheckException::typeName() const
{
    return u"KitCheckException"_s;
}

QString KitCheckException::textForm() const
{
    return u"KitCheckException("_s + failureName(m_failure) + u")"_s;
}

// Strict about the frame, lenient about levels: a match whose level is missing, not text or
// unknown is skipped, while any other defect rejects the whole answer.
KitCheckAnswer KitCheckAnswer::fromJson(const Json &json)
{
    if (!json.is_object())
        throw std::runtime_error("the answer is not an object");
    KitCheckAnswer answer;
    // Absent and null both leave checkId unset; any other non-text value throws.
    if (const auto id = json.find("checkId"); id != json.end() && !id->is_null()) {
        if (!id->is_string())
            throw std::runtime_error("\"checkId\" is not text");
        answer.checkId = QString::fromStdString(id->get<std::string>());
    }
    answer.checked = count(json, "checked");
    answer.withoutPhoto = count(json, "withoutPhoto");
    answer.preparing = count(json, "preparing");
    const auto matches = json.find("matches");
    if (matches == json.end() || !matches->is_array())
        throw std::runtime_error("\"matches\" is not a list");
    for (const Json &element : *matches) {
        if (!element.is_object())
            throw std::runtime_error("a match is not an object");
        const auto level = element.find("level");
        // Tested before the other members, so a match of an unknown level may lack them:
        // {"level":"exact"} is skipped, but {"level":"weak"} throws for want of a projectId.
        if (level == element.end() || !level->is_string())
            continue;
        const auto known = kitCheckLevelFromName(QString::fromStdString(level->get<std::string>()));
        if (!known)
            continue; // a level this build does not know is no match to show
        const auto projectId = element.find("projectId");
        if (projectId == element.end() || !projectId->is_string())
            throw std::runtime_error("\"projectId\" is not text");
        const auto score = element.find("score");
        if (score == element.end() || !score->is_number())
            throw std::runtime_error("\"score\" is not a number");
        answer.matches.append(KitCheckMatch{
            QString::fromStdString(projectId->get<std::string>()), *known, score->get<double>()});
    }
    return answer;
}

// The base address is moved into m_calls and not kept here, which is why check() asks for it back.
KitCheckApi::KitCheckApi(HttpClient &http,
                         Clock &clock,
                         QString backendUrl,
                         TokenProvider token,
                         VersionProvider version)
    : m_calls(http, clock, std::move(backendUrl), std::move(token), std::move(version), kNames)
{}

// Not a coroutine itself: it returns the task of m_calls.call(), which may still be running when
// these parameters are gone. The builder therefore owns everything it needs, captured by value or
// moved in; a reference capture would dangle.
QCoro::Task<KitCheckAnswer> KitCheckApi::check(QByteArray jpeg,
                                               KitCheckSource source,
                                               std::optional<QString> excludeProjectId,
                                               std::optional<QString> parentCheckId)
{
    const QString base = m_calls.backendUrl();
    // Token and version arrive as arguments rather than captures, so they are those of the moment
    // the request is built. The lambda is not mutable: building a request leaves the picture and
    // ids intact.
    FeatureBackendClient::RequestBuilder build =
        [base,
         jpeg = std::move(jpeg),
         source,
         exclude = std::move(excludeProjectId),
         parent = std::move(parentCheckId)](const QString &token, const QString &version) {
            // An unset id leaves its parameter out altogether. Paste with project "p1" and no
            // parent starts "source=paste&exclude=p1&platform=windows".
            QByteArray query = "source=" + queryValue(wireText(source));
            if (exclude)
                query += "&exclude=" + queryValue(*exclude);
            if (parent)
                query += "&parent=" + queryValue(*parent);
            query += "&platform=windows&version=" + queryValue(version);
            return pictureUpload(
                base + u"/api/kit-check?"_s + QString::fromLatin1(query), token, jpeg, kTimeout);
        };
    return m_calls.call<KitCheckException>(
        std::move(build), kTimeout, kAnswerJsonBytes, &KitCheckAnswer::fromJson, kCallKinds);
}

} // namespace dazz
