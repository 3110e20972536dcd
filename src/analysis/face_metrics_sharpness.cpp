// Sharpness (focus energy at a fixed face scale) and exposure (gray level
// histogram) of a photo, measured on its largest face or on the whole image.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "analysis/face_metrics.h"
#include "analysis/pixel_rect.h"
#include "analysis/settings_field.h"
#include "platform/imaging/noise_level.h"

namespace FaceMetrics {

namespace {

constexpr std::int64_t kMinMeasuredSide = 16;

// Face width, in pixels, at which a face's focus is measured: a larger face is
// redrawn this wide first, so that the measure reads the same detail whatever
// the face's size in the image. A smaller face is measured as it is: redrawing
// it larger would invent no detail.
constexpr double kFocusFaceWidth = 80;

// A face wider than kFocusFaceWidth / kLargeFaceShare is measured at this share
// of its own width instead: a face that fills the frame is shrunk at most
// 2.5 times, so that a streak of a few percent of the photo (a moving subject
// or camera) still spans several measured pixels rather than vanishing into one.
constexpr double kLargeFaceShare = 0.4;

// Second-difference energy of a sharp face falls about as the measuring width
// to this power (measured on the sharp fixture portraits between 80 and 240
// pixels); a face measured wider is scaled back by it, so that the default
// `focus.blurScore` keeps its place whatever the measuring width.
constexpr double kWidthExponent = 1.2;

// Scales the focus energy so that the default `focus.blurScore` keeps its
// place on clean photos: the clean fixture photos that passed under the plain
// gradient energy still pass.
constexpr double kFocusGain = 1.65;

// A face whose padded crop has a detail falloff from this value is smeared:
// its detail stops short of the finest scale, as in a photo blurred as shot
// (moved, missed or redrawn from fewer pixels), where a soft but usable face
// keeps some of it. Set on the labelled fixture photos: nine of the eleven
// faces blurred as shot read 4.3 to 6.2, sharp and soft faces mostly under 4.2.
constexpr double kSmearedFalloff = 4.27;

// A smeared face is out of focus up to this multiple of `focus.blurScore`;
// from there its energy is high enough to keep, whatever its falloff.
constexpr double kSmearedCeiling = 1.65;

// Immerkær's median estimate reads camera noise that went through JPEG
// compression about a tenth low (measured on noisy copies of the fixture
// photos); the noise taken out is the estimate times this factor.
constexpr double kNoiseReading = 1.1;

// How white noise of unit variance in an image reaches the second differences
// of the image redrawn along one axis from `from` to `to` pixels by area
// averaging (cv::INTER_AREA): the mean, over the interior output pixels, of the
// inner products of the weight rows of the value (0), the central first
// difference (1) and the second difference (2). Identity weights give
// {{1, 0, −2}, {0, 2, 0}, {−2, 0, 6}}.
using AxisNoise = std::array<std::array<double, 3>, 3>;

AxisNoise axisNoise(int from, int to) {
    // Weight rows of the output pixels, each over input pixels first..first+n−1.
    struct Row {
        int first = 0;
        std::vector<double> weights;
    };
    std::vector<Row> rows(static_cast<std::size_t>(to));
    const double cell = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double a = i * cell, b = std::min(double(from), a + cell);
        Row& row = rows[std::size_t(i)];
        row.first = int(std::floor(a));
        for (int k = row.first; k < from && k < b; ++k) {
            const double overlap = std::min(b, k + 1.0) - std::max(a, double(k));
            row.weights.push_back(std::max(0.0, overlap) / (b - a));
        }
    }
    AxisNoise g{};
    if (to < 3) return g;
    std::vector<double> op[3];
    for (int i = 1; i + 1 < to; ++i) {
        const Row& before = rows[std::size_t(i - 1)];
        const Row& at = rows[std::size_t(i)];
        const Row& after = rows[std::size_t(i + 1)];
        const int first = before.first;
        const int last = after.first + int(after.weights.size());
        for (auto& v : op) v.assign(std::size_t(last - first), 0.0);
        const auto add = [&](std::vector<double>& v, const Row& r, double f) {
            for (std::size_t k = 0; k < r.weights.size(); ++k)
                v[std::size_t(r.first - first) + k] += f * r.weights[k];
        };
        add(op[0], at, 1);
        add(op[1], after, 1);
        add(op[1], before, -1);
        add(op[2], after, 1);
        add(op[2], at, -2);
        add(op[2], before, 1);
        for (int p = 0; p < 3; ++p)
            for (int q = p; q < 3; ++q) {
                double dot = 0;
                for (std::size_t k = 0; k < op[p].size(); ++k) dot += op[p][k] * op[q][k];
                g[std::size_t(p)][std::size_t(q)] += dot;
            }
    }
    for (int p = 0; p < 3; ++p)
        for (int q = p; q < 3; ++q) {
            g[std::size_t(p)][std::size_t(q)] /= double(to - 2);
            g[std::size_t(q)][std::size_t(p)] = g[std::size_t(p)][std::size_t(q)];
        }
    return g;
}

// Sums, over the interior pixels of `gray` (CV_8UC1), of the products of its
// second differences dxx, dyy and dxy: the second difference along a direction
// (cos t, sin t) is c²·dxx + 2cs·dxy + s²·dyy, so its mean square is a quartic
// form in (c, s).
struct SecondDifferenceSums {
    double xxxx = 0, yyyy = 0, xyxy = 0, xxyy = 0, xxxy = 0, yyxy = 0;
    double count = 0;

