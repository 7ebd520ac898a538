/*
 * Hands out signed, expiring upload addresses and stores, serves and deletes the photo files
 * behind them. An upload request is validated, charged to the account's quota and answered with
 * two targets; the later PUT asks for no login, as its signature binds key, type, length and
 * expiry. The route handlers share one PhotoStore, whose mutex guards the quota lists and the
 * scripted answer. A global map finds that store by its context, so registerPhotoRoutes has to run
 * before the functions that look it up.
 */
#include "photo_routes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <httplib.h>
#include <openssl/crypto.h>

#include "backend_context.h"
#include "id_token_signer.h"
#include "leptonica_picture.h"
#include "password_hasher.h"

namespace dazz::backend {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kAddressSeconds = 15 * 60;
constexpr std::int64_t kPhotoCap = 8 * 1024 * 1024;
constexpr std::size_t kPhotoRequestBodyLimit = 16 * 1024;
constexpr std::int64_t kThumbnailCap = 1024 * 1024;
constexpr const char *kStoragePrefix = "/storage/";
// Upload addresses one account may take in any 10 minutes, by count and by bytes announced:
// a photo import of hundreds of kits passes slowly (the client retries a 429), a flood does not.
constexpr std::int64_t kQuotaWindowSeconds = 10 * 60;
constexpr std::size_t kQuotaTargets = 100;
constexpr std::int64_t kQuotaBytes = std::int64_t{400} * 1024 * 1024;

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Accepts 1 to 128 letters, digits, underscores and hyphens. Dots and slashes are refused, so
// neither ".." nor a nested path gets through.
bool isNamePart(const std::string &text)
{
    const auto allowed = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
    };
    return !text.empty() && text.size() <= 128 && std::all_of(text.begin(), text.end(), allowed);
}

// "<uid>/<name>.jpg" with plain names on both sides: a key never leaves the objects folder.
bool isObjectKey(const std::string &key)
{
    // Splits at the first slash; a second one lands in the file part and fails isNamePart, so
    // "u1/a/b.jpg" is refused. The length test keeps a bare ".jpg" out and the subtraction below
    // from wrapping.
    const auto slash = key.find('/');
    if (slash == std::string::npos)
        return false;
    const std::string uid = key.substr(0, slash);
    const std::string file = key.substr(slash + 1);
    return isNamePart(uid) && file.size() > 4 && file.ends_with(".jpg")
           && isNamePart(file.substr(0, file.size() - 4));
}

std::string keyOwner(const std::string &key)
{
    // Expects a key that passed isObjectKey; without a slash the whole text would come back as the
    // owner.
    return key.substr(0, key.find('/'));
}

// The server's state: objects folder, signer and the scripted answer of the next PUT.
struct PhotoStore
{
    explicit PhotoStore(const fs::path &dataDir)
        : objects(dataDir / "photo-store" / "objects")
        , signer(dataDir)
    {}

    // May not exist yet: the signer creates just the photo-store folder, and handlePut creates the
    // account folders on demand.
    fs::path objects;
    StorageAddressSigner signer;
    // Guards the scripted answer and the quota lists. The folder path and the signer stay
    // unchanged after construction and are read without it.
    std::mutex mutex;
    int scriptedStatus = 0;
    // Storage PUTs still to be answered with scriptedStatus; zero means normal handling.
    int scriptedCount = 0;
    // per account, the addresses given in the quota window: when and how many bytes
    std::map<std::string, std::deque<std::pair<std::int64_t, std::int64_t>>> given;
};

// Takes one address pair of `bytes` from the account's quota; the seconds until there is room
// again when there is none.
std::optional<std::int64_t> takeQuota(PhotoStore &store, const std::string &uid, std::int64_t bytes)
{
    const std::int64_t now = nowSeconds();
    const std::lock_guard lock(store.mutex);
    auto &given = store.given[uid];
    // Entries are appended as they are granted, so the oldest sit at the front. One granted at
    // second 1000 stops counting at second 1600.
    while (!given.empty() && given.front().first <= now - kQuotaWindowSeconds)
        given.pop_front();
    std::int64_t taken = 0;
    for (const auto &entry : given)
        taken += entry.second;
    // Either limit refuses on its own: with 395 MiB taken, a pair of 6 MiB would make 401 and is
    // turned away even if few pairs were given.
    if (given.size() >= kQuotaTargets || taken + bytes > kQuotaBytes) {
        // The wait runs until the oldest entry leaves the window: granted at 1000 and asked again
        // at 1400, it is 200 seconds. The list can be empty here only when one pair alone exceeds
        // the byte quota, which the caps of 8 and 1 MiB rule out for handleUploads.
        const std::int64_t roomAt =
            given.empty() ? now + kQuotaWindowSeconds : given.front().first + kQuotaWindowSeconds;
        return std::max<std::int64_t>(1, roomAt - now);
    }
    // Charged when the addresses are granted, whether or not an upload follows; a refused request
    // costs nothing.
    given.emplace_back(now, bytes);
    return std::nullopt;
}

