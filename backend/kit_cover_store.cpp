/*
 * Turns cover pictures into features and keeps them at three levels: summaries in m_kept, the full
 * features of recently used covers in m_recent, and one file for each cover on disk that outlasts
 * the process. prepared() tries memory, then disk, then makes the features from the picture or
 * leaves that to the worker thread; features() goes a similar way for the full data. At each level
 * a copy counts only if path, size and modification time are still the cover's. m_mutex guards the
 * shared members and is released while files are read, decoded or written.
 */
#include "kit_cover_store.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <leptonica/allheaders.h>

#include "kit_check_routes.h"
#include "leptonica_picture.h"
#include "password_hasher.h"

namespace fs = std::filesystem;

namespace dazz::backend {
namespace {

// The head of a stored cover: what it was made from, so that a changed or another file is
// never taken for it.
constexpr char kStoredMagic[8] = {'d', 'z', 'k', 'c', 'o', 'v', 'e', 'r'};

// The layout is 8 bytes of magic, 8 of size, 8 of time, 4 of path length, the path and one flag
// byte, so a path of 40 bytes gives 69. The numbers are in the machine's own byte order. The flag
// has to stay last, because openStored compares everything before it.
std::string storedHead(const KitCoverStore::Cover &cover, bool decodes)
{
    const std::string path = cover.file.string();
    const auto size = static_cast<std::uint64_t>(cover.size);
    const auto modified = static_cast<std::int64_t>(cover.modified.time_since_epoch().count());
    const auto length = static_cast<std::uint32_t>(path.size());
    std::string head(kStoredMagic, sizeof kStoredMagic);
    head.append(reinterpret_cast<const char *>(&size), sizeof size);
    head.append(reinterpret_cast<const char *>(&modified), sizeof modified);
    head.append(reinterpret_cast<const char *>(&length), sizeof length);
    head += path;
    head += decodes ? '\1' : '\0';
    return head;
}

// Reads `count` more bytes onto `bytes`; false at the file's end.
bool readMore(std::ifstream &in, std::string &bytes, std::size_t count)
{
    // After a short read `bytes` still has the full length asked for, padded with zero bytes, so a
    // caller has to discard it on false.
    const std::size_t had = bytes.size();
    bytes.resize(had + count);
    in.read(bytes.data() + had, static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
}

// The stored file of `cover` opened after its head when the head is the cover's as it is
// now; `decodes` tells what the head says.
std::optional<std::ifstream>
openStored(const fs::path &stored, const KitCoverStore::Cover &cover, bool &decodes)
{
    std::ifstream in(stored, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Built with true only to get the right length. For a head of 69 bytes the first 68 have to be
    // equal, and the last is then read as the flag. The stream is left at the first byte after the
    // head.
    const std::string expected = storedHead(cover, true);
    std::string head;
    if (!readMore(in, head, expected.size())
        || head.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) != 0)
        return std::nullopt;
    decodes = head.back() == '\1';
    return in;
}

// A file that cannot be opened and one that does not decode give the same empty result.
std::optional<CoverFeatures> featuresOfFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return pictureFeatures(bytes);
}

// A 64-bit FNV-1a hash: stored files are named after their cover's path.
std::uint64_t pathHash(const std::string &text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        // Without the cast a negative char would be sign-extended and change the upper bits, so
        // names would differ between platforms.
        hash ^= static_cast<unsigned char>(c);
        // Wraps modulo 2^64, which is defined for unsigned numbers and part of the hash.
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The uid becomes a folder name below m_folder. Without dots and separators, names such as ".." or
// "a/b" are refused, so the path stays one level down.
bool safeFolderName(const std::string &uid)
{
    if (uid.empty() || uid.size() > 128)
        return false;
    for (const char c : uid) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                           || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace

std::optional<CoverFeatures> pictureFeatures(std::string_view bytes)
{
    int format = 0;
    int width = 0;
    int height = 0;
    // The header is read first so that an oversized picture is turned away before decoding takes
    // memory for it. The widening matters: 60000 by 60000 is 3.6 billion pixels, more than an int
    // holds.
    if (!readPictureHeader(bytes, format, width, height)
        || static_cast<long long>(width) * height > kMaxPicturePixels) {
        return std::nullopt;
    }
    const PixPtr photo(pixReadMem(reinterpret_cast<const l_uint8 *>(bytes.data()), bytes.size()));
    if (!photo.pix)
        return std::nullopt;
    const PixPtr gray(pixConvertTo8(photo.pix, 0));
    // Colour is optional: if this conversion fails, the features are made from the grey picture
    // alone.
    const PixPtr colour(pixConvertTo32(photo.pix));
    if (!gray.pix)
        return std::nullopt;
    const int w = static_cast<int>(pixGetWidth(gray.pix));
    const int h = static_cast<int>(pixGetHeight(gray.pix));
    // Leptonica keeps 8-bit pixels in 32-bit words, most significant byte first
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    const l_uint32 *data = pixGetData(gray.pix);
    const int words = static_cast<int>(pixGetWpl(gray.pix));
    // Copied row by row because Leptonica fills each row up to whole words: a row of 5 grey pixels
    // takes 2 words, or 8 bytes, while `pixels` has no gaps.
    for (int y = 0; y < h; ++y) {
        const l_uint32 *line = data + static_cast<std::ptrdiff_t>(y) * words;
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * w + x] = GET_DATA_BYTE(line, x);
    }
    std::vector<std::uint8_t> rgb;
    // The two pictures have to agree in size, since the features use them side by side; otherwise
    // rgb stays empty and is passed on as null.
    if (colour.pix && static_cast<int>(pixGetWidth(colour.pix)) == w
        && static_cast<int>(pixGetHeight(colour.pix)) == h) {
        rgb.resize(static_cast<std::size_t>(w) * h * 3);
        const l_uint32 *colours = pixGetData(colour.pix);
        const int colourWords = static_cast<int>(pixGetWpl(colour.pix));
        for (int y = 0; y < h; ++y) {
            const l_uint32 *line = colours + static_cast<std::ptrdiff_t>(y) * colourWords;
            std::uint8_t *out = rgb.data() + static_cast<std::size_t>(y) * w * 3;
            for (int x = 0; x < w; ++x) {
                // A 32-bit pixel is one whole word, so the shifts pick out its channels whatever
                // the machine's byte order.
                const l_uint32 pixel = line[x];
                out[3 * x] = static_cast<std::uint8_t>((pixel >> L_RED_SHIFT) & 0xFF);
                out[3 * x + 1] = static_cast<std::uint8_t>((pixel >> L_GREEN_SHIFT) & 0xFF);
                out[3 * x + 2] = static_cast<std::uint8_t>((pixel >> L_BLUE_SHIFT) & 0xFF);
            }
        }
    }
    return KitMatcher::features(pixels.data(), w, h, w, rgb.empty() ? nullptr : rgb.data(), w * 3);
}

KitCoverStore::KitCoverStore(fs::path folder)
    : m_folder(std::move(folder))
{
    // Started in the body, when the other members exist, because work() uses the mutex and the
    // queue at once.
    m_worker = std::thread([this] { work(); });
}

// The flag is set under the mutex so that the worker cannot miss it between its test and its wait.
// A cover in hand is finished before join returns; those still waiting are dropped and get queued
// again when next asked for.
KitCoverStore::~KitCoverStore()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

fs::path KitCoverStore::storedFile(const Cover &cover) const
{
    // Fills in the digits from the right, four bits at a time, so a hash of 0x1a gives fourteen
    // zeros and "1a". Two paths with the same hash would share a file, and the path in its head
    // tells them apart.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint64_t hash = pathHash(cover.file.string());
    std::string name(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        name[static_cast<std::size_t>(i)] = kDigits[hash & 15];
    return m_folder / cover.uid / (name + ".features");
}

// Null means that there is nothing to compare yet, or that the uid cannot be a folder name. A
// cover known not to decode comes back as an entry with `decodes` false.
std::shared_ptr<const KitCoverStore::Prepared> KitCoverStore::prepared(const Cover &cover,
                                                                       bool prepareNow)
{
    if (!safeFolderName(cover.uid))
        return nullptr;
    {
        const std::lock_guard lock(m_mutex);
        const auto account = m_kept.find(cover.uid);
        if (account != m_kept.end()) {
            const auto found = account->second.find(cover.file);
            // An entry of another size or time belongs to an earlier picture at this path; it is
            // passed over here and replaced by keep().
            if (found != account->second.end() && found->second.size == cover.size
                && found->second.modified == cover.modified)
                return found->second.prepared;
        }
    }
    bool decodes = false;
    if (auto in = openStored(storedFile(cover), cover, decodes)) {
        auto prepared = std::make_shared<Prepared>();
        prepared->decodes = decodes;
        std::string head;
        // For a cover that does not decode the head is all there is, so it counts as read and the
        // picture is not tried again.
        bool read = !decodes;
        // The fixed first part tells how long the summary is, and only that much is read; the bulk
        // of the features stays on disk.
        if (decodes && readMore(*in, head, kStoredHeadBytes)) {
            const std::size_t length = storedSummaryLength(head);
            // The test against head.size() comes first because the subtraction is unsigned and a
            // smaller length would wrap round to a huge count.
            if (length >= head.size() && readMore(*in, head, length - head.size())) {
                if (auto summary = summaryFromStored(head)) {
                    prepared->summary = std::move(*summary);
                    read = true;
                }
            }
        }
        // A stored file cut short or damaged falls through to the steps below and is written anew
        // from the picture.
        if (read)
            return keep(cover, std::move(prepared));
    }
    if (prepareNow)
        return prepareFromPicture(cover);
    {
        const std::lock_guard lock(m_mutex);
        // A cover stays in m_queued until the worker is done with it, so asking again meanwhile
        // adds no second job.
        if (!m_queued.insert(cover.file).second)
            return nullptr;
        m_waiting.push_back(cover);
    }
    m_wake.notify_all();
    return nullptr;
}

// Runs on request threads as well as on the worker, and has to be called without m_mutex, which
// remember() and keep() take themselves.
std::shared_ptr<const KitCoverStore::Prepared> KitCoverStore::prepareFromPicture(const Cover &cover)
{
    const std::optional<CoverFeatures> features = featuresOfFile(cover.file);
    auto prepared = std::make_shared<Prepared>();
    prepared->decodes = features.has_value();
    // If the picture does not decode, this head with its flag at 0 is the whole file, which spares
    // later runs the attempt.
    std::string bytes = storedHead(cover, prepared->decodes);
    if (features) {
        prepared->summary.features = *features;
        // Drops the bulky part from the copy that stays in memory for each cover; `features`
        // itself still has it for the sketch, the file and remember().
        prepared->summary.features.data.reset();
        prepared->summary.sketch = coverSketch(*features);
        bytes += storedFeatureBytes(*features);
        remember(cover, *features);
    }
    // written aside and renamed, so that a stopped server never leaves half a file
    const fs::path stored = storedFile(cover);
    std::error_code error;
    fs::create_directories(stored.parent_path(), error);
    // The random part of the name keeps two threads preparing the same cover from writing into one
    // file; the later rename wins.
    const fs::path part = stored.string() + "." + toHex(randomBytes(6)) + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test because the last bytes may only be written, and fail, at this
        // point. Either branch then sets `error` anew, so a folder that could not be made shows up
        // as a failed write.
        out.close();
        if (out)
            fs::rename(part, stored, error);
        else
            error = std::make_error_code(std::errc::io_error);
    }
    if (error)
        fs::remove(part, error); // kept in memory all the same; prepared again after a restart
    {
        const std::lock_guard lock(m_mutex);
        ++m_preparedFromPictures;
    }
    return keep(cover, std::move(prepared));
}

std::shared_ptr<const KitCoverStore::Prepared>
KitCoverStore::keep(const Cover &cover, std::shared_ptr<const Prepared> prepared)
{
    const std::lock_guard lock(m_mutex);
    // Replaces the entry of an earlier picture at the same path.
    m_kept[cover.uid][cover.file] = Kept{cover.size, cover.modified, prepared};
    return prepared;
}

void KitCoverStore::remember(const Cover &cover, const CoverFeatures &features)
{
    const std::lock_guard lock(m_mutex);
    // emplace would leave an existing entry as it is, so the old one has to go first, from the
    // list and the map alike; both always hold the same files.
    if (const auto found = m_recent.find(cover.file); found != m_recent.end()) {
        m_recentOrder.erase(found->second.place);
        m_recent.erase(found);
    }
    m_recentOrder.push_front(cover.file);
    // The map keeps the file's place in the list, which works because list iterators stay valid
    // while other elements come and go.
    m_recent.emplace(cover.file,
                     Recent{features, cover.size, cover.modified, m_recentOrder.begin()});
    // The back of the list is the cover unused for longest: with kCoverCacheSize at 512, the 513th
    // entry pushes it out.
    while (m_recent.size() > kCoverCacheSize) {
        m_recent.erase(m_recentOrder.back());
        m_recentOrder.pop_back();
    }
}

std::optional<CoverFeatures> KitCoverStore::features(const Cover &cover)
{
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_recent.find(cover.file);
        if (found != m_recent.end() && found->second.size == cover.size
            && found->second.modified == cover.modified) {
            // Moves the node to the front without copying it, so the place kept in the map remains
            // right.
            m_recentOrder.splice(m_recentOrder.begin(), m_recentOrder, found->second.place);
            return found->second.features;
        }
    }
    bool decodes = false;
    auto in = openStored(storedFile(cover), cover, decodes);
    std::optional<CoverFeatures> features;
    if (in && decodes) {
        // The stream already stands behind the head, so this is just the stored features.
        const std::string rest((std::istreambuf_iterator<char>(*in)),
                               std::istreambuf_iterator<char>());
        features = featuresFromStored(rest);
    }
    if (!features)
        features = featuresOfFile(cover.file); // the stored file went missing
    if (features)
        remember(cover, *features);
    return features;
}

void KitCoverStore::removeAccount(const std::string &uid)
{
    {
        const std::lock_guard lock(m_mutex);
        if (const auto account = m_kept.find(uid); account != m_kept.end()) {
            // m_recent knows files but not accounts, so the account's covers are found through
            // m_kept, which therefore has to be erased last.
            for (const auto &[file, kept] : account->second) {
                if (const auto found = m_recent.find(file); found != m_recent.end()) {
                    m_recentOrder.erase(found->second.place);
                    m_recent.erase(found);
                }
            }
            m_kept.erase(account);
        }
        std::erase_if(m_waiting, [&uid, this](const Cover &cover) {
            if (cover.uid != uid)
                return false;
            // If the file stayed in m_queued, later requests would take it for waiting and it
            // would not be queued again.
            m_queued.erase(cover.file);
            return true;
        });
    }
    // Tested before deleting because an empty uid would make the path m_folder itself, and
    // remove_all would take every account's files.
    if (!safeFolderName(uid))
        return;
    std::error_code ignored;
    fs::remove_all(m_folder / uid, ignored);
}

void KitCoverStore::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        // The condition is tested before waiting and after each wake-up, so neither an early
        // notification nor a spurious wake-up does harm.
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        const Cover cover = m_waiting.front();
        m_waiting.pop_front();
        // Set under the same lock as the pop, so waitUntilIdle() cannot find the queue empty while
        // a cover is still being prepared.
        m_busy = true;
        // Must be released here: prepareFromPicture() locks the same mutex, which is not
        // recursive, and requests go on being served during the decoding.
        lock.unlock();
        prepareFromPicture(cover);
        lock.lock();
        // Only now, with the result kept, may the cover be queued again; a request before this
        // finds it either queued or ready.
        m_queued.erase(cover.file);
        m_busy = false;
        m_idle.notify_all();
    }
}

void KitCoverStore::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    // Returns at once when nothing is waiting or in hand; otherwise the worker's signal after each
    // cover has it look again.
    m_idle.wait(lock, [this] { return m_waiting.empty() && !m_busy; });
}

int KitCoverStore::preparedFromPictures()
{
    const std::lock_guard lock(m_mutex);
    return m_preparedFromPictures;
}

} // namespace dazz::backend
