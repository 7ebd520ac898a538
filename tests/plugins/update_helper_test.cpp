/*
 * Runs the update helper as a real child process against a throwaway installation and checks what
 * it leaves on disk; only the command line parser is called directly. A test packs a set of files
 * into a ZIP package, gives its path and hash to the helper, waits for the exit code and compares
 * the target folder by content with the old or the new program. The hash has to be taken after the
 * package is written, because the helper refuses a package that does not match it. The helper's
 * error output goes to a file that the tests search or print on failure.
 */
#include "update_helper.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <gmock/gmock.h>
#include <zip.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "dazz_build_paths.h"
#include "file_sha256.h"
#include "update_manager_factory.h"

namespace fs = std::filesystem;
using namespace dazz::updates;
using testing::HasSubstr;

namespace {

// One archive entry. The mode holds the Unix file type and the permissions together, so this
// number alone makes an entry a file, a folder or a link.
struct Entry
{
    std::string content;
    unsigned mode = 0100644; // a regular file; S_IFLNK makes a link
};

using Files = std::map<std::string, Entry>;

void writeZip(const fs::path &path, const Files &files)
{
    int error = 0;
    zip_t *archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto &[name, entry] : files) {
        // The final 0 leaves the buffer with the caller: libzip reads it in zip_close, so the
        // entries must stay alive and unchanged until then.
        zip_source_t *source =
            zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << name;
        // ZIP keeps the Unix mode in the upper 16 bits of the attributes: 0100755 is 0x81ED and is
        // stored as 0x81ED0000.
        zip_file_set_external_attributes(
            archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, entry.mode << 16);
    }
    // The archive reaches the disk here, so a hash taken earlier would not be that of the package.
    ASSERT_EQ(zip_close(archive), 0);
}

// A missing file reads as an empty string, which lets a test poll for a file that another process
// has yet to write.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path &path, const std::string &content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Every file under `folder` with its content, by relative path.
std::map<std::string, std::string> contents(const fs::path &folder)
{
    std::map<std::string, std::string> found;
    // Folders get no entry, so an empty one goes unnoticed. generic_string() gives forward slashes
    // on every system, so the keys match names such as data/app.so.
    for (const auto &item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file())
            found[fs::relative(item.path(), folder).generic_string()] = readFile(item.path());
    }
    return found;
}

// Starts a program with its error output into `errors` (when given); its input stays open
// until the process's write channel is closed.
void start(QProcess &process, std::vector<std::string> arguments, const fs::path &errors = {})
{
    QStringList list;
    // The first element is the program itself, so the list must not be empty.
    for (size_t i = 1; i < arguments.size(); ++i)
        list << QString::fromStdString(arguments[i]);
    process.setProgram(QString::fromStdString(arguments.front()));
    process.setArguments(list);
    // Has to be set before the start. QProcess truncates the file by default, so it holds the
    // errors of the latest run only.
    if (!errors.empty())
        process.setStandardErrorFile(QString::fromStdString(errors.string()));
    process.start();
}

// Gives -1 for a crash or after 60 seconds without an end. Call it once per process, because
// waitForFinished also returns false for a process already known to have finished.
int exitCodeOf(QProcess &process)
{
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// The installed program's file name on this system.
const std::string kProgram = std::string("dazz_loom") + DAZZ_EXE_SUFFIX;

// data/only-old.txt has no counterpart in kNewProgram: if it survived an update, the folders would
// have been merged instead of swapped. Both sets copy kProgram while globals are initialised, so
// they must stay below it.
const Files kOldProgram{{kProgram, {"old program", 0100755}},
                        {"dazz-install.json", {R"({"version":"1.9.1+125"})"}},
                        {"data/app.so", {"old module"}},
                        {"data/only-old.txt", {"gone after the update"}}};

const Files kNewProgram{{kProgram, {"new program", 0100755}},
                        {"dazz-install.json", {R"({"version":"1.9.2+130"})"}},
                        {"data/", {"", 0040755}},
                        {"data/app.so", {"new module"}}};

// An installed program in <temp>/app and a staged package in <temp>/packages.
class UpdateHelperTest : public testing::Test
{
protected:
    // writeFile sets no execute permission, so on Unix an executable program in the target can
    // only have come from a package.
    UpdateHelperTest()
    {
        for (const auto &[name, entry] : kOldProgram)
            writeFile(m_target / name, entry.content);
        fs::create_directories(m_package.parent_path());
        // Only the last extension is replaced, and on a copy of the path, so this creates
        // 1.9.2+130.json beside the package.
        writeFile(fs::path(m_package).replace_extension(".json"), "{}");
    }

    std::string stage(const Files &files)
    {
        writeZip(m_package, files);
        return sha256OfFile(m_package).value_or("");
    }

    // The restart options are left out; a test that needs them appends them. With the default
    // process id 0 there is no program to wait for.
    std::vector<std::string> helper(const std::string &sha256, long long waitPid = 0)
    {
        return {DAZZ_UPDATE_HELPER,
                "--wait-pid",
                std::to_string(waitPid),
                "--package",
                m_package.string(),
                "--sha256",
                sha256,
                "--target",
                m_target.string()};
    }

    int runHelper(std::vector<std::string> arguments)
    {
        QProcess process;
        start(process, std::move(arguments), m_errors);
        return exitCodeOf(process);
    }

    std::map<std::string, std::string> oldContents() const
    {
        std::map<std::string, std::string> expected;
        for (const auto &[name, entry] : kOldProgram)
            expected[name] = entry.content;
        return expected;
    }

    // Both folders would lie beside the target, not in it, so comparing contents(m_target) cannot
    // reveal them.
    bool hasLeftovers() const
    {
        return fs::exists(m_target.string() + ".update-new")
               || fs::exists(m_target.string() + ".update-old");
    }

    // Must stay the first member, since the paths below are built from it in the order of
    // declaration. The folder is deleted together with the fixture.
    QTemporaryDir m_folder;
    fs::path m_root = m_folder.path().toStdString();
    fs::path m_target = m_root / "app";
    fs::path m_package = m_root / "packages" / "1.9.2+130.pkg";
    fs::path m_errors = m_root / "helper-errors.txt";
};

} // namespace