std::mutex g_storesMutex;
// Weak pointers, so this map does not keep a store alive once the handlers holding it are gone.
std::map<const BackendContext *, std::weak_ptr<PhotoStore>> g_stores;

std::shared_ptr<PhotoStore> storeOf(BackendContext &context)
{
    const std::lock_guard lock(g_storesMutex);
    const auto it = g_stores.find(&context);
    // An entry whose store has died locks to null, so it ends in the same exception as a context
    // that was never registered.
    auto store = it == g_stores.end() ? nullptr : it->second.lock();
    if (!store)
        throw std::logic_error("the photo routes are not registered on this server");
    return store;
}

std::string hostBase(const httplib::Request &request)
{
    // Uses the port the request came in on. photoKeyOf builds its prefix from here too, so an
    // address handed out on one port is not recognised on another.
    return "http://127.0.0.1:" + std::to_string(request.local_port);
}

std::int64_t requireCount(const Json &body, const char *key, std::int64_t cap)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer())
        throw HttpFailure(400, std::string("INVALID_") + key);
    const auto value = it->get<std::int64_t>();
    // The cap itself is allowed: a photo of 8388608 bytes passes, 8388609 does not. Zero and
    // negative counts are refused.
    if (value <= 0 || value > cap)
        throw HttpFailure(400, std::string("INVALID_") + key);
    return value;
}

Json target(const PhotoStore &store,
            const httplib::Request &request,
            const std::string &key,
            const std::string &contentType,
            std::int64_t size)
{
    const std::int64_t expires = nowSeconds() + kAddressSeconds;
    // The type and exact byte count are signed, so the client has to send the content-type
    // returned below and a body of precisely the announced size.
    const std::string signature = store.signer.sign("PUT", key, contentType, size, expires);
    const std::string base = hostBase(request);
    return Json{
        {"url", base + "/photos/" + key},
        {"uploadUrl",
         base + kStoragePrefix + key + "?expires=" + std::to_string(expires) + "&sig=" + signature},
        {"uploadHeaders", Json{{"content-type", contentType}}}};
}

void handleUploads(PhotoStore &store,
                   BackendContext &context,
                   const httplib::Request &request,
                   httplib::Response &response)
{
    const std::string uid = context.requireUser(request);
    const Json body = parseJsonObject(request);
    const std::string contentType = requireString(body, "contentType");
    if (contentType != "image/jpeg" && contentType != "image/webp")
        throw HttpFailure(400, "INVALID_CONTENT_TYPE");
    const std::int64_t size = requireCount(body, "size", kPhotoCap);
    const std::int64_t thumbnailSize = requireCount(body, "thumbnailSize", kThumbnailCap);
    // The uid becomes a folder name and the first half of the key; a name that isObjectKey would
    // refuse must not get addresses that can never work.
    if (!isNamePart(uid))
        throw HttpFailure(400, "INVALID_ACCOUNT");
    // Runs after all the checks above, so a malformed request does not use up quota. Photo and
    // thumbnail are charged together as one entry.
    if (const auto wait = takeQuota(store, uid, size + thumbnailSize)) {
        response.set_header("Retry-After", std::to_string(*wait));
        throw HttpFailure(429, "TOO_MANY_UPLOADS");
    }
    // 16 random bytes make 32 hex digits. Both objects share the name, and handleRelease relies on
    // the "_t" suffix to find the thumbnail from the photo.
    const std::string name = toHex(randomBytes(16));
    sendJson(
        response,
        Json{{"photo", target(store, request, uid + "/" + name + ".jpg", contentType, size)},
             {"thumbnail",
              target(store, request, uid + "/" + name + "_t.jpg", contentType, thumbnailSize)}});
}