    // The mean square of the second difference along (c, s).
    double meanSquare(double c, double s) const {
        const double cc = c * c, ss = s * s, cs = c * s;
        return (cc * cc * xxxx + ss * ss * yyyy + 4 * cc * ss * xyxy + 2 * cc * ss * xxyy +
                4 * cc * cs * xxxy + 4 * cs * ss * yyxy) /
               count;
    }
};

SecondDifferenceSums secondDifferenceSums(const cv::Mat& gray) {
    SecondDifferenceSums sums;
    for (int y = 1; y + 1 < gray.rows; ++y) {
        const std::uint8_t* up = gray.ptr<std::uint8_t>(y - 1);
        const std::uint8_t* row = gray.ptr<std::uint8_t>(y);
        const std::uint8_t* down = gray.ptr<std::uint8_t>(y + 1);
        std::int64_t rowXxxx = 0, rowYyyy = 0, rowXyxy = 0, rowXxyy = 0, rowXxxy = 0, rowYyxy = 0;
        for (int x = 1; x + 1 < gray.cols; ++x) {
            const int dxx = row[x + 1] - 2 * row[x] + row[x - 1];
            const int dyy = down[x] - 2 * row[x] + up[x];
            const int dxy4 = down[x + 1] - down[x - 1] - up[x + 1] + up[x - 1];  // 4 × dxy
            rowXxxx += dxx * dxx;
            rowYyyy += dyy * dyy;
            rowXyxy += dxy4 * dxy4;
            rowXxyy += dxx * dyy;
            rowXxxy += dxx * dxy4;
            rowYyxy += dyy * dxy4;
        }
        sums.xxxx += double(rowXxxx);
        sums.yyyy += double(rowYyyy);
        sums.xyxy += double(rowXyxy) / 16;
        sums.xxyy += double(rowXxyy);
        sums.xxxy += double(rowXxxy) / 4;
        sums.yyxy += double(rowYyxy) / 4;
    }
    sums.count = double(gray.cols - 2) * double(gray.rows - 2);
    return sums;
}

constexpr int kDirections = 16;  // every 11.25°, over half a turn
constexpr double kPi = 3.14159265358979323846;

// The focus energy of `gray` (CV_8UC1, at least 16 × 16), given the noise of
// the image it was redrawn from (itself when not `redrawn`) and how that
// redrawing carries white noise.
double weakestDirectionEnergy(const cv::Mat& gray, bool redrawn, double nativeSigma, const AxisNoise& nx,
                              const AxisNoise& ny) {
    const SecondDifferenceSums sums = secondDifferenceSums(gray);
    // Two readings of the noise, the larger taken out along each direction:
    // - white noise of deviation σ in the image before it was redrawn adds σ²
    //   times these to the six sums (per pixel);
    // - white noise of deviation σ in `gray` itself adds σ²·(6 − 3c²s²) along
    //   (c, s).
    // The first reads low when the noise was not white before the redrawing
    // (the analysis image is itself redrawn from the photo, and JPEG smooths
    // its noise); the second reads low when the redrawing averaged the noise
    // unevenly (area averaging by a fraction), which Immerkær's kernel barely
    // sees but the second differences still do.
    const double before = kNoiseReading * kNoiseReading * nativeSigma * nativeSigma;
    const double here =
        kNoiseReading * kNoiseReading * std::pow(redrawn ? imaging::noiseSigma(gray) : nativeSigma, 2);
    const double nXxxx = before * nx[2][2] * ny[0][0], nYyyy = before * nx[0][0] * ny[2][2];
    const double nXyxy = before * nx[1][1] * ny[1][1] / 16, nXxyy = before * nx[2][0] * ny[0][2];
    const double nXxxy = before * nx[2][1] * ny[0][1] / 4, nYyxy = before * nx[0][1] * ny[2][1] / 4;
    double weakest = std::numeric_limits<double>::infinity();
    for (int k = 0; k < kDirections; ++k) {
        const double c = std::cos(k * kPi / kDirections), s = std::sin(k * kPi / kDirections);
        const double cc = c * c, ss = s * s, cs = c * s;
        const double meanSquare = sums.meanSquare(c, s);
        const double noise = cc * cc * nXxxx + ss * ss * nYyyy + 4 * cc * ss * nXyxy + 2 * cc * ss * nXxyy +
                             4 * cc * cs * nXxxy + 4 * cs * ss * nYyxy;
        weakest = std::min(weakest, meanSquare - std::max(noise, here * (6 - 3 * cc * ss)));
    }
    return kFocusGain * 2 * std::max(0.0, weakest);
}

// The mean square of the second difference of `gray` (CV_8UC1, at least 3 × 3)
// over all directions, less what its own sensor noise adds.
double meanDirectionEnergy(const cv::Mat& gray) {
    const SecondDifferenceSums sums = secondDifferenceSums(gray);
    const double noise = kNoiseReading * kNoiseReading * std::pow(imaging::noiseSigma(gray), 2);
    double total = 0;
    for (int k = 0; k < kDirections; ++k) {
        const double c = std::cos(k * kPi / kDirections), s = std::sin(k * kPi / kDirections);
        total += sums.meanSquare(c, s) - noise * (6 - 3 * c * c * s * s);
    }
    return total / kDirections;
}

// Focus energy of the image redrawn at `scale` (at most 1), its noise read both
// before and after the redrawing; nothing when it cannot be measured (no
// bitmap, or under 16 pixels in either direction). With `falloff`, the
// detailFalloff of the redrawn image is left there as well.
std::optional<double> measuredFocusEnergy(const cv::Mat& image, double scale,
                                          std::optional<double>* falloff = nullptr) {
    auto bitmap = grayBitmap(image);
    if (!bitmap || bitmap->width < kMinMeasuredSide || bitmap->height < kMinMeasuredSide) return std::nullopt;
    cv::Mat gray(int(bitmap->height), int(bitmap->width), CV_8UC1, bitmap->pixels.data());
    if (scale >= 0.95) {
        if (falloff) *falloff = detailFalloff(gray);
        return focusEnergy(gray);
    }
    const auto side = [&](int n) { return std::max(int(kMinMeasuredSide), int(std::lround(n * scale))); };
    cv::Mat measured;
    cv::resize(gray, measured, cv::Size(side(gray.cols), side(gray.rows)), 0, 0, cv::INTER_AREA);
    if (falloff) *falloff = detailFalloff(measured);
    return weakestDirectionEnergy(measured, true, imaging::noiseSigma(gray),
                                  axisNoise(gray.cols, measured.cols), axisNoise(gray.rows, measured.rows));
}

// The focus of a face: its sharpness value, and the detail falloff of its
// padded crop at the measuring scale (nothing when that crop is not measured).
struct FocusReading {
    double value = 0;
    std::optional<double> falloff;
};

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
    const auto bitmap = grayBitmap(image);
    return bitmap ? gradientEnergy(*bitmap) : 0;
}

