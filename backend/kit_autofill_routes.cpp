/*
 * Takes a shop link from a client through up to three kinds of request: handleLookUp checks the
 * link and answers a plan of one page, handleParse reads what the client fetched, and
 * handleOutcome takes the report on what became of the result. The id made by the first is the key
 * in lookUps that the other two go by, so a client has to begin there. A page that names a
 * canonical address sends the client round once more before a result is given. The shared state is
 * one KitAutofillService for a context, and its mutex is held for short blocks only, not while a
 * page is read.
 */
#include "kit_autofill_routes.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <httplib.h>

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include "backend_context.h"
#include "feature_routes.h"
#include "json_helpers.h"
#include "kit_page_reader.h"
#include "password_hasher.h"
#include "services/kit_autofill/shop_link.h"

using namespace Qt::StringLiterals;

namespace dazz::backend {
namespace {

// The base part carries the account and a flag that starts false. handleOutcome passes the whole
// map of these to acceptOutcome, so the report works on the same entries that handleParse reads.
struct LookUp : OutcomeRecord
{
    // The address as QUrl writes it, not the text the client sent. It also serves as the page's
    // address when a response gives none.
    std::string link;
    // Set once the canonical page has been asked for, so that pages naming one another as
    // canonical cannot keep a client fetching.
    bool secondPass = false;
};

// Requests run on several server threads, so the mutex guards each of the other fields, the two
// settings included.
struct KitAutofillService
{
    std::mutex mutex;
    std::map<std::string, LookUp> lookUps;
    std::map<std::string, std::pair<long long, int>> usedToday; // uid → day, count
    int dailyLimit = kKitAutofillDefaultDailyLimit;
    bool shopLoopback = false;
};

ContextServices<KitAutofillService> g_autofillServices;

// True when the account may look up one more link today; counts it.
bool takeLookUp(KitAutofillService &service, const std::string &uid)
{
    // Whole days since 1970 in UTC, so the allowance starts anew at midnight UTC and not at local
    // midnight.
    const long long day = std::chrono::duration_cast<std::chrono::days>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const std::lock_guard lock(service.mutex);
    // A new account gets the entry {0, 0}; day 0 is not today, so the reset below covers it too.
    // The names refer into the map, so changing them changes the entry.
    auto &[counted, used] = service.usedToday[uid];
    if (counted != day) {
        counted = day;
        used = 0;
    }
    // With a limit of 100 the hundredth call finds 99 used and passes, and the next finds 100 and
    // is refused without being counted. A limit of 0 refuses all.
    if (used >= service.dailyLimit)
        return false;
    ++used;
    return true;
}

// A name that may be a shop on the internet: no IP literal, no local or private name.
bool publicHost(const QString &host, bool loopback)
{
    const QString name = host.toLower();
    // Has to come before the tests below, which refuse both of these names.
    if (loopback && (name == u"127.0.0.1"_s || name == u"localhost"_s))
        return true;
    // the link rule already wants a host ending in letters; an IPv6 literal still gets through
    static const QRegularExpression ipv4(u"^\\d{1,3}(\\.\\d{1,3}){3}$"_s);
    if (name.contains(u':') || ipv4.match(name).hasMatch() || name == u"localhost"_s
        || name.endsWith(u".localhost"_s) || name.endsWith(u".local"_s)
        || name.endsWith(u".internal"_s) || name.endsWith(u".lan"_s)
        || name.endsWith(u".home.arpa"_s)) {
        return false;
    }
    // Refuses an empty host and single-label names such as "intranet".
    return name.contains(u'.');
}

// Looks only for keys too many; absent ones are left to requireString. The first unknown key
// refuses the whole body.
void requireKnown(const Json &body, const std::set<std::string> &keys)
{
    for (const auto &[key, value] : body.items()) {
        if (!keys.contains(key))
            throw HttpFailure(400, "UNKNOWN_KEY");
    }
}

// Serves both passes, with the id "page" for the first and "canonical" for the second. Json::array
// fixes the plan as a list, where plain braces would leave its kind to be deduced from the
// elements.
Json planFor(const std::string &lookupId, const std::string &link, const std::string &id)
{
    return {{"lookupId", lookupId},
            {"url", link},
            {"status", "fetch"},
            {"plan",
             Json::array({{{"id", id},
                           {"url", link},
                           {"maxBytes", kKitAutofillPageMaxBytes},
                           {"headers",
                            {{"accept", "text/html,application/xhtml+xml"},
                             {"accept-language", "en,de;q=0.8"}}}}})}};
}

void handleLookUp(KitAutofillService &service,
                  BackendContext &context,
                  const httplib::Request &request,
                  httplib::Response &response)
{
    const std::string uid = context.requireUser(request);
    const Json body = parseJsonObject(request);
    requireKnown(body, {"url", "source", "platform", "version"});
    static const std::set<std::string> kSources{"link_field", "kit_link_field", "shortcut"};
    const std::string text = requireString(body, "url");
    if (!kSources.contains(requireString(body, "source")))
        throw HttpFailure(400, "INVALID_SOURCE");
    // These two are called for their check alone: they throw when the field is absent or not text.
    requireString(body, "platform");
    requireString(body, "version");
    // Copied out under the lock, so the parsing below runs without it.
    bool loopback = false;
    {
        const std::lock_guard lock(service.mutex);
        loopback = service.shopLoopback;
    }
    std::optional<QString> link = shopLinkIn(QString::fromStdString(text));
    if (!link && loopback) {
        // the link rule wants a host that ends in letters; a test's shop is 127.0.0.1
        const QUrl local(QString::fromStdString(text).trimmed(), QUrl::StrictMode);
        // Even with loopback allowed the link has to be https.
        if (local.scheme() == u"https"_s && publicHost(local.host(), true))
            link = local.toString();
    }
    // Both ways to a link meet in the same host check here. Without a link the url is empty, and
    // the first half of the test throws.
    const QUrl url(link.value_or(QString()));
    if (!link || !publicHost(url.host(), loopback))
        throw HttpFailure(400, "not_a_link");
    // Counted only once the link has passed, so a refused link costs the account nothing.
    if (!takeLookUp(service, uid))
        throw HttpFailure(429, "TOO_MANY_LOOKUPS");
    const std::string lookupId = toHex(randomBytes(16));
    const std::string address = url.toString().toStdString();
    {
        // Stored before the answer goes out, since the client may send its parse request as soon
        // as it has the id.
        const std::lock_guard lock(service.mutex);
        service.lookUps[lookupId] = LookUp{{uid, false}, address, false};
    }
    sendJson(response, planFor(lookupId, address, "page"));
}

// Parameters and case do not matter: "Text/HTML; charset=utf-8" is cut at the semicolon and
// lowered to "text/html". Without a semicolon find gives npos and the whole value is kept. An
// absent or non-text type counts as unreadable.
bool readableType(const Json &page)
{
    const auto type = page.find("contentType");
    if (type == page.end() || !type->is_string())
        return false;
    const std::string value = type->get<std::string>();
    const std::string media =
        QString::fromStdString(value.substr(0, value.find(';'))).trimmed().toLower().toStdString();
    return media == "text/html" || media == "application/xhtml+xml";
}

void handleParse(KitAutofillService &service,
                 BackendContext &context,
                 const httplib::Request &request,
                 httplib::Response &response)
{
    const std::string uid = context.requireUser(request);
    const Json body = parseJsonObject(request);
    requireKnown(body, {"lookupId", "url", "responses"});
    const std::string lookupId = requireString(body, "lookupId");
    requireString(body, "url");
    const auto responses = body.find("responses");
    if (responses == body.end() || !responses->is_array())
        throw HttpFailure(400, "MISSING_RESPONSES");
    LookUp lookUp;
    {
        const std::lock_guard lock(service.mutex);
        const auto found = service.lookUps.find(lookupId);
        // Another account's look-up answers just as an unknown id does, so the caller cannot tell
        // that it exists.
        if (found == service.lookUps.end() || found->second.uid != uid)
            throw HttpFailure(404, "LOOKUP_NOT_FOUND");
        // A copy, so that the page can be read after the lock is released.
        lookUp = found->second;
    }
    // the newest page that came back readable
    const Json *page = nullptr;
    // There is no break, so the last response that passes wins: of HTML with 200, an error with
    // 404 and HTML with 200, the third is read. is_object has to come first because value() throws
    // on anything else.
    for (const Json &item : *responses) {
        if (item.is_object() && item.value("status", Json()).is_number_integer()
            && item["status"].get<int>() == 200 && item.contains("body") && item["body"].is_string()
            && readableType(item)) {
            page = &item;
        }
    }
    // Stands when no response passes; the request is still answered as done, with the link as the
    // only field.
    Json result = {{"kind", "unread"}, {"fields", {{"link", lookUp.link}}}};
    if (page) {
        // The address reported with the page goes first, as it can differ from the link that was
        // looked up.
        const std::string pageUrl = page->contains("url") && (*page)["url"].is_string()
                                        ? (*page)["url"].get<std::string>()
                                        : lookUp.link;
        KitPageReading reading = readKitPage((*page)["body"].get<std::string>(), pageUrl);
        // The first reading is dropped in favour of the canonical page. On the second pass the
        // reading is taken as it is, even if it names yet another canonical address.
        if (reading.canonical && !lookUp.secondPass) {
            {
                const std::lock_guard lock(service.mutex);
                // Set on the map's entry because lookUp is only a copy; the next parse request
                // reads it from there.
                service.lookUps[lookupId].secondPass = true;
            }
            sendJson(response, planFor(lookupId, *reading.canonical, "canonical"));
            return;
        }
        result = std::move(reading.result);
    }
    sendJson(
        response,
        {{"lookupId", lookupId}, {"url", lookUp.link}, {"status", "done"}, {"result", result}});
}

// An empty list of fields passes. "version" has to be present but may be null, "final" may be left
// out but has to be text when given, and other keys are let through.
bool validAutofillOutcome(const Json &body)
{
    static const std::set<std::string> kResults{"saved", "undone", "closed"};
    static const std::set<std::string> kFields{"name",
                                               "artist",
                                               "shop",
                                               "link",
                                               "size",
                                               "shape",
                                               "coverage",
                                               "colors",
                                               "drills",
                                               "price",
                                               "cover"};
    static const std::set<std::string> kHows{"skipped", "kept", "changed", "cleared"};
    const auto result = body.find("result");
    const auto fields = body.find("fields");
    const auto version = body.find("version");
    // Each type test stands before the get it protects, since get<std::string>() throws on another
    // type.
    if (result == body.end() || !result->is_string()
        || !kResults.contains(result->get<std::string>()) || fields == body.end()
        || !fields->is_array() || version == body.end()
        || !(version->is_null() || version->is_number_integer())) {
        return false;
    }
    for (const Json &field : *fields) {
        if (!field.is_object() || !field.contains("field") || !field["field"].is_string()
            || !kFields.contains(field["field"].get<std::string>()) || !field.contains("how")
            || !field["how"].is_string() || !kHows.contains(field["how"].get<std::string>())
            || (field.contains("final") && !field["final"].is_string())) {
            return false;
        }
    }
    return true;
}

void handleOutcome(KitAutofillService &service,
                   BackendContext &context,
                   const httplib::Request &request,
                   httplib::Response &response)
{
    acceptOutcome(context,
                  request,
                  response,
                  &validAutofillOutcome,
                  service.mutex,
                  service.lookUps,
                  "LOOKUP_NOT_FOUND");
}

} // namespace

void registerKitAutofillRoutes(BackendContext &context)
{
    const auto service = g_autofillServices.add(context);
    context.limitBody("/api/kit-autofill", kKitAutofillParseMaxBytes);
    postFeatureRoute(context, "/api/kit-autofill", service, &handleLookUp);
    postFeatureRoute(context, "/api/kit-autofill/parse", service, &handleParse);
    // The id is a single path segment, and the ending keeps this pattern from matching the parse
    // route.
    postFeatureRoute(context, R"(/api/kit-autofill/([^/]+)/outcome)", service, &handleOutcome);
}

// Works from the next look-up on and leaves today's counts alone: lowered to 5 after 7 look-ups,
// it refuses the account until the next day.
void setKitAutofillDailyLimit(BackendContext &context, int limit)
{
    const auto service = g_autofillServices.of(context);
    const std::lock_guard lock(service->mutex);
    service->dailyLimit = limit;
}

void setKitAutofillShopLoopback(BackendContext &context, bool allowed)
{
    const auto service = g_autofillServices.of(context);
    const std::lock_guard lock(service->mutex);
    service->shopLoopback = allowed;
}

} // namespace dazz::backend
