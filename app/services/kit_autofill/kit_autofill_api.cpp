/*
 * Turns kit look-ups into JSON calls to a backend and reads the answers into typed values. An
 * answer is either a plan of pages to fetch or a finished result; the caller fetches the planned
 * pages and hands them to parse(), which may answer with either kind again. Both calls go through
 * post(), which supplies the reader of the answer and the mapping of failures. Reading is strict
 * about the frame of an answer, where a wrong part throws, and lenient about the kit's details,
 * where an unusable one is left out.
 */
#include "services/kit_autofill/kit_autofill_api.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// A plan answer carries up to three passes of pages; far below what a parse can hold.
constexpr qsizetype kAnswerBytes = 4 * 1024 * 1024;

// The value must already be known to be text; for another type get() throws.
QString textOf(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// Missing, not text and blank all come out as no value, so a present result is never empty: "
// Rose " gives "Rose" and "   " gives nothing.
std::optional<QString> trimmedText(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    const QString text = textOf(*found).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Half a size is no size: both sides must be there as numbers, else nothing is returned.
std::optional<KitAutofillSize> sizeOf(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_object())
        return std::nullopt;
    const auto width = found->find("width");
    const auto height = found->find("height");
    if (width == found->end() || height == found->end() || !width->is_number()
        || !height->is_number()) {
        return std::nullopt;
    }
    return KitAutofillSize{width->get<double>(), height->get<double>()};
}

std::optional<int> countOf(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number())
        return std::nullopt;
    const double value = found->get<double>();
    // Written as a negation so that NaN fails too. The upper bound keeps the cast below within the
    // range of int, whose maximum is about 2.147e9. A fraction is rounded: 35.6 becomes 36.
    if (!(value > 0) || value > 2e9)
        return std::nullopt;
    return static_cast<int>(std::round(value));
}

// "lookupId": text or null; anything else fails the answer.
std::optional<QString> lookupIdOf(const Json &json)
{
    const auto found = json.find("lookupId");
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw std::runtime_error("\"lookupId\" is not text");
    return textOf(*found);
}

// Reads the result of a finished look-up. The containers are strict: "fields" and "versions" may
// be missing, but one of the wrong type, null included, throws and fails the whole answer. What
// they contain is read leniently.
KitAutofillResult resultFromJson(const Json &json)
{
    KitAutofillResult result;
    if (const auto kind = json.find("kind"); kind != json.end() && kind->is_string()) {
        const QString text = textOf(*kind);
        // Matches against the same texts that wireText() gives out, so the two directions cannot
        // drift apart. A kind that is missing or unknown leaves the type's default in place.
        for (const KitAutofillResultKind candidate : {KitAutofillResultKind::Kit,
                                                      KitAutofillResultKind::ShopPage,
                                                      KitAutofillResultKind::NotAKit,
                                                      KitAutofillResultKind::Unread}) {
            if (wireText(candidate) == text)
                result.kind = candidate;
        }
    }
    if (const auto shop = json.find("shopName");
        shop != json.end() && shop->is_string() && !shop->get_ref<const std::string &>().empty()) {
        result.shopName = textOf(*shop);
    }
    if (const auto fields = json.find("fields"); fields != json.end()) {
        if (!fields->is_object())
            throw std::runtime_error("\"fields\" is not an object");
        result.fields = kitAutofillFieldsFromJson(*fields);
    }
    if (const auto versions = json.find("versions"); versions != json.end()) {
        if (!versions->is_array())
            throw std::runtime_error("\"versions\" is not a list");
        for (const Json &version : *versions) {
            // An entry that is not an object is skipped, so the list can be shorter than the one
            // received. An object without a usable title or fields still counts as a version, with
            // those parts left at their defaults.
            if (!version.is_object())
                continue;
            KitAutofillVersion read;
            if (const auto title = version.find("title");
                title != version.end() && title->is_string()) {
                read.title = textOf(*title);
            }
            if (const auto fields = version.find("fields");
                fields != version.end() && fields->is_object()) {
                read.fields = kitAutofillFieldsFromJson(*fields);
            }
            result.versions.append(read);
        }
    }
    return result;
}

