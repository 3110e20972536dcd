/*
 * Encodes test images as HEIC with libheif. writeHeic turns the upright BGR image into the stored
 * orientation with storedFor, converts it to interleaved RGB, copies it into a libheif image,
 * encodes it with HEVC at the layout's quality and orientation, attaches any EXIF, and writes the
 * file. Each libheif failure breaks out of one do/while(false) block, so the releases after it run
 * on every path.
 */
#include "support/heic_writer.h"

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <libheif/heif.h>

#include <cstring>
#include <mutex>

namespace test_support {
namespace {

// The stored pixels for an orientation: the inverse of turning them upright.
cv::Mat storedFor(const cv::Mat& upright, int orientation) {
    cv::Mat out;
    switch (orientation) {
        case 2:
            cv::flip(upright, out, 1);
            break;
        case 3:
            cv::rotate(upright, out, cv::ROTATE_180);
            break;
        case 4:
            cv::flip(upright, out, 0);
            break;
        case 5:
            // A transpose is its own inverse, so orientation 5 stores the same transform a reader
            // applies.
            cv::transpose(upright, out);
            break;
        case 6:
            // Orientation 6 is displayed by turning 90° clockwise, so the stored pixels are the
            // upright ones turned counter-clockwise; case 8 is the mirror of this.
            cv::rotate(upright, out, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        case 7: {
            cv::Mat t;
            // Flipping both axes and then transposing mirrors across the other diagonal, which,
            // like 5, is its own inverse.
            cv::flip(upright, t, -1);
            cv::transpose(t, out);
            break;
        }
        case 8:
            cv::rotate(upright, out, cv::ROTATE_90_CLOCKWISE);
            break;
        // Orientation 1 and any value outside 2…8 keep the pixels as they are.
        default:
            out = upright;
            break;
    }
    return out;
}

}  // namespace

bool writeHeic(const QString& path, const cv::Mat& upright, const HeicLayout& layout) {
    static std::once_flag once;
    // libheif is initialised once per process, however many files the tests write.
    std::call_once(once, [] { heif_init(nullptr); });

    cv::Mat rgb;
    cv::cvtColor(storedFor(upright, layout.orientation), rgb, cv::COLOR_BGR2RGB);

    heif_context* ctx = heif_context_alloc();
    heif_image* image = nullptr;
    heif_encoder* encoder = nullptr;
    heif_encoding_options* options = nullptr;
    heif_image_handle* handle = nullptr;
    bool ok = false;
    do {
        if (heif_image_create(rgb.cols, rgb.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                .code != heif_error_Ok)
            break;
        if (heif_image_add_plane(image, heif_channel_interleaved, rgb.cols, rgb.rows, 8).code !=
            heif_error_Ok)
            break;
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Copied row by row because the plane's stride may be wider than cols × 3.
        for (int y = 0; y < rgb.rows; ++y)
            std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgb.ptr(y),
                        static_cast<size_t>(rgb.cols) * 3);
        if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code != heif_error_Ok)
            break;
        heif_encoder_set_lossy_quality(encoder, layout.quality);
        options = heif_encoding_options_alloc();
        options->image_orientation = static_cast<heif_orientation>(layout.orientation);
        if (heif_context_encode_image(ctx, image, encoder, options, &handle).code != heif_error_Ok) break;
        if (!layout.exif.isEmpty() && heif_context_add_exif_metadata(ctx, handle, layout.exif.constData(),
                                                                     static_cast<int>(layout.exif.size()))
                                              .code != heif_error_Ok)
            break;
        ok = heif_context_write_to_file(ctx, QFile::encodeName(path).constData()).code == heif_error_Ok;
    } while (false);
    if (handle) heif_image_handle_release(handle);
    if (options) heif_encoding_options_free(options);
    if (encoder) heif_encoder_release(encoder);
    if (image) heif_image_release(image);
    heif_context_free(ctx);
    return ok;
}

}  // namespace test_support
