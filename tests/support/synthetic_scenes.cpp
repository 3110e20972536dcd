/*
 * Draws reproducible synthetic scenes with OpenCV. All the randomness comes from a cv::RNG seeded
 * from the arguments, so the same arguments always give the same image.
 */
#include "support/synthetic_scenes.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace test_support {

cv::Mat tiltedLandscape(double degrees, int width, int height, unsigned seed) {
    constexpr double kPi = 3.14159265358979323846;
    cv::Mat image(height, width, CV_8UC3);
    cv::RNG rng(seed);
    const double slope = std::tan(degrees * kPi / 180.0);
    cv::Mat texture(height, width, CV_8UC1);
    rng.fill(texture, cv::RNG::UNIFORM, 0, 40);
    cv::GaussianBlur(texture, texture, cv::Size(0, 0), 3.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double boundary = height / 2.0 - slope * (x - width / 2.0);
            // Gives pixel coverage from 0 to 1, which anti-aliases the edge. A row is full sky
            // when boundary ≥ y + 0.5 and full ground when boundary ≤ y − 0.5. At 10° the slope is
            // about 0.176, so 100 pixels right of centre the edge sits about 17.6 rows higher.
            const double sky = std::clamp(boundary - y + 0.5, 0.0, 1.0);  // sky coverage of the pixel
            const double skyTone = 200 - 40.0 * y / height;
            const double groundTone = 70 + texture.at<uchar>(y, x);
            const double v = sky * skyTone + (1 - sky) * groundTone;
            image.at<cv::Vec3b>(y, x) =
                cv::Vec3b(cv::saturate_cast<uchar>(v * 1.1), cv::saturate_cast<uchar>(v),
                          cv::saturate_cast<uchar>(v * 0.9));
        }
    }
    cv::Mat noise(image.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 6);
    cv::Mat out;
    // The noise is added in signed 16-bit so negative offsets survive. The final convertTo then
    // saturates back into 0–255.
    image.convertTo(out, CV_16SC3);
    out += noise;
    out.convertTo(out, CV_8UC3);
    return out;
}

cv::Mat shapesScene(int seed, int shift, int width, int height) {
    cv::Mat img(height, width, CV_8UC3);
    // shift only moves the shape centres in x. The gradient and every RNG draw stay the same, so
    // different shift values keep the same shapes. Shapes reaching past the border are clipped by
    // OpenCV's drawing.
    cv::RNG rng(static_cast<std::uint64_t>(seed) * 7919u + 17u);
    for (int y = 0; y < height; ++y) {
        auto* px = img.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x)
            px[x] = cv::Vec3b(static_cast<uchar>((x * 255) / width), static_cast<uchar>((y * 255) / height),
                              static_cast<uchar>((seed * 53) % 255));
    }
    for (int i = 0; i < 14; ++i) {
        const cv::Scalar color(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255));
        const cv::Point center(rng.uniform(0, width) + shift, rng.uniform(0, height));
        if (i % 2 == 0)
            cv::circle(img, center, rng.uniform(20, 120), color, cv::FILLED);
        else
            cv::rectangle(img, center, center + cv::Point(rng.uniform(30, 200), rng.uniform(30, 200)), color,
                          cv::FILLED);
    }
    return img;
}

}  // namespace test_support
