#pragma once

// The folder walk of an opening: supported images under a folder, in file-name
// order, and the RAW+JPEG pairing. Pure functions that touch no model state;
// any thread.

#include <QString>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace FolderScan {

// Supported files in name order and how many RAW files RAW+JPEG pairing hid.
struct Result {
    std::vector<QUrl> urls;
    std::int64_t pairCount = 0;
};

// enumerateImages, then pairRawAndJpeg when `pair` is true. A set `cancelled`
// stops the walk early (the result is then incomplete).
Result scanFolder(const QUrl& folder, bool pair, const std::atomic<bool>* cancelled = nullptr);

// The supported regular files under the folder, recursively, hidden entries
// skipped, each folder entered once; sorted (stably) by file name in the file
// browser's order.
std::vector<QUrl> enumerateImages(const QUrl& folder, const std::atomic<bool>* cancelled = nullptr);

// `contentType`: a MIME type name, or empty when unknown; the extension
// decides when the type is unknown or unsupported.
bool isSupportedImage(const QUrl& url, const QString& contentType);
// The extension names a supported image type (dropped files are judged by it).
bool hasSupportedExtension(const QUrl& url);

// Drops every RAW file that has a non-RAW image of the same base name (letter
// case ignored) in the same folder; returns the rest in input order and the
// number dropped.
std::pair<std::vector<QUrl>, std::int64_t> pairRawAndJpeg(const std::vector<QUrl>& urls);

}  // namespace FolderScan
