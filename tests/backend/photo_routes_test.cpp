/*
 * Runs the photo endpoints of a local backend over HTTP, from asking for signed upload addresses
 * to storing, reading and releasing the pictures. A targets request answers with a photo and a
 * thumbnail entry, each holding an `uploadUrl` to write to and a `url` to read from, and the tests
 * hand these entries on to the put and get helpers. Every test has its own backend and two
 * accounts, so that one can try to touch what the other owns. A GET that answers 404 is how the
 * tests see that a refused or removed picture is not there.
 */
#include "photo_routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "account_api.h"
#include "backend_context.h"
#include "picture_headers.h"

namespace dazz::test {
namespace {

using backend::Json;

// What the store takes: pictures of their signed type, by their first bytes and header.
const std::string kPhoto = jpegHeader(640, 480);
const std::string kThumbnail = jpegHeader(64, 48);
// The server holds an upload to the length announced for it, so this is what goodTargets announces
// for kPhoto.
const int kPhotoSize = static_cast<int>(kPhoto.size());

class PhotoRoutesTest : public testing::Test
{
protected:
    PhotoRoutesTest()
        : m_api(m_backend)
        , m_http("127.0.0.1", m_backend.port())
    {
        // Set before the sign-ups, so that it can already apply to both of them.
        useFastPasswordHashing(m_backend);
        m_alice = m_api.signUp("alice@example.com");
        m_bob = m_api.signUp("bob@example.com");
    }

    // Hands back the answer unchecked, for tests that expect a refusal; goodTargets is the variant
    // that expects 200.
    AccountApi::Answer targets(const std::string &token, const Json &body)
    {
        return m_api.post("/api/photos/uploads", token, body);
    }

    // The default sizes are those of kPhoto and kThumbnail, so these can be put as they are. A
    // body of another length needs its own size here, or its PUT gets 403.
    Json goodTargets(const std::string &token,
                     int size = kPhotoSize,
                     int thumbnailSize = static_cast<int>(kThumbnail.size()))
    {
        const auto answer = targets(
            token,
            {{"contentType", "image/jpeg"}, {"size", size}, {"thumbnailSize", thumbnailSize}});
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return answer.body;
    }

    // The path and query of an absolute address of this server.
    std::string local(const std::string &url) const
    {
        // m_http already knows host and port, so only the rest of the address is sent. A foreign
        // address is recorded as a failure but does not stop the test.
        const std::string base = m_backend.baseUrl().toStdString();
        EXPECT_TRUE(url.starts_with(base)) << url;
        return url.substr(base.size());
    }

    // The type goes out as Content-Type and has to be the one the address was signed for. 0 means
    // that no HTTP answer came at all, so it never equals an expected status.
    int put(const Json &target, const std::string &body, const std::string &type = "image/jpeg")
    {
        const auto result = m_http.Put(local(target["uploadUrl"]).c_str(), body, type.c_str());
        return result ? result->status : 0;
    }

    // Sends no token: the address alone is enough to read a photo.
    httplib::Result get(const std::string &url) { return m_http.Get(local(url).c_str()); }