double focusEnergy(const cv::Mat& gray) {
    if (gray.type() != CV_8UC1 || gray.cols < kMinMeasuredSide || gray.rows < kMinMeasuredSide) return 0;
    const AxisNoise identity = {{{1, 0, -2}, {0, 2, 0}, {-2, 0, 6}}};
    return weakestDirectionEnergy(gray, false, imaging::noiseSigma(gray), identity, identity);
}

namespace {

FocusReading focusReading(const cv::Mat& image, const std::optional<QRectF>& faceBox) {
    if (!faceBox) return {measuredFocusEnergy(image, 1).value_or(0), std::nullopt};
    const auto face = PixelRect::normalized(*faceBox);
    std::optional<double> best;
    const auto consider = [&](const std::optional<double>& v) {
        if (v && (!best || *v > *best)) best = v;
    };
    std::optional<double> falloff;
    double gain = 1;
    if (face) {
        const double width = std::max(kFocusFaceWidth, kLargeFaceShare * face->width());
        const double scale = std::min(1.0, width / face->width());
        if (face->width() > width) gain = std::pow(width / kFocusFaceWidth, kWidthExponent);
        // Eye band, rounded outward before it is clipped to the image.
        const QRectF band = PixelRect::roundedOutward(QRectF(face->x() + 0.1 * face->width(),
                                                             face->y() + 0.28 * face->height(),
                                                             0.8 * face->width(), 0.3 * face->height()));
        if (band.width() >= kMinMeasuredSide && band.height() >= kMinMeasuredSide) {
            if (const auto crop = PixelRect::crop(image, band)) consider(measuredFocusEnergy(*crop, scale));
        }
        if (const auto padded = paddedFace(*face, ANALYSIS_SETTING(focus.facePadding), image)) {
            if (const auto crop = PixelRect::crop(image, *padded))
                consider(measuredFocusEnergy(*crop, scale, &falloff));
        }
    }
    // A face whose crops cannot be measured is judged on the whole image.
    if (!best) return {measuredFocusEnergy(image, 1).value_or(0), std::nullopt};
    return {gain * *best, falloff};
}

}  // namespace

