#pragma once

// The image formats the decoders accept, told apart by their first bytes.

#include <QByteArray>

namespace imaging {

enum class ImageFormat { jpeg, png, tiff, webp, heif, unsupported };

// The format the bytes start like. Anything else (SVG, BMP, GIF, text…) is `unsupported` and is
// never handed to a decoder: Qt would otherwise pick one of its plugins by content.
ImageFormat sniffImageFormat(const QByteArray& bytes);

}  // namespace imaging