    // The address to release travels in a JSON body, not in the path; 0 again means no answer.
    int release(const std::string &token, const Json &body)
    {
        const auto result = m_http.Delete(
            "/api/photos", {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
        return result ? result->status : 0;
    }

    // Has to stay the first member: members are initialised in the order of declaration, and m_api
    // and m_http are built from the backend's state and port.
    BackendFixture m_backend;
    AccountApi m_api;
    httplib::Client m_http;
    AccountApi::Account m_alice;
    AccountApi::Account m_bob;
};

TEST_F(PhotoRoutesTest, StoredPhotoAndThumbnailAreReadable)
{
    const Json answer = goodTargets(m_alice.idToken);
    const std::string url = answer["photo"]["url"];
    const std::string prefix = m_backend.baseUrl().toStdString() + "/photos/" + m_alice.uid + "/";
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    EXPECT_EQ(url.size(), prefix.size() + 32 + 4); // 128 random bits in hex, ".jpg"
    // Cutting the four characters of ".jpg" and adding "_t.jpg" turns <hex>.jpg into <hex>_t.jpg,
    // so both names share their random part.
    EXPECT_EQ(answer["thumbnail"]["url"], url.substr(0, url.size() - 4) + "_t.jpg");
    EXPECT_EQ(answer["photo"]["uploadHeaders"], (Json{{"content-type", "image/jpeg"}}));

    EXPECT_EQ(put(answer["photo"], kPhoto), 200);
    EXPECT_EQ(put(answer["thumbnail"], kThumbnail), 200);
    const auto photo = get(url);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->status, 200);
    EXPECT_EQ(photo->body, kPhoto);
    EXPECT_EQ(get(answer["thumbnail"]["url"])->body, kThumbnail);

    // The prefix ends in "<uid>/", so stepping back by the uid's length plus one slash keeps the
    // uid in the key. With the uid "abc" that is four characters, and the key reads
    // "abc/<hex>.jpg".
    const std::string key = url.substr(prefix.size() - m_alice.uid.size() - 1);
    const auto presigned =
        m_http.Get(backend::storageGetPath(m_backend.context(), key, 60).c_str());
    EXPECT_EQ(presigned->status, 200);
    // The expiry lies far in the future, so it is the wrong signature that is refused here, not
    // the time.
    EXPECT_EQ(m_http.Get(("/storage/" + key + "?expires=99999999999&sig=00").c_str())->status, 403);
}

TEST_F(PhotoRoutesTest, UploadTargetsCheckTokenAndBody)
{
    // The same body would do with a valid token, so the 401 comes from the empty one.
    EXPECT_EQ(
        targets("", {{"contentType", "image/jpeg"}, {"size", 1}, {"thumbnailSize", 1}}).status,
        401);
    // Each body breaks one rule: a type that is not taken, a photo one byte over 8 MiB, a
    // thumbnail one byte over 1 MiB, a size given as text, no type, and an array in place of an
    // object.
    const Json bad[] = {
        {{"contentType", "image/png"}, {"size", 1}, {"thumbnailSize", 1}},
        {{"contentType", "image/jpeg"}, {"size", 8388609}, {"thumbnailSize", 1}},
        {{"contentType", "image/jpeg"}, {"size", 1}, {"thumbnailSize", 1048577}},
        {{"contentType", "image/jpeg"}, {"size", "12"}, {"thumbnailSize", 1}},
        {{"size", 1}, {"thumbnailSize", 1}},
        Json::array(),
    };
    for (const Json &body : bad) {
        SCOPED_TRACE(body.dump());
        EXPECT_EQ(targets(m_alice.idToken, body).status, 400);
    }
    // Both limits are inclusive: exactly 8388608 and 1048576 bytes pass.
    EXPECT_EQ(
        targets(m_alice.idToken,
                {{"contentType", "image/webp"}, {"size", 8388608}, {"thumbnailSize", 1048576}})
            .status,
        200);
}

TEST_F(PhotoRoutesTest, PutRefusesWhatTheSignatureDoesNotCover)
{
    const Json answer = goodTargets(m_alice.idToken);
    Json otherKey = answer["photo"];
    // the thumbnail's signature on the photo's key
    const std::string photoUpload = answer["photo"]["uploadUrl"];
    const std::string thumbUpload = answer["thumbnail"]["uploadUrl"];
    // The first part stops before the '?' and the second starts with it, so the joined address has
    // exactly one.
    otherKey["uploadUrl"] =
        photoUpload.substr(0, photoUpload.find('?')) + thumbUpload.substr(thumbUpload.find('?'));
    EXPECT_EQ(put(otherKey, kPhoto), 403);
    EXPECT_EQ(put(answer["photo"], kPhoto.substr(1)), 403) << "length";
    EXPECT_EQ(put(answer["photo"], kPhoto, "image/webp"), 403) << "type";

    const std::string key = m_alice.uid + "/0123456789abcdef0123456789abcdef.jpg";
    // This signs the key, type, length and expiry that the request really uses, which leaves the
    // expiry of 1000, long past, as the reason for the 403.
    const backend::StorageAddressSigner signer(m_backend.dataDir().toStdString());
    const std::string expired = "/storage/" + key + "?expires=1000&sig="
                                + signer.sign("PUT", key, "image/jpeg", kPhoto.size(), 1000);
    EXPECT_EQ(m_http.Put(expired.c_str(), kPhoto, "image/jpeg")->status, 403);
    // The refused attempts have not used up the address.
    EXPECT_EQ(put(answer["photo"], kPhoto), 200);
}

TEST_F(PhotoRoutesTest, ScriptedPutAnswersOnce)
{
    const Json answer = goodTargets(m_alice.idToken);
    for (const int status : {403, 201, 500}) {
        // A scripted status is good for one PUT, so it is set anew in each round. The upload is
        // not stored even when the status is 201, a success code, which the 404 below shows.
        backend::scriptNextStoragePuts(m_backend.context(), status);
        EXPECT_EQ(put(answer["photo"], kPhoto), status);
        EXPECT_EQ(get(answer["photo"]["url"])->status, 404);
    }
    // Nothing is scripted any more, so the same signed address now stores the photo.
    EXPECT_EQ(put(answer["photo"], kPhoto), 200);
}

TEST_F(PhotoRoutesTest, ReleaseOnlyByTheOwner)
{
    const Json answer = goodTargets(m_alice.idToken);
    // Both files must be there first, or the 404s at the end would prove nothing.
    ASSERT_EQ(put(answer["photo"], kPhoto), 200);
    ASSERT_EQ(put(answer["thumbnail"], kThumbnail), 200);
    const std::string url = answer["photo"]["url"];

    // The refusals run while the photo still exists, so the 200 that follows shows that Bob's
    // attempt removed nothing.
    EXPECT_EQ(release(m_bob.idToken, {{"url", url}}), 403);
    EXPECT_EQ(get(url)->status, 200);
    EXPECT_EQ(release(m_alice.idToken, {{"url", "https://elsewhere.example/photos/x/y.jpg"}}), 400);
    EXPECT_EQ(release(m_alice.idToken, {{"link", url}}), 400);
    // Only the photo's address is given, yet the thumbnail goes with it.
    EXPECT_EQ(release(m_alice.idToken, {{"url", url}}), 202);
    EXPECT_EQ(get(url)->status, 404);
    EXPECT_EQ(get(answer["thumbnail"]["url"])->status, 404);
}

TEST_F(PhotoRoutesTest, PutTakesOnlyPicturesOfTheSignedTypeAndSize)
{
    struct Case
    {
        const char *name;
        const char *type;
        std::string body;
        int status;
    };

    // Every address is signed for the case's own type and length, so the signature fits and the
    // content decides. 415 is for bytes that are no readable header of the signed type, 413 for a
    // header that declares too large a picture: 8,000 × 5,000 (40 million pixels) passes, 16,000 ×
    // 16,000 (256 million) does not.
    const std::vector<Case> cases{
        {"an HTML page as a JPEG", "image/jpeg", "<html><script>alert(1)</script></html>", 415},
        {"a WebP as a JPEG", "image/jpeg", webpHeader(640, 480), 415},
        {"a JPEG as a WebP", "image/webp", kPhoto, 415},
        {"a JPEG cut after its magic bytes", "image/jpeg", kPhoto.substr(0, 4), 415},
        {"a JPEG header of 65,000 × 65,000", "image/jpeg", jpegHeader(65000, 65000), 413},
        {"a WebP header of 16,000 × 16,000", "image/webp", webpHeader(16000, 16000), 413},
        {"a JPEG of 8,000 × 5,000", "image/jpeg", jpegHeader(8000, 5000), 200},
        {"a WebP", "image/webp", webpHeader(640, 480), 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json answer = targets(m_alice.idToken,
                                    {{"contentType", c.type},
                                     {"size", c.body.size()},
                                     {"thumbnailSize", kThumbnail.size()}})
                                .body;
        EXPECT_EQ(put(answer["photo"], c.body, c.type), c.status);
        const auto served = get(answer["photo"]["url"]);
        ASSERT_TRUE(served);
        // A refused body must not be readable afterwards.
        EXPECT_EQ(served->status, c.status == 200 ? 200 : 404);
        if (c.status == 200) {
            EXPECT_EQ(served->get_header_value("Content-Type"), c.type);
        }
    }
}

TEST_F(PhotoRoutesTest, AnAccountsUploadAddressesHaveAQuota)
{
    // a signed address stays good for its 15 minutes: the client retries with it
    const Json first = goodTargets(m_alice.idToken);
    EXPECT_EQ(put(first["photo"], kPhoto), 200);
    EXPECT_EQ(put(first["photo"], kPhoto), 200);

    // 400 MiB announced in 8 MiB photos and 1 MiB thumbnails: 45 pairs, the 46th is refused
    int given = 1;
    AccountApi::Answer answer;
    // The count starts at 1 for the small pair above and rises only after an accepted pair. 44
    // large pairs of 9 MiB make 396 MiB; one more would make 405, so the loop breaks with 45. The
    // bound of 200 only ends the loop if no refusal comes.
    for (; given < 200; ++given) {
        answer = targets(m_alice.idToken,
                         {{"contentType", "image/jpeg"},
                          {"size", 8 * 1024 * 1024},
                          {"thumbnailSize", 1024 * 1024}});
        if (answer.status != 200)
            break;
    }
    EXPECT_EQ(answer.status, 429);
    EXPECT_EQ(answer.body["error"]["message"], "TOO_MANY_UPLOADS") << answer.body.dump();
    EXPECT_EQ(given, 45);
    // the refusal says when to try again (a small pair would still fit the bytes left)
    const auto raw = m_http.Post("/api/photos/uploads",
                                 {{"Authorization", "Bearer " + m_alice.idToken}},
                                 Json{{"contentType", "image/jpeg"},
                                      {"size", 8 * 1024 * 1024},
                                      {"thumbnailSize", 1024 * 1024}}
                                     .dump(),
                                 "application/json");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->status, 429);
    // A missing header reads as empty text, on which std::stoi would throw; 0 makes the check
    // below fail instead.
    const std::string retryText = raw->get_header_value("Retry-After");
    const int retryAfter = retryText.empty() ? 0 : std::stoi(retryText);
    EXPECT_GT(retryAfter, 0);
    EXPECT_LE(retryAfter, 600);

    // the addresses already given still work, and another account has its own quota
    EXPECT_EQ(put(first["photo"], kPhoto), 200);
    EXPECT_EQ(
        targets(m_bob.idToken, {{"contentType", "image/jpeg"}, {"size", 1}, {"thumbnailSize", 1}})
            .status,
        200);
}

TEST_F(PhotoRoutesTest, AccountDeletionRemovesItsPhotos)
{
    const Json answer = goodTargets(m_alice.idToken);
    ASSERT_EQ(put(answer["photo"], kPhoto), 200);
    // Bob's photo is the control: deleting one account must leave the other's files alone.
    const Json kept = goodTargets(m_bob.idToken);
    ASSERT_EQ(put(kept["photo"], kPhoto), 200);
    ASSERT_EQ(m_api.del("/api/account", m_alice.idToken).status, 200);
    EXPECT_EQ(get(answer["photo"]["url"])->status, 404);
    EXPECT_EQ(get(kept["photo"]["url"])->status, 200);
}

} // namespace
} // namespace dazz::test