std::optional<double> detailFalloff(const cv::Mat& gray) {
    if (gray.type() != CV_8UC1 || gray.cols < kMinMeasuredSide || gray.rows < kMinMeasuredSide)
        return std::nullopt;
    const double fine = meanDirectionEnergy(gray);
    if (!(fine > 0)) return std::nullopt;
    cv::Mat half;
    cv::resize(gray, half,
               cv::Size(std::max(int(kMinMeasuredSide), gray.cols / 2),
                        std::max(int(kMinMeasuredSide), gray.rows / 2)),
               0, 0, cv::INTER_AREA);
    return meanDirectionEnergy(half) / fine;
}

double sharpnessValue(const cv::Mat& image, const std::optional<QRectF>& faceBox) {
    return focusReading(image, faceBox).value;
}

SharpnessMeasurement sharpness(const cv::Mat& image, const std::vector<FaceMeasurement>& faces,
                               std::optional<float> captureQuality) {
    const auto face = largestFaceBounds(faces);
    const FocusReading reading = focusReading(image, face);
    const double v = reading.value;
    const double blurScore = ANALYSIS_SETTING(focus.blurScore);
    SharpnessMeasurement m;
    m.laplacianVariance = v;
    m.captureQuality = captureQuality;
    m.isBlurry = v < blurScore ||
                 (reading.falloff && *reading.falloff >= kSmearedFalloff && v < kSmearedCeiling * blurScore);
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
