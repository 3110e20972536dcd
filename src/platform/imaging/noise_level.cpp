/*
 * Estimates the deviation of white noise in an 8-bit gray image. Each interior pixel's response to
 * the 3 × 3 mask is tallied by its absolute value in a histogram, and the histogram's median is
 * scaled to σ.
 */
#include "platform/imaging/noise_level.h"

#include <array>
#include <cstdlib>

namespace imaging {

double noiseSigma(const cv::Mat& gray) {
    if (gray.type() != CV_8UC1 || gray.cols < 3 || gray.rows < 3) return 0;
    std::array<long, 2041> histogram{};  // |response| ≤ 8 × 255
    for (int y = 1; y + 1 < gray.rows; ++y) {
        const uchar* a = gray.ptr<uchar>(y - 1);
        const uchar* b = gray.ptr<uchar>(y);
        const uchar* c = gray.ptr<uchar>(y + 1);
        for (int x = 1; x + 1 < gray.cols; ++x) {
            const int r = a[x - 1] - 2 * a[x] + a[x + 1] - 2 * b[x - 1] + 4 * b[x] - 2 * b[x + 1] + c[x - 1] -
                          2 * c[x] + c[x + 1];
            ++histogram[std::size_t(std::abs(r))];
        }
    }
    // Only the interior counts: border rows and columns are never filtered.
    const long total = long(gray.cols - 2) * long(gray.rows - 2);
    long seen = 0;
    std::size_t median = 0;
    while (median + 1 < histogram.size() && (seen += histogram[median]) * 2 < total) ++median;
    // The loop stops at the first bin where the running count reaches half the total; for example,
    // a median of 8 gives 8 / 0.6745 / 6 ≈ 1.98.
    return double(median) / 0.6745 / 6.0;
}

}  // namespace imaging
