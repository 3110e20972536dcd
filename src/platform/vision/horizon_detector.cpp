#include "platform/vision/horizon_detector.h"

#include "platform/imaging/image_scaling.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace HorizonDetector {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The image is examined at this long side (smaller images as they are).
constexpr int kWorkLongSide = 640;
constexpr int kMinSide = 48;

// Hough: a candidate segment spans at least this fraction of the image width.
constexpr double kMinSegmentFraction = 0.22;
constexpr double kMaxGapFraction = 0.015;
constexpr double kVotesFraction = 0.12;

// Evidence needed. Lines within kAgreeDegrees of the length-weighted median
// angle agree; together they must span kMinSupportFraction of the width and
// carry kMinDominance of the length of all near-horizontal lines.
constexpr double kAgreeDegrees = 1.0;
constexpr double kMinSupportFraction = 0.5;
constexpr double kMinDominance = 0.6;

// Edge points within this distance (pixels) of a segment refine its angle.
constexpr double kRefineBand = 1.5;

// Segments that lie on one straight edge (same angle, same place) count as one
// line: the two sides of a thick edge or a broken edge must not outvote another.
constexpr double kSameLineOffset = 4.0;  // pixels, at the working size

struct Segment {
    double degrees = 0;  // counterclockwise positive, y up
    double length = 0;
    double left = 0, right = 0;  // horizontal extent
    double offset = 0;           // height of the line at the image's centre column
};

double segmentDegrees(double x1, double y1, double x2, double y2) {
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    return std::atan2(-(y2 - y1), x2 - x1) * 180.0 / kPi;
}

// The angle of the line through the edge pixels lying along a Hough segment; the
// segment's own angle (whole-pixel end points) when too few are found.
double refinedDegrees(const cv::Mat& edges, const cv::Vec4i& s) {
    double x1 = s[0], y1 = s[1], x2 = s[2], y2 = s[3];
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const double slope = (x2 > x1) ? (y2 - y1) / (x2 - x1) : 0.0;
    const double band = kRefineBand * std::sqrt(1.0 + slope * slope);
    std::vector<cv::Point2f> points;
    for (int x = int(x1); x <= int(x2); ++x) {
        const double yc = y1 + slope * (x - x1);
        const int y0 = std::max(0, int(std::floor(yc - band)));
        const int yEnd = std::min(edges.rows - 1, int(std::ceil(yc + band)));
        for (int y = y0; y <= yEnd; ++y)
            if (edges.at<uchar>(y, x) && std::abs(y - yc) <= band) points.emplace_back(float(x), float(y));
    }
    if (points.size() < std::size_t(0.5 * (x2 - x1)) || points.size() < 8)
        return segmentDegrees(x1, y1, x2, y2);
    cv::Vec4f line;
    cv::fitLine(points, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    double vx = line[0], vy = line[1];
    if (vx < 0) {
        vx = -vx;
        vy = -vy;
    }
    return std::atan2(-vy, vx) * 180.0 / kPi;
}

std::vector<Segment> mergedLines(std::vector<Segment> segments) {
    std::sort(segments.begin(), segments.end(),
              [](const Segment& a, const Segment& b) { return a.length > b.length; });
    struct Line {
        Segment merged;
        double degreeSum = 0, lengthSum = 0;  // for the length-weighted mean angle
    };
    std::vector<Line> lines;
    for (const Segment& s : segments) {
        auto same = std::find_if(lines.begin(), lines.end(), [&](const Line& l) {
            return std::abs(l.merged.degrees - s.degrees) <= kAgreeDegrees &&
                   std::abs(l.merged.offset - s.offset) <= kSameLineOffset;
        });
        if (same == lines.end()) {
            lines.push_back({s, s.degrees * s.length, s.length});
            continue;
        }
        // The line grows only by new horizontal reach, never by overlap.
        const double oldWidth = same->merged.right - same->merged.left;
        same->merged.left = std::min(same->merged.left, s.left);
        same->merged.right = std::max(same->merged.right, s.right);
        const double grown = (same->merged.right - same->merged.left) - oldWidth;
        same->merged.length += std::max(0.0, grown) * s.length / std::max(1.0, s.right - s.left);
        same->degreeSum += s.degrees * s.length;
        same->lengthSum += s.length;
    }
    std::vector<Segment> out;
    out.reserve(lines.size());
    for (Line& l : lines) {
        l.merged.degrees = l.degreeSum / l.lengthSum;
        out.push_back(l.merged);
    }
    return out;
}

double weightedMedian(std::vector<Segment> segments) {
    std::sort(segments.begin(), segments.end(),
              [](const Segment& a, const Segment& b) { return a.degrees < b.degrees; });
    const double total = std::accumulate(segments.begin(), segments.end(), 0.0,
                                         [](double sum, const Segment& s) { return sum + s.length; });
    double running = 0;
    for (const Segment& s : segments) {
        running += s.length;
        if (running >= 0.5 * total) return s.degrees;
    }
    return segments.back().degrees;
}

cv::Mat workingGray(const cv::Mat& image) {
    cv::Mat gray;
    if (!imaging::toGray(image, gray)) return {};
    const int longSide = std::max(gray.cols, gray.rows);
    if (longSide > kWorkLongSide) {
        const double scale = double(kWorkLongSide) / longSide;
        return imaging::areaResize(gray, cv::Size(std::max(1, int(std::lround(gray.cols * scale))),
                                                  std::max(1, int(std::lround(gray.rows * scale)))));
    }
    return gray;
}

// Canny thresholds from the image's own gradients: the strongest few percent of
// gradients make edges, so faint texture does not.
void edgeThresholds(const cv::Mat& gray, double& low, double& high) {
    cv::Mat gx, gy, magnitude;
    cv::Sobel(gray, gx, CV_32F, 1, 0, 3);
    cv::Sobel(gray, gy, CV_32F, 0, 1, 3);
    magnitude = cv::abs(gx) + cv::abs(gy);  // Canny's default L1 measure
    std::vector<float> values(magnitude.begin<float>(), magnitude.end<float>());
    const std::size_t k = std::size_t(0.92 * double(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k), values.end());
    high = std::clamp(double(values[k]), 60.0, 400.0);
    low = 0.4 * high;
}

}  // namespace

