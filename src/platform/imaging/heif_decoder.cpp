/*
 * Decodes HEIF and AVIF data from memory with libheif and recognises such files by their ftyp box.
 * Each libheif object is held by a unique_ptr with its matching release function, so every early
 * failure frees what was allocated. The decoded RGB plane is wrapped without copying, scaled, then
 * converted to BGR into a new buffer before the libheif image is released.
 */
#include "platform/imaging/heif_decoder.h"

#include "platform/imaging/image_scaling.h"
#include "platform/imaging/imaging_init.h"

#include <opencv2/imgproc.hpp>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace imaging {
namespace {

// Each deleter calls the libheif free or release function for its object type.
struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

}  // namespace

bool looksLikeHeif(const QByteArray& bytes) {
    // Bytes 4–7 must read "ftyp" and bytes 8–11 hold the major brand. Only that brand is compared,
    // and compatible brands are not read.
    if (bytes.size() < 12 || std::memcmp(bytes.constData() + 4, "ftyp", 4) != 0) return false;
    const QByteArray brand = bytes.mid(8, 4);
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc",
                                         "hevx", "mif1", "msf1", "avif", "avis"};
    for (const char* b : brands)
        if (brand == b) return true;
    return false;
}

ImageResult decodeHeif(const QByteArray& bytes, int maxLongSide) {
    ensureImagingInitialized();
    std::unique_ptr<heif_context, ContextDeleter> ctx(heif_context_alloc());
    if (!ctx) return ImageResult::failure(ImagingError::cannotDecodeImage);
    // Passes 32768 to libheif as the context's maximum image size limit.
    heif_context_set_maximum_image_size_limit(ctx.get(), 32768);
    // The context reads `bytes` in place, which holds because `bytes` outlives `ctx` in this
    // function.
    heif_error err = heif_context_read_from_memory_without_copy(ctx.get(), bytes.constData(),
                                                                static_cast<size_t>(bytes.size()), nullptr);
    if (err.code != heif_error_Ok) return ImageResult::failure(ImagingError::cannotDecodeImage);

    heif_image_handle* rawHandle = nullptr;
    err = heif_context_get_primary_image_handle(ctx.get(), &rawHandle);
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    if (err.code != heif_error_Ok || !handle) return ImageResult::failure(ImagingError::cannotDecodeImage);

    const std::int64_t w = heif_image_handle_get_width(handle.get());
    const std::int64_t h = heif_image_handle_get_height(handle.get());
    // Width and height are multiplied as 64-bit values, so sides as large as 40000×40000 give
    // 1.6e9 without overflow before the check against kMaxDecodedPixels.
    if (w <= 0 || h <= 0 || w * h > kMaxDecodedPixels)
        return ImageResult::failure(ImagingError::cannotDecodeImage);

    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    // Zero asks libheif to apply crop, rotation and mirroring, and HDR content is reduced to 8
    // bits per channel.
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    err = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                            options.get());
    std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    if (err.code != heif_error_Ok || !image) return ImageResult::failure(ImagingError::cannotDecodeImage);

    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int outW = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int outH = heif_image_get_height(image.get(), heif_channel_interleaved);
    // A row must hold at least 3 bytes per pixel for the interleaved RGB Mat built below.
    if (plane == nullptr || outW <= 0 || outH <= 0 || stride < outW * 3)
        return ImageResult::failure(ImagingError::cannotDecodeImage);

    // Wraps libheif's plane without copying, so the Mat is valid only while `image` is alive.
    const cv::Mat rgb(outH, outW, CV_8UC3, const_cast<uint8_t*>(plane), static_cast<size_t>(stride));
    cv::Mat scaled = scaleToFit(rgb, maxLongSide);
    cv::Mat bgr;
    cv::cvtColor(scaled, bgr, cv::COLOR_RGB2BGR);  // always a fresh buffer, independent of libheif's
    return ImageResult::success(std::move(bgr));
}

}  // namespace imaging
