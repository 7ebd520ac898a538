// The kit matcher stand-in over HTTP: its checks and limits, which kits it compares, and what
// it finds on covers drawn here, photographed at an angle inside a shop's screenshot.
#include "kit_check_routes.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "account_api.h"
#include "backend_context.h"
#include "kit_pictures.h"
#include "raw_socket.h"
#include "sync_routes.h"

namespace dazz::test {
namespace {

using backend::Json;

// Posts pictures to the kit check of a running backend and compares the JSON it answers with what
// the test planted. Kits do not go through the API: their cover files are written into the photo
// folder and their rows into the storage. Covers may still be in preparation when a request is
// answered, so the matching tests send one throwaway check, wait for the worker, and only then
// send the pictures that count. Without that wait "checked" and "preparing" would depend on
// timing, and a kit could be missing from the matches.
class KitCheckRoutesTest : public testing::Test
{
protected:
    KitCheckRoutesTest()
        : m_api(m_backend)
        , m_http("127.0.0.1", m_backend.port())
    {
        // In seconds. A check that takes longer gives no result at all, so its test fails on the
        // status, not on the matches.
        m_http.set_read_timeout(120);
        // Has to come before the two sign-ups below, or they would not gain from it.
        useFastPasswordHashing(m_backend);
        m_alice = m_api.signUp("alice@example.com");
        m_bob = m_api.signUp("bob@example.com");
    }

    // Sends one check and hands back status and body without judging them, so that refusals can be
    // tested too. `query` goes into the address as it stands: it may hold several parameters
    // joined by "&", and must already be fit for a URL.
    AccountApi::Answer check(const std::string &body,
                             const std::string &token,
                             const std::string &query = "source=paste",
                             const std::string &type = "image/jpeg")
    {
        httplib::Headers headers;
        // An empty token leaves the header out altogether, which is a different case from sending
        // a wrong token.
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        const auto result =
            m_http.Post(("/api/kit-check?" + query + "&platform=windows&version=1").c_str(),
                        headers,
                        body,
                        type.c_str());
        AccountApi::Answer answer;
        // With no reply there is nothing to copy: the caller gets a default-built answer, and its
        // own check of the status has to notice.
        if (!result)
            return answer;
        answer.status = result->status;
        // Parsing without exceptions: a body that is not JSON gives a discarded value, so the
        // status of such an answer can still be compared.
        answer.body = Json::parse(result->body, nullptr, false);
        return answer;
    }

    Json checked(const QImage &picture, const std::string &query = "source=paste")
    {
        return checkedBytes(jpegOf(picture, 75), query);
    }

    // Takes the bytes as they are, so a test can send a stored file unchanged or choose its own
    // JPEG quality. The status is only expected, not asserted, because gtest's ASSERT macros need
    // a function that returns void; after a failure the test goes on with whatever body came back.
    Json checkedBytes(const QByteArray &jpeg, const std::string &query = "source=paste")
    {
        const auto answer = check(jpeg.toStdString(), m_alice.idToken, query);
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return answer.body;
    }

    // A kit of `uid` whose cover is `cover`, stored in this server's photo store; gives the
    // cover file's bytes.
    QByteArray kitWithCover(const std::string &uid, const std::string &id, const QImage &cover)
    {
        // Folder and file name mirror the link written below: objects/<uid>/<id>.jpg here is
        // /photos/<uid>/<id>.jpg there. Change one and the other must follow, or the kit's link
        // leads to no file.
        const std::filesystem::path folder =
            std::filesystem::path(m_backend.dataDir().toStdString()) / "photo-store" / "objects"
            / uid;
        std::filesystem::create_directories(folder);
        // Binary mode keeps the JPEG bytes from newline translation on Windows. Opening also
        // empties an existing file, so a second call with the same id replaces the cover.
        std::ofstream out(folder / (id + ".jpg"), std::ios::binary);
        const QByteArray jpeg = jpegOf(cover, 85);
        out.write(jpeg.constData(), jpeg.size());
        // Closed before the row is stored, so that a kit never points at a half-written file.
        out.close();
        kitWithLink(
            uid, id, m_backend.baseUrl().toStdString() + "/photos/" + uid + "/" + id + ".jpg");
        return jpeg;
    }

