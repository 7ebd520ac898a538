/*
 * Serves a Windows update feed out of one folder: a release manifest, the package files and an
 * urgency per version. Registration creates the request table first and then adds three GET
 * routes, whose handlers keep a copy of the folder path. The files are read again on each request,
 * so an edit to manifest.json or policy.json shows without a restart. The feed and the download
 * route share isPackageName and the packages path, so a link built from the manifest has a form
 * the download route accepts.
 */
#include "desktop_update_routes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

#include <httplib.h>

#include "backend_context.h"
#include "file_sha256.h"
#include "utils/bounded_json.h"

namespace dazz::backend {
namespace {

namespace fs = std::filesystem;

constexpr const char *kFeedPath = "/api/desktop-updates/windows/";
constexpr const char *kPackagesPath = "/api/desktop-updates/windows/packages/";
constexpr const char *kPolicyPath = "/api/desktop-updates/windows/policy";
constexpr std::size_t kMaxRecordedLength = 200;

// What the app sent with each policy request, so tests can see it; nothing here trusts it.
constexpr const char *kPolicySchema = R"sql(
CREATE TABLE IF NOT EXISTS desktop_update_policy_requests (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    version TEXT NOT NULL,
    install_id TEXT,
    uid TEXT,
    has_bearer INTEGER NOT NULL
);
)sql";

// Package names come from requests and the manifest: a plain file name of the folder, never a
// path that leaves it.
bool isPackageName(const std::string &name)
{
    const auto allowed = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '+' || c == '_'
               || c == '-';
    };
    // The empty check has to come first, since front() needs a character. "App-1.2.0+3.exe"
    // passes; ".env" fails on its first character, "a..b" on the double dot and "a/b" on the
    // slash.
    return !name.empty() && name.size() <= 128 && name.find("..") == std::string::npos
           && std::isalnum(static_cast<unsigned char>(name.front())) != 0
           && std::all_of(name.begin(), name.end(), allowed);
}

Json releaseManifest(const fs::path &folder)
{
    const fs::path manifestFile = folder / "manifest.json";
    std::error_code error;
    if (!fs::exists(manifestFile, error))
        return Json::object();
    const Json manifest = parseJsonFile(manifestFile, kSmallJsonBytes);
    // A missing key, a value that is no string and a manifest that is no object all come back as
    // an empty string, so the one check below refuses them all.
    const auto field = [&manifest](const char *key) {
        const auto it = manifest.is_object() ? manifest.find(key) : manifest.end();
        return it != manifest.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string version = field("version");
    const std::string package = field("package");
    if (version.empty() || !isPackageName(package))
        throw std::runtime_error("desktop-updates/windows/manifest.json is no release manifest");
    const fs::path packageFile = folder / package;
    const auto size = fs::file_size(packageFile, error);
    if (error)
        throw std::runtime_error("the update package " + package + " is missing");
    // The package is hashed anew on each feed request, so the answer follows a replaced file, at
    // the cost of reading it whole.
    const auto sha256 = updates::sha256OfFile(packageFile);
    if (!sha256)
        throw std::runtime_error("cannot read the update package " + package);
    Json answer{{"version", version},
                {"packageUrl", std::string(kPackagesPath) + package},
                {"size", size},
                {"sha256", *sha256}};
    // a test release may claim what its package is not
    if (manifest.contains("size") && manifest["size"].is_number_unsigned())
        answer["size"] = manifest["size"];
    if (!field("sha256").empty())
        answer["sha256"] = field("sha256");
    return answer;
}

// A missing header is stored as null and an empty one as an empty string, so the two stay distinct
// in the table.
SqlValue recordedHeader(const httplib::Request &request, const char *name)
{
    if (!request.has_header(name))
        return nullptr;
    return request.get_header_value(name).substr(0, kMaxRecordedLength);
}

// policy.json: {"default": <urgency>, "versions": {<version>: <urgency>}}; the names are
// passed on as they are, so a test can offer one the app does not know.
std::string policyFor(const fs::path &folder, const std::string &version)
{
    // No file means no urgency, while a file that is no JSON object throws, so a broken policy is
    // not mistaken for an absent one.
    std::ifstream in(folder / "policy.json");
    if (!in)
        return "none";
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Json policy = parseBoundedJsonOrDiscarded(text, kSmallJsonBytes, "policy.json");
    if (!policy.is_object())
        throw std::runtime_error("desktop-updates/windows/policy.json is no policy");
    const auto versions = policy.find("versions");
    // With {"default": "low", "versions": {"1.2.0": "high"}}, version 1.2.0 gets high and 1.3.0
    // gets low. An entry that is no string counts as absent and falls through to the default.
    if (versions != policy.end() && versions->is_object()) {
        const auto entry = versions->find(version);
        if (entry != versions->end() && entry->is_string())
            return entry->get<std::string>();
    }
    const auto fallback = policy.find("default");
    if (fallback != policy.end() && fallback->is_string())
        return fallback->get<std::string>();
    return "none";
}

} // namespace

void registerDesktopUpdateRoutes(BackendContext &context)
{
    const fs::path folder = context.dataDir() / "desktop-updates" / "windows";
    context.storage().executeScript(kPolicySchema);
    context.server().Get(
        kPolicyPath,
        [folder, &context](const httplib::Request &request, httplib::Response &response) {
            const std::string version =
                request.get_param_value("version").substr(0, kMaxRecordedLength);
            // The row goes in before policy.json is read, so a request is recorded even when the
            // policy turns out to be broken.
            context.storage().execute(
                "INSERT INTO desktop_update_policy_requests (version, install_id, uid, has_bearer) "
                "VALUES (?1, ?2, ?3, ?4)",
                {version,
                 recordedHeader(request, "X-DazzLoom-Install"),
                 recordedHeader(request, "X-DazzLoom-Uid"),
                 std::int64_t{request.has_header("Authorization") ? 1 : 0}});
            sendJson(response, Json{{"update", policyFor(folder, version)}});
        });
    context.server().Get(kFeedPath,
                         [folder](const httplib::Request &, httplib::Response &response) {
                             sendJson(response, releaseManifest(folder));
                         });
    context.server().Get(
        std::string(kPackagesPath) + "([^/]+)",
        [folder](const httplib::Request &request, httplib::Response &response) {
            const std::string name = request.matches[1];
            if (!isPackageName(name) || name == "manifest.json")
                throw HttpFailure(404, "NOT_FOUND");
            std::error_code error;
            const fs::path file = folder / name;
            const auto size = fs::file_size(file, error);
            // Shared because the provider outlives this handler and std::function needs a copyable
            // callable, which a stream captured by value would prevent.
            auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
            if (error || !*in)
                throw HttpFailure(404, "NOT_FOUND");
            // in pieces, so that a client sees the download progress
            response.set_content_provider(
                static_cast<std::size_t>(size),
                "application/octet-stream",
                [in](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                    // Each call sends at most 16 KiB and the server asks again from the new
                    // offset: 40000 bytes go out as 16384, 16384 and 7232.
                    std::array<char, 16 * 1024> buffer{};
                    in->seekg(static_cast<std::streamoff>(offset));
                    in->read(buffer.data(),
                             static_cast<std::streamsize>(std::min(length, buffer.size())));
                    // The length was announced already, so a file that has shrunk since then can
                    // only end the transfer early.
                    if (in->gcount() <= 0)
                        return false;
                    sink.write(buffer.data(), static_cast<std::size_t>(in->gcount()));
                    return true;
                });
        });
}

} // namespace dazz::backend
