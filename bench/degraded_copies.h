#pragma once

// Degraded copies of photos for the measuring tools: blur, noise, exposure and
// compression, each reproducible (noise from a seeded generator).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace DegradedCopies {

inline cv::Mat gaussianBlur(const cv::Mat& image, double sigma) {
    cv::Mat out;
    sigma = std::max(0.3, sigma);
    cv::GaussianBlur(image, out, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    return out;
}

// A straight streak of `length` pixels (made odd), horizontal at 0°, turned
// counter-clockwise by `degrees` otherwise.
inline cv::Mat motionBlur(const cv::Mat& image, int length, double degrees = 0) {
    length = std::max(1, length) | 1;
    cv::Mat kernel;
    if (degrees == 0) {
        kernel = cv::Mat::ones(1, length, CV_32F) / double(length);
    } else {
        // The line sampled every tenth of a pixel, each sample spread over its
        // four neighbouring taps (bilinear), then normalized to a sum of 1.
        const int side = length + 2;
        kernel = cv::Mat::zeros(side, side, CV_32F);
        const double centre = (side - 1) / 2.0;
        const double radians = degrees * 3.14159265358979323846 / 180.0;
        const double dx = std::cos(radians), dy = -std::sin(radians);
        const int samples = 10 * (length - 1);
        for (int i = 0; i <= samples; ++i) {
            const double s = -(length - 1) / 2.0 + double(i) / 10.0;
            const double x = centre + s * dx, y = centre + s * dy;
            const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
            const double fx = x - x0, fy = y - y0;
            kernel.at<float>(y0, x0) += float((1 - fx) * (1 - fy));
            kernel.at<float>(y0, x0 + 1) += float(fx * (1 - fy));
            kernel.at<float>(y0 + 1, x0) += float((1 - fx) * fy);
            kernel.at<float>(y0 + 1, x0 + 1) += float(fx * fy);
        }
        kernel /= cv::sum(kernel)[0];
    }
    cv::Mat out;
    cv::filter2D(image, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    return out;
}

inline cv::Mat noise(const cv::Mat& image, double sigma, std::uint64_t seed) {
    cv::Mat grain(image.size(), CV_16SC(image.channels()));
    cv::RNG rng(seed * 7919 + 13);
    rng.fill(grain, cv::RNG::NORMAL, 0, sigma);
    cv::Mat wide, out;
    image.convertTo(wide, CV_16S);
    wide += grain;
    wide.convertTo(out, CV_8U);
    return out;
}

// Every level times `factor`, clipped: under-exposure below 1, over-exposure above.
inline cv::Mat gain(const cv::Mat& image, double factor) {
    cv::Mat out;
    image.convertTo(out, -1, factor, 0);
    return out;
}

inline cv::Mat jpeg(const cv::Mat& image, int quality) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

}  // namespace DegradedCopies