    // Stores a kit's row without touching any photo. A null `imageUrl` leaves the field out of the
    // row, while an empty string is stored as such; these are two different ways of having no
    // cover.
    void kitWithLink(const std::string &uid, const std::string &id, const Json &imageUrl)
    {
        Json row = {{"projectName", id}, {"isWishList", 0}, {"status", "started"}};
        if (!imageUrl.is_null())
            row["imageUrl"] = imageUrl;
        backend::putSyncRow(m_backend.context().storage(), uid, "projects", id, row);
    }

    // Keeps the order of the answer's matches, so ElementsAre on the result checks the order and
    // that there are no extras. The answer must hold "matches": looking up a missing key in a
    // const Json is undefined.
    static std::vector<std::string> idsAt(const Json &answer, const char *level)
    {
        std::vector<std::string> ids;
        for (const Json &m : answer["matches"]) {
            if (m["level"] == level)
                ids.push_back(m["projectId"]);
        }
        return ids;
    }

    // Declared first because members are built in this order, and both m_api and m_http are made
    // from it. It is also destroyed last, after the clients that talk to it.
    BackendFixture m_backend;
    AccountApi m_api;
    httplib::Client m_http;
    AccountApi::Account m_alice;
    AccountApi::Account m_bob;
};

TEST_F(KitCheckRoutesTest, ChecksTheRequestBeforeMatching)
{
    const std::string jpeg = jpegOf(renderKitCover(1, QSize(300, 400))).toStdString();
    const std::string bobsCheck = check(jpeg, m_bob.idToken).body.value("checkId", "");
    // An empty id would turn the case of another account's parent into one of an empty parent,
    // which proves something else.
    ASSERT_FALSE(bobsCheck.empty());
    const std::string ownCheck = check(jpeg, m_alice.idToken).body.value("checkId", "");

    // Most rows spoil a single thing. The "png" row sends a real JPEG under the wrong type, so 415
    // comes from the header; "not a picture" has the right type, so 400 comes from the bytes. "own
    // parent" is the counterpart of the row before it: the same parameter is accepted when the
    // check is the account's own.
    const struct
    {
        const char *name;
        std::string body;
        std::string token;
        std::string query;
        std::string type;
        int status;
    } cases[] = {
        {"no token", jpeg, "", "source=paste", "image/jpeg", 401},
        {"bad token", jpeg, "nope", "source=paste", "image/jpeg", 401},
        {"bad source", jpeg, m_alice.idToken, "source=camera", "image/jpeg", 400},
        {"no source", jpeg, m_alice.idToken, "exclude=a", "image/jpeg", 400},
        {"unknown parent", jpeg, m_alice.idToken, "source=drop&parent=abc", "image/jpeg", 400},
        {"another account's parent",
         jpeg,
         m_alice.idToken,
         "source=drop&parent=" + bobsCheck,
         "image/jpeg",
         400},
        {"own parent", jpeg, m_alice.idToken, "source=drop&parent=" + ownCheck, "image/jpeg", 200},
        {"png", jpeg, m_alice.idToken, "source=editor", "image/png", 415},
        {"not a picture", "not a jpeg at all", m_alice.idToken, "source=paste", "image/jpeg", 400},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.body, c.token, c.query, c.type).status, c.status);
    }
    // above 2 MiB: answered from the head alone
    RawSocket socket(m_backend.port());
    ASSERT_TRUE(socket.connected());
    // Only the head is sent, announcing one byte more than allowed. A server that waited for the
    // body would never answer, and the wait below would run out.
    ASSERT_TRUE(socket.send("POST /api/kit-check?source=paste HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Authorization: Bearer "
                            + m_alice.idToken + "\r\nContent-Type: image/jpeg\r\nContent-Length: "
                            + std::to_string(backend::kKitCheckMaxBytes + 1) + "\r\n\r\n"));
    ASSERT_TRUE(socket.waitFor("\r\n\r\n", std::chrono::seconds(20)));
    // Twelve characters: 8 for "HTTP/1.1", a space and the 3 digits of the status.
    EXPECT_EQ(socket.received().substr(0, 12), "HTTP/1.1 413");
}

