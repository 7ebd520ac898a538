#include "photo_routes.h"

#include <gtest/gtest.h>

#include "account_api.h"

namespace dazz::test {
namespace {

using backend::Json;

class PhotoRoutesTest : public testing::Test
{
protected:
    PhotoRoutesTest()
        : m_api(m_backend)
        , m_http("127.0.0.1", m_backend.port())
    {
        useFastPasswordHashing(m_backend);
        m_alice = m_api.signUp("alice@example.com");
        m_bob = m_api.signUp("bob@example.com");
    }

    AccountApi::Answer targets(const std::string &token, const Json &body)
    {
        return m_api.post("/api/photos/uploads", token, body);
    }

    Json goodTargets(const std::string &token, int size = 5, int thumbnailSize = 3)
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
        const std::string base = m_backend.baseUrl().toStdString();
        EXPECT_TRUE(url.starts_with(base)) << url;
        return url.substr(base.size());
    }

    int put(const Json &target, const std::string &body, const std::string &type = "image/jpeg")
    {
        const auto result = m_http.Put(local(target["uploadUrl"]).c_str(), body, type.c_str());
        return result ? result->status : 0;
    }

    httplib::Result get(const std::string &url) { return m_http.Get(local(url).c_str()); }

    int release(const std::string &token, const Json &body)
    {
        const auto result = m_http.Delete(
            "/api/photos", {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
        return result ? result->status : 0;
    }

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
    EXPECT_EQ(answer["thumbnail"]["url"], url.substr(0, url.size() - 4) + "_t.jpg");
    EXPECT_EQ(answer["photo"]["uploadHeaders"], (Json{{"content-type", "image/jpeg"}}));

    EXPECT_EQ(put(answer["photo"], "\xFF\xD8\xFF\x01\x02"), 200);
    EXPECT_EQ(put(answer["thumbnail"], "\xFF\xD8\xFF"), 200);
    const auto photo = get(url);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->status, 200);
    EXPECT_EQ(photo->body, "\xFF\xD8\xFF\x01\x02");
    EXPECT_EQ(get(answer["thumbnail"]["url"])->body, "\xFF\xD8\xFF");

    const std::string key = url.substr(prefix.size() - m_alice.uid.size() - 1);
    const auto presigned =
        m_http.Get(backend::storageGetPath(m_backend.context(), key, 60).c_str());
    EXPECT_EQ(presigned->status, 200);
    EXPECT_EQ(m_http.Get(("/storage/" + key + "?expires=99999999999&sig=00").c_str())->status, 403);
}

TEST_F(PhotoRoutesTest, UploadTargetsCheckTokenAndBody)
{
    EXPECT_EQ(
        targets("", {{"contentType", "image/jpeg"}, {"size", 1}, {"thumbnailSize", 1}}).status,
        401);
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
    EXPECT_EQ(
        targets(m_alice.idToken,
                {{"contentType", "image/webp"}, {"size", 8388608}, {"thumbnailSize", 1048576}})
            .status,
        200);
}

TEST_F(PhotoRoutesTest, PutRefusesWhatTheSignatureDoesNotCover)
{
    const Json answer = goodTargets(m_alice.idToken, 5, 3);
    Json otherKey = answer["photo"];
    // the thumbnail's signature on the photo's key
    const std::string photoUpload = answer["photo"]["uploadUrl"];
    const std::string thumbUpload = answer["thumbnail"]["uploadUrl"];
    otherKey["uploadUrl"] =
        photoUpload.substr(0, photoUpload.find('?')) + thumbUpload.substr(thumbUpload.find('?'));
    EXPECT_EQ(put(otherKey, "12345"), 403);
    EXPECT_EQ(put(answer["photo"], "1234"), 403) << "length";
    EXPECT_EQ(put(answer["photo"], "12345", "image/webp"), 403) << "type";

    const std::string key = m_alice.uid + "/0123456789abcdef0123456789abcdef.jpg";
    const backend::StorageAddressSigner signer(m_backend.dataDir().toStdString());
    const std::string expired =
        "/storage/" + key + "?expires=1000&sig=" + signer.sign("PUT", key, "image/jpeg", 5, 1000);
    EXPECT_EQ(m_http.Put(expired.c_str(), "12345", "image/jpeg")->status, 403);
    EXPECT_EQ(put(answer["photo"], "12345"), 200);
}

TEST_F(PhotoRoutesTest, ScriptedPutAnswersOnce)
{
    const Json answer = goodTargets(m_alice.idToken);
    for (const int status : {403, 201, 500}) {
        backend::scriptNextStoragePuts(m_backend.context(), status);
        EXPECT_EQ(put(answer["photo"], "12345"), status);
        EXPECT_EQ(get(answer["photo"]["url"])->status, 404);
    }
    EXPECT_EQ(put(answer["photo"], "12345"), 200);
}

TEST_F(PhotoRoutesTest, ReleaseOnlyByTheOwner)
{
    const Json answer = goodTargets(m_alice.idToken);
    ASSERT_EQ(put(answer["photo"], "12345"), 200);
    ASSERT_EQ(put(answer["thumbnail"], "123"), 200);
    const std::string url = answer["photo"]["url"];

    EXPECT_EQ(release(m_bob.idToken, {{"url", url}}), 403);
    EXPECT_EQ(get(url)->status, 200);
    EXPECT_EQ(release(m_alice.idToken, {{"url", "https://elsewhere.example/photos/x/y.jpg"}}), 400);
    EXPECT_EQ(release(m_alice.idToken, {{"link", url}}), 400);
    EXPECT_EQ(release(m_alice.idToken, {{"url", url}}), 202);
    EXPECT_EQ(get(url)->status, 404);
    EXPECT_EQ(get(answer["thumbnail"]["url"])->status, 404);
}

TEST_F(PhotoRoutesTest, AccountDeletionRemovesItsPhotos)
{
    const Json answer = goodTargets(m_alice.idToken);
    ASSERT_EQ(put(answer["photo"], "12345"), 200);
    const Json kept = goodTargets(m_bob.idToken);
    ASSERT_EQ(put(kept["photo"], "12345"), 200);
    ASSERT_EQ(m_api.del("/api/account", m_alice.idToken).status, 200);
    EXPECT_EQ(get(answer["photo"]["url"])->status, 404);
    EXPECT_EQ(get(kept["photo"]["url"])->status, 200);
}

} // namespace
} // namespace dazz::test
