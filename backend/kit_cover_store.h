#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "kit_matcher.h"

namespace dazz::backend {

// The features of a picture's bytes (JPEG, PNG, …), or none when they do not decode.
std::optional<CoverFeatures> pictureFeatures(std::string_view bytes);

// The kit check's prepared covers. Each cover file's features are kept on disk under
// `folder`/<uid>/, so that a restart does not prepare them again; every cover's summary and
// sketch are kept in memory, the full features only of the covers compared last. Covers not
// prepared in a request are prepared by a worker thread of its own. Thread-safe.
class KitCoverStore
{
public:
    explicit KitCoverStore(std::filesystem::path folder);
    ~KitCoverStore();
    KitCoverStore(const KitCoverStore &) = delete;
    KitCoverStore &operator=(const KitCoverStore &) = delete;

    // An account's cover file as it is now.
    struct Cover
    {
        std::string uid;
        std::filesystem::path file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
    };

    // A prepared cover; one that does not decode is not tried again until its file changes.
    struct Prepared
    {
        bool decodes = false;
        CoverSummary summary;
    };

    // The prepared cover, from memory or disk; when it was never prepared, prepared here
    // when `prepareNow`, else handed to the worker (none meanwhile).
    std::shared_ptr<const Prepared> prepared(const Cover &cover, bool prepareNow);
    // The full features of a cover that prepared() gave as decoding.
    std::optional<CoverFeatures> features(const Cover &cover);
    void removeAccount(const std::string &uid);

    // Tests only: waits until the worker has prepared every cover it was given; how many
    // covers were prepared from their pictures so far.
    void waitUntilIdle();
    int preparedFromPictures();

private:
    struct Kept
    {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        std::shared_ptr<const Prepared> prepared;
    };

    struct Recent
    {
        CoverFeatures features;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        std::list<std::filesystem::path>::iterator place;
    };

    std::shared_ptr<const Prepared> prepareFromPicture(const Cover &cover);
    std::shared_ptr<const Prepared> keep(const Cover &cover, std::shared_ptr<const Prepared> p);
    void remember(const Cover &cover, const CoverFeatures &features);
    std::filesystem::path storedFile(const Cover &cover) const;
    void work();

    const std::filesystem::path m_folder;
    std::mutex m_mutex;
    std::map<std::string, std::map<std::filesystem::path, Kept>> m_kept; // by account, file
    std::map<std::filesystem::path, Recent> m_recent;
    std::list<std::filesystem::path> m_recentOrder; // most recently used first
    std::deque<Cover> m_waiting;
    std::set<std::filesystem::path> m_queued;
    int m_preparedFromPictures = 0;
    bool m_busy = false;
    bool m_stopping = false;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::thread m_worker;
};

} // namespace dazz::backend
