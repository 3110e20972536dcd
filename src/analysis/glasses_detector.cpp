/*
 * Decides whether a face wears glasses from the band across its eyes. detect cuts that band out of
 * the face box, clips, rounds and crops it, and turns it into a gray bitmap. It then adds up four
 * yes/no pixel tests on the bitmap and compares the count with a threshold from the settings. The
 * regions the tests read are fractions of the bitmap's width and height, turned into index ranges
 * by span through region. No state is kept between calls.
 */
#include "analysis/glasses_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/face_metrics.h"
#include "analysis/pixel_rect.h"
#include "analysis/settings_field.h"

namespace GlassesDetector {

namespace {

// sumOf indexes rows and columns without checking, so every region built here must stay inside the
// bitmap's width and height.
struct Region {
    std::int64_t x0, x1, y0, y1;  // half-open
};

// Sum and pixel count of a region of the bitmap.
std::pair<std::uint64_t, std::uint64_t> sumOf(const GrayBitmap& b, const Region& r) {
    std::uint64_t sum = 0;
    for (std::int64_t y = r.y0; y < r.y1; ++y) {
        const std::uint8_t* row = b.pixels.data() + y * b.width;
        for (std::int64_t x = r.x0; x < r.x1; ++x) sum += row[x];
    }
    // Extents are clamped at zero, so an inverted region counts 0 pixels and meanOf returns 0
    // instead of dividing by zero.
    const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(0, r.x1 - r.x0)) *
                       static_cast<std::uint64_t>(std::max<std::int64_t>(0, r.y1 - r.y0));
    return {sum, count};
}

double meanOf(const GrayBitmap& b, const Region& r) {
    const auto [sum, count] = sumOf(b, r);
    return count == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(count);
}

// x fractions scale by the width and y fractions by the height: with width 100, xa 0.08 and xb
// 0.22 give columns 8 up to 22.
Region region(const GrayBitmap& b, double xa, double xb, double ya, double yb) {
    const auto [x0, x1] = span(xa, xb, b.width);
    const auto [y0, y1] = span(ya, yb, b.height);
    return {x0, x1, y0, y1};
}

}  // namespace

// Truncates each fraction times n and clamps it into 0 … n. With n 100, a −0.1 and b 1.5 give 0
// and 100, the whole length.
std::pair<std::int64_t, std::int64_t> span(double a, double b, std::int64_t n) {
    const auto truncated = [n](double f) {
        // Clamped before the conversion: a fraction outside 0 … 1 (or NaN) must not overflow.
        const double v = std::trunc(f * static_cast<double>(n));
        // Written as !(v > 0) so that NaN and negative products both end at 0.
        if (!(v > 0)) return std::int64_t{0};
        if (v >= static_cast<double>(n)) return n;
        return static_cast<std::int64_t>(v);
    };
    const std::int64_t start = truncated(a);
    // When b falls below a, the end is raised to the start, which gives an empty range and never
    // an inverted one.
    const std::int64_t end = std::max(start, truncated(b));
    return {start, end};
}

// All three strips cover rows 32 % to 72 %. For example, sides of 120 and 110 against a middle of
// 100 give 115 − 100 = 15, which fires. A middle or sides averaging 0 never fire.
bool middleContrast(const GrayBitmap& band) {
    const Region left = region(band, 0.08, 0.22, 0.32, 0.72);
    const Region right = region(band, 0.78, 0.92, 0.32, 0.72);
    const Region middle = region(band, 0.42, 0.58, 0.32, 0.72);
    // Only the middle strip is checked here. An empty side strip averages 0 through meanOf.
    if (middle.x1 <= middle.x0 || middle.y1 <= middle.y0) return false;
    const double l = meanOf(band, left);
    const double r = meanOf(band, right);
    const double m = meanOf(band, middle);
    return l + r > 0 && m > 0 && (l + r) / 2 - m >= 14;
}

// Reads columns 36 % to 64 % and rows 16 % to 50 %. At the smallest bitmap detect lets through (24
// × 16), that is columns 8 to 15 and rows 2 to 8, six rows.
bool darkRow(const GrayBitmap& band) {
    const std::int64_t x0 = static_cast<std::int64_t>(0.36 * static_cast<double>(band.width));
    const std::int64_t x1 =
        std::max(static_cast<std::int64_t>(0.64 * static_cast<double>(band.width)), x0 + 1);
    const std::int64_t y0 = static_cast<std::int64_t>(0.16 * static_cast<double>(band.height));
    const std::int64_t y1 =
        std::max(static_cast<std::int64_t>(0.5 * static_cast<double>(band.height)), y0 + 2);
    // The test is skipped when the range reaches the right or bottom edge, or covers fewer than
    // three rows. This guard also keeps rowMeans from being empty at the division below.
    if (x1 >= band.width || y1 >= band.height || y1 - y0 < 3) return false;
    std::vector<double> rowMeans;
    rowMeans.reserve(static_cast<std::size_t>(y1 - y0));
    double total = 0;
    for (std::int64_t y = y0; y < y1; ++y) {
        const double m = meanOf(band, Region{x0, x1, y, y + 1});
        rowMeans.push_back(m);
        total += m;
    }
    const double average = total / static_cast<double>(rowMeans.size());
    // A single row is enough. For example, rows averaging 120 with one row at 104 fire.
    return std::any_of(rowMeans.begin(), rowMeans.end(), [&](double m) { return average - m >= 16; });
}