TEST_F(KitCheckRoutesTest, FindsACoverPhotographedAtAnAngle)
{
    const QImage cover = renderKitCover(3);
    kitWithCover(m_alice.uid, "mine", cover);
    kitWithCover(m_alice.uid, "other", renderKitCover(4));
    kitWithCover(m_alice.uid, "plain", renderPlainCover(QColor(90, 140, 200)));
    kitWithCover(m_bob.uid, "bobs", cover); // another account's kits are never compared

    // covers not prepared within the first request's budget are prepared by the worker
    const Json first = checked(renderKitCover(50, QSize(300, 400)));
    // How the covers split depends on the machine's speed, 3 + 0 or 1 + 2 for example, but the sum
    // is fixed: alice's three kits, without bob's.
    EXPECT_EQ(first["checked"].get<int>() + first["preparing"].get<int>(), 3) << first.dump();
    backend::waitForKitCheckWorker(m_backend.context());

    const Json found = checked(photographAtAngle(cover));
    ASSERT_FALSE(found["matches"].empty()) << found.dump();
    EXPECT_EQ(found["matches"][0]["projectId"], "mine") << found.dump();
    EXPECT_EQ(found["matches"][0]["level"], "strong") << found.dump();
    EXPECT_GT(found["matches"][0]["score"].get<double>(), 0.3);
    EXPECT_EQ(found["checked"], 3);
    EXPECT_EQ(found["withoutPhoto"], 0);
    EXPECT_EQ(found["preparing"], 0);
    EXPECT_TRUE(found["checkId"].is_string());
    EXPECT_THAT(idsAt(found, "strong"), testing::ElementsAre("mine"));
    EXPECT_THAT(idsAt(found, "possible"), testing::IsEmpty());

    // an unrelated picture is no close match to any of them
    const Json unrelated = checked(photographAtAngle(renderKitCover(99)));
    EXPECT_THAT(idsAt(unrelated, "strong"), testing::IsEmpty()) << unrelated.dump();
    EXPECT_THAT(idsAt(unrelated, "possible"), testing::IsEmpty()) << unrelated.dump();

    // "exclude" leaves the kit out: the editor's own kit is not matched with itself
    const Json excluded = checked(photographAtAngle(cover), "source=editor&exclude=mine");
    EXPECT_THAT(idsAt(excluded, "strong"), testing::IsEmpty()) << excluded.dump();
    // Three kits less the excluded one: it is left out of the count as well, not just out of the
    // matches.
    EXPECT_EQ(excluded["checked"], 2);

    // a plain cover, made smaller, is the same picture: found by its colours
    const Json plain = checked(renderPlainCover(QColor(90, 140, 200), QSize(300, 400)));
    EXPECT_THAT(idsAt(plain, "strong"), testing::ElementsAre("plain")) << plain.dump();
    // another colour is not
    const Json otherPlain = checked(renderPlainCover(QColor(200, 120, 60), QSize(300, 400)));
    EXPECT_THAT(idsAt(otherPlain, "strong"), testing::IsEmpty()) << otherPlain.dump();
    EXPECT_THAT(idsAt(otherPlain, "possible"), testing::IsEmpty()) << otherPlain.dump();
}