std::optional<double> detect(const cv::Mat& image) {
    if (image.empty() || image.depth() != CV_8U) return std::nullopt;
    cv::Mat gray = workingGray(image);
    if (gray.empty() || gray.cols < kMinSide || gray.rows < kMinSide) return std::nullopt;

    cv::GaussianBlur(gray, gray, cv::Size(5, 5), 1.2);
    double low = 0, high = 0;
    edgeThresholds(gray, low, high);
    cv::Mat edges;
    cv::Canny(gray, edges, low, high, 3, false);

    const double width = gray.cols;
    std::vector<cv::Vec4i> lines;
    cv::HoughLinesP(edges, lines, 1.0, kPi / 720.0, std::max(20, int(kVotesFraction * width)),
                    kMinSegmentFraction * width, std::max(2.0, kMaxGapFraction * width));

    std::vector<Segment> candidates;
    for (const cv::Vec4i& s : lines) {
        const double coarse = segmentDegrees(s[0], s[1], s[2], s[3]);
        if (std::abs(coarse) > kMaxTiltDegrees) continue;
        Segment segment;
        segment.degrees = refinedDegrees(edges, s);
        segment.length = std::hypot(double(s[2] - s[0]), double(s[3] - s[1]));
        segment.left = std::min(s[0], s[2]);
        segment.right = std::max(s[0], s[2]);
        const double midX = 0.5 * (s[0] + s[2]), midY = 0.5 * (s[1] + s[3]);
        segment.offset = midY + std::tan(segment.degrees * kPi / 180.0) * (midX - 0.5 * width);
        candidates.push_back(segment);
    }
    if (candidates.empty()) return std::nullopt;
    const std::vector<Segment> merged = mergedLines(std::move(candidates));

    const double median = weightedMedian(merged);
    double support = 0, total = 0, weightedSum = 0;
    double left = width, right = 0;
    for (const Segment& s : merged) {
        total += s.length;
        if (std::abs(s.degrees - median) > kAgreeDegrees) continue;
        support += s.length;
        weightedSum += s.degrees * s.length;
        left = std::min(left, s.left);
        right = std::max(right, s.right);
    }
    const double reach = right > left ? right - left : 0.0;
    if (reach < kMinSupportFraction * width || support < kMinDominance * total) return std::nullopt;

    const double degrees = weightedSum / support;
    return degrees * kPi / 180.0;
}

}  // namespace HorizonDetector
