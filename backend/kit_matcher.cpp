#include "kit_matcher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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

namespace {

constexpr std::size_t kSketchBytes = kSketchWords * 2;
constexpr char kFeaturesMagic[8] = {'d', 'z', 'k', 'o', 'r', 'b', '0', '2'};

// The head of storedFeatureBytes: magic, hash, key points, width, height, descriptor rows and
// descriptor bytes per row.
struct FeaturesHead
{
    char magic[8];
    std::uint64_t hash;
    std::int32_t keyPoints;
    std::int32_t width;
    std::int32_t height;
    std::int32_t rows;
};

static_assert(sizeof(FeaturesHead) == kStoredHeadBytes);
constexpr int kDescriptorBytes = 32; // ORB's

std::optional<FeaturesHead> headOf(std::string_view bytes)
{
    FeaturesHead head{};
    if (bytes.size() < sizeof head)
        return std::nullopt;
    std::memcpy(&head, bytes.data(), sizeof head);
    if (std::memcmp(head.magic, kFeaturesMagic, sizeof kFeaturesMagic) != 0 || head.rows < 0
        || head.keyPoints < 0 || head.width < 0 || head.height < 0)
        return std::nullopt;
    return head;
}

std::size_t bytesOf(const FeaturesHead &head)
{
    const auto rows = static_cast<std::size_t>(head.rows);
    return sizeof head + rows * (kDescriptorBytes + 2 * sizeof(float));
}

} // namespace

std::vector<std::uint16_t> coverSketch(const CoverFeatures &features)
{
    std::vector<std::uint16_t> sketch;
    if (!features.data || features.data->descriptors.empty()
        || features.data->descriptors.cols < static_cast<int>(kSketchBytes))
        return sketch;
    const cv::Mat &descriptors = features.data->descriptors;
    sketch.resize(static_cast<std::size_t>(descriptors.rows) * kSketchWords);
    for (int row = 0; row < descriptors.rows; ++row)
        std::memcpy(sketch.data() + static_cast<std::size_t>(row) * kSketchWords,
                    descriptors.ptr(row),
                    kSketchBytes);
    return sketch;
}

SketchBackground::SketchBackground(const std::vector<const std::vector<std::uint16_t> *> &sketches)
    : m_chance(std::size_t{kSketchWords} * 65536)
{
    std::vector<std::uint32_t> counts(m_chance.size());
    for (const std::vector<std::uint16_t> *sketch : sketches) {
        for (std::size_t i = 0; i < sketch->size(); ++i)
            ++counts[(i % kSketchWords) * 65536 + (*sketch)[i]];
    }
    // the asking cover's own word is counted out; a picture of about as many descriptors
    // as a cover holds a word that `others` covers hold `others` times in all with the
    // chance 1 - e^-(others / covers)
    const double others = std::max<double>(1.0, static_cast<double>(sketches.size()) - 1);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double held = counts[i] > 0 ? counts[i] - 1.0 : 0.0;
        m_chance[i] = static_cast<float>(1.0 - std::exp(-held / others));
    }
}