// A 400 counts as a bad link only when the body also holds the text "not_a_link", looked for as
// plain bytes without parsing. So a 400 with another body is Server, like a 500, and a 429 is
// Limit whatever its body says.
KitAutofillFailure failureForStatus(int status, const QByteArray &body)
{
    if (status == 400 && body.contains("not_a_link"))
        return KitAutofillFailure::NotALink;
    if (status == 429)
        return KitAutofillFailure::Limit;
    return KitAutofillFailure::Server;
}

constexpr BackendCallKinds<KitAutofillFailure> kKitAutofillApiCallKinds{
    KitAutofillFailure::Offline, KitAutofillFailure::Server, &failureForStatus};
constexpr FeatureCallNames kKitAutofillApiNames{u"Kit autofill", u"kit-autofill"};

} // namespace

// The text that lookUp() sends as "source". The switch has no default, so a compiler can warn when
// a new enumerator is left out; the return after it serves values outside the enumerators. The
// overloads below are built the same way.
QString wireText(KitAutofillSource source)
{
    switch (source) {
    case KitAutofillSource::LinkField:
        return u"link_field"_s;
    case KitAutofillSource::KitLinkField:
        return u"kit_link_field"_s;
    case KitAutofillSource::Shortcut:
        return u"shortcut"_s;
    }
    return u"link_field"_s;
}

// resultFromJson() compares the backend's "kind" with these texts, so changing one here also
// changes which answers are recognised.
QString wireText(KitAutofillResultKind kind)
{
    switch (kind) {
    case KitAutofillResultKind::Kit:
        return u"kit"_s;
    case KitAutofillResultKind::ShopPage:
        return u"shop_page"_s;
    case KitAutofillResultKind::NotAKit:
        return u"not_a_kit"_s;
    case KitAutofillResultKind::Unread:
        return u"unread"_s;
    }
    return u"unread"_s;
}

// Sent as "result" by reportOutcome(), so these texts are part of what the backend receives.
QString wireText(KitAutofillOutcomeResult result)
{
    switch (result) {
    case KitAutofillOutcomeResult::Saved:
        return u"saved"_s;
    case KitAutofillOutcomeResult::Undone:
        return u"undone"_s;
    case KitAutofillOutcomeResult::Closed:
        return u"closed"_s;
    }
    return u"closed"_s;
}

// Used both for the "field" entry of the outcome report and for the readable text from
// KitAutofillOutcomeField::toString().
QString wireText(KitAutofillField field)
{
    switch (field) {
    case KitAutofillField::Name:
        return u"name"_s;
    case KitAutofillField::Artist:
        return u"artist"_s;
    case KitAutofillField::Shop:
        return u"shop"_s;
    case KitAutofillField::Link:
        return u"link"_s;
    case KitAutofillField::Size:
        return u"size"_s;
    case KitAutofillField::Shape:
        return u"shape"_s;
    case KitAutofillField::Coverage:
        return u"coverage"_s;
    case KitAutofillField::Colors:
        return u"colors"_s;
    case KitAutofillField::Drills:
        return u"drills"_s;
    case KitAutofillField::Price:
        return u"price"_s;
    case KitAutofillField::Cover:
        return u"cover"_s;
    }
    return u"name"_s;
}

QString failureReason(KitAutofillFailure failure)
{
    switch (failure) {
    case KitAutofillFailure::NotALink:
        return u"not_a_link"_s;
    case KitAutofillFailure::Offline:
        return u"offline"_s;
    case KitAutofillFailure::Limit:
        return u"limit"_s;
    case KitAutofillFailure::Server:
        return u"server"_s;
    }
    return u"server"_s;
}

