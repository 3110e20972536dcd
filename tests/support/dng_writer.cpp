/*
 * Writes small synthetic DNG files with libtiff for tests. Without a preview, writeDng writes one
 * raw IFD carrying the shared camera tags; with a preview, it writes a reduced preview IFD first,
 * holding those tags and a SubIFD pointer, and the raw IFD follows as its sub-IFD. The raw IFD
 * stores the quadrant pattern sampled through an RGGB Bayer layout, optionally cut to 16 bytes
 * behind intact headers.
 */
#include "support/dng_writer.h"

#include "support/image_fixtures.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace test_support {
namespace {

void setCommonTags(TIFF* t, const DngLayout& layout) {
    static const uint8_t version[4] = {1, 4, 0, 0};
    static const uint8_t backward[4] = {1, 1, 0, 0};
    // XYZ (D65) to linear sRGB: the mosaic then develops to roughly the colours it was made from.
    static const float colorMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                         0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    static const float neutral[3] = {1.0f, 1.0f, 1.0f};
    TIFFSetField(t, TIFFTAG_MAKE, "Vantelio");
    TIFFSetField(t, TIFFTAG_MODEL, "Synthetic Sensor");
    TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<uint16_t>(layout.orientation));
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, backward);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Vantelio Synthetic Sensor");
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, static_cast<uint16_t>(9), colorMatrix);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, static_cast<uint16_t>(21));  // D65
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, static_cast<uint16_t>(3), neutral);
}

bool writeRawIfd(TIFF* t, const DngLayout& layout) {
    static const uint16_t repeat[2] = {2, 2};
    static const uint8_t pattern[4] = {0, 1, 1, 2};  // R G / G B
    static const uint32_t white[1] = {65535};
    static const float black[1] = {0.0f};
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(layout.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(layout.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A single strip spans all rows, so the whole mosaic goes into strip 0 with one write below.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(layout.height));
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(t, TIFFTAG_CFAPATTERN, static_cast<uint16_t>(4), pattern);
    TIFFSetField(t, TIFFTAG_WHITELEVEL, static_cast<uint16_t>(1), white);
    TIFFSetField(t, TIFFTAG_BLACKLEVEL, static_cast<uint16_t>(1), black);

    const cv::Mat rgbPattern = quadrantPattern(layout.width, layout.height);
    std::vector<uint16_t> mosaic(static_cast<std::size_t>(layout.width) * layout.height);
    // Each sensor site takes one channel of the pattern pixel at the same position: 0 maps to 600
    // and 255 to 600 + 255 × 180 = 46500, under the 65535 white level.
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            const cv::Vec3b bgr = rgbPattern.at<cv::Vec3b>(y, x);
            // Even rows sample R then G and odd rows sample G then B, matching the CFA pattern
            // tag; the values index OpenCV's BGR order, so R is 2 and B is 0.
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 2 : 1) : (x % 2 == 0 ? 1 : 0);  // BGR index
            // Linear light, kept below white so that the development does not clip.
            mosaic[static_cast<std::size_t>(y) * layout.width + x] =
                static_cast<uint16_t>(600 + bgr[channel] * 180);
        }
    // A file "without pixels" declares the full mosaic but stores only a few bytes of it.
    const tmsize_t bytes =
        layout.truncatePixels ? 16 : static_cast<tmsize_t>(mosaic.size() * sizeof(uint16_t));
    // The strip is stored as given, normally width × height × 2 bytes; with truncation only 16
    // bytes (eight samples) are written while the width and height tags still declare the full
    // sensor.
    if (TIFFWriteRawStrip(t, 0, mosaic.data(), bytes) != bytes) return false;
    return TIFFWriteDirectory(t) != 0;
}

bool writePreviewIfd(TIFF* t, const DngLayout& layout) {
    const int longSide = std::max(layout.width, layout.height);
    // Scales both sides by previewLongSide over the sensor's long side with integer division: 640
    // × 480 with previewLongSide 160 gives 160 × 120, and max keeps each side at least one pixel.
    const int pw = std::max(1, layout.width * layout.previewLongSide / longSide);
    const int ph = std::max(1, layout.height * layout.previewLongSide / longSide);
    const cv::Mat preview = quadrantPattern(pw, ph);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pw));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(ph));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(ph));
    setCommonTags(t, layout);
    // One sub-IFD slot: libtiff writes the directory that follows this one as that sub-IFD and
    // fills in its offset, which is how the raw IFD ends up under the preview.
    toff_t subIfd[1] = {0};
    TIFFSetField(t, TIFFTAG_SUBIFD, static_cast<uint16_t>(1), subIfd);
    if (layout.previewAsJpeg) {
        // One strip holding a complete JPEG stream, as camera DNGs store their previews.
        const QByteArray jpeg = encodeImage(preview, "jpg", 90);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        if (TIFFWriteRawStrip(t, 0, const_cast<char*>(jpeg.constData()), jpeg.size()) != jpeg.size())
            return false;
    } else {
        cv::Mat rgb;
        // libtiff takes the samples as stored, so the BGR preview is reordered into the RGB that
        // the photometric tag declares.
        cv::cvtColor(preview, rgb, cv::COLOR_BGR2RGB);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        const tmsize_t bytes = static_cast<tmsize_t>(rgb.total() * 3);
        if (TIFFWriteEncodedStrip(t, 0, rgb.data, bytes) != bytes) return false;
    }
    return TIFFWriteDirectory(t) != 0;
}

}  // namespace

bool writeDng(const QString& path, const DngLayout& layout) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (t == nullptr) return false;
    bool ok = true;
    // The preview goes first so that it becomes the main IFD carrying the shared tags and the
    // sub-IFD pointer; without a preview the shared tags go onto the raw IFD itself, since
    // writeRawIfd does not set them.
    if (layout.previewLongSide > 0) {
        ok = writePreviewIfd(t, layout) && writeRawIfd(t, layout);
    } else {
        setCommonTags(t, layout);
        ok = writeRawIfd(t, layout);
    }
    TIFFClose(t);
    return ok;
}

}  // namespace test_support
