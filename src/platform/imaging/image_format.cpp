/*
 * Classifies a buffer by its leading bytes, testing JPEG, PNG, TIFF (either byte order), WebP and
 * HEIF in that order and returning the first match. PNG and HEIF use their decoders' own checks,
 * and anything unmatched is unsupported.
 */
#include "platform/imaging/image_format.h"

#include "platform/imaging/heif_decoder.h"
#include "platform/imaging/png_decoder.h"

#include <cstring>

namespace imaging {

ImageFormat sniffImageFormat(const QByteArray& bytes) {
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    if (n >= 3 && std::memcmp(d, "\xFF\xD8\xFF", 3) == 0) return ImageFormat::jpeg;
    if (looksLikePng(reinterpret_cast<const std::uint8_t*>(d), static_cast<std::size_t>(n)))
        return ImageFormat::png;
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0))
        return ImageFormat::tiff;
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0)
        return ImageFormat::webp;
    if (looksLikeHeif(bytes)) return ImageFormat::heif;
    return ImageFormat::unsupported;
}

}  // namespace imaging
