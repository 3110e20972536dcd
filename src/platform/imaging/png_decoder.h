#pragma once

// PNG decoding with libpng's simplified reader (errors are returned, never printed).

#include "platform/imaging/image_result.h"

#include <cstddef>
#include <cstdint>

namespace imaging {

// True when the bytes start with the PNG signature.
bool looksLikePng(const std::uint8_t* data, std::size_t size);

// Decodes a PNG held in memory to 8-bit BGR at full size (transparency composited on black,
// 16-bit and palette images converted). No orientation is applied. Thread-safe.
ImageResult decodePng(const std::uint8_t* data, std::size_t size);

}  // namespace imaging