std::optional<std::int64_t> expiryOf(const httplib::Request &request)
{
    if (!request.has_param("expires") || !request.has_param("sig"))
        return std::nullopt;
    const std::string text = request.get_param_value("expires");
    // Digits alone, so signs and spaces are refused, and at most 18 of them: the largest value,
    // 999999999999999999, still fits in 64 bits and std::stoll cannot overflow.
    if (text.empty() || text.size() > 18
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

void handlePut(PhotoStore &store, const httplib::Request &request, httplib::Response &response)
{
    const std::string key = request.matches[1];
    {
        // Scripted answers come before the signature check, so a badly signed PUT uses one up as
        // well. The lock ends with this block and is not held during file work.
        const std::lock_guard lock(store.mutex);
        if (store.scriptedCount > 0) {
            --store.scriptedCount;
            response.status = store.scriptedStatus;
            return;
        }
    }
    const auto expires = expiryOf(request);
    const std::string contentType = request.get_header_value("Content-Type");
    // The expiry must be known to exist before it is dereferenced further along. The length
    // checked is that of the body received, so a body longer or shorter than announced changes the
    // signed input and fails. An address still works in the very second it expires.
    if (!isObjectKey(key) || !expires || *expires < nowSeconds()
        || !store.signer.verify(
            request.get_param_value("sig"), "PUT", key, contentType, request.body.size(), *expires))
        throw HttpFailure(403, "SIGNATURE_DOES_NOT_MATCH");
    // served to anyone as this type: it must be a picture of it, of a size a viewer can open
    requirePicture(request.body,
                   contentType == "image/webp" ? PictureType::Webp : PictureType::Jpeg,
                   415,
                   "NOT_A_PICTURE_OF_ITS_TYPE");
    const fs::path file = store.objects / key;
    fs::create_directories(file.parent_path());
    // written aside and renamed: a reader never sees half an object
    const fs::path partial = fs::path(file).concat(".part-" + toHex(randomBytes(4)));
    {
        // The random suffix keeps two simultaneous PUTs of one key from writing into the same
        // partial file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(request.body.data(), static_cast<std::streamsize>(request.body.size()));
        // Closing flushes what is still buffered, so a write error such as a full disk shows in
        // the test below, before the rename.
        out.close();
        if (!out)
            throw std::runtime_error("cannot write a photo object");
    }
    // The partial file lies in the target's own folder, so this stays within one directory. A
    // repeated PUT replaces the earlier object.
    fs::rename(partial, file);
    response.status = 200;
}

void serveObject(const PhotoStore &store, const std::string &key, httplib::Response &response)
{
    // Both GET routes pass through here. A malformed key gets the same 404 as an absent object and
    // never reaches the file system.
    if (!isObjectKey(key))
        throw HttpFailure(404, "NOT_FOUND");
    std::ifstream in(store.objects / key, std::ios::binary);
    if (!in)
        throw HttpFailure(404, "NOT_FOUND");
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The type is read from the content, as WebP objects are also named ".jpg" and no type is
    // stored beside them. "RIFF" fills bytes 0 to 3 and "WEBP" 8 to 11, hence at least 12 bytes.
    const bool webp =
        bytes.size() > 11 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
    response.set_content(bytes, webp ? "image/webp" : "image/jpeg");
}

void handlePresignedGet(PhotoStore &store,
                        const httplib::Request &request,
                        httplib::Response &response)
{
    const std::string key = request.matches[1];
    const auto expires = expiryOf(request);
    // The empty type and zero length must match what storageGetPath signs. The method is part of
    // the signed input, so an upload signature does not open a download.
    if (!isObjectKey(key) || !expires || *expires < nowSeconds()
        || !store.signer.verify(request.get_param_value("sig"), "GET", key, "", 0, *expires))
        throw HttpFailure(403, "SIGNATURE_DOES_NOT_MATCH");
    serveObject(store, key, response);
}

// The object key of a public photo address of this server; none for any other address.
std::optional<std::string> photoKeyOf(const std::string &url, const httplib::Request &request)
{
    const std::string prefix = hostBase(request) + "/photos/";
    if (!url.starts_with(prefix))
        return std::nullopt;
    std::string key = url.substr(prefix.size());
    // Thumbnail addresses are refused, so a photo is always named by its main object and
    // handleRelease can derive the other file.
    if (!isObjectKey(key) || key.ends_with("_t.jpg"))
        return std::nullopt;
    return key;
}

void handleRelease(PhotoStore &store,
                   BackendContext &context,
                   const httplib::Request &request,
                   httplib::Response &response)
{
    const std::string uid = context.requireUser(request);
    const Json body = parseJsonObject(request);
    const auto key = photoKeyOf(requireString(body, "url"), request);
    if (!key)
        throw HttpFailure(400, "NOT_A_PHOTO_OF_THIS_STORE");
    // The owner is read from the key itself and compared with the authenticated user, before any
    // file is touched.
    if (keyOwner(*key) != uid)
        throw HttpFailure(403, "PERMISSION_DENIED");
    const fs::path photo = store.objects / *key;
    fs::path thumbnail = photo;
    // For "u1/ab.jpg" the stem is "ab", which gives "u1/ab_t.jpg".
    thumbnail.replace_filename(photo.stem().string() + "_t.jpg");
    std::error_code ignored; // an object already gone is released all the same
    fs::remove(photo, ignored);
    fs::remove(thumbnail, ignored);
    sendJson(response, Json::object(), 202);
}

} // namespace

StorageAddressSigner::StorageAddressSigner(const fs::path &dataDir)
{
    const fs::path folder = dataDir / "photo-store";
    // The folder has to exist before loadSecret is given a path inside it.
    fs::create_directories(folder);
    m_secret = loadSecret(folder / "signing.key");
}

std::string StorageAddressSigner::sign(std::string_view method,
                                       std::string_view key,
                                       std::string_view contentType,
                                       std::uint64_t length,
                                       std::int64_t expires) const
{
    std::string input;
    // The newlines keep neighbouring fields from running together, so "ab" and "c" do not sign
    // like "a" and "bc". Changing the order or separator invalidates addresses already handed out.
    input.append(method).append("\n").append(key).append("\n").append(contentType);
    input.append("\n").append(std::to_string(length)).append("\n").append(std::to_string(expires));
    return toHex(hmacSha256(m_secret, input));
}

bool StorageAddressSigner::verify(std::string_view signature,
                                  std::string_view method,
                                  std::string_view key,
                                  std::string_view contentType,
                                  std::uint64_t length,
                                  std::int64_t expires) const
{
    const std::string expected = sign(method, key, contentType, length, expires);
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides.
    return signature.size() == expected.size()
           && CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}

void registerPhotoRoutes(BackendContext &context)
{
    const auto store = std::make_shared<PhotoStore>(context.dataDir());
    {
        const std::lock_guard lock(g_storesMutex);
        // Drops the entries of servers that are gone; the assignment below also replaces a stale
        // one if a new context has the same address.
        std::erase_if(g_stores, [](const auto &entry) { return entry.second.expired(); });
        g_stores[&context] = store;
    }
    httplib::Server &server = context.server();
    // The handlers keep this raw pointer, so the context must outlive them; the store is held by
    // shared ownership instead.
    BackendContext *const ctx = &context;
    // upload requests and releases are small JSON; storage takes one photo at its cap
    context.limitBody("/api/photos", kPhotoRequestBodyLimit);
    context.limitBody("/storage/", static_cast<std::size_t>(kPhotoCap));
    server.Post("/api/photos/uploads",
                [store, ctx](const httplib::Request &request, httplib::Response &response) {
                    handleUploads(*store, *ctx, request, response);
                });
    server.Delete("/api/photos",
                  [store, ctx](const httplib::Request &request, httplib::Response &response) {
                      handleRelease(*store, *ctx, request, response);
                  });
    // The pattern also captures further slashes; isObjectKey narrows the key inside the handler.
    server.Put(R"(/storage/(.+))",
               [store](const httplib::Request &request, httplib::Response &response) {
                   handlePut(*store, request, response);
               });
    server.Get(R"(/storage/(.+))",
               [store](const httplib::Request &request, httplib::Response &response) {
                   handlePresignedGet(*store, request, response);
               });
    server.Get(R"(/photos/(.+))",
               [store](const httplib::Request &request, httplib::Response &response) {
                   serveObject(*store, request.matches[1], response);
               });
    context.addAccountDataRemover([store](Storage &, const std::string &uid) {
        // Without this test an empty uid would name the objects folder itself, and remove_all
        // would delete the photos of all accounts.
        if (!isNamePart(uid))
            return;
        std::error_code ignored;
        fs::remove_all(store->objects / uid, ignored);
    });
}

void scriptNextStoragePuts(BackendContext &context, int status, int count)
{
    const auto store = storeOf(context);
    const std::lock_guard lock(store->mutex);
    // Replaces whatever was left of an earlier script rather than adding to it; a count of zero
    // restores normal handling.
    store->scriptedStatus = status;
    store->scriptedCount = count;
}

std::string storageGetPath(BackendContext &context, const std::string &key, std::int64_t seconds)
{
    const auto store = storeOf(context);
    const std::int64_t expires = nowSeconds() + seconds;
    // The key is signed as given, unchecked; a malformed one is refused when the address is used.
    return kStoragePrefix + key + "?expires=" + std::to_string(expires)
           + "&sig=" + store->signer.sign("GET", key, "", 0, expires);
}

std::optional<fs::path> ownPhotoFile(BackendContext &context,
                                     const httplib::Request &request,
                                     const std::string &url,
                                     const std::string &uid)
{
    // The store is looked up only once the address and its owner match. The returned path is not
    // checked for existence, so the file may already have been released.
    const auto key = photoKeyOf(url, request);
    if (!key || keyOwner(*key) != uid)
        return std::nullopt;
    return storeOf(context)->objects / *key;
}

} // namespace dazz::backend
