/*
 * Decodes a TIFF held in memory through libtiff's client interface, with MemoryFile and its
 * procedures standing in for a file. decodeTiff checks the image and band sizes first, then asks
 * libtiff's RGBA reader for one band at a time into a single reused raster and unpacks each band's
 * rows into the BGR result. The MemoryFile must outlive the TIFF handle, and TIFFRGBAImageEnd runs
 * whether or not a band failed.
 */
#include "platform/imaging/tiff_decoder.h"

#include "platform/imaging/imaging_init.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace imaging {
namespace {

// A read-only libtiff client over bytes in memory.
struct MemoryFile {
    const QByteArray* bytes;
    toff_t pos = 0;
};

// Copies only what remains after pos, so a request for 64 bytes with 10 left gives 10; at or past
// the end it gives 0, the end of data for libtiff.
tsize_t readProc(thandle_t h, tdata_t buffer, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    const auto total = static_cast<toff_t>(f->bytes->size());
    if (size <= 0 || f->pos >= total) return 0;
    const auto n = static_cast<tsize_t>(std::min<toff_t>(static_cast<toff_t>(size), total - f->pos));
    std::memcpy(buffer, f->bytes->constData() + f->pos, static_cast<std::size_t>(n));
    f->pos += static_cast<toff_t>(n);
    return n;
}
// The handle is opened read-only, so nothing is ever written.
tsize_t writeProc(thandle_t, tdata_t, tsize_t) {
    return 0;
}
// Any whence other than SEEK_CUR or SEEK_END counts from the start; a target beyond the end gives
// -1 and leaves pos unchanged.
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    const auto total = static_cast<toff_t>(f->bytes->size());
    toff_t base = 0;
    if (whence == SEEK_CUR) base = f->pos;
    if (whence == SEEK_END) base = total;
    const toff_t target = base + offset;
    if (target > total) return static_cast<toff_t>(-1);
    f->pos = target;
    return target;
}
int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return static_cast<toff_t>(static_cast<MemoryFile*>(h)->bytes->size());
}
// Returning 0 offers no mapping, and the "m" in the open mode turns mapping off as well, so every
// read goes through readProc.
int mapProc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void unmapProc(thandle_t, tdata_t, toff_t) {}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

ImageResult decodeTiff(const QByteArray& bytes) {
    ensureImagingInitialized();  // libtiff's messages muted
    const auto refused = [] { return ImageResult::failure(ImagingError::cannotDecodeImage); };
    // Declared before the handle so it is destroyed after it: TIFFClose runs while the MemoryFile
    // still exists.
    MemoryFile file{&bytes};
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpen("memory", "rm", &file, readProc, writeProc,
                                                          seekProc, closeProc, sizeProc, mapProc, unmapProc));
    if (!tiff) return refused();
    std::uint32_t width = 0, height = 0;
    // The million-pixel cap on each side keeps the int casts for the Mat size and row offsets in
    // range.
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
        std::int64_t{width} * height > kMaxDecodedPixels || width > 1'000'000 || height > 1'000'000)
        return refused();

    // The band: one row of tiles, or one strip.
    const bool tiled = TIFFIsTiled(tiff.get()) != 0;
    // Untiled, a band is one strip across the whole width; tiled, it is one row of tiles as tall
    // as a tile.
    std::uint32_t chunkWidth = width, band = height;
    if (tiled) {
        TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &chunkWidth);
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &band);
    } else {
        // A missing RowsPerStrip gives libtiff's default, which can exceed the height; the next
        // line clamps it.
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &band);
    }
    band = std::min(band, height);
    // stored is libtiff's decoded size of one strip or tile; the band raster below takes width *
    // band * 4 bytes, for example 6000 * 64 * 4 = 1,536,000.
    const auto stored =
        static_cast<std::int64_t>(tiled ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get()));
    // The band buffer spans the whole width; a tile's own buffer spans the tile.
    if (chunkWidth == 0 || band == 0 || std::int64_t{chunkWidth} * band * 4 > kMaxTiffChunkBytes ||
        std::int64_t{width} * band * 4 > kMaxTiffChunkBytes || stored <= 0 || stored > kMaxTiffChunkBytes)
        return refused();

    char message[1024] = {};
    TIFFRGBAImage image{};
    // The third argument stops at the first error; the reason libtiff writes into message is
    // dropped.
    if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&image, tiff.get(), 1, message))
        return refused();
    // TIFFRGBAImageBegin requests bottom-left rows by default; asking for the stored orientation
    // leaves turning to the caller.
    image.req_orientation = image.orientation;  // rows as stored, top first
    cv::Mat bgr(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
    std::vector<std::uint32_t> raster(std::size_t{width} * band);
    bool ok = true;
    // The last band may be shorter: height 1000 with band 64 gives 15 full bands, then 40 rows
    // from top 960.
    for (std::uint32_t top = 0; ok && top < height; top += band) {
        const std::uint32_t rows = std::min(band, height - top);
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        ok = TIFFRGBAImageGet(&image, raster.data(), width, rows) != 0;
        for (std::uint32_t r = 0; ok && r < rows; ++r) {
            const std::uint32_t* src = raster.data() + std::size_t{r} * width;
            auto* dst = bgr.ptr<std::uint8_t>(static_cast<int>(top + r));
            // Each raster word packs one RGBA pixel; the macros pick out its channels, written in
            // BGR order with alpha dropped.
            for (std::uint32_t x = 0; x < width; ++x, dst += 3) {
                dst[0] = static_cast<std::uint8_t>(TIFFGetB(src[x]));
                dst[1] = static_cast<std::uint8_t>(TIFFGetG(src[x]));
                dst[2] = static_cast<std::uint8_t>(TIFFGetR(src[x]));
            }
        }
    }
    // Runs on success and failure alike, freeing what TIFFRGBAImageBegin set up before the error
    // return.
    TIFFRGBAImageEnd(&image);
    if (!ok) return refused();
    return ImageResult::success(std::move(bgr));
}

}  // namespace imaging