// Counts pixels of 232 or more in each eye region (columns 8 %–38 % or 62 %–92 %, rows 28 %–78 %).
// In a region of 1000 pixels, 12 bright pixels fire and 11 do not.
bool brightSpots(const GrayBitmap& band) {
    const auto fires = [&](const Region& r) {
        std::uint64_t bright = 0;
        std::uint64_t count = 0;
        for (std::int64_t y = r.y0; y < r.y1; ++y) {
            const std::uint8_t* row = band.pixels.data() + y * band.width;
            for (std::int64_t x = r.x0; x < r.x1; ++x) {
                bright += row[x] >= 232 ? 1 : 0;
                ++count;
            }
        }
        // count > 0 covers an empty region. The right region is read only when the left one does
        // not fire.
        return count > 0 && static_cast<double>(bright) / static_cast<double>(count) >= 0.012;
    };
    return fires(region(band, 0.08, 0.38, 0.28, 0.78)) || fires(region(band, 0.62, 0.92, 0.28, 0.78));
}

// Uses central differences. gx compares the pixels to the left and right, and gy the pixels below
// and above. Summing their squares makes sy large where edges run horizontally, such as frame
// rims.
bool horizontalEdges(const GrayBitmap& band) {
    const std::int64_t w = band.width;
    const std::int64_t h = band.height;
    if (w < 8 || h < 8) return false;
    const std::int64_t y0 =
        std::max(static_cast<std::int64_t>(0.12 * static_cast<double>(h)), std::int64_t{1});
    const std::int64_t y1 = std::min(h - 1, static_cast<std::int64_t>(0.7 * static_cast<double>(h)));
    if (y1 <= y0) return false;
    std::uint64_t sx = 0;
    std::uint64_t sy = 0;
    std::uint64_t visited = 0;
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* up = band.pixels.data() + (y - 1) * w;
        const std::uint8_t* row = up + w;
        const std::uint8_t* down = row + w;
        for (std::int64_t x = 1; x <= w - 2; ++x) {
            const int gx = int{row[x + 1]} - int{row[x - 1]};
            const int gy = int{down[x]} - int{up[x]};
            sx += static_cast<std::uint64_t>(gx * gx);
            sy += static_cast<std::uint64_t>(gy * gy);
            ++visited;
        }
    }
    // sx > 0 prevents a division by zero: a band with no left-to-right change gives false.
    return visited > 0 && sx > 0 && static_cast<double>(sy) / static_cast<double>(sx) >= 1.18;
}

// The face box is in pixels with its origin at the top left. The band spans 8 %–92 % of the box's
// width and 22 %–60 % of its height.
bool detect(const cv::Mat& image, const QRectF& faceBox) {
    if (!ANALYSIS_SETTING(closedEyes.useGlassesDetection)) return false;
    const auto face = PixelRect::normalized(faceBox);
    if (!face) return false;
    const QRectF band(face->x() + 0.08 * face->width(), face->y() + 0.22 * face->height(),
                      0.84 * face->width(), 0.38 * face->height());
    const auto inside = PixelRect::clipped(band, image);
    if (!inside) return false;
    const QRectF rounded = PixelRect::roundedOutward(*inside);
    if (rounded.width() < 16 || rounded.height() < 16) return false;
    const auto crop = PixelRect::crop(image, rounded);
    if (!crop) return false;
    const auto bitmap = FaceMetrics::grayBitmap(*crop);
    // The bitmap's own size is checked again after the crop and gray conversion.
    if (!bitmap || bitmap->width < 24 || bitmap->height < 16) return false;

    const int count = int{middleContrast(*bitmap)} + int{darkRow(*bitmap)} + int{brightSpots(*bitmap)} +
                      int{horizontalEdges(*bitmap)};
    const std::int64_t minSignals = ANALYSIS_SETTING(closedEyes.glassesMinSignals);
    // Setting values below 2 (including 0 and negatives) all need one signal. A value of 3 needs
    // three of the four tests.
    const std::int64_t needed = minSignals >= 2 ? minSignals : 1;
    return count >= needed;
}

}  // namespace GlassesDetector
