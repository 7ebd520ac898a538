#include "kit_check_routes.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <httplib.h>
#include <leptonica/allheaders.h>

#include "backend_context.h"
#include "feature_routes.h"
#include "json_helpers.h"
#include "kit_matcher.h"
#include "leptonica_picture.h"
#include "password_hasher.h"
#include "photo_routes.h"
#include "storage.h"
#include "utils/bounded_json.h"

namespace fs = std::filesystem;

namespace dazz::backend {
namespace {

using SteadyClock = std::chrono::steady_clock;

// One stored cover: its file and the file's state when its features were made.
struct CoverKey
{
    fs::path file;
    std::uintmax_t size = 0;
    fs::file_time_type modified{};

    friend bool operator<(const CoverKey &a, const CoverKey &b)
    {
        return std::tie(a.file, a.size, a.modified) < std::tie(b.file, b.size, b.modified);
    }
};

// The features of a picture file, or none when it does not decode.
std::optional<CoverFeatures> featuresOfBytes(std::string_view bytes)
{
    int format = 0;
    int width = 0;
    int height = 0;
    if (!readPictureHeader(bytes, format, width, height)
        || static_cast<long long>(width) * height > kMaxPicturePixels) {
        return std::nullopt;
    }
    const PixPtr gray = decodeGrayPicture(bytes);
    if (!gray.pix)
        return std::nullopt;
    const int w = static_cast<int>(pixGetWidth(gray.pix));
    const int h = static_cast<int>(pixGetHeight(gray.pix));
    // Leptonica keeps 8-bit pixels in 32-bit words, most significant byte first
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    const l_uint32 *data = pixGetData(gray.pix);
    const int words = static_cast<int>(pixGetWpl(gray.pix));
    for (int y = 0; y < h; ++y) {
        const l_uint32 *line = data + static_cast<std::ptrdiff_t>(y) * words;
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * w + x] = GET_DATA_BYTE(line, x);
    }
    return KitMatcher::features(pixels.data(), w, h, w);
}

std::optional<CoverFeatures> featuresOfFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return featuresOfBytes(bytes);
}

struct KitCheckService
{
    KitCheckService()
    {
        worker = std::thread([this] { work(); });
    }

    ~KitCheckService()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
    }

    KitCheckService(const KitCheckService &) = delete;
    KitCheckService &operator=(const KitCheckService &) = delete;

    // The features kept for `key`; none when missing or when the file did not decode (it is
    // not tried again until it changes).
    std::optional<CoverFeatures> cached(const CoverKey &key)
    {
        const std::lock_guard lock(mutex);
        const auto found = cache.find(key);
        if (found == cache.end())
            return std::nullopt;
        order.splice(order.begin(), order, found->second.place);
        return found->second.features;
    }

    bool known(const CoverKey &key)
    {
        const std::lock_guard lock(mutex);
        return cache.contains(key);
    }

    void keep(const CoverKey &key, std::optional<CoverFeatures> features)
    {
        const std::lock_guard lock(mutex);
        if (const auto found = cache.find(key); found != cache.end()) {
            order.erase(found->second.place);
            cache.erase(found);
        }
        order.push_front(key);
        cache.emplace(key, Entry{std::move(features), order.begin()});
        while (cache.size() > kCoverCacheSize) {
            cache.erase(order.back());
            order.pop_back();
        }
    }

    void prepareLater(const CoverKey &key)
    {
        {
            const std::lock_guard lock(mutex);
            if (!queued.insert(key).second)
                return;
            waiting.push_back(key);
        }
        wake.notify_all();
    }

    void work()
    {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (stopping)
                return;
            const CoverKey key = waiting.front();
            waiting.pop_front();
            busy = true;
            lock.unlock();
            auto features = featuresOfFile(key.file);
            keep(key, std::move(features));
            lock.lock();
            queued.erase(key);
            busy = false;
            idle.notify_all();
        }
    }

    void waitUntilIdle()
    {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return waiting.empty() && !busy; });
    }

    struct Entry
    {
        std::optional<CoverFeatures> features;
        std::list<CoverKey>::iterator place;
    };

    std::mutex mutex;
    int hourlyLimit = kKitCheckDefaultHourlyLimit;
    HourlyAllowance recent;
    std::map<std::string, std::string> checks; // check id → account
    std::map<CoverKey, Entry> cache;
    std::list<CoverKey> order; // most recently used first
    std::deque<CoverKey> waiting;
    std::set<CoverKey> queued;
    bool busy = false;
    bool stopping = false;
    std::condition_variable wake;
    std::condition_variable idle;
    std::thread worker;
};

ContextServices<KitCheckService> g_kitCheckServices;

bool takeCheck(KitCheckService &service, const std::string &uid)
{
    const std::lock_guard lock(service.mutex);
    return service.recent.take(uid, service.hourlyLimit);
}

