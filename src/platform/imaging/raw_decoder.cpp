#include "platform/imaging/raw_decoder.h"

#include "platform/imaging/image_scaling.h"
#include "platform/imaging/jpeg_decoder.h"
#include "platform/imaging/orientation.h"

#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace imaging {
namespace {

// Sensor sizes above this are refused before unpacking (the largest cameras are ~150 MP).
constexpr std::int64_t kMaxRawPixels = 400'000'000;
// No raw coding packs more samples into one byte of the file than deflate's ~1032:1 allows (cameras'
// own codings stay below a handful). A sensor larger than that is a header that lies: unpacking
// and developing it would cost a whole frame of nothing.
constexpr std::int64_t kMaxSamplesPerFileByte = 1032;

struct MemImageDeleter {
    void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};

// LibRaw reports damaged data and allocation failures on stderr unless told otherwise; both end
// in a failed call that we report ourselves.
void silentDataError(void*, const char*, const int) {}
void silentMemoryError(void*, const char*, const char*) {}

// Opens the file in a fresh LibRaw instance (heap: the object is large), or gives the error.
std::unique_ptr<LibRaw> openRaw(const QString& path, ImagingError& error) {
    if (!QFileInfo(path).isReadable()) {
        error = ImagingError::cannotReadFile;
        return nullptr;
    }
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(silentDataError, nullptr);
    raw->set_memerror_handler(silentMemoryError, nullptr);
    const QByteArray native = QFile::encodeName(path);
    // The file was readable a moment ago: any failure here is about its content.
    if (raw->open_file(native.constData()) != LIBRAW_SUCCESS) {
        error = ImagingError::cannotDecodeImage;
        return nullptr;
    }
    return raw;
}

}  // namespace

ImageResult rawEmbeddedPreview(const QString& path, int maxLongSide) {
    ImagingError error = ImagingError::cannotDecodeImage;
    std::unique_ptr<LibRaw> raw = openRaw(path, error);
    if (!raw) return ImageResult::failure(error);
    if (raw->unpack_thumb() != LIBRAW_SUCCESS) return ImageResult::failure(ImagingError::cannotDecodeImage);

    const libraw_thumbnail_t& t = raw->imgdata.thumbnail;
    if (t.thumb == nullptr || t.tlength == 0) return ImageResult::failure(ImagingError::cannotDecodeImage);
    // The RAW's own orientation (the one LibRaw develops with) governs its preview, whatever EXIF
    // the preview carries.
    const int orientation = orientationFromRawFlip(raw->imgdata.sizes.flip);

    cv::Mat bgr;
    if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
        JpegDecodeOptions options;
        options.maxLongSide = maxLongSide;
        ImageResult r = decodeJpeg(reinterpret_cast<const std::uint8_t*>(t.thumb), t.tlength, options);
        if (!r) return r;
        bgr = r.image;
    } else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && (t.tcolors == 3 || t.tcolors == 1)) {
        const std::int64_t needed = std::int64_t{t.twidth} * t.theight * t.tcolors;
        if (t.twidth == 0 || t.theight == 0 || needed > std::int64_t{t.tlength})
            return ImageResult::failure(ImagingError::cannotDecodeImage);
        const cv::Mat stored(t.theight, t.twidth, t.tcolors == 3 ? CV_8UC3 : CV_8UC1, t.thumb);
        cv::cvtColor(stored, bgr, t.tcolors == 3 ? cv::COLOR_RGB2BGR : cv::COLOR_GRAY2BGR);
        bgr = scaleToFit(bgr, maxLongSide);
    } else {
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    }
    return ImageResult::success(applyOrientation(bgr, orientation));
}

ImageResult developRaw(const QString& path, double scale) {
    if (!std::isfinite(scale) || scale <= 0.0) scale = 1.0;
    scale = std::min(scale, 1.0);

    ImagingError error = ImagingError::cannotDecodeImage;
    std::unique_ptr<LibRaw> raw = openRaw(path, error);
    if (!raw) return ImageResult::failure(error);

    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    const std::int64_t rawPixels = std::int64_t{sizes.raw_width} * sizes.raw_height;
    const std::int64_t outPixels = std::int64_t{sizes.width} * sizes.height;
    if (rawPixels <= 0 || outPixels <= 0 || rawPixels > kMaxRawPixels || outPixels > kMaxDecodedPixels ||
        rawPixels > QFileInfo(path).size() * kMaxSamplesPerFileByte)
        return ImageResult::failure(ImagingError::cannotDecodeImage);

    const bool half = scale <= 0.5;
    libraw_output_params_t& params = raw->imgdata.params;
    params.half_size = half ? 1 : 0;
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.output_color = 1;  // sRGB
    params.user_qual = 2;     // PPG: fast, and the result is downscaled anyway

    if (raw->unpack() != LIBRAW_SUCCESS) return ImageResult::failure(ImagingError::cannotDecodeImage);
    if (raw->dcraw_process() != LIBRAW_SUCCESS) return ImageResult::failure(ImagingError::cannotDecodeImage);
    int rc = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, MemImageDeleter> mem(raw->dcraw_make_mem_image(&rc));
    if (!mem || rc != LIBRAW_SUCCESS || mem->type != LIBRAW_IMAGE_BITMAP || mem->bits != 8 ||
        (mem->colors != 3 && mem->colors != 1) || mem->width == 0 || mem->height == 0)
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    const std::int64_t needed = std::int64_t{mem->width} * mem->height * mem->colors;
    if (needed > std::int64_t{mem->data_size}) return ImageResult::failure(ImagingError::cannotDecodeImage);

    // dcraw_make_mem_image delivers the image already turned by the file's orientation.
    const cv::Mat stored(mem->height, mem->width, mem->colors == 3 ? CV_8UC3 : CV_8UC1, mem->data);
    cv::Mat bgr;
    cv::cvtColor(stored, bgr, mem->colors == 3 ? cv::COLOR_RGB2BGR : cv::COLOR_GRAY2BGR);
    bgr = scaleBy(bgr, half ? scale / 0.5 : scale);
    return ImageResult::success(std::move(bgr));
}

}  // namespace imaging