SketchComparison::SketchComparison(const CoverFeatures &picture)
    : m_words(std::size_t{kSketchWords} * 65536 / 64)
{
    const std::vector<std::uint16_t> sketch = coverSketch(picture);
    for (std::size_t i = 0; i < sketch.size(); ++i) {
        const std::size_t bit = (i % kSketchWords) * 65536 + sketch[i];
        m_words[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

double SketchComparison::score(const std::vector<std::uint16_t> &sketch,
                               const SketchBackground &background) const
{
    const std::size_t descriptors = sketch.size() / kSketchWords;
    if (descriptors == 0)
        return 0;
    std::size_t sharing = 0;
    double expected = 0;
    for (std::size_t d = 0; d < descriptors; ++d) {
        bool shares = false;
        float none = 1;
        for (std::size_t word = 0; word < kSketchWords; ++word) {
            const std::uint16_t key = sketch[d * kSketchWords + word];
            const std::size_t bit = word * 65536 + key;
            shares = shares || ((m_words[bit / 64] >> (bit % 64)) & 1) != 0;
            none *= 1 - background.chance(word, key);
        }
        sharing += shares ? 1 : 0;
        expected += 1 - none;
    }
    return (static_cast<double>(sharing) - expected) / std::sqrt(expected + 1);
}

std::string storedFeatureBytes(const CoverFeatures &features)
{
    const cv::Mat empty;
    const cv::Mat &descriptors = features.data
                                         && features.data->descriptors.cols == kDescriptorBytes
                                         && features.data->descriptors.type() == CV_8U
                                     ? features.data->descriptors
                                     : empty;
    FeaturesHead head{};
    std::memcpy(head.magic, kFeaturesMagic, sizeof kFeaturesMagic);
    head.hash = features.hash;
    head.keyPoints = features.keyPoints;
    head.width = features.width;
    head.height = features.height;
    head.rows = descriptors.rows;
    std::string bytes(bytesOf(head), '\0');
    char *out = bytes.data();
    std::memcpy(out, &head, sizeof head);
    out += sizeof head;
    const auto rows = static_cast<std::size_t>(head.rows);
    // the sketch words of every row first, then the rest of each row, then the points
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(out + row * kSketchBytes, descriptors.ptr(static_cast<int>(row)), kSketchBytes);
    out += rows * kSketchBytes;
    for (std::size_t row = 0; row < rows; ++row) {
        std::memcpy(out + row * (kDescriptorBytes - kSketchBytes),
                    descriptors.ptr(static_cast<int>(row)) + kSketchBytes,
                    kDescriptorBytes - kSketchBytes);
    }
    out += rows * (kDescriptorBytes - kSketchBytes);
    for (std::size_t row = 0; row < rows; ++row) {
        const cv::Point2f point = features.data->points.at(row).pt;
        std::memcpy(out, &point.x, sizeof(float));
        std::memcpy(out + sizeof(float), &point.y, sizeof(float));
        out += 2 * sizeof(float);
    }
    return bytes;
}

std::optional<CoverFeatures> featuresFromStored(std::string_view bytes)
{
    const auto head = headOf(bytes);
    if (!head || bytes.size() != bytesOf(*head))
        return std::nullopt;
    const auto rows = static_cast<std::size_t>(head->rows);
    auto data = std::make_shared<CoverFeaturesData>();
    data->descriptors = cv::Mat(head->rows, kDescriptorBytes, CV_8U);
    const char *in = bytes.data() + sizeof(FeaturesHead);
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(
            data->descriptors.ptr(static_cast<int>(row)), in + row * kSketchBytes, kSketchBytes);
    in += rows * kSketchBytes;
    for (std::size_t row = 0; row < rows; ++row) {
        std::memcpy(data->descriptors.ptr(static_cast<int>(row)) + kSketchBytes,
                    in + row * (kDescriptorBytes - kSketchBytes),
                    kDescriptorBytes - kSketchBytes);
    }
    in += rows * (kDescriptorBytes - kSketchBytes);
    data->points.resize(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        std::memcpy(&data->points[row].pt.x, in, sizeof(float));
        std::memcpy(&data->points[row].pt.y, in + sizeof(float), sizeof(float));
        in += 2 * sizeof(float);
    }
    CoverFeatures features;
    features.hash = head->hash;
    features.keyPoints = head->keyPoints;
    features.width = head->width;
    features.height = head->height;
    features.data = std::move(data);
    return features;
}

std::size_t storedSummaryLength(std::string_view head)
{
    const auto parsed = headOf(head);
    return parsed ? sizeof(FeaturesHead) + static_cast<std::size_t>(parsed->rows) * kSketchBytes
                  : 0;
}

std::optional<CoverSummary> summaryFromStored(std::string_view head)
{
    const auto parsed = headOf(head);
    if (!parsed || head.size() < storedSummaryLength(head))
        return std::nullopt;
    CoverSummary summary;
    summary.features.hash = parsed->hash;
    summary.features.keyPoints = parsed->keyPoints;
    summary.features.width = parsed->width;
    summary.features.height = parsed->height;
    summary.sketch.resize(static_cast<std::size_t>(parsed->rows) * kSketchWords);
    std::memcpy(summary.sketch.data(),
                head.data() + sizeof(FeaturesHead),
                summary.sketch.size() * sizeof(std::uint16_t));
    return summary;
}

} // namespace dazz::backend
