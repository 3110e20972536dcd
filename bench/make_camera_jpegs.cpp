// make-camera-jpegs: writes COUNT camera-like 24-megapixel JPEGs into DIR for the
// analysis benchmarks, each a fixture photo (people's faces, from scripts/setup)
// redrawn at 6000 × 4000 with sensor-like grain and a camera's EXIF fields
// (see camera_jpeg.h). The sources are used in turn; every file gets its own grain.
//
//   make-camera-jpegs DIR COUNT

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <vector>

#include "camera_jpeg.h"
#include "support/asset_paths.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = false;
    const int count = args.size() == 3 ? args[2].toInt(&ok) : 0;
    if (!ok || count < 1) {
        std::fprintf(stderr, "usage: make-camera-jpegs DIR COUNT\n");
        return 2;
    }
    const QDir out(args[1]);
    if (!QDir().mkpath(out.path())) return 1;
    std::vector<cv::Mat> sources;
    const QStringList names{QStringLiteral("sample1.jpg"), QStringLiteral("sample2.jpg"),
                            QStringLiteral("sample3.jpg"), QStringLiteral("sample4.jpg"),
                            QStringLiteral("sample5.jpg"), QStringLiteral("sample6.jpg")};
    for (const QString& name : names)
        if (const auto path = test_support::fixturePath(name)) {
            cv::Mat image = cv::imread(QFile::encodeName(*path).toStdString(), cv::IMREAD_COLOR);
            if (!image.empty()) sources.push_back(image);
        }
    if (sources.empty()) {
        std::fprintf(stderr, "make-camera-jpegs: no fixture photos (run scripts/setup)\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const QString file = out.filePath(QStringLiteral("cam_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (!camera_jpeg::write(file, camera_jpeg::cameraLike(sources[std::size_t(i) % sources.size()], i))) {
            std::fprintf(stderr, "make-camera-jpegs: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
