#pragma once

// What the stand-ins of the feature endpoints (legend scan, kit check, autofill) share: one
// service per backend context, the hourly allowance, the checks of a picture upload and the
// outcome report of an earlier answer.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <httplib.h>

#include "backend_context.h"
#include "json_helpers.h"

namespace dazz::backend {

// One service object per backend context (a test runs several), found again by the setters.
template <typename Service>
class ContextServices
{
public:
    std::shared_ptr<Service> add(BackendContext &context)
    {
        auto service = std::make_shared<Service>();
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_services, [](const auto &entry) { return entry.second.expired(); });
        m_services[&context] = service;
        return service;
    }

    std::shared_ptr<Service> of(BackendContext &context)
    {
        const std::lock_guard lock(m_mutex);
        return m_services.at(&context).lock();
    }

private:
    std::mutex m_mutex;
    std::map<const BackendContext *, std::weak_ptr<Service>> m_services;
};

// A route whose handler gets the service and the context.
template <typename Service>
void postFeatureRoute(
    BackendContext &context,
    const std::string &pattern,
    std::shared_ptr<Service> service,
    void (*handle)(Service &, BackendContext &, const httplib::Request &, httplib::Response &))
{
    BackendContext *const ctx = &context;
    context.server().Post(pattern,
                          [service = std::move(service), ctx, handle](
                              const httplib::Request &request, httplib::Response &response) {
                              handle(*service, *ctx, request, response);
                          });
}

// Requests per account within the last hour. Not locked: the owner's mutex guards it.
class HourlyAllowance
{
public:
    // True when `uid` may make one more request now; counts it.
    bool take(const std::string &uid, int limit);

private:
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> m_recent;
};

// 400 INVALID_SOURCE unless the "source" parameter is one of `sources`.
void requireSource(const httplib::Request &request, const std::set<std::string> &sources);
// 415 JPEG_ONLY unless the body is "image/jpeg"; 413 TOO_LARGE past `maxBytes`.
void requireJpegBody(const httplib::Request &request, std::size_t maxBytes);

// An answer's record, to which one outcome report may come.
struct OutcomeRecord
{
    std::string uid;
    bool reported = false;
};

// The outcome report of the answer whose id the route's first group holds: the account's own
// answer (404 `notFound` for another's, as for a missing one), reported once (409), its body
// passed by `valid` (400 INVALID_OUTCOME).
template <typename Record>
void acceptOutcome(BackendContext &context,
                   const httplib::Request &request,
                   httplib::Response &response,
                   bool (*valid)(const Json &),
                   std::mutex &mutex,
                   std::map<std::string, Record> &records,
                   const char *notFound)
{
    const std::string uid = context.requireUser(request);
    const Json body = parseJsonObject(request);
    if (!valid(body))
        throw HttpFailure(400, "INVALID_OUTCOME");
    const std::lock_guard lock(mutex);
    const auto found = records.find(request.matches[1]);
    if (found == records.end() || found->second.uid != uid)
        throw HttpFailure(404, notFound);
    if (found->second.reported)
        throw HttpFailure(409, "OUTCOME_ALREADY_REPORTED");
    found->second.reported = true;
    sendJson(response, Json::object());
}

} // namespace dazz::backend
