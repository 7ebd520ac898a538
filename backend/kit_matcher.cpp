#include "kit_matcher.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace dazz::backend {

struct CoverFeaturesData
{
    std::vector<cv::KeyPoint> points;
    cv::Mat descriptors;
};

namespace {

// The low 8 × 8 frequencies of the 32 × 32 DCT (without the constant term) against their
// median: robust to scaling, blur, JPEG and small changes of light.
std::uint64_t dctHash(const cv::Mat &gray)
{
    cv::Mat small;
    cv::resize(gray, small, cv::Size(32, 32), 0, 0, cv::INTER_AREA);
    cv::Mat real;
    small.convertTo(real, CV_32F);
    cv::Mat frequencies;
    cv::dct(real, frequencies);
    std::vector<float> values;
    values.reserve(64);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            values.push_back(frequencies.at<float>(y, x));
    }
    std::vector<float> sorted(values.begin() + 1, values.end());
    std::nth_element(sorted.begin(), sorted.begin() + 31, sorted.end());
    const float median = sorted[31];
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] > median)
            hash |= std::uint64_t{1} << i;
    }
    return hash;
}

bool convexQuad(const std::vector<cv::Point2f> &corners)
{
    std::vector<cv::Point2f> quad(corners);
    if (!cv::isContourConvex(quad))
        return false;
    return std::fabs(cv::contourArea(quad)) > 1.0;
}

// A cover seen in a picture keeps its corners in order, its sides within a few times of each
// other (a photo at an angle, not a sliver) and a fair share of the picture; a homography
// RANSAC fitted to chance matches rarely does.
bool plausibleCover(const std::vector<cv::Point2f> &corners, int pictureWidth, int pictureHeight)
{
    if (!convexQuad(corners))
        return false;
    // the corners must keep their turning sense (the cover's own corners give a positive
    // sum): a mirrored cover is no cover
    double area = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const cv::Point2f &a = corners[i];
        const cv::Point2f &b = corners[(i + 1) % corners.size()];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    area /= 2;
    if (area <= 0)
        return false;
    const double picture = static_cast<double>(pictureWidth) * pictureHeight;
    if (area < KitMatcher::kMinCoverShare * picture || area > 16 * picture)
        return false;
    const auto side = [&](int i) { return cv::norm(corners[i] - corners[(i + 1) % 4]); };
    for (int i = 0; i < 2; ++i) {
        const double a = side(i);
        const double b = side(i + 2);
        if (std::min(a, b) * KitMatcher::kMaxSideRatio < std::max(a, b))
            return false;
    }
    return true;
}

// The share of the cover's part in the picture that its inlier points span: matches on one
// shared label, a logo or a price tag, cluster in a corner of it. Measured against the part
// the picture shows, so that a cropped copy is not held against the parts cut away.
double spreadOver(const std::vector<cv::Point2f> &points,
                  const CoverFeatures &cover,
                  const cv::Mat &homography,
                  const CoverFeatures &picture)
{
    if (points.size() < 3 || cover.width <= 0 || cover.height <= 0)
        return 0;
    std::vector<cv::Point2f> hull;
    cv::convexHull(points, hull);
    const auto w = static_cast<float>(cover.width);
    const auto h = static_cast<float>(cover.height);
    double shown = static_cast<double>(w) * h;
    // the picture's frame brought back onto the cover, cut to the cover
    const auto pw = static_cast<float>(picture.width);
    const auto ph = static_cast<float>(picture.height);
    std::vector<cv::Point2f> frame;
    cv::perspectiveTransform(
        std::vector<cv::Point2f>{{0, 0}, {pw, 0}, {pw, ph}, {0, ph}}, frame, homography.inv());
    if (convexQuad(frame)) {
        const std::vector<cv::Point2f> whole{{0, 0}, {w, 0}, {w, h}, {0, h}};
        std::vector<cv::Point2f> both;
        const double area = cv::intersectConvexConvex(frame, whole, both);
        if (area > 1.0)
            shown = std::min(shown, area);
    }
    return std::fabs(cv::contourArea(hull)) / shown;
}

} // namespace