TEST(UpdateHelperArgumentsTest, ReadsTheManagersCommandLine)
{
    const std::string hash(64, 'a');
    // A repeated --restart-argument adds to a list in the order given, and values with a space or
    // with no characters at all are kept as they are.
    const auto full = parseHelperArguments({"--wait-pid",
                                            "42",
                                            "--package",
                                            "/p/x.pkg",
                                            "--sha256",
                                            hash,
                                            "--target",
                                            "/opt/app",
                                            "--silent",
                                            "--restart",
                                            "--restart-argument",
                                            "a b",
                                            "--restart-argument",
                                            ""});
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (HelperOptions{42, "/p/x.pkg", hash, "/opt/app", true, true, {"a b", ""}}));

    // Each row breaks one rule: no options, no process id, a negative one, a hash that is too
    // short, no target, an unknown option, and an option without its value.
    const std::vector<std::vector<std::string>> refused{
        {},
        {"--package", "/p", "--sha256", hash, "--target", "/t"},
        {"--wait-pid", "-1", "--package", "/p", "--sha256", hash, "--target", "/t"},
        {"--wait-pid", "1", "--package", "/p", "--sha256", "abc", "--target", "/t"},
        {"--wait-pid", "1", "--package", "/p", "--sha256", hash},
        {"--wait-pid", "1", "--package", "/p", "--sha256", hash, "--target", "/t", "--other"},
        {"--wait-pid", "1", "--package", "/p", "--sha256", hash, "--target"},
    };
    for (const auto &arguments : refused) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_FALSE(parseHelperArguments(arguments));
    }
}

