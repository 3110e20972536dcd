#include "platform/imaging/jpeg_decoder.h"

#include "platform/imaging/image_scaling.h"

#include <opencv2/core.hpp>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace imaging {
namespace {

// Source images above this many pixels are refused even when a DCT scale would shrink them.
constexpr std::int64_t kMaxJpegSourcePixels = 1'000'000'000;
// Upper bound of libjpeg's working memory (coefficient buffers of progressive files).
constexpr long kMaxJpegWorkingMemory = 1'500'000'000L;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void onOutputMessage(j_common_ptr) {}

// All state the decode touches after setjmp lives here, outside the jumping frame's locals.
struct DecodeState {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cv::Mat pixels;
    int sourceWidth = 0;
    int sourceHeight = 0;
    bool cmyk = false;
    bool adobeInverted = false;
    bool created = false;
};

int scaleNumerator(unsigned longSide, int maxLongSide) {
    if (maxLongSide <= 0 || longSide == 0) return 8;
    for (int num : {1, 2, 4}) {
        // libjpeg rounds scaled dimensions up.
        const std::uint64_t scaled = (std::uint64_t{longSide} * num + 7) / 8;
        if (scaled >= static_cast<std::uint64_t>(maxLongSide)) return num;
    }
    return 8;
}

// Returns false on any libjpeg error. Only trivially destructible locals live in this frame.
bool runDecode(DecodeState* st, const std::uint8_t* data, std::size_t size, int maxLongSide) {
    jpeg_decompress_struct* cinfo = &st->cinfo;
    cinfo->err = jpeg_std_error(&st->err.pub);
    st->err.pub.error_exit = onError;
    st->err.pub.output_message = onOutputMessage;
    if (setjmp(st->err.jump)) return false;

    jpeg_create_decompress(cinfo);
    st->created = true;
    cinfo->mem->max_memory_to_use = kMaxJpegWorkingMemory;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;

    const std::int64_t srcPixels = std::int64_t{cinfo->image_width} * cinfo->image_height;
    if (srcPixels <= 0 || srcPixels > kMaxJpegSourcePixels) return false;
    st->sourceWidth = static_cast<int>(cinfo->image_width);
    st->sourceHeight = static_cast<int>(cinfo->image_height);

    const unsigned longSide =
        cinfo->image_width > cinfo->image_height ? cinfo->image_width : cinfo->image_height;
    cinfo->scale_num = static_cast<unsigned>(scaleNumerator(longSide, maxLongSide));
    cinfo->scale_denom = 8;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        cinfo->out_color_space = JCS_CMYK;
        st->cmyk = true;
        st->adobeInverted = cinfo->saw_Adobe_marker;
    } else {
        cinfo->out_color_space = JCS_EXT_BGR;
    }
    jpeg_calc_output_dimensions(cinfo);
    const std::int64_t outPixels = std::int64_t{cinfo->output_width} * cinfo->output_height;
    if (outPixels <= 0 || outPixels > kMaxDecodedPixels) return false;

    jpeg_start_decompress(cinfo);
    st->pixels.create(static_cast<int>(cinfo->output_height), static_cast<int>(cinfo->output_width),
                      st->cmyk ? CV_8UC4 : CV_8UC3);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW rows[8];
        int n = 0;
        for (; n < 8 && cinfo->output_scanline + static_cast<unsigned>(n) < cinfo->output_height; ++n)
            rows[n] = st->pixels.ptr<JSAMPLE>(static_cast<int>(cinfo->output_scanline) + n);
        if (jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(n)) == 0) return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

cv::Mat cmykToBgr(const cv::Mat& cmyk, bool inverted) {
    cv::Mat bgr(cmyk.rows, cmyk.cols, CV_8UC3);
    for (int y = 0; y < cmyk.rows; ++y) {
        const auto* src = cmyk.ptr<std::uint8_t>(y);
        auto* dst = bgr.ptr<std::uint8_t>(y);
        for (int x = 0; x < cmyk.cols; ++x, src += 4, dst += 3) {
            int c = src[0], m = src[1], ye = src[2], k = src[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            dst[0] = static_cast<std::uint8_t>(ye * k / 255);
            dst[1] = static_cast<std::uint8_t>(m * k / 255);
            dst[2] = static_cast<std::uint8_t>(c * k / 255);
        }
    }
    return bgr;
}

}  // namespace

ImageResult decodeJpeg(const std::uint8_t* data, std::size_t size, const JpegDecodeOptions& options) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    DecodeState st;
    const bool ok = runDecode(&st, data, size, options.maxLongSide);
    if (st.created) jpeg_destroy_decompress(&st.cinfo);
    if (!ok || st.pixels.empty()) return ImageResult::failure(ImagingError::cannotDecodeImage);

    cv::Mat bgr = st.cmyk ? cmykToBgr(st.pixels, st.adobeInverted) : st.pixels;
    bgr = scaleToFitOriginal(bgr, cv::Size(st.sourceWidth, st.sourceHeight), options.maxLongSide);
    return ImageResult::success(std::move(bgr));
}

}  // namespace imaging
