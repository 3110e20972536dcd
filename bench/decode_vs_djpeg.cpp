// One 24-megapixel JPEG decoded by the image services and by libjpeg-turbo's own
// `djpeg` (the same library), side by side on the same generated camera-like
// file: at full size, at 1/2 and at 1/8 (djpeg -scale N/8; ours asked for the
// long side that DCT scale gives), and to the 1,600 px analysis size (djpeg at
// the 1/2 scale it starts from). Runs alternate A B A B; each line gives the
// median wall time of each side and their ratio. djpeg's time includes starting
// its process and writing its PPM to /dev/null.
//
//   decode_vs_djpeg [RUNS]          (RUNS = 7 unless said; djpeg from PATH)
//
// The load of the machine is printed first: read the ratios against it.

#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_text.h"
#include "camera_jpeg.h"
#include "platform/imaging/image_decoder.h"

extern char** environ;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// One djpeg run; negative when it could not run.
double runDjpeg(const std::string& djpeg, int eighths, const std::string& file) {
    const std::string scale = std::to_string(eighths) + "/8";
    std::vector<std::string> args{djpeg, "-scale", scale, "-outfile", "/dev/null", file};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, djpeg.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return seconds(start);
}

double runOurs(const QString& file, int maxLongSide, int expectLongSide) {
    const auto start = std::chrono::steady_clock::now();
    const imaging::ImageResult result = imaging::decodeImage(file, maxLongSide);
    const double took = seconds(start);
    if (!result || std::max(result.image.cols, result.image.rows) != expectLongSide) return -1;
    return took;
}

QByteArray loadText() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return "?";
    return file.readAll().trimmed();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString djpegPath = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    if (djpegPath.isEmpty()) {
        std::fprintf(stderr, "decode_vs_djpeg: djpeg not found (apt install libjpeg-turbo-progs)\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("camera.jpg"));
    if (!camera_jpeg::write(file, camera_jpeg::cameraLike(camera_jpeg::smoothScene(1), 1))) {
        std::fprintf(stderr, "decode_vs_djpeg: cannot write %s\n", qPrintable(file));
        return 1;
    }
    const std::string djpeg = QFile::encodeName(djpegPath).toStdString();
    const std::string native = QFile::encodeName(file).toStdString();
    std::printf("file %d x %d, %s MB; load average %s; median of %d, A B A B\n", camera_jpeg::kWidth,
                camera_jpeg::kHeight, fixed(double(QFile(file).size()) / 1e6, 1).constData(),
                loadText().constData(), runs);
    std::printf("%-22s %10s %10s %7s\n", "scale", "djpeg ms", "ours ms", "ratio");

    struct Case {
        const char* name;
        int eighths;         // djpeg's scale
        int maxLongSide;     // what we ask for
        int expectLongSide;  // what we must give
    };
    const Case cases[] = {{"full size", 8, 0, 6000},
                          {"1/2", 4, 3000, 3000},
                          {"1/8", 1, 750, 750},
                          {"analysis 1600 (1/2)", 4, 1600, 1600}};
    (void)runDjpeg(djpeg, 8, native);  // page cache and dynamic loader warm
    (void)runOurs(file, 0, 6000);
    int failures = 0;
    for (const Case& c : cases) {
        std::vector<double> theirs, ours;
        for (int r = 0; r < runs; ++r) {
            theirs.push_back(runDjpeg(djpeg, c.eighths, native));
            ours.push_back(runOurs(file, c.maxLongSide, c.expectLongSide));
        }
        if (*std::min_element(theirs.begin(), theirs.end()) < 0 ||
            *std::min_element(ours.begin(), ours.end()) < 0) {
            std::printf("%-22s failed\n", c.name);
            ++failures;
            continue;
        }
        const double a = median(theirs), b = median(ours);
        std::printf("%-22s %10s %10s %7s\n", c.name, fixed(a * 1000, 1).constData(),
                    fixed(b * 1000, 1).constData(), fixed(b / a, 2).constData());
    }
    std::printf("load average after: %s\n", loadText().constData());
    return failures == 0 ? 0 : 1;
}
