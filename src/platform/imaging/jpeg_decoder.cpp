#include "platform/imaging/jpeg_decoder.h"

#include "platform/imaging/image_metadata.h"
#include "platform/imaging/image_scaling.h"
#include "platform/imaging/spare_image_memory.h"

#include <QFile>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

#include <jerror.h>

namespace imaging {
namespace {

// Source images above this many pixels are refused even when a DCT scale would shrink them.
constexpr std::int64_t kMaxJpegSourcePixels = 1'000'000'000;
// Upper bound of libjpeg's working memory: the whole-image coefficient buffers of a progressive
// file (128 bytes per 8×8 block of every component) must fit in it.
constexpr std::int64_t kMaxJpegCoefficientBytes = 400'000'000;
// A complete Huffman-coded stream spends at least one bit on every block. A stream this many times
// shorter than that cannot be a photo, however cut short; decoding it would only allocate and fill
// a grey image.
constexpr std::int64_t kMaxMissingFactor = 8;
// An arithmetic-coded stream may spend far less than a bit on a block (a plain grey frame of 24
// million pixels takes about 200 bytes, one bit per 340 blocks): it is refused below one bit per
// this many blocks.
constexpr std::int64_t kMaxArithmeticBlocksPerBit = 512;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void onOutputMessage(j_common_ptr) {}

// Bytes of an open file handed to libjpeg a piece at a time, like its stdio source, through one
// small buffer. The end of the file (or a read error, which is remembered) ends the stream with
// an inserted EOI marker, as libjpeg's memory source does for a stream cut short.
constexpr std::size_t kFileChunk = 64 * 1024;

struct FileSource {
    jpeg_source_mgr pub{};
    int fd = -1;
    bool readFailed = false;
    std::vector<JOCTET> buffer;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void fileInitSource(j_decompress_ptr) {}

boolean fileFillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    ssize_t got = 0;
    do {
        got = ::read(src->fd, src->buffer.data(), src->buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        if (got < 0) src->readFailed = true;
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEndOfImage;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer.data();
    src->pub.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void fileSkipInputData(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    if (count <= 0) return;
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        (void)fileFillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void fileTermSource(j_decompress_ptr) {}

// All state the decode touches after setjmp lives here, outside the jumping frame's locals.
struct DecodeState {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    FileSource file;                      // used when the stream comes from a file
    bool wantExif = false;                // keep the APP1 segments to read the orientation from
    std::vector<std::uint8_t> exifBlock;  // the first Exif APP1 payload after "Exif\0\0"
    cv::Mat pixels;                       // the result, at its final size
    cv::Mat regionRows;                   // a region decode's whole-width rows
    cv::Mat band;                         // rows on their way to the area resize
    std::optional<AreaRowShrinker> shrinker;
    bool wholeThenResize = false;  // a whole-number shrink: decoded whole, then resized
    bool planOnly = false;         // stop after the header, with `held` and `target` known
    cv::Size held;                 // the rendering the decode holds whole (empty: none)
    cv::Size target;
    std::vector<JSAMPLE> cmykRows;
    int sourceWidth = 0;
    int sourceHeight = 0;
    bool cmyk = false;
    bool adobeInverted = false;
    bool created = false;
};

// Total 8×8 blocks over every component, known once the header has been read.
std::int64_t totalBlocks(const jpeg_decompress_struct& cinfo) {
    std::int64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += std::int64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
    return blocks;
}

// Adobe CMYK/YCCK output converted to BGR, one row.
void cmykRowToBgr(const JSAMPLE* src, std::uint8_t* dst, int width, bool inverted) {
    for (int x = 0; x < width; ++x, src += 4, dst += 3) {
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

int scaleNumerator(unsigned longSide, int maxLongSide) {
    if (maxLongSide <= 0 || longSide == 0) return 8;
    for (int num : {1, 2, 4}) {
        // libjpeg rounds scaled dimensions up.
        const std::uint64_t scaled = (std::uint64_t{longSide} * num + 7) / 8;
        if (scaled >= static_cast<std::uint64_t>(maxLongSide)) return num;
    }
    return 8;
}

// Runs `step` (a decode step returning bool) with libjpeg's errors ending it: the error manager
// is set up and the decompressor created (st->created), then `step` runs; an error inside it
// returns false here. The frames of `step` may hold only trivially destructible locals, since an
// error leaves them without unwinding.
template <class Step>
bool runGuarded(DecodeState* st, const Step& step) {
    st->cinfo.err = jpeg_std_error(&st->err.pub);
    st->err.pub.error_exit = onError;
    st->err.pub.output_message = onOutputMessage;
    if (setjmp(st->err.jump)) return false;
    jpeg_create_decompress(&st->cinfo);
    st->created = true;
    st->cinfo.mem->max_memory_to_use = static_cast<long>(kMaxJpegCoefficientBytes);
    return step();
}

// After the header: whether the stream may be decoded. Refused are a size beyond the bounds, a
// stream far too short for the blocks its frame declares (`size` bytes, either coding), and a
// multi-scan file whose coefficients exceed the working memory.
bool acceptableHeader(jpeg_decompress_struct& cinfo, std::size_t size) {
    const std::int64_t srcPixels = std::int64_t{cinfo.image_width} * cinfo.image_height;
    if (srcPixels <= 0 || srcPixels > kMaxJpegSourcePixels) return false;
    const std::int64_t blocks = totalBlocks(cinfo);
    const std::int64_t bits = static_cast<std::int64_t>(size) * 8;
    if (cinfo.arith_code ? bits * kMaxArithmeticBlocksPerBit < blocks : bits * kMaxMissingFactor < blocks)
        return false;
    return !(jpeg_has_multiple_scans(&cinfo) && blocks * 128 > kMaxJpegCoefficientBytes);
}

// Under runGuarded. The stream is `data` when it is not null, else st->file.fd; `size` is its
// length in bytes.
bool decodeWhole(DecodeState* st, const std::uint8_t* data, std::size_t size, int maxLongSide) {
    jpeg_decompress_struct* cinfo = &st->cinfo;
    if (data != nullptr) {
        jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    } else {
        st->file.pub.init_source = fileInitSource;
        st->file.pub.fill_input_buffer = fileFillInputBuffer;
        st->file.pub.skip_input_data = fileSkipInputData;
        st->file.pub.resync_to_restart = jpeg_resync_to_restart;
        st->file.pub.term_source = fileTermSource;
        cinfo->src = &st->file.pub;
    }
    if (st->wantExif) jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (st->wantExif) {
        for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next) {
            if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
                continue;
            st->exifBlock.assign(m->data + 6, m->data + m->data_length);
            break;
        }
    }

    if (!acceptableHeader(*cinfo, size)) return false;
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

    const int width = static_cast<int>(cinfo->output_width);
    const int height = static_cast<int>(cinfo->output_height);
    const cv::Size rendered(width, height);
    st->target = fitOriginalSize(rendered, cv::Size(st->sourceWidth, st->sourceHeight), maxLongSide);
    const bool shrinkRows = st->target != rendered && AreaRowShrinker::handles(rendered, st->target, 3);
    st->held = shrinkRows ? cv::Size() : rendered;
    if (st->planOnly) return true;

    jpeg_start_decompress(cinfo);
    // Images as large as a full-size rendering come from blocks kept mapped between decodes.
    if (st->target == rendered) {
        createImage(st->pixels, height, width, CV_8UC3);
    } else if (shrinkRows) {
        // Straight to the final size: the rendered rows pass through a band of eight.
        createImage(st->pixels, st->target.height, st->target.width, CV_8UC3);
        st->band.create(8, width, CV_8UC3);
        st->shrinker.emplace(rendered, 3, st->pixels);
    } else {
        st->wholeThenResize = true;
        createImage(st->band, height, width, CV_8UC3);
    }
    // Rows come out up to eight at a time: straight into the result when it has the rendered
    // size, else into the band; CMYK into a small buffer, converted row by row.
    cv::Mat& rowsOut = st->band.empty() ? st->pixels : st->band;
    if (st->cmyk) st->cmykRows.resize(std::size_t{8} * static_cast<std::size_t>(width) * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        const int first = static_cast<int>(cinfo->output_scanline);
        const int bandFirst = st->shrinker ? 0 : first;
        JSAMPROW rows[8];
        int n = 0;
        for (; n < 8 && first + n < height; ++n)
            rows[n] = st->cmyk ? st->cmykRows.data() + std::size_t{4} * static_cast<std::size_t>(width) *
                                                           static_cast<std::size_t>(n)
                               : rowsOut.ptr<JSAMPLE>(bandFirst + n);
        const JDIMENSION read = jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(n));
        if (read == 0) return false;
        for (JDIMENSION r = 0; r < read; ++r) {
            std::uint8_t* out = rowsOut.ptr<std::uint8_t>(bandFirst + static_cast<int>(r));
            if (st->cmyk) cmykRowToBgr(rows[r], out, width, st->adobeInverted);
            if (st->shrinker) st->shrinker->push(out);
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

struct RegionRequest {
    double x = 0, y = 0, width = 0, height = 0;  // fractions of the stored image
    int minLongSide = 0;
};

// Under runGuarded.
bool decodeRegion(DecodeState* st, const std::uint8_t* data, std::size_t size, const RegionRequest& request) {
    jpeg_decompress_struct* cinfo = &st->cinfo;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (!acceptableHeader(*cinfo, size)) return false;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;

    const double regionLong =
        std::max(request.width * cinfo->image_width, request.height * cinfo->image_height);
    cinfo->scale_num = 8;
    for (unsigned num : {1u, 2u, 4u})
        if (regionLong * num / 8 >= request.minLongSide) {
            cinfo->scale_num = num;
            break;
        }
    cinfo->scale_denom = 8;
    cinfo->out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(cinfo);
    const int outW = static_cast<int>(cinfo->output_width), outH = static_cast<int>(cinfo->output_height);
    const int x0 = std::clamp(static_cast<int>(std::floor(request.x * outW)), 0, outW);
    const int y0 = std::clamp(static_cast<int>(std::floor(request.y * outH)), 0, outH);
    const int x1 = std::clamp(static_cast<int>(std::ceil((request.x + request.width) * outW)), x0, outW);
    const int y1 = std::clamp(static_cast<int>(std::ceil((request.y + request.height) * outH)), y0, outH);
    if (x1 - x0 < 1 || y1 - y0 < 1) return false;
    if (std::int64_t{x1 - x0} * (y1 - y0) > kMaxDecodedPixels) return false;

    jpeg_start_decompress(cinfo);
    // The crop widens to whole blocks: xoffset moves left, width grows.
    JDIMENSION xoffset = static_cast<JDIMENSION>(x0);
    JDIMENSION cropWidth = static_cast<JDIMENSION>(x1 - x0);
    jpeg_crop_scanline(cinfo, &xoffset, &cropWidth);
    if (y0 > 0 && jpeg_skip_scanlines(cinfo, static_cast<JDIMENSION>(y0)) != static_cast<JDIMENSION>(y0))
        return false;
    st->regionRows.create(y1 - y0, static_cast<int>(cinfo->output_width), CV_8UC3);
    while (static_cast<int>(cinfo->output_scanline) < y1) {
        JSAMPROW row = st->regionRows.ptr<JSAMPLE>(static_cast<int>(cinfo->output_scanline) - y0);
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    }
    const int left = x0 - static_cast<int>(xoffset);
    st->pixels = st->regionRows(cv::Rect(left, 0, x1 - x0, y1 - y0)).clone();
    jpeg_abort_decompress(cinfo);
    return true;
}

}  // namespace

namespace {

ImageResult finish(DecodeState& st, bool ok) {
    if (st.created) jpeg_destroy_decompress(&st.cinfo);
    if (!ok) return ImageResult::failure(ImagingError::cannotDecodeImage);
    if (st.wholeThenResize) return ImageResult::success(areaResize(st.band, st.target));
    if (st.pixels.empty()) return ImageResult::failure(ImagingError::cannotDecodeImage);
    return ImageResult::success(std::move(st.pixels));
}

}  // namespace

ImageResult decodeJpeg(const std::uint8_t* data, std::size_t size, const JpegDecodeOptions& options) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    DecodeState st;
    const bool ok = runGuarded(&st, [&] { return decodeWhole(&st, data, size, options.maxLongSide); });
    return finish(st, ok);
}

namespace {

// Opens a JPEG file for reading in pieces: the descriptor (-1 on failure, with the error in
// `error`) and the file's size.
int openJpegFile(const QString& path, std::size_t& size, ImagingError& error) {
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    error = ImagingError::cannotReadFile;
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    std::uint8_t head[2] = {0, 0};
    const bool jpeg = ::pread(fd, head, 2, 0) == 2 && head[0] == 0xFF && head[1] == 0xD8;
    if (!jpeg || info.st_size < 4) {
        ::close(fd);
        error = ImagingError::cannotDecodeImage;
        return -1;
    }
    size = static_cast<std::size_t>(info.st_size);
    return fd;
}

}  // namespace

ImageResult decodeJpegFile(const QString& path, const JpegDecodeOptions& options, int& orientation) {
    orientation = 1;
    std::size_t size = 0;
    ImagingError error{};
    const int fd = openJpegFile(path, size, error);
    if (fd < 0) return ImageResult::failure(error);
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    DecodeState st;
    st.file.fd = fd;
    st.file.buffer.resize(kFileChunk);
    st.wantExif = true;
    const bool ok = runGuarded(&st, [&] { return decodeWhole(&st, nullptr, size, options.maxLongSide); });
    ::close(fd);
    const bool readFailed = st.file.readFailed;
    const std::vector<std::uint8_t> exif = std::move(st.exifBlock);
    ImageResult result = finish(st, ok && !readFailed);
    if (readFailed) return ImageResult::failure(ImagingError::cannotReadFile);
    if (result) orientation = exifBlockOrientation(exif.data(), exif.size());
    return result;
}

JpegRendering jpegFileRendering(const QString& path, const JpegDecodeOptions& options) {
    std::size_t size = 0;
    ImagingError error{};
    const int fd = openJpegFile(path, size, error);
    if (fd < 0) return {};
    DecodeState st;
    st.file.fd = fd;
    st.file.buffer.resize(kFileChunk);
    st.wantExif = true;
    st.planOnly = true;
    const bool ok = runGuarded(&st, [&] { return decodeWhole(&st, nullptr, size, options.maxLongSide); });
    ::close(fd);
    if (st.created) jpeg_destroy_decompress(&st.cinfo);
    if (!ok || st.file.readFailed) return {};
    return JpegRendering{st.held, st.target, exifBlockOrientation(st.exifBlock.data(), st.exifBlock.size())};
}

ImageResult decodeJpegRegion(const std::uint8_t* data, std::size_t size, double x, double y, double width,
                             double height, int minLongSide) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    if (!(width > 0) || !(height > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) ||
        !std::isfinite(height))
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    DecodeState st;
    const RegionRequest request{x, y, width, height, std::max(0, minLongSide)};
    const bool ok = runGuarded(&st, [&] { return decodeRegion(&st, data, size, request); });
    if (st.created) jpeg_destroy_decompress(&st.cinfo);
    if (!ok || st.pixels.empty()) return ImageResult::failure(ImagingError::cannotDecodeImage);
    return ImageResult::success(std::move(st.pixels));
}

}  // namespace imaging
