#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace dazz::backend {

class BackendContext;

// Signs and checks the storage addresses of the photo store with a secret kept in the data
// folder (photo-store/signing.key, owner-only). A signature covers the method, the object key,
// the content type, the byte count and the expiry (seconds since the epoch). Thread-safe.
class StorageAddressSigner
{
public:
    explicit StorageAddressSigner(const std::filesystem::path &dataDir);

    // Lowercase hex HMAC-SHA256.
    std::string sign(std::string_view method,
                     std::string_view key,
                     std::string_view contentType,
                     std::uint64_t length,
                     std::int64_t expires) const;
    // Compares in constant time.
    bool verify(std::string_view signature,
                std::string_view method,
                std::string_view key,
                std::string_view contentType,
                std::uint64_t length,
                std::int64_t expires) const;

private:
    std::string m_secret;
};

// The photo store, objects under the data folder's photo-store/objects/<uid>/:
// - POST /api/photos/uploads (bearer) {"contentType", "size", "thumbnailSize"} answers two
//   targets, "photo" and "thumbnail", each {"url", "uploadUrl", "uploadHeaders"}: a random
//   128-bit name under the caller's account, public at /photos/<uid>/<name>.jpg (the thumbnail
//   <name>_t.jpg), and a signed PUT address /storage/<key>?expires=…&sig=… valid 15 minutes
//   (reusable within them). An account takes at most 100 pairs or 400 MiB announced in any
//   10 minutes; past that 429 TOO_MANY_UPLOADS with Retry-After.
// - PUT /storage/<key>?… stores the body when the signature matches the key, the content type,
//   the body's length and an expiry still ahead (else 403), and the body is a picture of the
//   signed type by its first bytes and header (else 415) of at most 40 million pixels (else
//   413): 200.
// - GET /photos/<uid>/<file> serves an object to anyone (404 when absent); GET /storage/<key>?…
//   serves it through a presigned GET address (storageGetUrl).
// - DELETE /api/photos (bearer) {"url"} releases the caller's photo and its thumbnail: 202;
//   a bad body or an address that is no photo of this store 400, another account's 403.
// Account deletion removes the account's objects.
void registerPhotoRoutes(BackendContext &context);

// Test hook: the next `count` storage PUTs of this server answer `status` (e.g. 403, 201,
// 500) without storing anything.
void scriptNextStoragePuts(BackendContext &context, int status, int count = 1);

// A presigned GET path and query ("/storage/<key>?expires=…&sig=…") for `key`
// ("<uid>/<file>"), valid for `seconds`.
std::string storageGetPath(BackendContext &context, const std::string &key, std::int64_t seconds);

// The stored file of one of `uid`'s own photos behind a public address of this server; none for
// any other address (another host or port, another account's photo, a thumbnail, no photo).
std::optional<std::filesystem::path> ownPhotoFile(BackendContext &context,
                                                  const httplib::Request &request,
                                                  const std::string &url,
                                                  const std::string &uid);

} // namespace dazz::backend
