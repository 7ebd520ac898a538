/*
 * Builds a ZIP archive with libzip from buffers in memory and files on disk. Adding an entry only
 * registers its source; the data is read and written in zip_close, so buffers and files must stay
 * unchanged until then. An inner function does the work and owns the archive handle, while
 * writeZipArchive wraps it and deletes what a failure leaves behind. Errors of libzip pass through
 * one helper that picks the exception type.
 */
#include "services/collection_export/zip_writer.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <zip.h>

#include "services/collection_export/os_file_error.h"
#include "utils/utf8_path.h"

namespace dazz {
namespace {

// The upper 16 bits of an entry's external attributes hold the Unix mode, hence the shift: 0100644
// is a regular file with mode 0644.
constexpr zip_uint32_t kRegularFile0644 = (0100644u) << 16;

// The error usually belongs to the archive, so its code and text are copied before the throw
// unwinds the stack and discards that archive. Only an error of type ZIP_ET_SYS carries a system
// code; others become a plain runtime_error.
[[noreturn]] void fail(const std::string &what, zip_error_t *error)
{
    const int system = zip_error_code_system(error);
    const std::string message = what + ": " + zip_error_strerror(error);
    if (zip_error_system_type(error) == ZIP_ET_SYS && system != 0)
        throw OsFileError(message, system);
    throw std::runtime_error(message);
}

// libzip writes to a temporary file beside the archive and renames it when done.
void removeLeftovers(const std::filesystem::path &path)
{
    // Errors are ignored because this runs while another exception is being handled, and that one
    // must reach the caller.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    // compared in the system's own form: other files there may have names of any script
    const auto prefix = path.filename().native() + std::filesystem::path::value_type('.');
    for (const auto &entry : std::filesystem::directory_iterator(path.parent_path(), ignored)) {
        // For "kits.zip" the prefix is "kits.zip.", so "kits.zip.a1b2c3" is removed and
        // "kits.zip2" stays.
        if (entry.path().filename().native().starts_with(prefix))
            std::filesystem::remove(entry.path(), ignored);
    }
}

struct Discard
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

// Adds the source under `name`; the archive owns the source from here on.
void addEntry(zip_t *archive,
              const std::string &name,
              zip_source_t *source,
              zip_int32_t method,
              std::time_t mtime)
{
    if (!source)
        fail("adding " + name + " failed", zip_get_error(archive));
    // With ZIP_FL_OVERWRITE a later entry replaces an earlier one of the same name instead of
    // failing.
    const zip_int64_t index =
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // libzip takes over the source only when the call succeeds; after a failure it would leak
        // without this.
        zip_source_free(source);
        fail("adding " + name + " failed", zip_get_error(archive));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, method, 0) != 0
        || zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, kRegularFile0644) != 0
        || zip_file_set_mtime(archive, at, mtime, 0) != 0)
        fail("setting up an archive entry failed", zip_get_error(archive));
}

void write(const std::filesystem::path &path, const ZipContents &contents)
{
    int code = 0;
    std::unique_ptr<zip_t, Discard> archive(
        // libzip takes UTF-8 file names on Windows too
        zip_open(utf8Of(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    // Without an archive there is nothing to ask for the error, so one is built from the code; the
    // guard frees it even though fail() throws.
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const auto cleanup =
            std::unique_ptr<zip_error_t, void (*)(zip_error_t *)>(&error, zip_error_fini);
        fail("creating the archive failed", &error);
    }
    const std::time_t now = std::time(nullptr);
    for (const auto &[name, bytes] : contents.memoryFiles) {
        // the bytes live in `contents` until the archive is closed
        addEntry(archive.get(),
                 name,
                 zip_source_buffer(
                     archive.get(), bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0),
                 ZIP_CM_DEFLATE,
                 now);
    }
    for (const auto &[name, file] : contents.diskFiles) {
        std::error_code error;
        const auto modified = std::filesystem::last_write_time(file, error);
        if (error)
            throw OsFileError("reading " + utf8Of(file) + " failed", error.value());
        // Start 0 and length -1 take the whole file. Its time is converted because file_clock may
        // count from another epoch than system_clock.
        addEntry(archive.get(),
                 name,
                 zip_source_file(archive.get(), utf8Of(file).c_str(), 0, -1),
                 ZIP_CM_STORE,
                 std::chrono::system_clock::to_time_t(
                     std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                         std::chrono::file_clock::to_sys(modified))));
    }
    // everything is compressed and written here
    if (zip_close(archive.get()) != 0)
        fail("writing the archive failed", zip_get_error(archive.get()));
    // A successful zip_close has freed the archive already, so the deleter must not discard it
    // again. After a failed one the archive still exists and the deleter is needed.
    archive.release();
}

} // namespace

void writeZipArchive(const std::filesystem::path &path, const ZipContents &contents)
{
    try {
        write(path, contents);
    } catch (...) {
        // By now `write` has been left and its archive discarded, so libzip no longer holds the
        // files that are removed here.
        removeLeftovers(path);
        throw;
    }
}

} // namespace dazz
