#include "platform/imaging/orientation.h"

#include <opencv2/core.hpp>

#include <cstring>

namespace imaging {

cv::Mat applyOrientation(const cv::Mat& image, int orientation) {
    if (image.empty()) return image;
    cv::Mat out;
    switch (orientation) {
        case 2:
            cv::flip(image, out, 1);
            return out;
        case 3:
            cv::rotate(image, out, cv::ROTATE_180);
            return out;
        case 4:
            cv::flip(image, out, 0);
            return out;
        case 5:
            cv::transpose(image, out);
            return out;
        case 6:
            cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE);
            return out;
        case 7: {
            cv::Mat t;
            cv::transpose(image, t);
            cv::flip(t, out, -1);
            return out;
        }
        case 8:
            cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE);
            return out;
        default:
            return image;
    }
}

namespace {

struct TiffReader {
    const std::uint8_t* data;
    std::size_t size;
    bool little;

    bool u16(std::size_t at, std::uint32_t& v) const {
        if (at > size || size - at < 2) return false;
        v = little ? (data[at] | (data[at + 1] << 8)) : ((data[at] << 8) | data[at + 1]);
        return true;
    }
    bool u32(std::size_t at, std::uint32_t& v) const {
        if (at > size || size - at < 4) return false;
        const std::uint32_t b0 = data[at], b1 = data[at + 1], b2 = data[at + 2], b3 = data[at + 3];
        v = little ? (b0 | (b1 << 8) | (b2 << 16) | (b3 << 24)) : ((b0 << 24) | (b1 << 16) | (b2 << 8) | b3);
        return true;
    }
};

}  // namespace

int exifOrientation(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr) return 1;
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
        data += 6;
        size -= 6;
    }
    if (size < 8) return 1;
    TiffReader r{data, size, false};
    if (data[0] == 'I' && data[1] == 'I')
        r.little = true;
    else if (!(data[0] == 'M' && data[1] == 'M'))
        return 1;
    std::uint32_t magic = 0, ifd = 0, count = 0;
    if (!r.u16(2, magic) || magic != 42 || !r.u32(4, ifd) || !r.u16(ifd, count)) return 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = std::size_t{ifd} + 2 + std::size_t{i} * 12;
        std::uint32_t tag = 0, type = 0, n = 0, value = 0;
        if (!r.u16(entry, tag) || !r.u16(entry + 2, type) || !r.u32(entry + 4, n)) return 1;
        if (tag != 0x0112) continue;
        if (type != 3 || n < 1 || !r.u16(entry + 8, value)) return 1;  // SHORT, inline
        return (value >= 1 && value <= 8) ? static_cast<int>(value) : 1;
    }
    return 1;
}

int orientationFromRawFlip(int flip) {
    // dcraw stores EXIF orientation o as "50132467"[o & 7]; this is the inverse.
    switch (flip) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 3:
            return 3;
        case 2:
            return 4;
        case 4:
            return 5;
        case 6:
            return 6;
        case 7:
            return 7;
        case 5:
            return 8;
        default:
            return 1;
    }
}

}  // namespace imaging
