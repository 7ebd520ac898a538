#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dazz::backend {

struct CoverFeaturesData;

// What the matcher keeps of one picture: ORB key points and descriptors of the picture
// reduced to at most kWorkSide pixels on its long side, and a 64-bit DCT hash. Immutable once
// made, shared between threads.
struct CoverFeatures
{
    std::shared_ptr<const CoverFeaturesData> data;
    std::uint64_t hash = 0;
    int keyPoints = 0;
    int width = 0; // of the reduced picture
    int height = 0;
};

enum class KitMatchLevel
{
    Strong,
    Possible,
    Weak,
};

const char *kitMatchLevelName(KitMatchLevel level);

struct KitPictureMatch
{
    KitMatchLevel level = KitMatchLevel::Weak;
    double score = 0; // the share of the ratio-tested matches that fit the homography
    int inliers = 0;
};

// Matches a photographed or screenshotted kit picture against cover photos: ORB features,
// the ratio test, a RANSAC homography from the cover into the picture; covers too plain for
// ORB by their DCT hashes. Stateless; any thread.
class KitMatcher
{
public:
    static constexpr int kWorkSide = 800;
    static constexpr int kFeatures = 1000;
    static constexpr double kRatio = 0.75;
    static constexpr double kReprojectionPixels = 5.0;
    static constexpr int kStrongInliers = 25;
    static constexpr double kStrongShare = 0.3;
    static constexpr int kPossibleInliers = 20;
    static constexpr double kPossibleShare = 0.15;
    // geometric checks of a possible or strong match: the inliers span this share of the
    // part of the cover that the picture shows, the cover seen in the picture covers this
    // share of it, its opposite sides within this ratio of each other
    static constexpr double kMinSpread = 0.2;
    static constexpr double kMinCoverShare = 0.02;
    static constexpr double kMaxSideRatio = 4.0;
    static constexpr int kWeakInliers = 6;
    static constexpr int kHashBits = 12;       // at most this many differing hash bits: weak
    static constexpr int kPlainKeyPoints = 40; // fewer ORB points: the cover is too plain

    // `gray` is 8-bit grey, `stride` bytes a row.
    static CoverFeatures features(const std::uint8_t *gray, int width, int height, int stride);
    // None when the cover is not found in the picture at any level.
    static std::optional<KitPictureMatch> match(const CoverFeatures &picture,
                                                const CoverFeatures &cover);
};

int hashDistance(std::uint64_t a, std::uint64_t b);

// The quick look that picks the covers worth the full comparison: the first kSketchWords
// 16-bit words of each ORB descriptor (ORB puts its most telling bits first). A cover whose
// descriptors share a word with the picture's far more often than chance would shares
// features with it; the counting takes microseconds where the full comparison takes
// milliseconds.
inline constexpr int kSketchWords = 8;

// The sketch of `features`: kSketchWords words per descriptor, descriptor after descriptor.
std::vector<std::uint16_t> coverSketch(const CoverFeatures &features);

// How often each sketch word occurs among a collection's covers. Some words turn up in
// nearly every picture (plain areas, edges), so what counts is a cover sharing more words
// with the picture than its own words would with another cover of the collection.
class SketchBackground
{
public:
    explicit SketchBackground(const std::vector<const std::vector<std::uint16_t> *> &sketches);

    // The chance that another cover's picture holds the word `key` at `position` (of
    // kSketchWords), for a word the cover asking holds itself.
    float chance(std::size_t position, std::uint16_t key) const
    {
        return m_chance[position * 65536 + key];
    }

private:
    std::vector<float> m_chance;
};

// Scores cover sketches against one picture. Immutable once made; any thread.
class SketchComparison
{
public:
    explicit SketchComparison(const CoverFeatures &picture);
    // How many standard deviations above what `background` leads to expect the cover's
    // descriptors that share a word with the picture's lie; 0 for an empty sketch.
    double score(const std::vector<std::uint16_t> &sketch,
                 const SketchBackground &background) const;

private:
    std::vector<std::uint64_t> m_words; // kSketchWords sets of 65,536 bits
};

// Features as bytes for keeping on disk, and back (none for bytes that are no such
// features). The sketch comes right after a kStoredHeadBytes head, so that a summary needs
// only the first storedSummaryLength(head) bytes.
std::string storedFeatureBytes(const CoverFeatures &features);
std::optional<CoverFeatures> featuresFromStored(std::string_view bytes);

// A cover's features without their descriptors and points (`data` empty), and its sketch.
struct CoverSummary
{
    CoverFeatures features;
    std::vector<std::uint16_t> sketch;
};

inline constexpr std::size_t kStoredHeadBytes = 32;
// 0 when `head` is no head of stored features.
std::size_t storedSummaryLength(std::string_view head);
std::optional<CoverSummary> summaryFromStored(std::string_view head);

} // namespace dazz::backend
