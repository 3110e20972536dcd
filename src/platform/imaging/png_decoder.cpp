#include "platform/imaging/png_decoder.h"

#include <cstring>

#include <png.h>

namespace imaging {

bool looksLikePng(const std::uint8_t* data, std::size_t size) {
    return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
}

ImageResult decodePng(const std::uint8_t* data, std::size_t size) {
    if (!looksLikePng(data, size)) return ImageResult::failure(ImagingError::cannotDecodeImage);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data, size) == 0)
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    const std::int64_t pixels = std::int64_t{image.width} * image.height;
    if (pixels <= 0 || pixels > kMaxDecodedPixels || image.width > 1'000'000 || image.height > 1'000'000) {
        png_image_free(&image);
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    }
    image.format = PNG_FORMAT_BGR;
    cv::Mat bgr(static_cast<int>(image.height), static_cast<int>(image.width), CV_8UC3);
    const png_int_32 stride = static_cast<png_int_32>(bgr.step);
    // Transparent pixels are composited on black; without a background libpng would blend them
    // with whatever the (uninitialised) buffer holds.
    const png_color black{0, 0, 0};
    if (png_image_finish_read(&image, &black, bgr.data, stride, nullptr) == 0) {
        png_image_free(&image);
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    }
    return ImageResult::success(std::move(bgr));
}

}  // namespace imaging
