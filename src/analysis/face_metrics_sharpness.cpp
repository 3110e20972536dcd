// Sharpness (gradient energy) and exposure (gray level histogram) of a photo,
// measured on its largest face or on the whole image.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "analysis/face_metrics.h"
#include "analysis/pixel_rect.h"
#include "analysis/settings_field.h"

namespace FaceMetrics {

namespace {

constexpr std::int64_t kMinMeasuredSide = 16;

// Gradient energy of the image, or nothing when it cannot be measured (no
// bitmap, or under 16 pixels in either direction). A uniform image measures 0.
std::optional<double> measuredGradientEnergy(const cv::Mat& image) {
    const auto bitmap = grayBitmap(image);
    if (!bitmap || bitmap->width < kMinMeasuredSide || bitmap->height < kMinMeasuredSide) return std::nullopt;
    return gradientEnergy(*bitmap);
}

// The face box grown by `padding` of its size on every side, clipped to the
// image and rounded outward; nothing when the result is under 16 × 16.
std::optional<QRectF> paddedFace(const QRectF& face, double padding, const cv::Mat& image) {
    const double dx = padding * face.width();
    const double dy = padding * face.height();
    const auto inside = PixelRect::clipped(face.adjusted(-dx, -dy, dx, dy), image);
    if (!inside) return std::nullopt;
    const QRectF rounded = PixelRect::roundedOutward(*inside);
    if (!(rounded.width() >= kMinMeasuredSide && rounded.height() >= kMinMeasuredSide)) return std::nullopt;
    return rounded;
}

}  // namespace

std::optional<QRectF> largestFaceBounds(const std::vector<FaceMeasurement>& faces) {
    std::optional<QRectF> best;
    double bestArea = 0;
    for (const FaceMeasurement& face : faces) {
        double area = face.pixelBounds.width() * face.pixelBounds.height();
        if (!std::isfinite(area)) area = -1;
        if (!best || area > bestArea) {
            best = face.pixelBounds;
            bestArea = area;
        }
    }
    return best;
}

double gradientEnergy(const GrayBitmap& bitmap) {
    const std::int64_t w = bitmap.width;
    const std::int64_t h = bitmap.height;
    if (w < kMinMeasuredSide || h < kMinMeasuredSide) return 0;
    if (bitmap.pixels.size() < static_cast<std::size_t>(w * h)) return 0;
    // Per row the sum fits 32 bits up to 33 000 columns (130 050 at most per
    // pixel); wider rows take the 64-bit path.
    const bool narrowRows = w < 33000;
    std::uint64_t sum = 0;
    for (std::int64_t y = 1; y < h - 1; ++y) {
        const std::uint8_t* up = bitmap.pixels.data() + (y - 1) * w;
        const std::uint8_t* row = up + w;
        const std::uint8_t* down = row + w;
        if (narrowRows) {
            const int n = static_cast<int>(w);
            std::uint32_t rowSum = 0;
            for (int x = 1; x < n - 1; ++x) {
                const int gx = row[x + 1] - row[x - 1];
                const int gy = down[x] - up[x];
                rowSum += static_cast<std::uint32_t>(gx * gx + gy * gy);
            }
            sum += rowSum;
        } else {
            for (std::int64_t x = 1; x < w - 1; ++x) {
                const int gx = row[x + 1] - row[x - 1];
                const int gy = down[x] - up[x];
                sum += static_cast<std::uint32_t>(gx * gx + gy * gy);
            }
        }
    }
    const auto count = static_cast<double>((w - 2) * (h - 2));
    return static_cast<double>(sum) / count;
}

double gradientEnergy(const cv::Mat& image) {
    return measuredGradientEnergy(image).value_or(0);
}

double sharpnessValue(const cv::Mat& image, const std::optional<QRectF>& faceBox) {
    if (!faceBox) return gradientEnergy(image);
    const auto face = PixelRect::normalized(*faceBox);
    std::optional<double> best;
    const auto consider = [&](const std::optional<double>& v) {
        if (v && (!best || *v > *best)) best = v;
    };
    if (face) {
        // Eye band, rounded outward before it is clipped to the image.
        const QRectF band = PixelRect::roundedOutward(QRectF(face->x() + 0.1 * face->width(),
                                                             face->y() + 0.28 * face->height(),
                                                             0.8 * face->width(), 0.3 * face->height()));
        if (band.width() >= kMinMeasuredSide && band.height() >= kMinMeasuredSide) {
            if (const auto crop = PixelRect::crop(image, band)) consider(measuredGradientEnergy(*crop));
        }
        if (const auto padded = paddedFace(*face, ANALYSIS_SETTING(focus.facePadding), image)) {
            if (const auto crop = PixelRect::crop(image, *padded)) consider(measuredGradientEnergy(*crop));
        }
    }
    // A face whose crops cannot be measured is judged on the whole image.
    return best ? *best : gradientEnergy(image);
}

SharpnessMeasurement sharpness(const cv::Mat& image, const std::vector<FaceMeasurement>& faces,
                               std::optional<float> captureQuality) {
    const auto face = largestFaceBounds(faces);
    const double v = sharpnessValue(image, face);
    SharpnessMeasurement m;
    m.laplacianVariance = v;
    m.captureQuality = captureQuality;
    m.isBlurry = v < ANALYSIS_SETTING(focus.blurScore);
    m.landmarksReliable = !m.isBlurry && v >= ANALYSIS_SETTING(focus.landmarksReliableScore);
    m.measuredOnFace = face.has_value();
    return m;
}

bool exposureVerdict(double meanLuma, double darkFraction) {
    if (meanLuma < ANALYSIS_SETTING(exposure.darkMeanLuma)) return true;
    return meanLuma < ANALYSIS_SETTING(exposure.darkMeanWhenMostlyBlack) &&
           darkFraction >= ANALYSIS_SETTING(exposure.darkPixelFraction);
}

ExposureMeasurement exposure(const cv::Mat& image, const std::vector<FaceMeasurement>& faces) {
    ExposureMeasurement m;
    std::optional<cv::Mat> measured;
    if (const auto faceBox = largestFaceBounds(faces)) {
        if (const auto face = PixelRect::normalized(*faceBox)) {
            if (const auto padded = paddedFace(*face, ANALYSIS_SETTING(exposure.facePadding), image)) {
                measured = PixelRect::crop(image, *padded);
                m.measuredOnFace = measured.has_value();
            }
        }
    }
    const auto bitmap = grayBitmap(measured ? *measured : image);
    if (!bitmap || bitmap->pixels.empty()) {
        // Nothing could be measured: no finding either way.
        m.meanLuma = 0;
        m.darkFraction = 0;
        m.brightFraction = 0;
        m.isTooDark = false;
        m.isTooBright = false;
        return m;
    }

    std::array<std::uint64_t, 256> histogram{};
    for (const std::uint8_t v : bitmap->pixels) ++histogram[v];
    const auto level = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, 255)); };
    const int dark = level(ANALYSIS_SETTING(exposure.darkPixelLevel));
    const int bright = level(ANALYSIS_SETTING(exposure.brightPixelLevel));
    std::uint64_t sum = 0;
    std::uint64_t darkCount = 0;
    std::uint64_t brightCount = 0;
    for (int v = 0; v < 256; ++v) {
        const std::uint64_t count = histogram[static_cast<std::size_t>(v)];
        sum += count * static_cast<std::uint64_t>(v);
        if (v < dark) darkCount += count;
        if (v >= bright) brightCount += count;
    }
    const auto n = static_cast<double>(bitmap->pixels.size());
    m.meanLuma = static_cast<double>(sum) / n;
    m.darkFraction = static_cast<double>(darkCount) / n;
    m.brightFraction = static_cast<double>(brightCount) / n;
    m.isTooDark = exposureVerdict(m.meanLuma, m.darkFraction);
    m.isTooBright = m.meanLuma >= ANALYSIS_SETTING(exposure.brightMeanLuma) ||
                    m.brightFraction >= ANALYSIS_SETTING(exposure.brightPixelFraction);
    return m;
}

}  // namespace FaceMetrics
