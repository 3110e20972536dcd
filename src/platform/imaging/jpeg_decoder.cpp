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
// A stream cut short is decoded, its missing rows grey, unless it holds less than one part in this
// many of its frame. A complete Huffman-coded stream spends at least one bit on every block, so one
// this many times shorter than that is refused at its header. An arithmetic-coded stream may spend
// far less than a bit on a block (a plain grey frame of 24 million pixels takes about 200 bytes),
// so it is judged by where its data ends (TailWatch).
constexpr std::int64_t kMaxMissingFactor = 8;
// What libjpeg leaves where a stream's data is missing (all coefficients zero), in every channel.
constexpr std::uint8_t kMissingLevel = 128;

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

// Watches a single-scan arithmetic-coded frame for data that ends before the frame does. Such a
// stream may end long before its frame: the encoder leaves out the zero bytes at its end, and
// libjpeg decodes the rest of the frame from zeros. That rest is what the encoder left out only
// when it repeats itself from one row of blocks to the next (a plain colour, a regular pattern);
// the rest of a stream cut short, or of a small image whose frame was enlarged, is noise. So once
// the data has ended (libjpeg met a marker other than a restart marker, or the source ran out and
// gave it one), every output row from a few rows of blocks further on must equal the row one row
// of blocks above it, up to the last row of blocks (whose bottom edge may differ). The first that
// does not makes the frame short: the rows from it on are missing, and a frame whose data ended
// within its first 1/kMaxMissingFactor is refused. Huffman-coded and multi-scan frames are not
// watched (a multi-scan frame is decoded whole before its first row comes out).
class TailWatch {
  public:
    // After jpeg_start_decompress and any crop: the rows that come out are rowBytes long.
    void start(jpeg_decompress_struct& cinfo, std::size_t rowBytes) {
        watching_ = cinfo.arith_code && !jpeg_has_multiple_scans(&cinfo);
        rowsPerBlockRow_ = cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size;
        height_ = static_cast<int>(cinfo.output_height);
        comparedEnd_ = (static_cast<int>(cinfo.total_iMCU_rows) - 1) * rowsPerBlockRow_;
        rowBytes_ = rowBytes;
    }

    bool watching() const { return watching_; }
    bool isShort() const { return shortFrom_ >= 0; }
    bool refused() const { return isShort() && std::int64_t{endRow_} * kMaxMissingFactor < height_; }

    // Rows first … first + count - 1 have just come out of libjpeg. Returns how many of them, from
    // the first, belong to the frame; the rest are missing (as is every row after them).
    int check(const jpeg_decompress_struct& cinfo, int first, std::uint8_t* const* rows, int count) {
        if (isShort()) return 0;
        if (!watching_) return count;
        if (endRow_ < 0) {
            const int marker = cinfo.unread_marker;
            if (marker == 0 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7)) return count;
            endRow_ = first;
        }
        const int step = rowsPerBlockRow_;
        const int keptFrom = (endRow_ / step + 3) * step;
        for (int i = 0; i < count; ++i) {
            const int y = first + i;
            if (y < keptFrom || y >= comparedEnd_) continue;
            if (ring_.empty()) ring_.resize(static_cast<std::size_t>(step) * rowBytes_);
            std::uint8_t* above = ring_.data() + static_cast<std::size_t>(y % step) * rowBytes_;
            if (y >= keptFrom + step && std::memcmp(above, rows[i], rowBytes_) != 0) {
                shortFrom_ = y;
                return i;
            }
            std::memcpy(above, rows[i], rowBytes_);
        }
        return count;
    }

  private:
    bool watching_ = false;
    int rowsPerBlockRow_ = 1;
    int height_ = 0;
    int comparedEnd_ = 0;
    std::size_t rowBytes_ = 0;
    int endRow_ = -1;                 // the first row that came out once the data had ended
    int shortFrom_ = -1;              // the first missing row
    std::vector<std::uint8_t> ring_;  // the last rowsPerBlockRow_ rows, at row modulo rowsPerBlockRow_
};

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
    TailWatch tail;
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
// Huffman-coded stream far too short for the blocks its frame declares (`size` bytes), and a
// multi-scan file whose coefficients exceed the working memory. An arithmetic-coded stream is
// judged as it is decoded (TailWatch).
bool acceptableHeader(jpeg_decompress_struct& cinfo, std::size_t size) {
    const std::int64_t srcPixels = std::int64_t{cinfo.image_width} * cinfo.image_height;
    if (srcPixels <= 0 || srcPixels > kMaxJpegSourcePixels) return false;
    const std::int64_t blocks = totalBlocks(cinfo);
    const std::int64_t bits = static_cast<std::int64_t>(size) * 8;
    if (!cinfo.arith_code && bits * kMaxMissingFactor < blocks) return false;
    return !(jpeg_has_multiple_scans(&cinfo) && blocks * 128 > kMaxJpegCoefficientBytes);
}

