// The in-memory decoder: any bytes, at full size and at the analysis bound.

#include "platform/imaging/image_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the bound, the rest is the file.
    const int bound = data[0] % 2 == 0 ? 0 : 1600;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const imaging::ImageResult r = imaging::decodeImageData(bytes, bound);
    if (r && (r.image.type() != CV_8UC3 || (bound > 0 && std::max(r.image.cols, r.image.rows) > bound)))
        __builtin_trap();
    return 0;
}
