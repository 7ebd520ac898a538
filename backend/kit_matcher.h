#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dazz::backend {

struct CoverFeaturesData;

// The colours of a picture at a glance: kLayoutCells × kLayoutCells cells of CIE Lab (8-bit,
// as OpenCV scales it), row by row, three bytes a cell. Covers with little texture (flat
// fields, gradients, a label) give ORB too little to hold on to; their colours tell them apart.
inline constexpr int kLayoutCells = 8;
inline constexpr std::size_t kCoarseLayoutBytes = std::size_t{kLayoutCells} * kLayoutCells * 3;

// What the matcher keeps of one picture: ORB key points and descriptors of the picture
// reduced to at most kWorkSide pixels on its long side, a 64-bit DCT hash and, when the
// picture's colours were given, its coarse colour layout (the finer one is in `data`).
// Immutable once made, shared between threads.
struct CoverFeatures
{
    std::shared_ptr<const CoverFeaturesData> data;
    std::uint64_t hash = 0;
    int keyPoints = 0;
    int width = 0; // of the reduced picture
    int height = 0;
    std::vector<std::uint8_t> coarse; // kCoarseLayoutBytes, or empty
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
    // and they reach across at least this share of the cover's width and of its height
    static constexpr double kMinExtent = 0.3;
    static constexpr double kMinCoverShare = 0.02;
    static constexpr double kMaxSideRatio = 4.0;
    static constexpr int kWeakInliers = 6;
    static constexpr int kHashBits = 12;       // at most this many differing hash bits: weak
    static constexpr int kPlainKeyPoints = 40; // fewer ORB points: the cover is too plain

    // The colour comparison: the cover's layout is kLayoutSide pixels on its long side, the
    // picture's twice that; the picture may be turned up to kMaxTurnDegrees and show as
    // little as kMinShownShare of the cover's width.
    static constexpr int kLayoutSide = 48;
    static constexpr double kMaxTurnDegrees = 10;
    static constexpr double kMinShownShare = 0.3;
    // how much of the picture's colour variation the cover explains (1 - residual / variance),
    // and the residual's root mean square in Lab units, for each level
    static constexpr double kStrongFit = 0.9;
    static constexpr double kStrongRms = 12;
    static constexpr double kPossibleFit = 0.75;
    static constexpr double kPossibleRms = 18;

    // `gray` is 8-bit grey, `stride` bytes a row; `rgb`, when given, the same picture in
    // colour, three bytes a pixel (red first), `rgbStride` bytes a row.
    static CoverFeatures features(const std::uint8_t *gray,
                                  int width,
                                  int height,
                                  int stride,
                                  const std::uint8_t *rgb = nullptr,
                                  int rgbStride = 0);
    // None when the cover is not found in the picture at any level.
    static std::optional<KitPictureMatch> match(const CoverFeatures &picture,
                                                const CoverFeatures &cover);
    // The cover found in the picture by its colours: the picture a copy of it, cut, turned or
    // compressed. None without the colour layouts of both, or when they do not agree.
    static std::optional<KitPictureMatch> matchColours(const CoverFeatures &picture,
                                                       const CoverFeatures &cover);
};

// How unlike two coarse layouts are: the mean Lab distance of their cells, the quarter that
// differ most left out (a cut or turned copy differs at its edges). Infinite when either
// has none.
double coarseLayoutDistance(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b);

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
// features). The sketch and the coarse layout come right after a kStoredHeadBytes head, so
// that a summary needs only the first storedSummaryLength(head) bytes.
std::string storedFeatureBytes(const CoverFeatures &features);
std::optional<CoverFeatures> featuresFromStored(std::string_view bytes);

// A cover's features without their descriptors, points and fine layout (`data` empty), and its
// sketch.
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