// Differs from failureReason() for one kind only: "notALink" instead of "not_a_link". The other
// reasons are single words and serve as names unchanged. The name ends up in the exception's
// message.
QString failureName(KitAutofillFailure failure)
{
    return failure == KitAutofillFailure::NotALink ? u"notALink"_s : failureReason(failure);
}

QString KitAutofillOutcomeField::toString() const
{
    // A name field with how "edited" and final value "Rose" reads: name edited "Rose". Without a
    // final value the quoted part is left out.
    QString text = wireText(field) + u' ' + how;
    if (finalValue)
        text += u" \""_s + *finalValue + u'"';
    return text;
}

KitAutofillException::KitAutofillException(KitAutofillFailure failure)
    : Error(u"KitAutofillException("_s + failureName(failure) + u')')
    , m_failure(failure)
{}

QString KitAutofillException::typeName() const
{
    return u"KitAutofillException"_s;
}

QString KitAutofillException::toString() const
{
    return message();
}

// Reads one page of a plan. Only "id" and "url" are required; a problem in any other entry falls
// back to a default or drops that entry, so it does not cost the plan.
KitAutofillFetch KitAutofillFetch::fromJson(const Json &json)
{
    const auto id = json.find("id");
    const auto url = json.find("url");
    if (id == json.end() || !id->is_string() || url == json.end() || !url->is_string())
        throw std::runtime_error("a planned page has no text \"id\" or \"url\"");
    KitAutofillFetch fetch;
    fetch.id = textOf(*id);
    fetch.url = textOf(*url);
    // Anything but a real true counts as false, including the text "true" and the number 1.
    if (const auto render = json.find("render"); render != json.end())
        fetch.render = render->is_boolean() && render->get<bool>();
    if (const auto bytes = json.find("maxBytes"); bytes != json.end() && bytes->is_number()) {
        // The bounds are applied before the conversion, because casting a double that does not fit
        // into qint64 is undefined. 1500.9 gives 1500, -3 gives 0 and 2e16 gives 1e15. Without a
        // number the default limit stays. KitAutofillFetcher::fetch() applies its own, tighter cap
        // later.
        const double value = std::trunc(bytes->get<double>());
        fetch.maxBytes = value > 1e15 ? qint64(1e15) : value < 0 ? 0 : qint64(value);
    }
    if (const auto headers = json.find("headers"); headers != json.end() && headers->is_object()) {
        for (const auto &[key, value] : headers->items()) {
            // Only the type is checked here; which headers may really be sent is decided by
            // shopRequestHeaders().
            if (value.is_string())
                fetch.headers.insert(QString::fromStdString(key), textOf(value));
        }
    }
    return fetch;
}

// nlohmann::json finds this function by argument lookup, which is what lets parse() push a page
// straight into an array. "id" and "status" are written each time, with null for a page that got
// no status; the other entries appear only when they have a value.
void to_json(Json &json, const KitAutofillFetched &fetched)
{
    json = Json::object();
    json["id"] = fetched.id.toStdString();
    json["status"] = fetched.status ? Json(*fetched.status) : Json(nullptr);
    if (fetched.error)
        json["error"] = fetched.error->toStdString();
    if (fetched.url)
        json["url"] = fetched.url->toStdString();
    if (fetched.contentType)
        json["contentType"] = fetched.contentType->toStdString();
    if (fetched.body)
        json["body"] = fetched.body->toStdString();
    if (fetched.ms)
        json["ms"] = *fetched.ms;
}

// Found by the library in the same way, for the list in reportOutcome(). "final" is left out, not
// null, when there is no final value.
void to_json(Json &json, const KitAutofillOutcomeField &field)
{
    json = Json::object();
    json["field"] = wireText(field.field).toStdString();
    json["how"] = field.how.toStdString();
    if (field.finalValue)
        json["final"] = field.finalValue->toStdString();
}