TEST_F(UpdateHelperTest, WaitsForTheProgramToEndThenSwapsTheFolder)
{
    const std::string sha256 = stage(kNewProgram);
    // the "program": a child that lives until its input closes
    QProcess program;
    start(program, {DAZZ_UPDATE_PROBE, "wait"});
    ASSERT_TRUE(program.waitForStarted());
    QProcess helperProcess;
    start(helperProcess, helper(sha256, program.processId()), m_errors);
    ASSERT_TRUE(helperProcess.waitForStarted());

    // The failed wait also serves as a pause: it gives the helper half a second in which it could
    // wrongly touch the folder before the next check.
    EXPECT_FALSE(helperProcess.waitForFinished(500)) << "the helper ended before the program";
    EXPECT_EQ(contents(m_target), oldContents());
    // The probe now reads the end of its input and returns 0.
    program.closeWriteChannel();
    // On Unix an ended child keeps its process id until its parent has collected it, so the
    // program is collected before the wait for the helper.
    EXPECT_EQ(exitCodeOf(program), 0);
    EXPECT_EQ(exitCodeOf(helperProcess), kHelperInstalled) << readFile(m_errors);

    EXPECT_EQ(
        contents(m_target),
        (std::map<std::string, std::string>{{kProgram, "new program"},
                                            {"dazz-install.json", R"({"version":"1.9.2+130"})"},
                                            {"data/app.so", "new module"}}));
    EXPECT_NE(fs::status(m_target / kProgram).permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_FALSE(hasLeftovers());
    EXPECT_FALSE(fs::exists(m_package)) << "an installed package is not pending any more";
    EXPECT_FALSE(fs::exists(fs::path(m_package).replace_extension(".json")));
}

// Streaming writers (libarchive, as in `cmake -E tar --format=zip`) put the sizes after each
// entry's data, which is valid ZIP that a strict consistency check refuses.
TEST_F(UpdateHelperTest, InstallsAPackageFromAStreamingZipWriter)
{
    if (std::string(DAZZ_EXE_SUFFIX) == ".exe")
        GTEST_SKIP() << "the build machine's cmake writes the archive, which a Windows program "
                        "cannot start";
    const fs::path folder = m_root / "package";
    for (const auto &[name, entry] : kNewProgram) {
        if (name.back() != '/')
            writeFile(folder / name, entry.content);
    }
    // Changing the folder first keeps the entry names relative, as the package needs them; naming
    // data packs the whole subfolder.
    const std::string command = "cd '" + folder.string()
                                + "' && '" DAZZ_CMAKE_COMMAND "' -E tar cf '" + m_package.string()
                                + "' --format=zip -- " + kProgram + " dazz-install.json data";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(runHelper(helper(sha256OfFile(m_package).value_or(""))), kHelperInstalled)
        << readFile(m_errors);
    EXPECT_EQ(readFile(m_target / "data" / "app.so"), "new module");
}

TEST_F(UpdateHelperTest, KeepsTheInstalledProgramWhenThePackageIsNotRight)
{
    Files outside = kNewProgram;
    // Unpacked into a folder beside the target, this name would end up directly in m_root, where
    // the loop below looks for it.
    outside["../escaped.txt"] = {"outside"};
    Files link = kNewProgram;
    link["data/link"] = {"/etc/passwd", 0120777};
    Files unmarked = kNewProgram;
    unmarked.erase("dazz-install.json");

    struct Case
    {
        const char *name;
        // Called in the loop and not when the list is built, because the cases share one package
        // path and each overwrites what the last one left.
        std::function<std::string()> stage; // the hash given to the helper
        const char *error;
    };

    const std::vector<Case> cases{
        {"changed after download",
         [&] {
             // The hash belongs to the first archive, which is then replaced, so the helper sees
             // another file than the one it was promised.
             const auto hash = stage(kNewProgram);
             writeZip(m_package, unmarked);
             return hash;
         },
         "does not match"},
        {"no ZIP archive",
         [&] {
             writeFile(m_package, "not an archive");
             // A correct hash takes the file past the hash check, so that the ZIP check is the one
             // to refuse it.
             return sha256OfFile(m_package).value_or("");
         },
         "not a ZIP archive"},
        {"entry outside the folder", [&] { return stage(outside); }, "outside its folder"},
        {"a link", [&] { return stage(link); }, "holds a link"},
        {"not this program's package", [&] { return stage(unmarked); }, "has no dazz-install.json"},
        {"missing package",
         [&] {
             fs::remove(m_package);
             return std::string(64, 'a');
         },
         "does not match"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string hash = c.stage();
        EXPECT_EQ(runHelper(helper(hash)), kHelperFailed);
        EXPECT_THAT(readFile(m_errors), HasSubstr(c.error));
        EXPECT_EQ(contents(m_target), oldContents());
        EXPECT_FALSE(hasLeftovers());
        EXPECT_FALSE(fs::exists(m_root / "escaped.txt"));
    }
}

TEST_F(UpdateHelperTest, FailsWithoutAnInstalledFolderAndOnABadCommandLine)
{
    const std::string sha256 = stage(kNewProgram);
    // The package is good, so the failure can only be due to the missing target, and the package
    // must stay for a later attempt.
    fs::remove_all(m_target);
    EXPECT_EQ(runHelper(helper(sha256)), kHelperFailed);
    EXPECT_FALSE(fs::exists(m_target));
    EXPECT_FALSE(hasLeftovers());
    EXPECT_TRUE(fs::exists(m_package));

    EXPECT_EQ(runHelper({DAZZ_UPDATE_HELPER, "--wait-pid", "0"}), kHelperUsage);
}

TEST_F(UpdateHelperTest, StartsTheNewProgramWithTheRestartArguments)
{
    Files program = kNewProgram;
    // The probe takes the program's place in the package, so starting the updated program leaves a
    // record of its arguments in the target folder.
    program[kProgram] = {readFile(DAZZ_UPDATE_PROBE), 0100755};
    auto arguments = helper(stage(program));
    arguments.insert(arguments.end(),
                     {"--restart", "--restart-argument", "a b", "--restart-argument", "--flag"});
    EXPECT_EQ(runHelper(arguments), 0) << readFile(m_errors);
    // the helper becomes the new program (Linux) or starts it and ends (Windows)
    const fs::path restarted = m_target / "restarted.txt";
    QDeadlineTimer deadline(30000);
    // Comparing the whole text keeps the loop going while the file is missing or only partly
    // written.
    while (readFile(restarted) != "a b|--flag|" && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(readFile(restarted), "a b|--flag|");
}