// Covers with little texture give ORB little or nothing to verify (the points of a shop's
// label are on every cover of that shop): the cover's own file, and its copies cut, turned
// and compressed hard, must still find the kit, and no other kit strongly.
TEST_F(KitCheckRoutesTest, FindsCoversWithLittleTextureAndTheirCopies)
{
    const struct
    {
        const char *id;
        QImage cover;
    } kits[] = {
        {"flat1", renderFlatCover(1)},
        {"flat2", renderFlatCover(2)},
        {"flat3-label", withShopLabel(renderFlatCover(3))},
        {"flat4-label", withShopLabel(renderFlatCover(4))},
        {"gradient5", renderGradientCover(5)},
        {"gradient6-label", withShopLabel(renderGradientCover(6))},
        {"gradient7", renderGradientCover(7, QSize(800, 600))},
        {"plain", renderPlainCover(QColor(90, 140, 200))},
        {"detailed", renderKitCover(8, QSize(600, 800))},
        {"detailed-label", withShopLabel(renderKitCover(9, QSize(600, 800)))},
    };

    // The stored bytes by kit id, so that "its own file" sends exactly what the server holds and
    // not a fresh encoding.
    std::map<std::string, QByteArray> files;
    for (const auto &kit : kits)
        files[kit.id] = kitWithCover(m_alice.uid, kit.id, kit.cover);
    checked(renderKitCover(1, QSize(300, 400)));
    backend::waitForKitCheckWorker(m_backend.context());

    // as the app sends a picture: at most 512 px on the short side, quality 82
    const auto asSent = [](const QImage &picture) {
        // Scales by the shorter side and keeps the proportions: the 800 x 600 cover becomes about
        // 683 x 512, a 600 x 800 one 512 x 683.
        return jpegOf(picture.width() < picture.height()
                          ? picture.scaledToWidth(512, Qt::SmoothTransformation)
                          : picture.scaledToHeight(512, Qt::SmoothTransformation),
                      82);
    };

    const struct
    {
        const char *name;
        // Gets both the drawn cover and the stored file; each copy uses one of them and ignores
        // the other.
        std::function<QByteArray(const QImage &, const QByteArray &)> picture;
        bool strong; // else at least possible
    } copies[] = {
        {"its own file", [](const QImage &, const QByteArray &file) { return file; }, true},
        {"as the app sends it",
         [&](const QImage &cover, const QByteArray &) { return asSent(cover); },
         true},
        {"cropped",
         [&](const QImage &cover, const QByteArray &) { return asSent(croppedCopy(cover)); },
         false},
        {"turned 4 degrees",
         [&](const QImage &cover, const QByteArray &) { return asSent(turnedCopy(cover, 4)); },
         false},
        {"turned -10 degrees",
         [&](const QImage &cover, const QByteArray &) { return asSent(turnedCopy(cover, -10)); },
         false},
        {"JPEG quality 40",
         [](const QImage &cover, const QByteArray &) { return jpegOf(cover, 40); },
         false},
        {"cropped, turned 9 degrees, JPEG quality 40",
         [](const QImage &cover, const QByteArray &) {
             return jpegOf(turnedCopy(croppedCopy(cover), 9), 40);
         },
         false},
    };

    // Ten kits by seven copies make 70 checks; with the one before and the five after, alice sends
    // 76. The hourly limit in force here must allow that many, or the later ones answer 429.
    for (const auto &kit : kits) {
        for (const auto &copy : copies) {
            SCOPED_TRACE(std::string(kit.id) + ", " + copy.name);
            const Json answer = checkedBytes(copy.picture(kit.cover, files[kit.id]));
            // Asserted because the lines below read the first match, and an empty array has none.
            ASSERT_FALSE(answer["matches"].empty()) << answer.dump();
            EXPECT_EQ(answer["matches"][0]["projectId"], kit.id) << answer.dump();
            const std::string level = answer["matches"][0]["level"];
            // Both branches of the ?: need one type, hence the explicit Matcher; the AnyOf is
            // converted to it.
            EXPECT_THAT(level,
                        copy.strong ? testing::Matcher<std::string>(testing::Eq("strong"))
                                    : testing::AnyOf("strong", "possible"))
                << answer.dump();
            // Other kits may still turn up as "possible". The loop also passes with no strong
            // match, which the weaker copies are allowed.
            for (const std::string &id : idsAt(answer, "strong"))
                EXPECT_EQ(id, kit.id) << answer.dump();
        }
    }

    // covers like them that are not in the collection: no kit is marked strong
    for (const QImage &other : {renderFlatCover(50),
                                withShopLabel(renderFlatCover(51)),
                                renderGradientCover(52),
                                withShopLabel(renderGradientCover(53)),
                                renderPlainCover(QColor(200, 120, 60))}) {
        const Json answer = checkedBytes(asSent(other));
        // Only "strong" is ruled out: with so little texture, a "possible" look-alike is accepted
        // here.
        EXPECT_THAT(idsAt(answer, "strong"), testing::IsEmpty()) << answer.dump();
    }
}