// Reads the details of a kit, each independently of the others, so one bad entry leaves the rest
// usable. Nothing here throws on a wrong type, and a value that is not an object gives empty
// fields. It serves both the result's own fields and those of its versions.
KitAutofillFields kitAutofillFieldsFromJson(const Json &json)
{
    KitAutofillFields fields;
    if (!json.is_object())
        return fields;
    fields.name = trimmedText(json, "name");
    fields.artist = trimmedText(json, "artist");
    fields.shop = trimmedText(json, "shop");
    fields.link = trimmedText(json, "link");
    if (const auto size = json.find("size"); size != json.end() && size->is_object()) {
        fields.cm = sizeOf(*size, "cm");
        fields.in = sizeOf(*size, "in");
        // The two units go together: a size with "cm" but no usable "in" is dropped entirely, so
        // code that finds one set can count on the other.
        if (!fields.cm || !fields.in) {
            fields.cm.reset();
            fields.in.reset();
        }
    }
    if (const auto shape = json.find("shape"); shape != json.end() && shape->is_string()) {
        // The comparison is exact, so "Round" or an unknown shape leaves the field unset. Coverage
        // below works the same way.
        if (*shape == "round")
            fields.shape = KitAutofillShape::Round;
        else if (*shape == "square")
            fields.shape = KitAutofillShape::Square;
    }
    if (const auto coverage = json.find("coverage");
        coverage != json.end() && coverage->is_string()) {
        if (*coverage == "full")
            fields.coverage = KitAutofillCoverage::Full;
        else if (*coverage == "partial")
            fields.coverage = KitAutofillCoverage::Partial;
    }
    fields.colors = countOf(json, "colors");
    fields.drills = countOf(json, "drills");
    if (const auto price = json.find("price"); price != json.end() && price->is_object()) {
        static const QRegularExpression code(u"^[A-Z]{3}$"_s);
        const auto amount = price->find("amount");
        const auto currency = price->find("currency");
        // Amount and currency are set together or not at all. 12.5 with "EUR" is kept; an amount
        // of 0, or the currency "eur", drops both.
        if (amount != price->end() && amount->is_number() && amount->get<double>() > 0
            && currency != price->end() && currency->is_string()
            && code.match(textOf(*currency)).hasMatch()) {
            fields.amount = amount->get<double>();
            fields.currency = textOf(*currency);
        }
    }
    // Other schemes are dropped here, in line with KitAutofillFetcher::downloadCover(), which
    // takes https only.
    if (const auto cover = trimmedText(json, "coverUrl"); cover && cover->startsWith(u"https://"_s))
        fields.coverUrl = cover;
    return fields;
}

// Reads a whole answer and picks its kind by "status": "fetch" gives a plan, "done" a result.
// "url" and the part that belongs to the status are required; "lookupId" may be missing or null.
// Each violation throws, so no half-read answer gets out.
KitAutofillAnswer kitAutofillAnswerFromJson(const Json &json)
{
    if (!json.is_object())
        throw std::runtime_error("the answer is not an object");
    const std::optional<QString> lookupId = lookupIdOf(json);
    const auto url = json.find("url");
    if (url == json.end() || !url->is_string())
        throw std::runtime_error("\"url\" is not text");
    const auto status = json.find("status");
    // One text for both the choice and the error message: a missing status shows as null and the
    // number 7 as 7. A text is taken directly, because dump() would put quotes around it and
    // "fetch" would no longer match.
    const std::string shown = status == json.end()  ? std::string("null")
                              : status->is_string() ? status->get<std::string>()
                                                    : status->dump();
    // A missing status gives "null" and fails the first comparison, so the end iterator is not
    // dereferenced.
    if (shown == "fetch" && status->is_string()) {
        const auto plan = json.find("plan");
        if (plan == json.end() || !plan->is_array())
            throw std::runtime_error("\"plan\" is not a list");
        KitAutofillPlan read{lookupId, textOf(*url), {}};
        for (const Json &item : *plan) {
            // Unlike a bad version in a result, a single bad page fails the whole plan.
            if (!item.is_object())
                throw std::runtime_error("a planned page is not an object");
            read.fetches.append(KitAutofillFetch::fromJson(item));
        }
        return read;
    }
    if (shown == "done" && status->is_string()) {
        const auto result = json.find("result");
        if (result == json.end() || !result->is_object())
            throw std::runtime_error("\"result\" is not an object");
        return KitAutofillDone{lookupId, textOf(*url), resultFromJson(*result)};
    }
    throw std::runtime_error("Unknown status " + shown);
}

