#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

} // namespace dazz::backend