TEST_F(KitCheckRoutesTest, MatchesOnlyTheKitInThePictureEvenWhenCoversShareALabel)
{
    // one shop's covers: the same label on each, the pictures different
    for (const unsigned seed : {21U, 22U, 23U, 24U, 25U})
        kitWithCover(
            m_alice.uid, "kit" + std::to_string(seed), withShopLabel(renderKitCover(seed)));
    checked(renderKitCover(1, QSize(300, 400)));
    backend::waitForKitCheckWorker(m_backend.context());

    // Drawn anew from seed 23, so it relies on a seed giving the same picture each time.
    const QImage mine = withShopLabel(renderKitCover(23));

    const struct
    {
        const char *name;
        QImage picture;
    } copies[] = {
        {"cropped", croppedCopy(mine)},
        {"resized", resizedCopy(mine)},
        {"re-compressed", recompressedCopy(mine)},
        {"photographed", photographAtAngle(mine)},
    };

    for (const auto &copy : copies) {
        SCOPED_TRACE(copy.name);
        const Json answer = checked(copy.picture);
        ASSERT_FALSE(answer["matches"].empty()) << answer.dump();
        EXPECT_EQ(answer["matches"][0]["projectId"], "kit23") << answer.dump();
        EXPECT_EQ(answer["matches"][0]["level"], "strong") << answer.dump();
        EXPECT_THAT(idsAt(answer, "strong"), testing::ElementsAre("kit23")) << answer.dump();
        // Stricter than for covers with little texture: the shared label must not lift the other
        // four kits even to "possible".
        EXPECT_THAT(idsAt(answer, "possible"), testing::IsEmpty()) << answer.dump();
    }

    // kits of the same shop that are not in the collection, and of other shops: no badge
    for (const unsigned seed : {61U, 62U, 63U, 64U, 65U, 66U, 67U}) {
        SCOPED_TRACE(seed);
        const QImage other = renderKitCover(seed);
        for (const QImage &picture :
             {withShopLabel(other), photographAtAngle(withShopLabel(other)), resizedCopy(other)}) {
            const Json answer = checked(picture);
            EXPECT_THAT(idsAt(answer, "strong"), testing::IsEmpty()) << answer.dump();
            EXPECT_THAT(idsAt(answer, "possible"), testing::IsEmpty()) << answer.dump();
        }
    }
}

TEST_F(KitCheckRoutesTest, FindsTheKitAmongMoreCoversThanItComparesInFull)
{
    // more covers than get the full comparison: the quick look must pick the right one
    constexpr int kCovers = backend::kFullComparisons + 24;
    // Kit i is drawn from seed 100 + i; the lookups below rebuild a cover from the same sum.
    for (int i = 0; i < kCovers; ++i)
        kitWithCover(m_alice.uid,
                     "kit" + std::to_string(i),
                     renderKitCover(static_cast<unsigned>(100 + i), QSize(600, 800)));
    checked(renderKitCover(1, QSize(300, 400)));
    backend::waitForKitCheckWorker(m_backend.context());

    // One early, one further on and the very last. The last has kFullComparisons + 23 covers
    // before it, so comparing just the first ones in full would miss it.
    for (const int mine : {3, 28, kCovers - 1}) {
        SCOPED_TRACE(mine);
        const QImage cover = renderKitCover(static_cast<unsigned>(100 + mine), QSize(600, 800));
        const Json answer = checked(photographAtAngle(cover));
        // Covers that got no more than the quick look count as checked too.
        EXPECT_EQ(answer["checked"], kCovers);
        EXPECT_EQ(answer["preparing"], 0);
        EXPECT_THAT(idsAt(answer, "strong"), testing::ElementsAre("kit" + std::to_string(mine)))
            << answer.dump();
        EXPECT_THAT(idsAt(answer, "possible"), testing::IsEmpty()) << answer.dump();
    }
    // Seed 99 lies just below the collection's first seed, 100, so no kit has this picture.
    const Json unrelated = checked(photographAtAngle(renderKitCover(99)));
    EXPECT_EQ(unrelated["checked"], kCovers);
    EXPECT_THAT(idsAt(unrelated, "strong"), testing::IsEmpty()) << unrelated.dump();
    EXPECT_THAT(idsAt(unrelated, "possible"), testing::IsEmpty()) << unrelated.dump();
}

