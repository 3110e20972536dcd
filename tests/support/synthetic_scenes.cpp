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
    image.convertTo(out, CV_16SC3);
    out += noise;
    out.convertTo(out, CV_8UC3);
    return out;
}

}  // namespace test_support
