/*
 * Finds newer releases in a feed, stages their packages on disk and hands a staged one to the
 * update helper. The feed's manifest becomes an UpdateInfo, the download turns that into a package
 * with a JSON record, and a later scan of the records yields the UpdateAsset to install. The
 * staged files carry the state between these steps, so a package downloaded in one run can be
 * installed in another. Failures leave their text in a thread-local string, so it has to be read
 * on the thread that made the failing call.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "file_sha256.h"
#include "update_manager_factory.h"
#include "update_manager_platform.h"
#include "utils/bounded_json.h"
#include "utils/utf8_path.h"

namespace dazz::updates {

namespace {
// Written through fail(), by the platform files as well. Success does not clear it, so the text
// means something only after a call has failed.
thread_local std::string lastError;
} // namespace

bool fail(std::string text)
{
    lastError = std::move(text);
    return false;
}

std::optional<SplitUrl> splitUrl(const std::string &url)
{
    std::size_t start = 0;
    if (url.rfind("http://", 0) == 0)
        start = 7;
    else if (url.rfind("https://", 0) == 0)
        start = 8;
    else
        return std::nullopt;
    const std::size_t end = url.find_first_of("/?#", start);
    if (end == start)
        return std::nullopt;
    const std::string origin = url.substr(0, end);
    std::string path = end == std::string::npos ? "/" : url.substr(end);
    path = path.substr(0, path.find('#'));
    // not insert(0, …): g++ 12 at -O3 warns of an overlapping copy there (-Wrestrict)
    if (path.empty() || path.front() == '?')
        path = '/' + path;
    return SplitUrl{origin, path};
}

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// "1.9.1+125" → (1, 9, 1, 125); missing parts count as 0. None when a part does not fit 64
// bits (long long: Windows' long has 32): such a version cannot be ordered, so it is malformed.
std::optional<std::vector<long long>> versionParts(const std::string &version)
{
    std::vector<long long> parts;
    std::string number;
    // The extra '.' closes the last number, which would otherwise never be stored: "1.9.1+125" is
    // read as "1.9.1+125.".
    for (const char c : version + '.') {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if (c == '.' || c == '+') {
            long long part = 0;
            if (!number.empty()) {
                const auto [end, error] =
                    std::from_chars(number.data(), number.data() + number.size(), part);
                // Only digits are collected, so the one possible error is a number too large for
                // long long.
                if (error != std::errc())
                    return std::nullopt;
            }
            parts.push_back(part);
            number.clear();
        } else {
            break; // a pre-release or other suffix ends the comparison
        }
    }
    // Vectors compare element by element and a shorter one ranks below a longer one with the same
    // start. Padding makes "1.9" equal to "1.9.0+0" instead of older.
    while (parts.size() < 4)
        parts.push_back(0);
    return parts;
}

// Parts are compared as numbers from the left, so 1.10.0 is newer than 1.9.1+125 because 10 > 9 in
// the second place. Equal versions are not newer, and neither is anything when one of the two is
// malformed.
bool isNewer(const std::string &candidate, const std::string &current)
{
    const auto candidateParts = versionParts(candidate);
    const auto currentParts = versionParts(current);
    return candidateParts && currentParts && *candidateParts > *currentParts;
}

// The version names files in the staging folder, so it must not be able to leave it.
bool isSafeVersion(const std::string &version)
{
    if (version.empty() || version.size() > 64 || version.find("..") != std::string::npos)
        return false;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    const auto allowed = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '+' || c == '_'
               || c == '-';
    };
    // The first character must be a letter or digit, so no file name starts with a dot or a dash.
    // Requiring versionParts to succeed keeps out versions that isNewer could not order.
    return std::isalnum(static_cast<unsigned char>(version.front())) != 0
           && std::all_of(version.begin(), version.end(), allowed)
           && versionParts(version).has_value();
}

std::string resolve(const std::string &base, const std::string &reference)
{
    if (reference.rfind("http://", 0) == 0 || reference.rfind("https://", 0) == 0)
        return reference;
    const auto split = splitUrl(base);
    if (!split)
        return reference;
    if (!reference.empty() && reference.front() == '/')
        return split->origin + reference;
    const std::string directory = split->path.substr(0, split->path.rfind('/') + 1);
    return split->origin + directory + reference;
}

// A file that cannot be opened and one that does not parse give the same empty result, so callers
// treat a damaged record or marker like a missing one.
std::optional<Json> readJson(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json json = dazz::parseBoundedJsonOrDiscarded(text, dazz::kSmallJsonBytes, "the update state");
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

// The framework on one installation: releases from the feed, packages staged in a "packages"
// folder beside the installed one, installs through the helper next to the program.
class FrameworkUpdateManager final : public UpdateManager
{
public:
    // Packages are staged beside the installed folder, not in it, because the helper moves that
    // folder away and deletes it during the swap.
    FrameworkUpdateManager(HttpUpdateSource source, fs::path installFolder, std::string version)
        : m_source(std::move(source))
        , m_installFolder(std::move(installFolder))
        , m_stagingFolder(m_installFolder.parent_path() / "packages")
        , m_version(std::move(version))
    {}

    std::string currentVersion() override { return m_version; }

    CheckResult checkForUpdates() override
    {
        std::string body;
        if (!httpGet(m_source, m_source.feedUrl, [&body](const char *data, std::size_t length) {
                body.append(data, length);
                return true;
            }))
            return {CheckOutcome::Error, std::nullopt};
        // A blank answer means a feed without a release, which is reported apart from an error.
        if (body.find_first_not_of(" \t\r\n") == std::string::npos)
            return {CheckOutcome::RemoteEmpty, std::nullopt};
        UpdateInfo update;
        try {
            const Json manifest =
                dazz::parseBoundedJson(body, dazz::kSmallJsonBytes, "the update feed");
            // A manifest without a version also counts as an empty feed. Once a version is there,
            // a missing or mistyped field throws in the reads below and becomes an error.
            if (!manifest.is_object() || !manifest.contains("version"))
                return {CheckOutcome::RemoteEmpty, std::nullopt};
            update.version = manifest.at("version").get<std::string>();
            update.packageUrl =
                resolve(m_source.feedUrl, manifest.at("packageUrl").get<std::string>());
            update.size = manifest.at("size").get<std::uint64_t>();
            update.sha256 = manifest.at("sha256").get<std::string>();
            // Digests are later compared as plain strings with what sha256OfFile returns, so
            // capital hex digits from the feed are lowered here.
            std::transform(
                update.sha256.begin(), update.sha256.end(), update.sha256.begin(), [](char c) {
                    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                });
        } catch (const Json::exception &e) {
            fail(std::string("The update feed's release manifest is malformed: ") + e.what());
            return {CheckOutcome::Error, std::nullopt};
        } catch (const dazz::JsonParseError &e) {
            fail(std::string("The update feed's release manifest is malformed: ") + e.what());
            return {CheckOutcome::Error, std::nullopt};
        }
        // A SHA-256 has 32 bytes, written as 64 hex digits.
        if (!isSafeVersion(update.version) || update.sha256.size() != 64) {
            fail("The update feed's release manifest is malformed");
            return {CheckOutcome::Error, std::nullopt};
        }
        if (!isNewer(update.version, m_version))
            return {CheckOutcome::NoUpdate, std::nullopt};
        return {CheckOutcome::UpdateAvailable, update};
    }

    bool downloadUpdates(const UpdateInfo &update, const ProgressCallback &progress) override
    {
        // The caller supplies the update, which need not come from checkForUpdates, and its
        // version is about to become part of file names.
        if (!isSafeVersion(update.version))
            return fail("The update's version is not valid");
        std::error_code error;
        fs::create_directories(m_stagingFolder, error);
        if (error)
            return fail("Cannot create the update folder: " + error.message());
        // The download grows under a name that pendingUpdate does not look for, so an interrupted
        // one is never offered for installation.
        const fs::path partial = m_stagingFolder / (update.version + ".partial");
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail("Cannot write the update package");
        if (progress)
            progress(0);
        std::uint64_t received = 0;
        const bool ok =
            httpGet(m_source, update.packageUrl, [&](const char *data, std::size_t length) {
                out.write(data, static_cast<std::streamsize>(length));
                received += length;
                // A size of 0 would divide by zero, so no progress is told then. 3000000 of
                // 12000000 bytes give 25; the limit of 100 holds when the server sends more than
                // the manifest says.
                if (progress && update.size > 0)
                    progress(static_cast<int>(
                        std::min<std::uint64_t>(100, received * 100 / update.size)));
                // A failed write, for instance on a full disk, ends the transfer instead of
                // fetching the rest in vain.
                return static_cast<bool>(out);
            });
        // Closed before hashing, so that the digest covers the bytes still in the stream's buffer.
        out.close();
        if (!ok || !out) {
            fs::remove(partial, error);
            return ok ? fail("Cannot write the update package") : false;
        }
        const auto digest = sha256OfFile(partial);
        if (received != update.size || !digest || *digest != update.sha256) {
            fs::remove(partial, error);
            return fail("The downloaded package does not match the release manifest");
        }
        if (progress)
            progress(100);
        const fs::path package = m_stagingFolder / (update.version + ".pkg");
        // The package gets its final name before the record is written. pendingUpdate starts from
        // the records, so a stop between the two steps leaves a package it ignores, not a record
        // for an unchecked one.
        fs::rename(partial, package, error);
        if (error)
            return fail("Cannot keep the update package: " + error.message());
        std::ofstream record(m_stagingFolder / (update.version + ".json"), std::ios::trunc);
        record << Json{{"version", update.version},
                       {"size", update.size},
                       {"sha256", update.sha256}}
                      .dump();
        if (!record)
            return fail("Cannot keep the update package's record");
        return true;
    }

    // Rebuilds the staged update from disk and picks the highest version newer than the running
    // one. Damaged records are skipped, so one of them does not hide the others. Only the size is
    // compared here; the digest is left to waitExitThenApplyUpdate.
    std::optional<UpdateAsset> pendingUpdate() override
    {
        std::optional<UpdateAsset> best;
        std::error_code error;
        // A staging folder that does not exist yet sets the error, which ends the loop at once and
        // gives no update.
        for (fs::directory_iterator it(m_stagingFolder, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() != ".json")
                continue;
            const auto record = readJson(it->path());
            if (!record || !record->is_object() || !record->contains("version")
                || !record->contains("sha256") || !record->contains("size"))
                continue;
            try {
                const auto version = record->at("version").get<std::string>();
                const fs::path package = m_stagingFolder / (version + ".pkg");
                std::error_code sizeError;
                // The version is checked before the path built from it is used. The size is read
                // before sizeError is tested, so the order of these conditions matters.
                if (!isSafeVersion(version) || !isNewer(version, m_version)
                    || fs::file_size(package, sizeError) != record->at("size").get<std::uint64_t>()
                    || sizeError)
                    continue;
                if (!best || isNewer(version, best->version))
                    best = UpdateAsset{version, package, record->at("sha256").get<std::string>()};
            } catch (const Json::exception &) {
                continue;
            }
        }
        return best;
    }

    // Returns as soon as the helper has started. The helper waits for this process, so nothing is
    // installed until the caller ends the program.
    bool waitExitThenApplyUpdate(const UpdateAsset &asset,
                                 bool silent,
                                 bool restart,
                                 const std::vector<std::string> &restartArguments) override
    {
        // checked again: the staged file may have changed since it was downloaded
        const auto digest = sha256OfFile(asset.packagePath);
        if (!digest || *digest != asset.sha256)
            return fail("The downloaded package does not match the release manifest");
        const fs::path helper = m_installFolder / kHelperFileName;
        if (!fs::exists(helper))
            return fail("The update helper is missing from " + utf8Of(m_installFolder));
        // The helper's path must come first, as startHelper runs arguments[0]; the Windows one
        // also looks up the value after "--package".
        std::vector<std::string> arguments{utf8Of(helper),
                                           "--wait-pid",
                                           std::to_string(currentProcessId()),
                                           "--package",
                                           utf8Of(asset.packagePath),
                                           "--sha256",
                                           asset.sha256,
                                           "--target",
                                           utf8Of(m_installFolder)};
        if (silent)
            arguments.emplace_back("--silent");
        if (restart)
            arguments.emplace_back("--restart");
        // Each argument gets a flag of its own, which keeps their number and order: {"-p", "a b"}
        // becomes --restart-argument, -p, --restart-argument, "a b".
        for (const auto &argument : restartArguments) {
            arguments.emplace_back("--restart-argument");
            arguments.push_back(argument);
        }
        if (!startHelper(std::move(arguments)))
            return fail("Cannot start the update helper");
        return true;
    }

    // Inside the class this method hides the thread-local variable of the same name, so the text
    // is fetched through the free function.
    std::string lastError() const override { return updates::lastErrorText(); }

private:
    HttpUpdateSource m_source;
    fs::path m_installFolder;
    // Must stay declared after m_installFolder: members are initialised in this order, and the
    // constructor derives this one from m_installFolder because its parameter has been moved from
    // by then.
    fs::path m_stagingFolder;
    std::string m_version;
};

} // namespace

std::unique_ptr<UpdateManager> createUpdateManager(const HttpUpdateSource &source,
                                                   const ManagerOptions &options)
{
    const fs::path folder =
        options.installFolder.empty() ? runningProgramFolder() : options.installFolder;
    // The marker supplies the current version for all comparisons. If versionParts cannot read
    // that version, isNewer is false for every release and no update is found.
    const auto marker = readJson(folder / kInstallMarkerFileName);
    if (!marker || !marker->is_object() || !marker->contains("version")
        || !marker->at("version").is_string()) {
        fail("The program was not installed by the update framework");
        return nullptr;
    }
    return std::make_unique<FrameworkUpdateManager>(
        source, folder, marker->at("version").get<std::string>());
}

std::string lastErrorText()
{
    return lastError;
}

} // namespace dazz::updates