TEST_F(KitCheckRoutesTest, KeepsPreparedCoversAcrossARestartUntilTheAccountGoes)
{
    const QImage cover = renderKitCover(8, QSize(600, 800));
    kitWithCover(m_alice.uid, "mine", cover);
    kitWithCover(m_alice.uid, "other", renderKitCover(9, QSize(600, 800)));
    checked(renderKitCover(1, QSize(300, 400)));
    backend::waitForKitCheckWorker(m_backend.context());
    EXPECT_EQ(backend::kitCoversPreparedFromPictures(m_backend.context()), 2);

    // m_http keeps the port it was built with, and alice her token, so the next check needs both
    // to outlive the restart.
    m_backend.restart();
    const Json found = checked(photographAtAngle(cover));
    EXPECT_EQ(found["checked"], 2) << found.dump();
    EXPECT_EQ(found["preparing"], 0) << found.dump();
    EXPECT_THAT(idsAt(found, "strong"), testing::ElementsAre("mine")) << found.dump();
    // The count starts anew with the restart. Zero, with both covers checked, means they came from
    // what was kept and not from their pictures.
    EXPECT_EQ(backend::kitCoversPreparedFromPictures(m_backend.context()), 0);

    // a changed cover file is prepared again
    kitWithCover(m_alice.uid, "other", renderKitCover(10, QSize(600, 800)));
    checked(renderKitCover(1, QSize(300, 400)));
    backend::waitForKitCheckWorker(m_backend.context());
    // One, not two: "mine" is unchanged and is not prepared again. The link of "other" is the same
    // as before, so the change has to be noticed from the file.
    EXPECT_EQ(backend::kitCoversPreparedFromPictures(m_backend.context()), 1);

    const std::filesystem::path kept =
        std::filesystem::path(m_backend.dataDir().toStdString()) / "kit-check" / m_alice.uid;
    // Shows that something was kept, so that the folder's absence after the account is deleted
    // means it was removed.
    EXPECT_FALSE(std::filesystem::is_empty(kept));
    EXPECT_EQ(m_api.del("/api/account", m_alice.idToken).status, 200);
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(KitCheckRoutesTest, CountsKitsItCannotCompare)
{
    kitWithCover(m_alice.uid, "stored", renderKitCover(5, QSize(600, 800)));
    kitWithLink(m_alice.uid, "no-cover", nullptr);
    kitWithLink(m_alice.uid, "empty-cover", "");
    kitWithLink(m_alice.uid, "elsewhere", "https://shop.example/cover.jpg");
    // bob's photo behind this server's own address is not alice's to compare
    kitWithLink(m_alice.uid,
                "bobs-photo",
                m_backend.baseUrl().toStdString() + "/photos/" + m_bob.uid + "/x.jpg");

    checked(renderKitCover(6, QSize(300, 400)));
    backend::waitForKitCheckWorker(m_backend.context());
    const Json answer = checked(renderKitCover(6, QSize(300, 400)));
    // The five kits split 1 + 2 + 2. The worker has already finished, so the two in "preparing"
    // are not just late: they are the links to a foreign address and to bob's photo, which stay
    // there.
    EXPECT_EQ(answer["checked"], 1);
    EXPECT_EQ(answer["withoutPhoto"], 2);
    EXPECT_EQ(answer["preparing"], 2);
}

TEST_F(KitCheckRoutesTest, StopsAtTheHourlyLimit)
{
    backend::setKitCheckHourlyLimit(m_backend.context(), 2);
    // The same picture is sent each time: a repeated check uses up the allowance like a new one.
    const std::string jpeg = jpegOf(renderKitCover(7, QSize(200, 260))).toStdString();
    EXPECT_EQ(check(jpeg, m_alice.idToken).status, 200);
    EXPECT_EQ(check(jpeg, m_alice.idToken).status, 200);
    EXPECT_EQ(check(jpeg, m_alice.idToken).status, 429);
    EXPECT_EQ(check(jpeg, m_bob.idToken).status, 200); // per account
}

} // namespace
} // namespace dazz::test