const char *kitMatchLevelName(KitMatchLevel level)
{
    switch (level) {
    case KitMatchLevel::Strong:
        return "strong";
    case KitMatchLevel::Possible:
        return "possible";
    case KitMatchLevel::Weak:
        return "weak";
    }
    return "weak";
}

int hashDistance(std::uint64_t a, std::uint64_t b)
{
    return std::popcount(a ^ b);
}

CoverFeatures KitMatcher::features(const std::uint8_t *gray, int width, int height, int stride)
{
    // a view of the caller's pixels; every step below makes its own copy
    const cv::Mat source(height,
                         width,
                         CV_8UC1,
                         const_cast<std::uint8_t *>(gray), // NOLINT: read only
                         static_cast<std::size_t>(stride));
    cv::Mat work;
    const int longSide = std::max(width, height);
    if (longSide > kWorkSide) {
        const double scale = static_cast<double>(kWorkSide) / longSide;
        cv::resize(source, work, cv::Size(), scale, scale, cv::INTER_AREA);
    } else {
        work = source.clone();
    }
    auto data = std::make_shared<CoverFeaturesData>();
    const cv::Ptr<cv::ORB> orb = cv::ORB::create(kFeatures);
    orb->detectAndCompute(work, cv::noArray(), data->points, data->descriptors);
    CoverFeatures features;
    features.hash = dctHash(work);
    features.keyPoints = static_cast<int>(data->points.size());
    features.width = work.cols;
    features.height = work.rows;
    features.data = std::move(data);
    return features;
}

std::optional<KitPictureMatch> KitMatcher::match(const CoverFeatures &picture,
                                                 const CoverFeatures &cover)
{
    std::optional<KitPictureMatch> found;
    if (cover.keyPoints < kPlainKeyPoints) {
        if (hashDistance(picture.hash, cover.hash) <= kHashBits) {
            found = KitPictureMatch{
                KitMatchLevel::Weak, 1.0 - hashDistance(picture.hash, cover.hash) / 64.0, 0};
        }
        return found;
    }
    if (picture.keyPoints < 2 || !picture.data || !cover.data)
        return found;
    const cv::BFMatcher matcher(cv::NORM_HAMMING);
    std::vector<std::vector<cv::DMatch>> pairs;
    matcher.knnMatch(cover.data->descriptors, picture.data->descriptors, pairs, 2);
    std::vector<cv::Point2f> from;
    std::vector<cv::Point2f> to;
    for (const auto &pair : pairs) {
        if (pair.size() == 2 && pair[0].distance < kRatio * pair[1].distance) {
            from.push_back(cover.data->points[pair[0].queryIdx].pt);
            to.push_back(picture.data->points[pair[0].trainIdx].pt);
        }
    }
    if (from.size() < 4)
        return found;
    std::vector<unsigned char> mask;
    const cv::Mat homography = cv::findHomography(from, to, cv::RANSAC, kReprojectionPixels, mask);
    if (homography.empty())
        return found;
    const int inliers = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
    const double share = static_cast<double>(inliers) / static_cast<double>(from.size());
    const float w = static_cast<float>(cover.width);
    const float h = static_cast<float>(cover.height);
    std::vector<cv::Point2f> corners;
    cv::perspectiveTransform(
        std::vector<cv::Point2f>{{0, 0}, {w, 0}, {w, h}, {0, h}}, corners, homography);
    std::vector<cv::Point2f> held;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i])
            held.push_back(from[i]);
    }
    // "possible" and "strong" put the Match badge on a kit: the matched points must also
    // make a whole cover, not a patch of one
    const bool verified = plausibleCover(corners, picture.width, picture.height)
                          && spreadOver(held, cover, homography, picture) >= kMinSpread;
    if (verified && inliers >= kStrongInliers && share >= kStrongShare)
        found = KitPictureMatch{KitMatchLevel::Strong, share, inliers};
    else if (verified && inliers >= kPossibleInliers && share >= kPossibleShare)
        found = KitPictureMatch{KitMatchLevel::Possible, share, inliers};
    else if (inliers >= kWeakInliers)
        found = KitPictureMatch{KitMatchLevel::Weak, share, inliers};
    return found;
}

} // namespace dazz::backend