void fillMissing(std::uint8_t* row, std::size_t bytes) {
    std::memset(row, kMissingLevel, bytes);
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
    // size, else into the band; CMYK into a small buffer, converted row by row. Rows the stream
    // turns out not to hold are filled in, and libjpeg is not asked for more.
    cv::Mat& rowsOut = st->band.empty() ? st->pixels : st->band;
    const std::size_t rowBytes = std::size_t{3} * static_cast<std::size_t>(width);
    st->tail.start(*cinfo, rowBytes);
    if (st->cmyk) st->cmykRows.resize(std::size_t{8} * static_cast<std::size_t>(width) * 4);
    int first = 0;
    while (first < height) {
        const int bandFirst = st->shrinker ? 0 : first;
        JSAMPROW rows[8];
        std::uint8_t* out[8];
        int n = 0;
        for (; n < 8 && first + n < height; ++n) {
            out[n] = rowsOut.ptr<std::uint8_t>(bandFirst + n);
            rows[n] = st->cmyk ? st->cmykRows.data() + std::size_t{4} * static_cast<std::size_t>(width) *
                                                           static_cast<std::size_t>(n)
                               : out[n];
        }
        int held = 0;
        if (!st->tail.isShort()) {
            n = static_cast<int>(jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(n)));
            if (n == 0) return false;
            if (st->cmyk)
                for (int r = 0; r < n; ++r) cmykRowToBgr(rows[r], out[r], width, st->adobeInverted);
            held = st->tail.check(*cinfo, first, out, n);
            if (st->tail.refused()) return false;
        }
        for (int r = 0; r < n; ++r) {
            if (r >= held) fillMissing(out[r], rowBytes);
            if (st->shrinker) st->shrinker->push(out[r]);
        }
        first += n;
    }
    if (st->tail.isShort())
        jpeg_abort_decompress(cinfo);
    else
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
    const std::size_t rowBytes = std::size_t{3} * cinfo->output_width;
    st->tail.start(*cinfo, rowBytes);
    st->regionRows.create(y1 - y0, static_cast<int>(cinfo->output_width), CV_8UC3);
    // A watched frame is read up to the region rather than skipped: its rows are what tells
    // whether its data lasts.
    if (!st->tail.watching()) {
        if (y0 > 0 && jpeg_skip_scanlines(cinfo, static_cast<JDIMENSION>(y0)) != static_cast<JDIMENSION>(y0))
            return false;
    }
    for (int y = static_cast<int>(cinfo->output_scanline); y < y1; ++y) {
        std::uint8_t* row = st->regionRows.ptr<std::uint8_t>(std::max(y - y0, 0));
        if (st->tail.isShort()) {
            fillMissing(row, rowBytes);
            continue;
        }
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
        if (st->tail.check(*cinfo, y, &row, 1) == 0) {
            if (st->tail.refused()) return false;
            fillMissing(row, rowBytes);
        }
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