struct FoundMatch
{
    std::string projectId;
    KitPictureMatch match;
};

void handleCheck(KitCheckService &service,
                 BackendContext &context,
                 const httplib::Request &request,
                 httplib::Response &response)
{
    const auto started = SteadyClock::now();
    const std::string uid = context.requireUser(request);
    requireSource(request, {"search_icon", "paste", "drop", "editor"});
    if (request.has_param("parent")) {
        const std::lock_guard lock(service.mutex);
        const auto parent = service.checks.find(request.get_param_value("parent"));
        // another account's check is not told apart from a missing one
        if (parent == service.checks.end() || parent->second != uid)
            throw HttpFailure(400, "UNKNOWN_PARENT");
    }
    requireJpegBody(request, kKitCheckMaxBytes);
    if (!takeCheck(service, uid))
        throw HttpFailure(429, "TOO_MANY_CHECKS");
    const auto picture = featuresOfBytes(request.body);
    if (!picture)
        throw HttpFailure(400, "UNREADABLE_IMAGE");

    const std::optional<std::string> exclude =
        request.has_param("exclude") ? std::optional(request.get_param_value("exclude"))
                                     : std::nullopt;
    const auto rows = context.storage().query(
        "SELECT row_id, data FROM sync_rows WHERE user_id = ? AND tbl = 'projects' AND "
        "deleted = 0 ORDER BY op_id",
        {uid});
    int checked = 0;
    int withoutPhoto = 0;
    int preparing = 0;
    std::vector<FoundMatch> found;
    for (const SqlRow &row : rows) {
        const std::string id = row.text("row_id");
        if (exclude && *exclude == id)
            continue;
        const Json data = row.isNull("data")
                              ? Json::object()
                              : parseBoundedJsonOrDiscarded(row.text("data"), kRowJsonBytes, "row");
        const auto url = data.is_object() ? data.find("imageUrl") : data.end();
        if (!data.is_object() || url == data.end() || !url->is_string()
            || url->get_ref<const std::string &>().empty()) {
            ++withoutPhoto;
            continue;
        }
        // a link elsewhere is never fetched from here: this stand-in makes no outbound requests
        const auto file = ownPhotoFile(context, request, url->get<std::string>(), uid);
        std::error_code error;
        const auto size = file ? fs::file_size(*file, error) : std::uintmax_t{0};
        const auto modified =
            file && !error ? fs::last_write_time(*file, error) : fs::file_time_type{};
        if (!file || error) {
            ++preparing;
            continue;
        }
        const CoverKey key{*file, size, modified};
        std::optional<CoverFeatures> cover;
        if (service.known(key)) {
            cover = service.cached(key);
        } else if (SteadyClock::now() - started < kPrepareBudget) {
            cover = featuresOfFile(*file);
            service.keep(key, cover);
        } else {
            service.prepareLater(key);
            ++preparing;
            continue;
        }
        if (!cover) {
            ++preparing; // a stored cover that does not decode cannot be compared
            continue;
        }
        ++checked;
        if (const auto match = KitMatcher::match(*picture, *cover))
            found.push_back({id, *match});
    }
    std::stable_sort(found.begin(), found.end(), [](const FoundMatch &a, const FoundMatch &b) {
        if (a.match.level != b.match.level)
            return a.match.level < b.match.level;
        return a.match.score > b.match.score;
    });
    if (found.size() > static_cast<std::size_t>(kMaxKitMatches))
        found.resize(kMaxKitMatches);

    const std::string checkId = toHex(randomBytes(16));
    {
        const std::lock_guard lock(service.mutex);
        service.checks[checkId] = uid;
    }
    Json matches = Json::array();
    for (const FoundMatch &f : found) {
        matches.push_back({{"projectId", f.projectId},
                           {"level", kitMatchLevelName(f.match.level)},
                           {"score", f.match.score}});
    }
    sendJson(response,
             {{"checkId", checkId},
              {"checked", checked},
              {"withoutPhoto", withoutPhoto},
              {"preparing", preparing},
              {"matches", std::move(matches)}});
}

} // namespace

void registerKitCheckRoutes(BackendContext &context)
{
    const auto service = g_kitCheckServices.add(context);
    context.limitBody("/api/kit-check", kKitCheckMaxBytes);
    postFeatureRoute(context, "/api/kit-check", service, &handleCheck);
}

void setKitCheckHourlyLimit(BackendContext &context, int limit)
{
    const auto service = g_kitCheckServices.of(context);
    const std::lock_guard lock(service->mutex);
    service->hourlyLimit = limit;
}

void waitForKitCheckWorker(BackendContext &context)
{
    g_kitCheckServices.of(context)->waitUntilIdle();
}

} // namespace dazz::backend
