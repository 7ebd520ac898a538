#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dazz::updates {

// Where the framework looks for releases: the feed's address, its request headers and a
// total time limit per request in milliseconds (0: no limit).
struct HttpUpdateSource
{
    std::string feedUrl;
    std::vector<std::pair<std::string, std::string>> headers;
    int timeoutMs = 30000;
};

// One release offered by the feed: what the feed's manifest says about it.
struct UpdateInfo
{
    std::string version;
    std::string packageUrl; // absolute
    std::uint64_t size = 0;
    std::string sha256; // lower-case hex

    friend bool operator==(const UpdateInfo &, const UpdateInfo &) = default;
};

// A downloaded, verified package that waits to be installed.
struct UpdateAsset
{
    std::string version;
    std::filesystem::path packagePath;
    std::string sha256;

    friend bool operator==(const UpdateAsset &, const UpdateAsset &) = default;
};

enum class CheckOutcome
{
    Error,
    UpdateAvailable,
    NoUpdate,
    RemoteEmpty,
};

struct CheckResult
{
    CheckOutcome outcome = CheckOutcome::Error;
    std::optional<UpdateInfo> update; // with UpdateAvailable
};

// Percentages 0 to 100, on the thread that downloads.
using ProgressCallback = std::function<void(int percent)>;

// The operations of the update framework on one installation. Failures return false (or the
// Error outcome, or none) and leave their text in lastError(). One thread at a time.
class UpdateManager
{
public:
    virtual ~UpdateManager() = default;

    virtual std::string currentVersion() = 0;
    virtual CheckResult checkForUpdates() = 0;
    // Downloads into the staging folder and verifies size and SHA-256 against the manifest; a
    // package that does not match is removed and never becomes pending.
    virtual bool downloadUpdates(const UpdateInfo &update, const ProgressCallback &progress) = 0;
    virtual std::optional<UpdateAsset> pendingUpdate() = 0;
    // After this process has ended, installs the asset (shown or silent) and starts the
    // program again when asked.
    virtual bool waitExitThenApplyUpdate(const UpdateAsset &asset,
                                         bool silent,
                                         bool restart,
                                         const std::vector<std::string> &restartArguments) = 0;
    virtual std::string lastError() const = 0;
};

} // namespace dazz::updates