KitAutofillApi::KitAutofillApi(HttpClient &http,
                               Clock &clock,
                               QString backendUrl,
                               TokenProvider token,
                               VersionProvider version)
    : m_calls(http,
              clock,
              std::move(backendUrl),
              std::move(token),
              std::move(version),
              kKitAutofillApiNames)
{}

// Starts a look-up. The text goes out unaltered, with no check for a link here; the backend's
// refusal comes back as NotALink through failureForStatus(). This is the call that also sends the
// app's version.
QCoro::Task<KitAutofillAnswer> KitAutofillApi::lookUp(QString text, KitAutofillSource source)
{
    Json body = Json::object();
    body["url"] = text.toStdString();
    body["source"] = wireText(source).toStdString();
    body["platform"] = "windows";
    return post(u"/api/kit-autofill"_s, std::move(body), true);
}

// Sends the fetched pages back together with the plan's own lookupId and url, which tie them to
// the look-up. A plan without an id sends an explicit null. Pages that failed belong in the list
// too, as their "error" entry has a place in the format. The answer can be a further plan.
QCoro::Task<KitAutofillAnswer> KitAutofillApi::parse(KitAutofillPlan plan,
                                                     QList<KitAutofillFetched> fetched)
{
    Json body = Json::object();
    body["lookupId"] = plan.lookupId ? Json(plan.lookupId->toStdString()) : Json(nullptr);
    body["url"] = plan.url.toStdString();
    Json responses = Json::array();
    for (const KitAutofillFetched &page : fetched)
        responses.push_back(page);
    body["responses"] = std::move(responses);
    return post(u"/api/kit-autofill/parse"_s, std::move(body), false);
}

QCoro::Task<KitAutofillAnswer> KitAutofillApi::post(QString path, Json body, bool withVersion)
{
    const QUrl url(m_calls.backendUrl() + path);
    FeatureBackendClient::RequestBuilder build =
        [url, body = std::move(body), withVersion](const QString &token, const QString &version) {
            // The captured body is const and copied for each request, so the builder can run more
            // than once, each time with the token and version it is given.
            Json sent = body;
            if (withVersion)
                sent["version"] = version.toStdString();
            return jsonPost(url, token, QByteArray::fromStdString(sent.dump()), kCallTimeout);
        };
    // The reader is handed over as a function, so what kitAutofillAnswerFromJson() throws arises
    // inside this call, where failures are given one of the kinds.
    return m_calls.call<KitAutofillException>(std::move(build),
                                              kCallTimeout,
                                              kAnswerBytes,
                                              &kitAutofillAnswerFromJson,
                                              kKitAutofillApiCallKinds);
}

QCoro::Task<> KitAutofillApi::reportOutcome(QString lookupId,
                                            QList<KitAutofillOutcomeField> fields,
                                            KitAutofillOutcomeResult result,
                                            std::optional<int> version)
{
    Json body = Json::object();
    body["result"] = wireText(result).toStdString();
    Json list = Json::array();
    for (const KitAutofillOutcomeField &field : fields)
        list.push_back(field);
    body["fields"] = std::move(list);
    // The number passed by the caller, or null. It is not the app's version, which post() writes
    // under the same key for look-ups.
    body["version"] = version ? Json(*version) : Json(nullptr);
    return m_calls.reportOutcome(
        u"/api/kit-autofill"_s, std::move(lookupId), std::move(body), kCallTimeout);
}

} // namespace dazz
