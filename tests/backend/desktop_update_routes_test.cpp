/*
 * Puts update packages and manifests into the backend's data folder and reads them back over HTTP.
 * Files are written while the server is running, so its answers must follow what is on disk at the
 * time of the request. One test covers an absent manifest and a valid package, the other the
 * refusals: 404 for a package name, 500 for a manifest that cannot be honoured.
 */
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <httplib.h>

#include "backend_fixture.h"
#include "json_helpers.h"

using dazz::backend::Json;
using dazz::test::BackendFixture;
namespace fs = std::filesystem;

namespace {

class DesktopUpdateRoutesTest : public testing::Test
{
protected:
    // Creates the folder on first use, so a request made before any write meets no folder at all.
    // Binary mode keeps the bytes as given, which the expected size and hash depend on. The
    // temporary stream closes at the end of its statement, so the file is complete before the next
    // request.
    void write(const std::string &name, const std::string &content)
    {
        fs::create_directories(m_folder);
        std::ofstream(m_folder / name, std::ios::binary) << content;
    }

    httplib::Result get(const std::string &path)
    {
        httplib::Client client("127.0.0.1", m_backend.port());
        client.set_read_timeout(10);
        return client.Get(path);
    }

    // Must stay above m_folder, whose initializer asks this member for the data directory.
    BackendFixture m_backend;
    fs::path m_folder = fs::path(m_backend.dataDir().toStdString()) / "desktop-updates" / "windows";
};

} // namespace

TEST_F(DesktopUpdateRoutesTest, ManifestDescribesThePackageItServes)
{
    auto empty = get("/api/desktop-updates/windows/");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(Json::parse(empty->body), Json::object()) << "no manifest: no update";

    write("dazzloom.zip", "abc");
    write("manifest.json", R"({"version":"1.9.2+130","package":"dazzloom.zip"})");
    auto manifest = get("/api/desktop-updates/windows/");
    ASSERT_TRUE(manifest);
    // The size and hash belong to the three bytes "abc" written above; changing the package text
    // means changing both.
    EXPECT_EQ(
        Json::parse(manifest->body),
        (Json{{"version", "1.9.2+130"},
              {"packageUrl", "/api/desktop-updates/windows/packages/dazzloom.zip"},
              {"size", 3},
              {"sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}}));
    auto package = get("/api/desktop-updates/windows/packages/dazzloom.zip");
    ASSERT_TRUE(package);
    EXPECT_EQ(package->status, 200);
    EXPECT_EQ(package->body, "abc");
}

TEST_F(DesktopUpdateRoutesTest, ServesOnlyPackageFilesOfTheFolder)
{
    write("manifest.json", R"({"version":"1.9.2+130","package":"dazzloom.zip"})");
    fs::create_directories(m_folder.parent_path());
    std::ofstream(m_folder.parent_path() / "secret.txt") << "secret";
    // manifest.json does exist in the folder, so being there is not enough to be served. "%2F" is
    // an encoded slash: decoded, that name points at the secret.txt written one folder up.
    for (const std::string name : {"missing.zip", "manifest.json", "..%2Fsecret.txt", ".hidden"}) {
        SCOPED_TRACE(name);
        auto answer = get("/api/desktop-updates/windows/packages/" + name);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404);
    }
    // a manifest whose package is missing or names a path is a fault of the folder
    for (const std::string manifest : {R"({"version":"1.9.2+130","package":"dazzloom.zip"})",
                                       R"({"version":"1.9.2+130","package":"../secret.txt"})",
                                       R"({"version":"1"})"}) {
        SCOPED_TRACE(manifest);
        write("manifest.json", manifest);
        auto answer = get("/api/desktop-updates/windows/");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 500);
    }
}
