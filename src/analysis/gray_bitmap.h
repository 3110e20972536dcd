#pragma once

#include <cstdint>
#include <vector>

// An 8-bit gray rendering of an image: 0 black, 255 white. The pixel in column
// x and row y is pixels[y * width + x]; row 0 is the top row. Made by
// FaceMetrics::grayBitmap, which never gives a bitmap smaller than 4 × 4.
struct GrayBitmap {
    std::vector<std::uint8_t> pixels;
    std::int64_t width = 0;
    std::int64_t height = 0;

    std::uint8_t at(std::int64_t x, std::int64_t y) const {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};
