/*
 * Puts a staged release package in the place of an installed folder. The package is first compared
 * with its expected SHA-256, then unpacked into a sibling folder, and only a complete result is
 * swapped in by two renames, so unpacking errors never touch the installed files. Failures come
 * back as false with a text that ends up in the report callback, while an old folder that cannot
 * be deleted is only a warning. The program must have exited before this runs, since its folder is
 * moved.
 */
#include "update_install.h"

#include <fstream>
#include <memory>
#include <system_error>

#include <zip.h>

#include "file_sha256.h"
#include "update_manager_factory.h"
#include "utils/utf8_path.h"

namespace fs = std::filesystem;

namespace dazz::updates {
namespace {

// a Unix mode's file type, as ZIP archives made on Unix record it
constexpr zip_uint32_t kFileTypeBits = 0170000;
constexpr zip_uint32_t kSymbolicLink = 0120000;

// A relative path inside the archive; ZIP names are untrusted even in a verified package.
bool isSafeEntryName(const std::string &name)
{
    // ':' names a drive or a data stream on Windows
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos
        || name.find(':') != std::string::npos)
        return false;
    // The name is compared component by component, so "a/../b" is refused while a file called
    // "a..b" passes.
    for (const auto &part : pathFromUtf8(name)) {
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
    // The archive is only read, so it is discarded rather than closed with changes, on every
    // return path.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(utf8Of(package).c_str(), ZIP_RDONLY, &code), &zip_discard);
    if (!archive) {
        error = "the package is not a ZIP archive";
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *rawName = zip_get_name(archive.get(), index, 0);
        // A missing name becomes an empty one, which isSafeEntryName refuses; name.back() below
        // therefore always has a character to look at.
        const std::string name = rawName != nullptr ? rawName : "";
        if (!isSafeEntryName(name)) {
            error = "the package holds an entry outside its folder: " + name;
            return false;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes);
        // Entries made on Unix keep their mode in the upper 16 bits: attributes 0x81ED0000 give
        // 0x81ED, which is 0100755, a regular file with 0755. For other systems the mode is 0, so
        // the entry is no link and gets the default permissions below.
        const zip_uint32_t mode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
        if ((mode & kFileTypeBits) == kSymbolicLink) {
            error = "the package holds a link: " + name;
            return false;
        }
        const fs::path destination = folder / pathFromUtf8(name);
        std::error_code fileError;
        if (name.back() == '/') {
            fs::create_directories(destination, fileError);
            if (fileError) {
                error = "cannot create " + utf8Of(destination) + ": " + fileError.message();
                return false;
            }
            continue;
        }
        // An archive need not list its folders as entries, so the parent is created for each file.
        // Its error is tested together with the two opens below.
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
        // Closing flushes what is still buffered, so a full disk shows in the stream's state
        // before it is tested. A negative read covers damaged data and a wrong CRC.
        out.close();
        if (read < 0 || !out) {
            error = "cannot unpack " + name;
            return false;
        }
        // A recorded 0100755 becomes 0755 and keeps programs executable; an entry without
        // permission bits gets 0644.
        const zip_uint32_t permissions = (mode & 0777) != 0 ? (mode & 0777) : 0644;
        fs::permissions(destination, static_cast<fs::perms>(permissions), fileError);
    }
    // Without the marker createUpdateManager would refuse the new folder, and the installation
    // could not be updated again.
    if (!fs::exists(folder / kInstallMarkerFileName)) {
        error = std::string("the package has no ") + kInstallMarkerFileName;
        return false;
    }
    return true;
}

} // namespace

bool replaceInstalledFolder(const fs::path &package,
                            const fs::path &installed,
                            std::string &error,
                            std::string &warning)
{
    // The suffixes are added to the folder's own name: /opt/app gives /opt/app.update-new and
    // /opt/app.update-old, both beside it.
    const fs::path target = fs::absolute(installed).lexically_normal();
    fs::path fresh = target;
    fresh += ".update-new";
    fs::path old = target;
    old += ".update-old";
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    fs::remove_all(old, ignored);
    if (!fs::is_directory(target)) {
        error = "the installed folder is missing: " + utf8Of(target);
        return false;
    }
    std::error_code fileError;
    fs::create_directory(fresh, fileError);
    if (fileError) {
        error = "cannot create " + utf8Of(fresh) + ": " + fileError.message();
        return false;
    }
    if (!extract(package, fresh, error)) {
        fs::remove_all(fresh, ignored);
        return false;
    }
    fs::permissions(fresh, fs::status(target).permissions(), ignored);
    // The installed folder has to leave its name first, because a folder cannot be renamed onto
    // one that has contents.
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
    // The new program is already in place here, so a failed removal sets the warning and the
    // result stays true.
    fs::remove_all(old, fileError);
    if (fileError)
        warning = "the old folder stays at " + utf8Of(old) + ": " + fileError.message();
    return true;
}

int installStagedPackage(const HelperOptions &options,
                         const std::function<void(const std::string &)> &report)
{
    // checked again here: the staged file may have changed while the program ran on
    const auto digest = sha256OfFile(options.package);
    if (!digest || *digest != options.sha256) {
        report("the package does not match the release manifest; nothing was installed");
        return kHelperFailed;
    }
    std::string error;
    std::string warning;
    if (!replaceInstalledFolder(options.package, options.target, error, warning)) {
        report(error + "; the installed program was kept");
        return kHelperFailed;
    }
    if (!warning.empty())
        report(warning);
    std::error_code ignored;
    fs::remove(options.package, ignored);
    // Only ".pkg" counts as the extension, so 1.9.1+125.pkg leads to 1.9.1+125.json, the record
    // downloadUpdates wrote. Both files stay after a failed installation, so pendingUpdate can
    // offer the package again.
    fs::remove(fs::path(options.package).replace_extension(".json"), ignored);
    return kHelperInstalled;
}

} // namespace dazz::updates
