// dazz_update_helper on Linux: waits for the program to exit, then replaces its installed
// folder with the contents of the staged package (a ZIP archive), and starts it again when
// asked. The old folder stays in place unless the new one is complete.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zip.h>

#include "file_sha256.h"
#include "update_helper.h"
#include "update_manager_factory.h"

namespace fs = std::filesystem;
using namespace dazz::updates;

namespace {

void report(const std::string &text)
{
    std::fprintf(stderr, "dazz_update_helper: %s\n", text.c_str());
}

void waitForExit(long pid)
{
    if (pid <= 0)
        return;
    // by system call: glibc 2.36 declares pidfd_open without C linkage for C++
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (descriptor >= 0) {
        pollfd watch{descriptor, POLLIN, 0};
        while (::poll(&watch, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(descriptor);
        return;
    }
    if (errno == ESRCH)
        return;
    // kernels before 5.3 have no process descriptors
    while (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
        ::usleep(100 * 1000);
}

// A relative path inside the archive; ZIP names are untrusted even in a verified package.
bool isSafeEntryName(const std::string &name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return false;
    for (const auto &part : fs::path(name)) {
        if (part == "..")
            return false;
    }
    return true;
}

bool extract(const fs::path &package, const fs::path &folder, std::string &error)
{
    // no ZIP_CHECKCONS: it refuses valid archives of streaming writers; the package's SHA-256
    // is checked already, and every entry's CRC is checked as it is read
    int code = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(package.c_str(), ZIP_RDONLY, &code), &zip_discard);
    if (!archive) {
        error = "the package is not a ZIP archive";
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *rawName = zip_get_name(archive.get(), index, 0);
        const std::string name = rawName != nullptr ? rawName : "";
        if (!isSafeEntryName(name)) {
            error = "the package holds an entry outside its folder: " + name;
            return false;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes);
        const mode_t mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
        if (S_ISLNK(mode)) {
            error = "the package holds a link: " + name;
            return false;
        }
        const fs::path destination = folder / name;
        std::error_code fileError;
        if (name.back() == '/') {
            fs::create_directories(destination, fileError);
            if (fileError) {
                error = "cannot create " + destination.string() + ": " + fileError.message();
                return false;
            }
            continue;
        }
        fs::create_directories(destination.parent_path(), fileError);
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(
            zip_fopen_index(archive.get(), index, 0), &zip_fclose);
        std::ofstream out(destination, std::ios::binary | std::ios::trunc);
        if (fileError || !entry || !out) {
            error = "cannot unpack " + name;
            return false;
        }
        char buffer[64 * 1024];
        zip_int64_t read = 0;
        while ((read = zip_fread(entry.get(), buffer, sizeof buffer)) > 0)
            out.write(buffer, static_cast<std::streamsize>(read));
        out.close();
        if (read < 0 || !out) {
            error = "cannot unpack " + name;
            return false;
        }
        const auto permissions = (mode & 0777) != 0 ? (mode & 0777) : 0644;
        fs::permissions(destination, static_cast<fs::perms>(permissions), fileError);
    }
    if (!fs::exists(folder / kInstallMarkerFileName)) {
        error = std::string("the package has no ") + kInstallMarkerFileName;
        return false;
    }
    return true;
}

// Unpacks beside the installed folder, then swaps the two by renames on the same file system,
// so that a failure at any step leaves a complete program in place.
bool replaceFolder(const HelperOptions &options, std::string &error)
{
    const fs::path target = fs::absolute(options.target).lexically_normal();
    const fs::path fresh = target.string() + ".update-new";
    const fs::path old = target.string() + ".update-old";
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    fs::remove_all(old, ignored);
    if (!fs::is_directory(target)) {
        error = "the installed folder is missing: " + target.string();
        return false;
    }
    std::error_code fileError;
    fs::create_directory(fresh, fileError);
    if (fileError) {
        error = "cannot create " + fresh.string() + ": " + fileError.message();
        return false;
    }
    if (!extract(options.package, fresh, error)) {
        fs::remove_all(fresh, ignored);
        return false;
    }
    fs::permissions(fresh, fs::status(target).permissions(), ignored);
    fs::rename(target, old, fileError);
    if (fileError) {
        error = "cannot move the installed folder away: " + fileError.message();
        fs::remove_all(fresh, ignored);
        return false;
    }
    fs::rename(fresh, target, fileError);
    if (fileError) {
        error = "cannot move the new folder in: " + fileError.message();
        fs::rename(old, target, ignored);
        fs::remove_all(fresh, ignored);
        return false;
    }
    fs::remove_all(old, fileError);
    if (fileError)
        report("the old folder stays at " + old.string() + ": " + fileError.message());
    return true;
}

[[noreturn]] void restart(const HelperOptions &options)
{
    std::string program = (options.target / "dazz_loom").string();
    std::vector<std::string> arguments{program};
    arguments.insert(
        arguments.end(), options.restartArguments.begin(), options.restartArguments.end());
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    report("cannot start " + program + ": " + std::strerror(errno));
    std::_Exit(kHelperInstalled);
}

int run(const HelperOptions &options)
{
    waitForExit(options.waitPid);
    // checked again here: the staged file may have changed while the program ran on
    const auto digest = sha256OfFile(options.package);
    if (!digest || *digest != options.sha256) {
        report("the package does not match the release manifest; nothing was installed");
        return kHelperFailed;
    }
    std::string error;
    if (!replaceFolder(options, error)) {
        report(error + "; the installed program was kept");
        return kHelperFailed;
    }
    std::error_code ignored;
    fs::remove(options.package, ignored);
    fs::remove(fs::path(options.package).replace_extension(".json"), ignored);
    if (options.restart)
        restart(options);
    return kHelperInstalled;
}

} // namespace

int main(int argc, char **argv)
{
    const auto options = parseHelperArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(
            stderr,
            "usage: dazz_update_helper --wait-pid <pid> --package <file> --sha256 <hex>\n"
            "       --target <folder> [--silent] [--restart] [--restart-argument <text>]...\n");
        return kHelperUsage;
    }
    return run(*options);
}
