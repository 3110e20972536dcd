/*
 * Decodes WebP bytes straight into a BGR Mat, reading the features first so the size is checked
 * before anything is allocated, and letting libwebp scale during decoding when the long side is
 * above maxLongSide.
 */
#include "platform/imaging/webp_decoder.h"

#include <algorithm>
#include <cstdint>

#include <webp/decode.h>

namespace imaging {

ImageResult decodeWebp(const QByteArray& bytes, int maxLongSide) {
    const auto refused = [] { return ImageResult::failure(ImagingError::cannotDecodeImage); };
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK)
        return refused();
    const int width = config.input.width, height = config.input.height;
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxDecodedPixels) return refused();

    int outWidth = width, outHeight = height;
    const int longSide = std::max(width, height);
    // Both sides scale by maxLongSide / longSide, truncated and at least 1: 4000x3000 with 1000
    // gives 1000x750.
    if (maxLongSide > 0 && longSide > maxLongSide) {
        outWidth = std::max(1, static_cast<int>(std::int64_t{width} * maxLongSide / longSide));
        outHeight = std::max(1, static_cast<int>(std::int64_t{height} * maxLongSide / longSide));
        config.options.use_scaling = 1;
        config.options.scaled_width = outWidth;
        config.options.scaled_height = outHeight;
    }
    cv::Mat bgr(outHeight, outWidth, CV_8UC3);
    config.output.colorspace = MODE_BGR;
    // libwebp writes into the Mat's own rows at its step, so no copy follows; WebPFreeDecBuffer
    // leaves that external memory alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = bgr.data;
    config.output.u.RGBA.stride = static_cast<int>(bgr.step);
    config.output.u.RGBA.size = bgr.step * static_cast<std::size_t>(outHeight);
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return refused();
    return ImageResult::success(std::move(bgr));
}

}  // namespace imaging
