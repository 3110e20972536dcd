#include "platform/imaging/png_decoder.h"

#include <cstring>
#include <vector>

#include <png.h>

namespace imaging {
namespace {

constexpr std::size_t kSignatureBytes = 8;
// Deflate cannot expand its input by more than about 1032:1.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Chunks whose content libpng allocates and inflates although no pixel depends on it: text and the
// ICC profile (the simplified reader applies no colour management).
bool isDroppedChunk(const std::uint8_t* type) {
    for (const char* name : {"tEXt", "zTXt", "iTXt", "iCCP"})
        if (std::memcmp(type, name, 4) == 0) return true;
    return false;
}

int channelsOf(int colorType) {
    switch (colorType) {
        case 0:
            return 1;  // gray
        case 2:
            return 3;  // RGB
        case 3:
            return 1;  // palette
        case 4:
            return 2;  // gray + alpha
        case 6:
            return 4;  // RGBA
        default:
            return 0;
    }
}

// Checks the chunk list before libpng sees it: every chunk lies within the bytes that are there, the
// header comes first, and there is enough compressed data for the image it declares. False when
// the stream cannot hold an image. When chunks have to be dropped, `kept` receives the stream
// without them; otherwise it stays empty and the stream is used as it is.
bool checkStream(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& kept) {
    kept.clear();
    bool copying = false;
    std::uint64_t rawBytes = 0;   // filtered image data the header declares
    std::uint64_t idatBytes = 0;  // compressed image data present
    std::size_t pos = kSignatureBytes;
    bool sawHeader = false;
    while (pos < size) {
        if (size - pos < 12) return false;  // cut inside a chunk's frame
        const std::uint32_t length = bigEndian32(data + pos);
        const std::uint8_t* type = data + pos + 4;
        if (length > size - pos - 12) return false;  // longer than the bytes left
        const std::size_t chunkBytes = std::size_t{length} + 12;
        if (!sawHeader) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            const std::uint8_t* h = data + pos + 8;
            const std::uint64_t width = bigEndian32(h), height = bigEndian32(h + 4);
            const int bits = h[8], channels = channelsOf(h[9]);
            if (width == 0 || height == 0 || channels == 0 || bits == 0) return false;
            rawBytes = height * (1 + (width * channels * static_cast<std::uint64_t>(bits) + 7) / 8);
            sawHeader = true;
        }
        if (std::memcmp(type, "IDAT", 4) == 0) idatBytes += length;
        if (isDroppedChunk(type)) {
            if (!copying) kept.assign(data, data + pos);
            copying = true;
        } else if (copying) {
            kept.insert(kept.end(), data + pos, data + pos + chunkBytes);
        }
        pos += chunkBytes;
        if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    return sawHeader && idatBytes * kMaxDeflateRatio >= rawBytes;
}

}  // namespace

bool looksLikePng(const std::uint8_t* data, std::size_t size) {
    return size >= kSignatureBytes && std::memcmp(data, "\x89PNG\r\n\x1a\n", kSignatureBytes) == 0;
}

ImageResult decodePng(const std::uint8_t* data, std::size_t size) {
    if (!looksLikePng(data, size)) return ImageResult::failure(ImagingError::cannotDecodeImage);
    std::vector<std::uint8_t> filtered;
    if (!checkStream(data, size, filtered)) return ImageResult::failure(ImagingError::cannotDecodeImage);
    if (!filtered.empty()) {
        data = filtered.data();
        size = filtered.size();
    }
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
