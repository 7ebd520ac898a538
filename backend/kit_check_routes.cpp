/*
 * Compares a posted picture with the covers of the account's own kits and answers the closest
 * ones. handleCheck spends its effort in stages: KitCoverStore gives a small summary of each
 * cover, plain covers are settled by that summary, the others are ranked by sketch, and only the
 * best ranked get the full comparison. matchByColours follows when no strong match has come of
 * that. The id of each answered check is kept with its account, so that a later check can name it
 * as its parent. The service's mutex covers the limit, the allowance and the ids, while the cover
 * store does its own locking.
 */
#include "kit_check_routes.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <httplib.h>

#include "backend_context.h"
#include "feature_routes.h"
#include "json_helpers.h"
#include "kit_cover_store.h"
#include "kit_matcher.h"
#include "password_hasher.h"
#include "photo_routes.h"
#include "storage.h"
#include "utils/bounded_json.h"

namespace fs = std::filesystem;

namespace dazz::backend {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The mutex guards hourlyLimit, recent and checks. The covers pointer is read without it, since it
// is not changed after registration.
struct KitCheckService
{
    std::mutex mutex;
    int hourlyLimit = kKitCheckDefaultHourlyLimit;
    HourlyAllowance recent;
    std::map<std::string, std::string> checks; // check id → account
    std::unique_ptr<KitCoverStore> covers;     // set before the routes are
};

ContextServices<KitCheckService> g_kitCheckServices;

// The limit is read and the check taken under one lock, so two requests at once cannot both get
// the last place.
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

// Holds what the later stages need of one cover. The shared pointer keeps the summary alive even
// if the store replaces or drops its own entry while the check runs.
struct Candidate
{
    std::string projectId;
    KitCoverStore::Cover cover;
    std::shared_ptr<const KitCoverStore::Prepared> prepared;
    // Filled in only for the sketch ranking; it stays 0 in the list for the colour comparison.
    double score = 0;
    std::size_t order = 0; // in the collection
};

// Adds `match` of a kit, or raises the kit's match found another way to it.
void addMatch(std::vector<FoundMatch> &found, const std::string &projectId, KitPictureMatch match)
{
    // Keeps a kit to one entry when both its features and its colours match. The better level is
    // the smaller value, and the score decides only between equal levels: 0.6 replaces 0.5 at the
    // same level, but 0.9 at a weaker level does not replace 0.5 at a stronger one.
    const auto same = std::find_if(
        found.begin(), found.end(), [&](const FoundMatch &f) { return f.projectId == projectId; });
    if (same == found.end())
        found.push_back({projectId, match});
    else if (match.level < same->match.level
             || (match.level == same->match.level && match.score > same->match.score))
        same->match = match;
}

// Covers with little texture (flat fields, gradients, one shop's label on each) give ORB too
// little to verify: unless it found the kit, the covers whose colours come nearest the
// picture's are compared by their colours as well.
void matchByColours(KitCoverStore &covers,
                    const CoverFeatures &picture,
                    const std::vector<Candidate> &coloured,
                    std::vector<FoundMatch> &found)
{
    const bool foundStrong = std::any_of(found.begin(), found.end(), [](const FoundMatch &f) {
        return f.match.level == KitMatchLevel::Strong;
    });
    // A picture without coarse colours has nothing to measure a distance from.
    if (foundStrong || picture.coarse.empty())
        return;
    std::vector<std::pair<double, const Candidate *>> nearest;
    nearest.reserve(coloured.size());
    for (const Candidate &candidate : coloured) {
        // Needs only the summaries already in memory. The pointers stay good because the list is
        // not changed here.
        nearest.emplace_back(
            coarseLayoutDistance(picture.coarse, candidate.prepared->summary.features.coarse),
            &candidate);
    }
    // Keeps the sort's middle within the list: 4 covers are all compared, of 50 only the 6
    // nearest.
    const auto compared = std::min(nearest.size(), static_cast<std::size_t>(kColourComparisons));
    std::partial_sort(nearest.begin(),
                      nearest.begin() + static_cast<std::ptrdiff_t>(compared),
                      nearest.end(),
                      [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < compared; ++i) {
        const Candidate &candidate = *nearest[i].second;
        // May read the cover's stored file or even its picture, which is why only the nearest
        // covers come this far. A cover that can no longer be read is passed over.
        const auto cover = covers.features(candidate.cover);
        if (!cover)
            continue;
        if (const auto match = KitMatcher::matchColours(picture, *cover))
            addMatch(found, candidate.projectId, *match);
    }
}

void handleCheck(KitCheckService &service,
                 BackendContext &context,
                 const httplib::Request &request,
                 httplib::Response &response)
{
    // Taken before anything else, so that checking and decoding the posted picture use up part of
    // kPrepareBudget too.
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
    // Comes after the cheap checks and before the decoding: a wrong source costs no allowance, a
    // picture that does not decode does.
    if (!takeCheck(service, uid))
        throw HttpFailure(429, "TOO_MANY_CHECKS");
    const auto picture = pictureFeatures(request.body);
    if (!picture)
        throw HttpFailure(400, "UNREADABLE_IMAGE");

    const std::optional<std::string> exclude =
        request.has_param("exclude") ? std::optional(request.get_param_value("exclude"))
                                     : std::nullopt;
    // The fixed order makes equal checks come out alike, as ties further down fall back on the
    // order of the rows.
    const auto rows = context.storage().query(
        "SELECT row_id, data FROM sync_rows WHERE user_id = ? AND tbl = 'projects' AND "
        "deleted = 0 ORDER BY op_id",
        {uid});
    int checked = 0;
    int withoutPhoto = 0;
    int preparing = 0;
    std::vector<FoundMatch> found;
    const SketchComparison sketches(*picture);
    std::vector<Candidate> candidates;
    std::vector<Candidate> coloured;
    for (const SqlRow &row : rows) {
        const std::string id = row.text("row_id");
        if (exclude && *exclude == id)
            continue;
        // A null row becomes an empty object and a row that does not parse a discarded value; both
        // end up counted as without photo.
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
        // The file may go away between these calls, so both report through `error` and do not
        // throw. The time is asked for only after the size came back, as a second call that
        // succeeds would clear the first one's error.
        const auto size = file ? fs::file_size(*file, error) : std::uintmax_t{0};
        const auto modified =
            file && !error ? fs::last_write_time(*file, error) : fs::file_time_type{};
        if (!file || error) {
            ++preparing;
            continue;
        }
        // Size and time go along with the path so that the store notices when the file was
        // replaced.
        KitCoverStore::Cover cover{uid, *file, size, modified};
        // Once the budget is spent the flag is false: covers the store already holds still come
        // back, others are queued and give null. A large collection is therefore completed over
        // several checks.
        const auto prepared =
            service.covers->prepared(cover, SteadyClock::now() - started < kPrepareBudget);
        if (!prepared || !prepared->decodes) {
            ++preparing; // a stored cover that does not decode cannot be compared
            continue;
        }
        // Each row that is not excluded adds to exactly one of checked, withoutPhoto and
        // preparing, so the three add up to the number of kits looked at.
        ++checked;
        const CoverFeatures &summary = prepared->summary.features;
        // Plain covers are listed here too, as their colours may match where their hash does not.
        // The cover is copied because it is moved from below.
        if (!summary.coarse.empty())
            coloured.push_back({id, cover, prepared, 0, coloured.size()});
        if (summary.keyPoints < KitMatcher::kPlainKeyPoints) {
            // a plain cover is compared by its hash, which its summary holds
            if (const auto match = KitMatcher::match(*picture, summary))
                found.push_back({id, *match});
            continue;
        }
        candidates.push_back({id, std::move(cover), prepared, 0, candidates.size()});
    }
    // Points into the shared summaries, which stay where they are while the candidates are
    // reordered.
    std::vector<const std::vector<std::uint16_t> *> sketchesOfAll;
    sketchesOfAll.reserve(candidates.size());
    for (const Candidate &candidate : candidates)
        sketchesOfAll.push_back(&candidate.prepared->summary.sketch);
    // Built from all sketches before the first is scored, since each score is weighed against the
    // whole collection; hence the separate loops.
    const SketchBackground background(sketchesOfAll);
    for (Candidate &candidate : candidates)
        candidate.score = sketches.score(candidate.prepared->summary.sketch, background);
    // the full comparison takes milliseconds a cover: only the covers whose sketches share
    // the most with the picture's get it
    if (candidates.size() > static_cast<std::size_t>(kFullComparisons)) {
        // Moves the 64 highest scores to the front in no particular order, and the resize drops
        // the rest, 136 of 200 for example. The sort by `order` then brings back the collection's
        // order. With 64 or fewer nothing is ranked out.
        std::nth_element(candidates.begin(),
                         candidates.begin() + kFullComparisons,
                         candidates.end(),
                         [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
        candidates.resize(kFullComparisons);
        std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
            return a.order < b.order;
        });
    }
    for (const Candidate &candidate : candidates) {
        const auto cover = service.covers->features(candidate.cover);
        if (!cover)
            continue;
        if (const auto match = KitMatcher::match(*picture, *cover))
            found.push_back({candidate.projectId, *match});
    }
    matchByColours(*service.covers, *picture, coloured, found);
    // The smaller level value comes first, then the higher score. Being stable, the sort leaves
    // full ties in the order they were found, and the cut to kMaxKitMatches has to follow it to
    // keep the best.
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
        // Stored before the answer is sent, and also when nothing matched, so the client can name
        // this check as a parent at once.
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
    // Has to be set before the route is added, because handleCheck uses the pointer without
    // testing it.
    service->covers = std::make_unique<KitCoverStore>(context.dataDir() / "kit-check");
    // The weak pointer keeps this callback from holding the service alive; once the service is
    // gone, the callback does nothing.
    context.addAccountDataRemover(
        [weak = std::weak_ptr(service)](Storage &, const std::string &uid) {
            if (const auto alive = weak.lock())
                alive->covers->removeAccount(uid);
        });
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
    g_kitCheckServices.of(context)->covers->waitUntilIdle();
}

int kitCoversPreparedFromPictures(BackendContext &context)
{
    return g_kitCheckServices.of(context)->covers->preparedFromPictures();
}

} // namespace dazz::backend
