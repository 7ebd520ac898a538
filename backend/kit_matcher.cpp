#include "kit_matcher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace dazz::backend {

struct CoverFeaturesData
{
    std::vector<cv::KeyPoint> points;
    cv::Mat descriptors;
    cv::Mat layout; // CIE Lab, 8-bit, KitMatcher::kLayoutSide on the long side; or empty
    cv::Mat detail; // the same at twice the size; made for a picture, never stored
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

// The size of a layout `side` pixels long of a picture `width` × `height`.
cv::Size layoutSize(int width, int height, int side)
{
    if (width <= 0 || height <= 0)
        return {0, 0};
    const int longSide = std::max(width, height);
    const auto shorter = [&](int length) {
        return std::max(
            1, static_cast<int>(std::lround(static_cast<double>(length) * side / longSide)));
    };
    return width >= height ? cv::Size(side, shorter(height)) : cv::Size(shorter(width), side);
}

cv::Mat labOf(const cv::Mat &rgb, cv::Size size)
{
    cv::Mat small;
    cv::resize(rgb, small, size, 0, 0, cv::INTER_AREA);
    cv::Mat lab;
    cv::cvtColor(small, lab, cv::COLOR_RGB2Lab);
    return lab;
}

cv::Mat asFloats(const cv::Mat &lab)
{
    cv::Mat real;
    lab.convertTo(real, CV_32FC3);
    return real;
}

// Layouts are compared softened, so that a copy cut half a layout pixel away from where the
// search lands still agrees along its colours' edges.
void soften(cv::Mat &layout)
{
    cv::GaussianBlur(layout, layout, cv::Size(0, 0), 1.0, 1.0, cv::BORDER_REPLICATE);
}

struct LayoutFit
{
    double residual = std::numeric_limits<double>::infinity(); // mean square, per channel
    double variance = 0; // of the picture's part compared, per channel
    double angle = 0;
    double width = 0; // of that part on the cover, in layout pixels
};

// The picture turned by `angle` degrees, its middle only: clear of the corners a turn brings
// in and of a frame around the cover.
cv::Mat turnedMiddle(const cv::Mat &picture, double angle)
{
    cv::Mat turned;
    if (angle == 0) {
        turned = picture;
    } else {
        const cv::Point2f centre(static_cast<float>(picture.cols) / 2,
                                 static_cast<float>(picture.rows) / 2);
        cv::warpAffine(picture,
                       turned,
                       cv::getRotationMatrix2D(centre, angle, 1.0),
                       picture.size(),
                       cv::INTER_LINEAR,
                       cv::BORDER_REPLICATE);
    }
    constexpr double kMargin = 0.15;
    const cv::Rect middle(static_cast<int>(turned.cols * kMargin),
                          static_cast<int>(turned.rows * kMargin),
                          std::max(1, static_cast<int>(turned.cols * (1 - 2 * kMargin))),
                          std::max(1, static_cast<int>(turned.rows * (1 - 2 * kMargin))));
    return turned(middle);
}

// The best place on the cover of the picture's turned middle brought to `width` layout pixels:
// where it leaves the least mean square difference.
LayoutFit fitAt(const cv::Mat &middle, const cv::Mat &cover, double angle, double width)
{
    LayoutFit fit;
    fit.angle = angle;
    fit.width = width;
    const int w = static_cast<int>(std::lround(width));
    const int h = static_cast<int>(std::lround(width * middle.rows / middle.cols));
    if (w < 4 || h < 4 || w > cover.cols || h > cover.rows)
        return fit;
    cv::Mat part;
    cv::resize(middle, part, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    soften(part);
    cv::Mat differences;
    cv::matchTemplate(cover, part, differences, cv::TM_SQDIFF);
    double least = 0;
    cv::minMaxLoc(differences, &least);
    fit.residual = std::max(0.0, least) / (static_cast<double>(w) * h * 3);
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(part, mean, deviation);
    fit.variance =
        (deviation[0] * deviation[0] + deviation[1] * deviation[1] + deviation[2] * deviation[2])
        / 3;
    return fit;
}

// A part of nearly one colour matches any field of that colour: its variance counts as at
// least this much, and only a part that varies more can match strongly.
constexpr double kLeastVariance = 20;

// How well a fit explains the picture: 1 - residual / variance.
double explained(const LayoutFit &fit)
{
    return 1 - fit.residual / std::max(fit.variance, kLeastVariance);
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

// How far the inlier points reach across the cover, the lesser of their width and height as a
// share of the cover's: points on a label across a cover's foot reach across it but not up it,
// and a homography fitted to them alone can make them seem to span what little of the cover it
// places in the picture.
double extentsOver(const std::vector<cv::Point2f> &points, const CoverFeatures &cover)
{
    if (points.empty() || cover.width <= 0 || cover.height <= 0)
        return 0;
    const cv::Rect box = cv::boundingRect(points);
    return std::min(static_cast<double>(box.width) / cover.width,
                    static_cast<double>(box.height) / cover.height);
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

CoverFeatures KitMatcher::features(const std::uint8_t *gray,
                                   int width,
                                   int height,
                                   int stride,
                                   const std::uint8_t *rgb,
                                   int rgbStride)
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
    if (rgb && width > 0 && height > 0) {
        const cv::Mat colour(height,
                             width,
                             CV_8UC3,
                             const_cast<std::uint8_t *>(rgb), // NOLINT: read only
                             static_cast<std::size_t>(rgbStride));
        data->detail = labOf(colour, layoutSize(width, height, 2 * kLayoutSide));
        cv::resize(data->detail,
                   data->layout,
                   layoutSize(width, height, kLayoutSide),
                   0,
                   0,
                   cv::INTER_AREA);
        cv::Mat cells;
        cv::resize(data->detail, cells, cv::Size(kLayoutCells, kLayoutCells), 0, 0, cv::INTER_AREA);
        features.coarse.assign(cells.data, cells.data + kCoarseLayoutBytes);
    }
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
                          && spreadOver(held, cover, homography, picture) >= kMinSpread
                          && extentsOver(held, cover) >= kMinExtent;
    if (verified && inliers >= kStrongInliers && share >= kStrongShare)
        found = KitPictureMatch{KitMatchLevel::Strong, share, inliers};
    else if (verified && inliers >= kPossibleInliers && share >= kPossibleShare)
        found = KitPictureMatch{KitMatchLevel::Possible, share, inliers};
    else if (inliers >= kWeakInliers)
        found = KitPictureMatch{KitMatchLevel::Weak, share, inliers};
    return found;
}

std::optional<KitPictureMatch> KitMatcher::matchColours(const CoverFeatures &picture,
                                                        const CoverFeatures &cover)
{
    std::optional<KitPictureMatch> found;
    if (!picture.data || !cover.data || picture.data->layout.empty() || cover.data->layout.empty())
        return found;
    const cv::Mat &detail =
        picture.data->detail.empty() ? picture.data->layout : picture.data->detail;
    const cv::Mat pictureLab = asFloats(detail);
    const cv::Mat &layout = cover.data->layout;
    cv::Mat sized;
    if (std::max(layout.cols, layout.rows) != kLayoutSide)
        cv::resize(
            layout, sized, layoutSize(layout.cols, layout.rows, kLayoutSide), 0, 0, cv::INTER_AREA);
    cv::Mat coverLab = asFloats(sized.empty() ? layout : sized);
    soften(coverLab);
    // a coarse search over turns and sizes, then a finer one around the best
    LayoutFit best;
    const auto better = [](const LayoutFit &a, const LayoutFit &b) {
        return explained(a) > explained(b);
    };
    const double widest = coverLab.cols;
    for (double angle = -kMaxTurnDegrees; angle <= kMaxTurnDegrees + 1e-9; angle += 2.5) {
        const cv::Mat middle = turnedMiddle(pictureLab, angle);
        for (double width = widest * kMinShownShare; width <= widest + 1e-9; width *= 1.1) {
            const LayoutFit fit = fitAt(middle, coverLab, angle, width);
            if (better(fit, best))
                best = fit;
        }
    }
    if (!std::isfinite(best.residual))
        return found;
    const LayoutFit coarse = best;
    for (const double turn : {-1.25, 0.0, 1.25}) {
        const cv::Mat middle = turnedMiddle(pictureLab, coarse.angle + turn);
        for (const double grow : {0.95, 0.975, 1.0, 1.025, 1.05}) {
            const LayoutFit fit = fitAt(middle, coverLab, coarse.angle + turn, coarse.width * grow);
            if (better(fit, best))
                best = fit;
        }
    }
    const double fit = explained(best);
    const double rms = std::sqrt(best.residual);
    if (fit >= kStrongFit && rms <= kStrongRms && best.variance >= kLeastVariance)
        found = KitPictureMatch{KitMatchLevel::Strong, fit, 0};
    else if (fit >= kPossibleFit && rms <= kPossibleRms)
        found = KitPictureMatch{KitMatchLevel::Possible, fit, 0};
    return found;
}

double coarseLayoutDistance(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    if (a.size() != kCoarseLayoutBytes || b.size() != kCoarseLayoutBytes)
        return std::numeric_limits<double>::infinity();
    std::vector<double> cells;
    cells.reserve(kCoarseLayoutBytes / 3);
    for (std::size_t i = 0; i < kCoarseLayoutBytes; i += 3) {
        double sum = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const double d = static_cast<double>(a[i + c]) - static_cast<double>(b[i + c]);
            sum += d * d;
        }
        cells.push_back(std::sqrt(sum));
    }
    std::sort(cells.begin(), cells.end());
    const std::size_t kept = cells.size() * 3 / 4;
    double total = 0;
    for (std::size_t i = 0; i < kept; ++i)
        total += cells[i];
    return total / static_cast<double>(kept);
}

namespace {

constexpr std::size_t kSketchBytes = kSketchWords * 2;
constexpr char kFeaturesMagic[8] = {'d', 'z', 'k', 'o', 'r', 'b', '0', '3'};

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

std::size_t layoutBytesOf(const FeaturesHead &head)
{
    const cv::Size size = layoutSize(head.width, head.height, KitMatcher::kLayoutSide);
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3;
}

// After the head: the sketch words of every row, the coarse layout (all zero when there is
// none: no colour is 0, 0, 0 in OpenCV's Lab), the rest of each row, the points, the layout.
std::size_t bytesOf(const FeaturesHead &head)
{
    const auto rows = static_cast<std::size_t>(head.rows);
    return sizeof head + rows * (kDescriptorBytes + 2 * sizeof(float)) + kCoarseLayoutBytes
           + layoutBytesOf(head);
}

std::vector<std::uint8_t> coarseFrom(const char *in)
{
    std::vector<std::uint8_t> coarse(in, in + kCoarseLayoutBytes);
    if (std::all_of(coarse.begin(), coarse.end(), [](std::uint8_t b) { return b == 0; }))
        coarse.clear();
    return coarse;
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
    if (features.coarse.size() == kCoarseLayoutBytes)
        std::memcpy(out, features.coarse.data(), kCoarseLayoutBytes);
    out += kCoarseLayoutBytes;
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
    const cv::Size size = layoutSize(head.width, head.height, KitMatcher::kLayoutSide);
    const cv::Mat *layout = features.data ? &features.data->layout : nullptr;
    if (layout && !layout->empty() && !features.coarse.empty()) {
        cv::Mat kept = *layout;
        if (kept.size() != size)
            cv::resize(*layout, kept, size, 0, 0, cv::INTER_AREA);
        for (int y = 0; y < size.height; ++y) {
            std::memcpy(out, kept.ptr(y), static_cast<std::size_t>(size.width) * 3);
            out += static_cast<std::size_t>(size.width) * 3;
        }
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
    std::vector<std::uint8_t> coarse = coarseFrom(in);
    in += kCoarseLayoutBytes;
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
    if (!coarse.empty()) {
        const cv::Size size = layoutSize(head->width, head->height, KitMatcher::kLayoutSide);
        data->layout = cv::Mat(size, CV_8UC3);
        for (int y = 0; y < size.height; ++y) {
            std::memcpy(data->layout.ptr(y), in, static_cast<std::size_t>(size.width) * 3);
            in += static_cast<std::size_t>(size.width) * 3;
        }
    }
    CoverFeatures features;
    features.coarse = std::move(coarse);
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
                        + kCoarseLayoutBytes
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
    summary.features.coarse = coarseFrom(head.data() + sizeof(FeaturesHead)
                                         + summary.sketch.size() * sizeof(std::uint16_t));
    return summary;
}

} // namespace dazz::backend
