// The analysis-image loader: a file of any content under a name of each kind (ordinary formats and
// RAW), through the RAW preview, the RAW development and the decoders.

#include "analysis/photo_analyzer_decoding.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const char* const kExtensions[] = {"jpg", "png", "tif", "webp", "heic", "nef", "dng", "cr3"};
    const char* extension = kExtensions[data[0] % 8];
    const QString path =
        QDir::tempPath() + QStringLiteral("/vantelio-fuzz-%1.%2")
                               .arg(QString::number(::getpid()), QString::fromLatin1(extension));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    }
    try {
        const cv::Mat image = PhotoAnalyzer::loadAnalysisImage(QUrl::fromLocalFile(path));
        if (image.empty() || std::max(image.cols, image.rows) > 1600) __builtin_trap();
    } catch (...) {
        // cannotDecodeImage: the expected answer to most inputs
    }
    (void)PhotoAnalyzer::captureDate(QUrl::fromLocalFile(path));
    QFile::remove(path);
    return 0;
}
